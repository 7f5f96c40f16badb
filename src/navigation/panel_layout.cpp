/*
 * Places the labels from left to right, pushing each one on only as far as the text before it
 * demands, then mirrors the finished row within the final panel width.
 */
#include "navigation/panel_layout.h"

#include <algorithm>

namespace navigation {

t_panel_layout lay_out_panel(const std::array<int, panel_label_count>& text_widths, bool right_to_left)
{
    t_panel_layout out;
    // Where the last text so far ends; none yet.
    int end = -1;
    for (int i = 0; i < panel_label_count; ++i) {
        const int width = std::max(0, text_widths[i]);
        // A first text 70 wide ends at 82, so the second label moves from 76 to 88.
        out.left[i] = end < 0 ? panel_label_lefts[i] : std::max(panel_label_lefts[i], end + panel_text_gap);
        out.width[i] = width;
        if (width > 0)
            end = out.left[i] + width;
    }
    out.panel_width = std::max(panel_design_width, end + panel_end_inset);
    if (right_to_left)
        for (int i = 0; i < panel_label_count; ++i)
            out.left[i] = out.panel_width - out.left[i] - out.width[i];
    return out;
}

}  // namespace navigation
