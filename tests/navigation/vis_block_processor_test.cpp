/*
 * Offers made-up blocks to the tracker that picks the one nearest the middle of the paint box, and
 * checks the key, captions and message it leaves in the view. A test builds the tracker on a view,
 * reports blocks from the year downwards, and calls disp_centre_blk_data before it reads the
 * result. The order of reports matters: a finer block counts only inside the coarser one chosen so
 * far, so a parent is offered before its children, and a nearer parent arriving later drops the
 * children taken before it.
 */
#include <gtest/gtest.h>

#include "calendar/fixed_moment.h"
#include "navigation/vis_block_processor.h"

using calendar::t_block_key;
using calendar::t_centre_view;
using navigation::t_vis_block_processor;

namespace {

// The tracker of a 632 x 341 paint box: centre (316, 170.5).
struct t_tracker_fixture {
    // Members are built in the order of their declaration: the tracker clears the view while it is
    // being built, so the view has to be declared before it.
    explicit t_tracker_fixture(bool use_24 = false) : locale(1997, 1, 5, 10, 7, use_24), tracker(316, 170.5, use_24, view) {}
    test_support::t_fixed_moment locale;
    t_centre_view view;
    t_vis_block_processor tracker;
};

}  // namespace

TEST(VisBlockProcessor, ConstructionClearsTheViewOfThePreviousPass)
{
    test_support::t_fixed_moment locale(1997, 1, 5, 10, 7);
    // Each field starts with a value, so that one the constructor leaves alone shows up below.
    t_centre_view view{{1997, 3, 23, 10, 15}, "1997", "Mar", "Sun 23", "10:15 am", "old"};
    t_vis_block_processor tracker(316, 170.5, false, view);
    EXPECT_EQ(view.centre_blk_key, t_block_key{});
    EXPECT_EQ(view.year_label, "");
    EXPECT_EQ(view.month_label, "");
    EXPECT_EQ(view.day_label, "");
    EXPECT_EQ(view.hour_label, "");
    EXPECT_EQ(view.message, "");
    // With no block offered there is nothing to show, and the view must stay cleared.
    tracker.disp_centre_blk_data();
    EXPECT_EQ(view.centre_blk_key, t_block_key{});
    EXPECT_EQ(view.year_label, "");
    EXPECT_EQ(view.message, "");
}

TEST(VisBlockProcessor, NearestBySumOfDistancesFirstOfEqualsKeepsThePlace)
{
    struct t_offer {
        int32_t yr;
        double x, y;
        const char* mess;
    };
    struct t_case {
        const char* name;
        std::vector<t_offer> offers;
        int32_t yr;
        const char* mess;
    };
    // The distance is |x - 316| + |y - 170.5|. In the first row that is 84 for 1997 and 4 + 9.5 =
    // 13.5 for 1998. In both ties it is 10 against 10, and only a smaller distance replaces the
    // block held. The last row, about 2e10 away, is beyond any distance the tracker accepts, so
    // the year stays -1 and the message empty.
    const t_case cases[] = {
        {"nearer one wins", {{1997, 400, 170.5, "a"}, {1998, 320, 180, "b"}}, 1998, "b"},
        {"tie: first reported stays", {{1997, 306, 170.5, "a"}, {1998, 326, 170.5, "b"}}, 1997, "a"},
        {"tie across the axes", {{1997, 316, 180.5, "a"}, {1998, 326, 170.5, "b"}}, 1997, "a"},
        // Straight-line 30 against 32.5; summed 42 against 32.5.
        {"straight-line nearer loses", {{1997, 316 + 21.2, 170.5 + 21.2, "a"}, {1998, 316 + 32.5, 170.5, "b"}},
         1998, "b"},
        {"later and nearer replaces", {{1997, 0, 0, "a"}, {1998, 100, 100, "b"}, {1999, 316, 170, "c"}}, 1999, "c"},
        {"a block ten billion away is never taken", {{1997, 1e10, 1e10, "a"}}, -1, ""},
    };
    for (const t_case& c : cases) {
        t_tracker_fixture f;
        for (const t_offer& o : c.offers)
            f.tracker.set_yr(o.mess, {o.yr, -1, -1, -1, -1}, o.x, o.y);
        f.tracker.disp_centre_blk_data();
        EXPECT_EQ(f.view.centre_blk_key.yr, c.yr) << c.name;
        EXPECT_EQ(f.view.message, c.mess) << c.name;
    }
}

