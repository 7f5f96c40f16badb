#pragma once
// The main window's design sizes that more than one of its units uses: the
// bottom panel, the date/time panel, the edit line's margin and the smallest
// outer size.
#include <string>

#include <QString>

namespace app::main_form {

constexpr int button_panel_height = 57;
constexpr int date_time_panel_width = 205;
constexpr int date_time_panel_height = 25;
constexpr int message_edit_margin = 3;
// The smallest outer size: the date/time panel twice across, three bottom
// panels high.
constexpr int min_outer_width = 2 * date_time_panel_width;
constexpr int min_outer_height = 3 * button_panel_height;

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

}  // namespace app::main_form
