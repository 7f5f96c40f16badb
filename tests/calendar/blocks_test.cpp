#include <gtest/gtest.h>

#include <set>

#include "calendar/block_place.h"
#include "calendar/blocks.h"
#include "calendar/fixed_moment.h"
#include "navigation/vis_block_processor.h"
#include "platform/rounding.h"
#include "support/recording_canvas.h"

using namespace calendar;
using test_support::t_fixed_moment;
using test_support::t_recording_canvas;

namespace {

constexpr double eps = 1e-9;

// A pass over a recording canvas with its tracker, for driving single blocks.
struct t_pass_fixture {
    explicit t_pass_fixture(int panel_w = 1002, int panel_h = 1002)
        : pass(canvas, settings, mess_list, panel_w - 2, panel_h - 2, panel_w, panel_h, false),
          tracker(pass.paint_w * 0.5, pass.paint_h * 0.5, false, view)
    {
        pass.vis_block_processor = &tracker;
    }
    // The top-level block's sizes as the pass sees them.
    void top_size(double s) { pass.top_size_x = pass.top_size_y = s; }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> out;
        for (const auto& c : canvas.of("text_out"))
            out.push_back(c.text);
        return out;
    }

    // The order of these members matters, since they are initialised in it: the pass is made from
    // the canvas, settings and messages, and the tracker from the pass's paint size and the view.
    t_recording_canvas canvas;
    settings::t_settings settings;
    messages::t_mess_list mess_list;
    t_pass pass;
    t_centre_view view;
    navigation::t_vis_block_processor tracker;
};

}  // namespace

TEST(BlockPlacement, YearsAndMonthsOfAThousandPixelTopBlock)
{
    t_pass_fixture f;
    struct t_cell {
        double x, y;
    };
    // Two columns leave three margins, so a year is (1000 - 3 x 16) / 2 = 476 wide; the title band
    // has a margin above and below it, so the height is (1000 - 200 - 4 x 16) / 2 = 368.
    const t_cell years[] = {{16, 232}, {508, 232}, {16, 616}, {508, 616}};
    for (int i = 0; i < 4; ++i) {
        const t_block b(f.pass, i, 0, 0, 1000, 1000, 2, 2);
        EXPECT_NEAR(b.margin_x, 16, eps);
        EXPECT_NEAR(b.margin_y, 16, eps);
        EXPECT_NEAR(b.title_band, 200, eps);
        EXPECT_NEAR(b.size_x, 476, eps) << i;
        EXPECT_NEAR(b.size_y, 368, eps) << i;
        EXPECT_NEAR(b.pos_x, years[i].x, eps) << i;
        EXPECT_NEAR(b.pos_y, years[i].y, eps) << i;
    }
    const t_block year(f.pass, 0, 0, 0, 1000, 1000, 2, 2);
    const t_block january(f.pass, 0, year.pos_x, year.pos_y, year.size_x, year.size_y, 4, 3);
    // The margin and band shrink with the parent: 476 x 0.016 = 7.616 across, so a month is (476 -
    // 5 x 7.616) / 4 = 109.48 wide.
    EXPECT_NEAR(january.size_x, 109.48, eps);
    EXPECT_NEAR(january.size_y, 88.32, eps);
    EXPECT_NEAR(january.pos_x, 23.616, eps);
    EXPECT_NEAR(january.pos_y, 317.376, eps);
    // December: last column, last row.
    const t_block december(f.pass, 11, year.pos_x, year.pos_y, year.size_x, year.size_y, 4, 3);
    EXPECT_NEAR(december.pos_x + december.size_x + december.margin_x, year.pos_x + year.size_x, eps);
    EXPECT_NEAR(december.pos_y + december.size_y + december.margin_y, year.pos_y + year.size_y, eps);
    EXPECT_TRUE(december.no_more());
    EXPECT_FALSE(january.no_more());
}

TEST(BlockKeys, EachLevelSetsItsComponentsFromTheCell)
{
    t_pass_fixture f;
    // Cell 3 is the quarter-hour 3 x 15 = 45; hours take the cell as it is, while months count
    // from 1, so cell 2 is March.
    const t_qtr_hr_block q(f.pass, 3, 2000, 3, 3, 10, 0, 0, 100, 100, 2, 2);
    EXPECT_EQ((t_block_key{q.yr, q.mth, q.day, q.hr, q.qtr_hr}), (t_block_key{2000, 3, 3, 10, 45}));
    const t_hr_block h(f.pass, 10, 2000, 3, 3, 0, 0, 100, 100, 6, 4);
    EXPECT_EQ((t_block_key{h.yr, h.mth, h.day, h.hr, -1}), (t_block_key{2000, 3, 3, 10, -1}));
    const t_mth_block m(f.pass, 2, 2000, 0, 0, 100, 100, 4, 3);
    EXPECT_EQ(m.mth, 3);
}