TEST(VisBlockProcessor, EachLevelIsJudgedWithinTheBlockChosenAboveIt)
{
    // Near the gap between two months the day nearest the middle may lie in
    // the month that is not the nearest: the month is chosen first, and the
    // day, hour and quarter-hour only among the blocks inside it, so that
    // key, captions and message name one block.
    struct t_case {
        const char* name;
        bool hours;  // hour and quarter-hour blocks offered as well
        t_centre_view expected;
    };
    const t_case cases[] = {
        {"the day inside the nearest month", false,
         {{2027, 10, 1, -1, -1}, "2027", "Oct", "Fri 1", "", "day of Oct"}},
        {"the hour and quarter-hour inside the chosen day", true,
         {{2027, 10, 1, 0, 15}, "2027", "Oct", "Fri 1", "12:15 am", "quarter of Oct"}},
    };
    for (const t_case& c : cases) {
        t_tracker_fixture f;
        f.tracker.set_yr("year", {2027, -1, -1, -1, -1}, 316, 170.5);
        f.tracker.set_mth("Sep", {2027, 9, -1, -1, -1}, 200, 170.5);
        f.tracker.set_day("day of Sep", {2027, 9, 4, -1, -1}, 310, 170.5);  // the nearest day of all
        if (c.hours) {
            f.tracker.set_hr("hour of Sep", {2027, 9, 4, 23, -1}, 318, 172);
            f.tracker.set_qtr_hr("quarter of Sep", {2027, 9, 4, 23, 45}, 316, 170.5);
        }
        // Sep is 116 from the middle and Oct 84. Sep's blocks were taken while Sep was the nearest
        // month so far; now they must go, or Sep's day at distance 6 would beat Oct's at 14.
        f.tracker.set_mth("Oct", {2027, 10, -1, -1, -1}, 400, 170.5);  // nearer than Sep
        f.tracker.set_day("day of Oct", {2027, 10, 1, -1, -1}, 330, 170.5);
        if (c.hours) {
            f.tracker.set_hr("hour of Oct", {2027, 10, 1, 0, -1}, 330, 170.5);
            f.tracker.set_qtr_hr("quarter of Oct far", {2027, 10, 1, 0, 0}, 350, 170.5);
            // At distance 24 this replaces the quarter-hour at 34. The next one is only 4 away but
            // belongs to hour 1, and hour 0 is the chosen one.
            f.tracker.set_qtr_hr("quarter of Oct", {2027, 10, 1, 0, 15}, 340, 170.5);
            // Nearer, but in another hour than the chosen one.
            f.tracker.set_qtr_hr("quarter of another hour", {2027, 10, 1, 1, 0}, 320, 170.5);
        }
        f.tracker.disp_centre_blk_data();
        EXPECT_EQ(f.view.centre_blk_key, c.expected.centre_blk_key) << c.name;
        EXPECT_EQ(f.view.year_label, c.expected.year_label) << c.name;
        EXPECT_EQ(f.view.month_label, c.expected.month_label) << c.name;
        EXPECT_EQ(f.view.day_label, c.expected.day_label) << c.name;
        EXPECT_EQ(f.view.hour_label, c.expected.hour_label) << c.name;
        EXPECT_EQ(f.view.message, c.expected.message) << c.name;
    }
}

