#pragma once
// The date/time panel's labels put where their texts can be read: after the
// display pass has given them their texts, the labels are placed by the
// panel's layout (navigation/panel_layout) and the panel takes its width.
#include <array>

#include <QString>

class QFrame;
class QLabel;

namespace app {

// labels: hour, day, month and year. The panel reads from right to left when
// it is laid out so (Qt's -reverse) or the locale's texts run that way.
void lay_out_date_time_panel(QFrame& panel, const std::array<QLabel*, 4>& labels);

// Gives the labels the texts (in the same order) and lays the panel out as
// above, but only where a text changed or laid_out is false: most passes of
// a zoom or a move show the same date and time, and measuring the texts and
// placing the labels again each pass costs the window's thread for nothing.
// Whether the panel was laid out.
bool show_date_time(QFrame& panel, const std::array<QLabel*, 4>& labels, const std::array<QString, 4>& texts,
                    bool laid_out);

}  // namespace app
