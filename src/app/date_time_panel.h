#pragma once
// The date/time panel's labels put where their texts can be read: after the
// display pass has given them their texts, the labels are placed by the
// panel's layout (navigation/panel_layout) and the panel takes its width.
#include <array>

class QFrame;
class QLabel;

namespace app {

// labels: hour, day, month and year. The panel reads from right to left when
// it is laid out so (Qt's -reverse) or the locale's texts run that way.
void lay_out_date_time_panel(QFrame& panel, const std::array<QLabel*, 4>& labels);

}  // namespace app