TEST(NowKey, QuarterHourIsTheMinuteRoundedDown)
{
    struct t_case {
        int hour, minute;
        int hr, qtr_hr;
    };
    const t_case cases[] = {{14, 59, 14, 45}, {15, 0, 15, 0}, {15, 14, 15, 0}, {15, 15, 15, 15},
                            {0, 0, 0, 0},     {23, 59, 23, 45}};
    for (const t_case& c : cases) {
        t_fixed_moment moment(1997, 3, 23, c.hour, c.minute);
        t_pass_fixture f;
        const t_top_level_block top(f.pass, 0, 0, 100, 100);
        EXPECT_EQ(f.pass.now_key, (t_block_key{1997, 3, 23, c.hr, c.qtr_hr})) << c.hour << ":" << c.minute;
        EXPECT_EQ(f.pass.top_size_x, 100);
    }
}

TEST(BlockVisible, TouchingThePanelEdgeCountsAsOnScreen)
{
    // One cell filling a 1000 x 1000 parent: margins 16, band 200, so the
    // cell is 968 x 752 at (px + 16, py + 232).
    struct t_case {
        const char* name;
        double px, py;
        bool visible;
    };
    // Visibility goes by the whole panel, not by the size two pixels smaller that the fixture also
    // passes.
    const int panel = 634;
    const t_case cases[] = {
        {"right edge exactly at 0", -984, 0, true},
        {"right edge just left of 0", -984.001, 0, false},
        {"left edge exactly at the panel width", panel - 16, 0, true},
        {"left edge just beyond the panel width", panel - 16 + 0.001, 0, false},
        {"bottom edge exactly at 0", 0, -984, true},
        {"bottom edge just above 0", 0, -984.001, false},
        {"top edge exactly at the panel height", 0, panel - 232, true},
        {"top edge just below the panel height", 0, panel - 232 + 0.001, false},
    };
    for (const t_case& c : cases) {
        t_pass_fixture f(panel, panel);
        f.top_size(1000);
        const t_block b(f.pass, 0, c.px, c.py, 1000, 1000, 1, 1);
        EXPECT_EQ(b.block_visible(175), c.visible) << c.name;
    }
}

TEST(BlockVisible, ZoomTestReadsTheTopLevelSizeEitherWay)
{
    t_pass_fixture f;
    const t_block b(f.pass, 0, 0, 0, 1000, 1000, 1, 1);
    // The limit is compared with the pass's top-level size at the time of the call, not with the
    // block's own 968 x 752; one of the two sizes reaching 175 exactly is enough.
    f.pass.top_size_x = 174.9;
    f.pass.top_size_y = 174.9;
    EXPECT_FALSE(b.block_visible(175));
    f.pass.top_size_y = 175;
    EXPECT_TRUE(b.block_visible(175));
    f.pass.top_size_x = 175;
    f.pass.top_size_y = 0;
    EXPECT_TRUE(b.block_visible(175));
}

TEST(DisplayThreshold, ScalesWithTheMessagesFontSize)
{
    const double at_18[] = {350, 1000, 9600, 53200, 190000};
    for (int level = 0; level < level_count; ++level) {
        // Level sizes hold for font size 9 and grow in proportion: 175 becomes 350 at 18 and 175 x
        // 10 / 9 = 194.44 at 10.
        EXPECT_DOUBLE_EQ(display_threshold(level, 18), at_18[level]) << level;
        EXPECT_DOUBLE_EQ(display_threshold(level, 9), level_size[level]) << level;
    }
    EXPECT_NEAR(display_threshold(level_year, 10), 194.444444, 1e-5);
}

TEST(MonthBlock, WednesdayMonthLeavesThreeEmptyCellsAndBuildsNoHoursForThem)
{
    t_fixed_moment moment(1996, 6, 1, 12, 0);
    t_pass_fixture f(100000, 100000);
    f.top_size(4800);
    t_mth_block january(f.pass, 0, 1997, 0, 0, 10000, 10000, 1, 1);
    f.pass.blocks_built = 0;
    january.display_next();

    std::vector<std::string> expected = {"Jan"};
    const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int d = 1; d <= 31; ++d)
        expected.push_back(std::string(days[(d + 2) % 7]) + " " + std::to_string(d));
    EXPECT_EQ(f.titles(), expected);
    EXPECT_EQ(f.titles()[1], "Wed 1");
    // The 42 day cells; no hours, which are too small to be drawn at this size.
    EXPECT_EQ(f.pass.blocks_built, 42);
}