TEST(VisBlockProcessor, TheFinestLevelIsJudgedWithinTheChosenDay)
{
    // The hour nearest the middle lies in the farther day: the nearer day is
    // chosen, and its own hour names the centre.
    t_tracker_fixture f;
    f.tracker.set_yr("", {1997, -1, -1, -1, -1}, 316, 170.5);
    f.tracker.set_mth("", {1997, 3, -1, -1, -1}, 316, 170.5);
    f.tracker.set_day("", {1997, 3, 23, -1, -1}, 300, 170.5);
    f.tracker.set_hr("near hour of the far day", {1997, 3, 23, 10, -1}, 316, 170.5);
    // Day 23 is 16 from the middle, day 24 is right on it and takes its place. The hour held for
    // day 23 goes with it, although its distance was 0, and the hour at distance 14 wins.
    f.tracker.set_day("", {1997, 3, 24, -1, -1}, 316, 170.5);
    f.tracker.set_hr("hour of the near day", {1997, 3, 24, 11, -1}, 330, 170.5);
    f.tracker.disp_centre_blk_data();
    EXPECT_EQ(f.view.centre_blk_key, (t_block_key{1997, 3, 24, 11, -1}));
    EXPECT_EQ(f.view.day_label, "Mon 24");
    EXPECT_EQ(f.view.message, "hour of the near day");
}

// The blocks offered all lie exactly at the middle, so depth alone makes the difference. A level
// without an offer keeps -1 in the key and an empty caption. The message is that of the deepest
// block even when it is empty: with five levels the result is an empty text, not the hour's "h".
TEST(VisBlockProcessor, PanelShowsTheLevelsReachedAndTheDeepestMessage)
{
    struct t_case {
        const char* name;
        bool use_24;
        int levels;  // how many levels were offered a block, from the year down
        t_centre_view expected;
    };
    // The hour caption depends on depth and clock: 11 am and 11:15 am on the 12-hour clock, 1100
    // and 1115, without a colon, on the 24-hour one.
    const t_case cases[] = {
        {"year only", false, 1, {{1997, -1, -1, -1, -1}, "1997", "", "", "", "y"}},
        {"down to the month", false, 2, {{1997, 3, -1, -1, -1}, "1997", "Mar", "", "", "m"}},
        {"down to the day", false, 3, {{1997, 3, 23, -1, -1}, "1997", "Mar", "Sun 23", "", "d"}},
        {"hours drawn, no quarters", false, 4, {{1997, 3, 23, 11, -1}, "1997", "Mar", "Sun 23", "11 am", "h"}},
        {"quarter-hour, 12-hour clock", false, 5,
         {{1997, 3, 23, 11, 15}, "1997", "Mar", "Sun 23", "11:15 am", ""}},
        {"quarter-hour, 24-hour clock", true, 5, {{1997, 3, 23, 11, 15}, "1997", "Mar", "Sun 23", "1115", ""}},
        {"hour, 24-hour clock", true, 4, {{1997, 3, 23, 11, -1}, "1997", "Mar", "Sun 23", "1100", "h"}},
    };
    for (const t_case& c : cases) {
        t_tracker_fixture f(c.use_24);
        const double x = 316, y = 170.5;
        f.tracker.set_yr("y", {1997, -1, -1, -1, -1}, x, y);
        if (c.levels > 1)
            f.tracker.set_mth("m", {1997, 3, -1, -1, -1}, x, y);
        if (c.levels > 2)
            f.tracker.set_day("d", {1997, 3, 23, -1, -1}, x, y);
        if (c.levels > 3)
            f.tracker.set_hr("h", {1997, 3, 23, 11, -1}, x, y);
        if (c.levels > 4)
            f.tracker.set_qtr_hr("", {1997, 3, 23, 11, 15}, x, y);  // the deepest block has no message
        f.tracker.disp_centre_blk_data();
        EXPECT_EQ(f.view.centre_blk_key, c.expected.centre_blk_key) << c.name;
        EXPECT_EQ(f.view.year_label, c.expected.year_label) << c.name;
        EXPECT_EQ(f.view.month_label, c.expected.month_label) << c.name;
        EXPECT_EQ(f.view.day_label, c.expected.day_label) << c.name;
        EXPECT_EQ(f.view.hour_label, c.expected.hour_label) << c.name;
        EXPECT_EQ(f.view.message, c.expected.message) << c.name;
    }
}
