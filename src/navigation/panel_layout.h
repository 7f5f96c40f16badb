#pragma once
// Where the four labels of the date/time panel stand: at their design places
// while the texts fit there, pushed apart where a text is longer (the names
// of some locales are), the panel widened to hold them; mirrored when the
// panel reads from right to left.
#include <array>

namespace navigation {

// The labels in their design order: hour, day, month, year.
inline constexpr int panel_label_count = 4;
inline constexpr std::array<int, panel_label_count> panel_label_lefts = {12, 76, 132, 164};
inline constexpr int panel_design_width = 205;
// The least room between two texts, and from the last text to the panel's edge.
inline constexpr int panel_text_gap = 6;
inline constexpr int panel_end_inset = 12;

struct t_panel_layout {
    // Each label's box holds its text exactly, so that how a text aligns in
    // its box (a right-to-left text to the right) does not move it.
    std::array<int, panel_label_count> left{};
    std::array<int, panel_label_count> width{};
    int panel_width = panel_design_width;
};

// text_widths: the width of each label's text in pixels, 0 for an empty one.
t_panel_layout lay_out_panel(const std::array<int, panel_label_count>& text_widths, bool right_to_left);

}  // namespace navigation
