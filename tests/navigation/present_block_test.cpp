// The wheel counted in notches, a block's place as the display pass draws it,
// and the present block brought to the middle.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/block_place.h"
#include "calendar/block_time.h"
#include "calendar/fixed_moment.h"
#include "calendar/level.h"
#include "calendar/paint.h"
#include "messages/mess_list.h"
#include "navigation/present_block.h"
#include "navigation/wheel_notches.h"
#include "support/recording_canvas.h"

using calendar::t_block_key;

namespace {

// Both are int, so the middle given to the movers is 316, 170: 341 halves to 170. The corner
// positions below use the same halves, so a cell's centre lands on that very point and not half a
// pixel off.
constexpr int paint_w = 632;
constexpr int paint_h = 341;

// One notch is 120, and what is left over carries into the next call: 30 + 30 + 30 + 29 gives 119
// and no notch, then 1 completes it. In the row 100, -100, -20 the turn back drops the 100, so the
// last call reaches -120 and gives -1; a plain running sum would stand at -20 and give 0.
TEST(WheelNotches, SmallDeltasAddUpAndATurnBackStartsAfresh)
{
    const struct {
        const char* name;
        std::vector<int> deltas;
        std::vector<int> notches;
    } rows[] = {
        {"a wheel's notches", {120, 120, -120}, {1, 1, -1}},
        {"two notches at once", {240, -360}, {2, -3}},
        {"a touchpad's small deltas", {30, 30, 30, 29, 1, 60, 60}, {0, 0, 0, 0, 1, 0, 1}},
        {"a rest kept over a notch", {200, 40, 100}, {1, 1, 0}},
        {"a turn the other way drops the rest", {100, -100, -20}, {0, 0, -1}},
        {"nothing", {0, 0}, {0, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // A new counter for each row, since a rest left by one row would shift the notches of the
        // next.
        navigation::t_wheel_notches wheel;
        std::vector<int> got;
        for (int d : r.deltas)
            got.push_back(wheel.add(d));
        EXPECT_EQ(got, r.notches);
    }
}

// What a display pass needs, with the clock held at 10:07 on 22 December 2026 so that the present
// block is known. The message list stays empty.
struct t_pass_at {
    test_support::t_fixed_moment moment{2026, 12, 22, 10, 7};
    settings::t_settings settings;
    messages::t_mess_list list;
    test_support::t_recording_canvas canvas;

    t_pass_at() { settings.bitmapped_background = false; }

    calendar::t_paint_result paint(navigation::t_block_mover& mover)
    {
        // The canvas is shared by the passes of a test, so the drawing of the one before is
        // dropped first.
        canvas.clear();
        const calendar::t_paint_inputs in{canvas, settings, list, paint_w, paint_h, paint_w + 2, paint_h + 2,
                                          false, false, nullptr};
        return calendar::paint_calendar(in, mover);
    }
};

// A round trip: block_cell turns a key into a place, and the pass must turn that place back into
// the same key. The level in a row has to be the key's own, because the size is taken from it and
// decides how fine the blocks drawn are.
TEST(BlockPlace, TheBlockOfAKeyCentredThereIsTheBlockThePassFindsAtTheMiddle)
{
    t_pass_at at;
    const struct {
        t_block_key key;
        int level;
    } rows[] = {
        {{2026, -1, -1, -1, -1}, calendar::level_year},   {{2029, -1, -1, -1, -1}, calendar::level_year},
        {{2027, 11, -1, -1, -1}, calendar::level_month},  {{2028, 2, 29, -1, -1}, calendar::level_day},
        {{2026, 12, 31, -1, -1}, calendar::level_day},    {{2027, 3, 1, 23, -1}, calendar::level_hour},
        {{2026, 12, 22, 10, 0}, calendar::level_qtr_hour}, {{2027, 6, 15, 0, 45}, calendar::level_qtr_hour},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(calendar::block_in_words(r.key));
        const double size = calendar::level_size[r.level];
        const auto cell = calendar::block_cell(r.key, 2026, {0, 0, size, size});
        ASSERT_TRUE(cell);
        // The cell was measured with the top-level block's corner at 0, 0, so moving that corner
        // to the middle less the cell's centre puts the centre at the middle. A cell centred at x
        // = 1000 puts the corner at 316 - 1000 = -684.
        navigation::t_block_mover mover(at.settings, paint_w / 2 - cell->centre_x(), paint_h / 2 - cell->centre_y(),
                                        size, size, paint_w / 2, paint_h / 2);
        EXPECT_EQ(at.paint(mover).centre.centre_blk_key, r.key);
    }
}

// With 2026 as the first year the block shows 2026 to 2029, so 2025 and 2030 fall just outside.
// The other keys name no block at all: 29 February in a common year, a day without a month, hour
// 24, minute 10, and nothing set.
TEST(BlockPlace, KeysTheTopLevelBlockDoesNotShowHaveNoPlace)
{
    const calendar::t_cell top{0, 0, 1000, 1000};
    for (const t_block_key& key : {t_block_key{2025, -1, -1, -1, -1}, t_block_key{2030, -1, -1, -1, -1},
                                   t_block_key{2027, 2, 29, -1, -1}, t_block_key{2027, -1, 3, -1, -1},
                                   t_block_key{2027, 1, 1, 24, -1}, t_block_key{2027, 1, 1, 0, 10},
                                   t_block_key{-1, -1, -1, -1, -1}})
        EXPECT_FALSE(calendar::block_cell(key, 2026, top)) << calendar::block_in_words(key);
}

TEST(PresentBlock, ThePresentBlockAtTheMiddlesLevelComesToTheMiddleWithTheSizeKept)
{
    t_pass_at at;
    // Read after the fixture is built, whose fixed moment sets the time that the expected keys
    // rely on. 10:07 lies in the quarter-hour that starts at 10:00, hence the 0 in the last row.
    const platform::t_date_time now = platform::now();
    const struct {
        const char* name;
        t_block_key far_away;
        int level;
        t_block_key present;
    } rows[] = {
        {"days: today", {2028, 7, 4, -1, -1}, calendar::level_day, {2026, 12, 22, -1, -1}},
        {"months: this month", {2029, 1, -1, -1, -1}, calendar::level_month, {2026, 12, -1, -1, -1}},
        {"hours: this hour", {2027, 5, 5, 3, -1}, calendar::level_hour, {2026, 12, 22, 10, -1}},
        {"quarter-hours: this quarter-hour", {2026, 12, 23, 17, 30}, calendar::level_qtr_hour,
         {2026, 12, 22, 10, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const double size = calendar::level_size[r.level];
        const auto cell = calendar::block_cell(r.far_away, 2026, {0, 0, size, size});
        ASSERT_TRUE(cell);
        navigation::t_block_mover mover(at.settings, paint_w / 2 - cell->centre_x(), paint_h / 2 - cell->centre_y(),
                                        size, size, paint_w / 2, paint_h / 2);
        // This pass proves that the far block is at the middle to begin with, so the key found
        // after the move can't be there by chance.
        const t_block_key before = at.paint(mover).centre.centre_blk_key;
        ASSERT_EQ(before, r.far_away);
        EXPECT_TRUE(navigation::bring_present_to_middle(mover, at.settings.messages_font_size, now));
        EXPECT_EQ(mover.get_size_x(), size);
        EXPECT_EQ(at.paint(mover).centre.centre_blk_key, r.present);
    }
}

TEST(PresentBlock, TheLevelIsTheFinestDrawnAtTheSizeAndTheFont)
{
    const struct {
        double size_x, size_y;
        int font;
        int level;
    } rows[] = {
        {100, 100, 9, -1},        {175, 100, 9, calendar::level_year}, {499.9, 499.9, 9, calendar::level_year},
        {100, 500, 9, calendar::level_month},   {95000, 95000, 9, calendar::level_qtr_hour},
        {94999, 94999, 9, calendar::level_hour}, {95000, 95000, 18, calendar::level_hour},
        {190000, 10, 18, calendar::level_qtr_hour},
    };
    for (const auto& r : rows)
        EXPECT_EQ(calendar::finest_level_drawn(r.size_x, r.size_y, r.font), r.level)
            << r.size_x << " x " << r.size_y << " at font " << r.font;
}

TEST(PresentBlock, WithNoBlockAtTheMiddleThePresentYearComes)
{
    t_pass_at at;
    // The top-level block starts at 5000, far beyond the 632 x 341 paint box, so the middle has no
    // block whose level could be kept.
    navigation::t_block_mover mover(at.settings, 5000, 5000, 500, 500, paint_w / 2, paint_h / 2);
    const t_block_key nothing = at.paint(mover).centre.centre_blk_key;
    ASSERT_EQ(calendar::level_of(nothing), -1);
    EXPECT_TRUE(navigation::bring_present_to_middle(mover, at.settings.messages_font_size, platform::now()));
    // Only the year is compared: at font 9 a size of 500 already draws months, so the key may name
    // a month of 2026.
    EXPECT_EQ(at.paint(mover).centre.centre_blk_key.yr, 2026);
}

}  // namespace
