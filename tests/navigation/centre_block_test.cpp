// The block at the centre, swept over whole calendars: wherever the middle of
// the paint box lies, the centre key is a real block's key (a real date with
// a start time), the panel names that block and the edit line shows its
// message.
#include <string>

#include <gtest/gtest.h>

#include "calendar/block_place.h"
#include "calendar/fixed_moment.h"
#include "calendar/paint.h"
#include "messages/mess_list.h"
#include "messages/message_entry.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/locale_names.h"
#include "support/recording_canvas.h"

using calendar::t_block_key;
using calendar::unset;

namespace {

constexpr int paint_w = 632;
constexpr int paint_h = 341;
// Positions per side of the grid swept over the top-level block.
constexpr int grid = 101;

struct t_sweep {
    settings::t_settings settings;
    test_support::t_recording_canvas canvas;

    t_sweep() { settings.bitmapped_background = false; }

    // One pass with the calendar point (fx, fy) of the top-level block, as
    // fractions of its size, at the middle of the paint box.
    calendar::t_paint_result paint(const messages::t_mess_list& list, double size, double fx, double fy)
    {
        navigation::t_block_mover mover(settings, paint_w / 2 - size * fx, paint_h / 2 - size * fy, size, size,
                                        paint_w / 2, paint_h / 2);
        canvas.clear();
        const calendar::t_paint_inputs in{canvas, settings, list, paint_w, paint_h, paint_w + 2, paint_h + 2,
                                          false, false, nullptr};
        return calendar::paint_calendar(in, mover);
    }
};

// The components of a block key are those of one block of the calendar: a
// level's own components set and in range, every finer one unset.
bool is_block_key(const t_block_key& k)
{
    if (k.yr < 1 || k.yr > 9999)
        return false;
    if (k.mth == unset)
        return k.day == unset && k.hr == unset && k.qtr_hr == unset;
    if (k.mth < 1 || k.mth > 12)
        return false;
    if (k.day == unset)
        return k.hr == unset && k.qtr_hr == unset;
    if (k.day < 1 || k.day > platform::days_in_month(k.yr, k.mth))
        return false;
    if (k.hr == unset)
        return k.qtr_hr == unset;
    if (k.hr < 0 || k.hr > 23)
        return false;
    return k.qtr_hr == unset || k.qtr_hr == 0 || k.qtr_hr == 15 || k.qtr_hr == 30 || k.qtr_hr == 45;
}

std::string key_text(const t_block_key& k)
{
    return std::to_string(k.yr) + "," + std::to_string(k.mth) + "," + std::to_string(k.day) + "," +
           std::to_string(k.hr) + "," + std::to_string(k.qtr_hr);
}

}  // namespace

TEST(CentreBlock, EveryPositionOfADenseGridNamesOneRealBlock)
{
    // The years 2026 to 2029: their months begin on every weekday, and the
    // gaps between months fall beside days 28 to 31 of every kind.
    test_support::t_fixed_moment moment(2026, 12, 22, 10, 7);
    t_sweep sweep;
    const messages::t_mess_list empty;
    // Years only; months; days; hours; quarter-hours; quarter-hours at the
    // largest size a zoom reaches.
    for (double size : {300.0, 1000.0, 4800.0, 26600.0, 95000.0, 200000.0}) {
        int bad = 0;
        for (int i = 0; i < grid; ++i)
            for (int j = 0; j < grid; ++j) {
                const double fx = i / double(grid - 1);
                const double fy = j / double(grid - 1);
                const std::string where =
                    "size " + std::to_string(size) + " at " + std::to_string(fx) + ", " + std::to_string(fy);
                calendar::t_paint_result r;
                try {
                    r = sweep.paint(empty, size, fx, fy);
                } catch (const platform::t_error& e) {
                    ADD_FAILURE() << where << ": the pass stopped: " << e.what();
                    ++bad;
                    continue;
                }
                const t_block_key k = r.centre.centre_blk_key;
                if (k == t_block_key{})
                    continue;  // no year drawn near enough: nothing to name
                if (!is_block_key(k)) {
                    ADD_FAILURE() << where << ": key " << key_text(k) << " names no block";
                    ++bad;
                    continue;
                }
                // The block of that key, given a message, shows it at the
                // same place: the edit line and the key name one block.
                messages::t_mess_list one;
                one.add(std::make_unique<messages::t_list_itm>("centre", k.yr, k.mth, k.day, k.hr, k.qtr_hr));
                const calendar::t_paint_result again = sweep.paint(one, size, fx, fy);
                const calendar::t_centre_view& v = again.centre;
                const bool same = v.centre_blk_key == k && v.message == "centre" &&
                                  v.year_label == std::to_string(k.yr) &&
                                  v.month_label == (k.mth == unset ? "" : platform::short_month_name(k.mth));
                if (!same) {
                    ADD_FAILURE() << where << ": key " << key_text(k) << " but the edit line shows \""
                                  << v.message << "\"";
                    ++bad;
                }
                if (bad > 20)
                    FAIL() << "more faults left out";
            }
    }
}

