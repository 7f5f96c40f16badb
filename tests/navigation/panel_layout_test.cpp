// The date/time panel's labels: at their design places while the texts fit,
// pushed apart and the panel widened where they do not, mirrored from right
// to left; never two texts on one pixel.
#include <gtest/gtest.h>

#include "navigation/panel_layout.h"

namespace {

using navigation::lay_out_panel;
using navigation::t_panel_layout;
using widths = std::array<int, navigation::panel_label_count>;

// Labels of no width are held inside the panel but left out of the pair check: the empty month
// below gets the same left, 172, as the year after it. Two texts may touch, the right end of one
// being the left of the other.
void expect_apart(const t_panel_layout& l, const widths& w)
{
    for (int i = 0; i < navigation::panel_label_count; ++i) {
        EXPECT_GE(l.left[i], 0) << i;
        EXPECT_LE(l.left[i] + w[i], l.panel_width) << i;
        for (int j = i + 1; j < navigation::panel_label_count; ++j) {
            if (w[i] > 0 && w[j] > 0) {
                EXPECT_TRUE(l.left[i] + w[i] <= l.left[j] || l.left[j] + w[j] <= l.left[i]) << i << " and " << j;
            }
        }
    }
}

TEST(PanelLayout, TextsThatFitStandAtTheDesignPlaces)
{
    const widths w{46, 40, 22, 28};  // "11:15 am", "Wed 23", "Mar", "1997"
    const t_panel_layout l = lay_out_panel(w, false);
    EXPECT_EQ(l.left, (std::array{12, 76, 132, 164}));
    EXPECT_EQ(l.width, w);
    EXPECT_EQ(l.panel_width, 205);
}

TEST(PanelLayout, LongerTextsArePushedApartAndMirroredFromRightToLeft)
{
    // The widths run hour, day, month, year, and a pushed text starts 6 pixels after the end of
    // the one before. A month 45 wide ends at 132 + 45 = 177, so the year moves from 164 to 183
    // and ends at 211, and 12 more give the panel width 223. Mirrored, a left becomes panel width
    // minus left minus text width: 205 - 12 - 46 = 147.
    const struct {
        const char* name;
        widths w;
        bool rtl;
        std::array<int, 4> left;
        int panel_width;
    } rows[] = {
        {"a long month pushes the year", {46, 40, 45, 28}, false, {12, 76, 132, 183}, 223},
        {"a long weekday pushes month and year", {30, 70, 22, 28}, false, {12, 76, 152, 180}, 220},
        {"an empty hour leaves the day in its place", {0, 40, 22, 28}, false, {12, 76, 132, 164}, 205},
        {"an empty month: the year follows the day", {46, 90, 0, 28}, false, {12, 76, 172, 172}, 212},
        {"right to left, fitting: the design mirrored", {46, 40, 22, 28}, true, {147, 89, 51, 13}, 205},
        {"right to left, long Hebrew names", {30, 48, 42, 28}, true, {178, 96, 46, 12}, 220},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const t_panel_layout l = lay_out_panel(r.w, r.rtl);
        EXPECT_EQ(l.left, r.left);
        EXPECT_EQ(l.panel_width, r.panel_width);
        expect_apart(l, r.w);
    }
}

}  // namespace