// The children of a block are built only where their level is drawn at the
// top-level block's size, and then for the month's own days alone.
TEST(MonthBlock, BuildsTheHoursOfItsDaysOnlyWhereHoursAreDrawn)
{
    t_fixed_moment moment(1996, 6, 1, 12, 0);
    const struct {
        double top_size;
        int built;
    } cases[] = {{4799, 0}, {4800, 42}, {26599, 42}, {26600, 42 + 31 * 24}, {95000, 42 + 31 * 24 * (1 + 4)}};
    for (const auto& c : cases) {
        t_pass_fixture f(100000, 100000);
        f.top_size(c.top_size);
        t_mth_block january(f.pass, 0, 1997, 0, 0, 10000, 10000, 1, 1);
        f.pass.blocks_built = 0;
        january.display_next();
        EXPECT_EQ(f.pass.blocks_built, c.built) << c.top_size;
    }
}

TEST(MonthBlock, LastWeekAloneOnScreenKeepsItsDayNumbers)
{
    t_fixed_moment moment(1996, 6, 1, 12, 0);
    t_pass_fixture f(1000, 400);
    f.top_size(4800);
    // Alone in a 1000 x 1000 parent the month is 968 x 752 at (16, 232); its
    // day rows are 84.224 high every 96.256 from y 406.464. Moved up by 780,
    // row 3 ends at -0.544 and row 4 (days 26 to 31) starts at 11.488.
    t_mth_block january(f.pass, 0, 1997, 0, 0, 1000, 1000, 1, 1);
    // Day cells are placed from the month's position when it is displayed, so moving it now moves
    // them. The rows passed over still count: cell 28, the first of row 4, holds day 28 - 3 + 1 =
    // 26.
    january.pos_y -= 780;
    january.display_next();
    const std::vector<std::string> expected = {"Jan",    "Sun 26", "Mon 27", "Tue 28",
                                               "Wed 29", "Thu 30", "Fri 31"};
    EXPECT_EQ(f.titles(), expected);
}

TEST(DisplayPass, NeverHoldsMoreThanSixBlocks)
{
    t_fixed_moment moment(1997, 1, 5, 10, 7);
    t_pass_fixture f(634, 343);
    const t_cell qtr_hr = block_cell({1997, 1, 5, 10, 15}, 1997, {0, 0, 100000, 100000}).value();
    t_centre_view view;
    t_top_level_block top(f.pass, 316 - qtr_hr.centre_x(), 170 - qtr_hr.centre_y(), 100000, 100000);
    f.pass.vis_block_processor = nullptr;
    top.display(view);
    EXPECT_LE(f.pass.most_blocks_alive, 6);
    EXPECT_EQ(f.pass.most_blocks_alive, 6);  // the quarter-hours were reached
    EXPECT_EQ(f.pass.blocks_alive, 1);       // only the top-level block is left
}

// With week numbers on, each row of a month's days that holds one of its days
// gets the ISO week of its Monday, right-aligned just left of the row's
// Sunday cell in the titles' face at the day titles' size; with them off, or
// before the days are drawn, none.
TEST(WeekNumbers, StandBesideTheRowsOfTheDaysWhereTheDaysAreDrawn)
{
    const auto numbers = [](t_pass_fixture& f) {
        std::vector<std::pair<std::string, int>> out;  // text, right edge
        for (const auto& c : f.canvas.of("text_out"))
            if (!c.text.empty() && c.text.find_first_not_of("0123456789") == std::string::npos)
                out.emplace_back(c.text, c.args[0] + t_recording_canvas::width_of(c.font.size, c.text));
        return out;
    };
    for (const bool on : {true, false}) {
        for (const double top : {4800.0, 4799.0}) {
            SCOPED_TRACE(std::to_string(on) + " " + std::to_string(top));
            t_pass_fixture f;
            f.settings.week_numbers = on;
            f.top_size(top);
            // December 2026 in a year block of 1000 x 1000 at the origin.
            t_mth_block december(f.pass, 11, 2026, 0, 0, 1000, 1000, 4, 3);
            december.display_next();
            const auto drawn = numbers(f);
            if (!on || top < 4800) {
                EXPECT_TRUE(drawn.empty());
                continue;
            }
            // December 2026 fills five rows: from Monday 30 November to Monday 28 December.
            ASSERT_EQ(drawn.size(), 5u);
            const char* weeks[] = {"49", "50", "51", "52", "53"};
            for (int row = 0; row < 5; ++row) {
                EXPECT_EQ(drawn[row].first, weeks[row]);
                const calendar::t_cell sunday = calendar::cell_in(row * 7, december.pos_x, december.pos_y,
                                                                  december.size_x, december.size_y, 7, 6);
                EXPECT_EQ(drawn[row].second, platform::round_int(sunday.x) - 3) << row;
            }
            for (const auto& c : f.canvas.of("text_out")) {
                if (c.text == "53") {
                    EXPECT_EQ(c.font.name, f.settings.titles_font_name);
                }
            }
        }
    }
}