TEST(CentreBlock, TheCrosshairInADaysTitleBandNamesABlockOfThatDay)
{
    // Near the top of a day's title band the nearest quarter-hours of all
    // lie in the week above; judged level by level, the key is the day the
    // crosshair is in or one of its blocks, never a block of another day.
    test_support::t_fixed_moment moment(2026, 12, 22, 10, 7);
    t_sweep sweep;
    const messages::t_mess_list empty;
    for (double size : {60000.0, 95000.0, 190000.0}) {
        const calendar::t_cell day =
            calendar::block_cell({2027, 1, 15, unset, unset}, 2026, {0, 0, size, size}).value();
        const double title_band = calendar::title_band_of(day.h);
        for (double down : {0.01, 0.04, 0.1, 0.3, 0.6}) {
            SCOPED_TRACE("size " + std::to_string(size) + ", " + std::to_string(down) + " down the title band");
            const double fx = (day.x + day.w * 0.5) / size;
            const double fy = (day.y + title_band * down) / size;
            const calendar::t_paint_result r = sweep.paint(empty, size, fx, fy);
            const t_block_key k = r.centre.centre_blk_key;
            EXPECT_EQ(key_text({k.yr, k.mth, k.day, unset, unset}), key_text({2027, 1, 15, unset, unset}));
            EXPECT_EQ(r.centre.day_label.substr(r.centre.day_label.size() - 2), "15");
        }
    }
}

TEST(CentreBlock, EnterStoresNothingUnderAKeyWithoutAStartTime)
{
    const struct {
        t_block_key key;
        bool block;
    } rows[] = {
        {{2027, 9, 31, -1, -1}, false},  {{2028, 11, 31, -1, -1}, false}, {{-1, -1, -1, -1, -1}, false},
        {{2027, 2, 29, -1, -1}, false},  {{2027, 13, -1, -1, -1}, false}, {{2027, -1, 4, -1, -1}, false},
        {{2027, 9, 4, 24, -1}, false},   {{2027, 9, 4, 23, 50}, false},   {{2027, 9, 4, -1, 15}, false},
        {{10000, -1, -1, -1, -1}, false}, {{0, -1, -1, -1, -1}, false},
        {{2028, 2, 29, -1, -1}, true},   {{2027, 10, 4, -1, -1}, true},   {{2027, -1, -1, -1, -1}, true},
        {{2027, 9, 4, 23, 45}, true},    {{2027, 9, -1, -1, -1}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(key_text(row.key));
        EXPECT_EQ(messages::names_a_block(row.key), row.block);
        messages::t_mess_list list;
        list.add(std::make_unique<messages::t_list_itm>("kept", row.key.yr, row.key.mth, row.key.day, row.key.hr,
                                                        row.key.qtr_hr));
        EXPECT_EQ(messages::enter_message(list, row.key, "typed"), row.block);
        EXPECT_EQ(list.count(), row.block ? 2 : 1);
        EXPECT_EQ(messages::enter_message(list, row.key, ""), row.block);  // a deletion likewise
        EXPECT_EQ(list.count(), row.block ? 0 : 1);
    }
}
