// The display pass with the occurrences of repeating messages: they show as
// messages do, after a block's own message, and the edit line holds the
// block's own message where there is one.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "calendar/block_place.h"
#include "calendar/fixed_moment.h"
#include "calendar/paint.h"
#include "support/recording_canvas.h"

namespace {

using calendar::t_block_key;
constexpr int U = calendar::unset;
constexpr int paint_w = 632, paint_h = 341;
constexpr double day_size = 12000;  // days drawn with their texts, hours not yet

void add(messages::t_mess_list& list, const t_block_key& k, const char* text)
{
    list.add(std::make_unique<messages::t_list_itm>(text, k.yr, k.mth, k.day, k.hr, k.qtr_hr));
}

struct t_pass {
    test_support::t_recording_canvas canvas;
    calendar::t_paint_result result;
    std::string texts;  // every text drawn, in order
};

t_pass paint_on(const t_block_key& key, const messages::t_mess_list& list, const messages::t_mess_list* occurrences)
{
    t_pass run;
    settings::t_settings settings;
    settings.bitmapped_background = false;
    const auto cell = calendar::block_cell(key, 2027, {0, 0, day_size, day_size}).value();
    navigation::t_block_mover mover(settings, paint_w / 2 - cell.centre_x(), paint_h / 2 - cell.centre_y(), day_size,
                                    day_size, paint_w / 2, paint_h / 2);
    calendar::t_paint_inputs in{run.canvas, settings, list, paint_w, paint_h, paint_w + 2, paint_h + 2};
    in.occurrences = occurrences;
    run.result = calendar::paint_calendar(in, mover);
    for (const test_support::t_call& c : run.canvas.drawing())
        run.texts += c.text + "|";
    return run;
}

TEST(occurrences_in_the_pass, show_after_the_blocks_message_which_the_edit_line_holds)
{
    test_support::t_fixed_moment moment(2027, 1, 3, 10, 7);
    const t_block_key monday{2027, 1, 4, U, U}, tuesday{2027, 1, 5, U, U};
    messages::t_mess_list list, occurrences;
    add(list, monday, "Dentist");
    add(occurrences, monday, "Team");
    add(occurrences, tuesday, "Gym");

    const t_pass both = paint_on(monday, list, &occurrences);
    EXPECT_EQ(both.result.centre.centre_blk_key, monday);
    EXPECT_EQ(both.result.centre.message, "Dentist");
    const size_t dentist = both.texts.find("Dentist"), team = both.texts.find("Team");
    ASSERT_NE(dentist, std::string::npos) << both.texts;
    ASSERT_NE(team, std::string::npos) << both.texts;
    EXPECT_LT(dentist, team);

    const t_pass alone = paint_on(tuesday, list, &occurrences);
    EXPECT_EQ(alone.result.centre.message, "Gym");
    // Without occurrences the pass is what it was.
    const t_pass none = paint_on(tuesday, list, nullptr);
    EXPECT_EQ(none.result.centre.message, "");
    EXPECT_EQ(none.texts.find("Gym"), std::string::npos);
}

// A block is looked up only where its parent holds something inside, in
// either list: texts at hours and quarter-hours of days with nothing of their
// own are still drawn, each list's found on its own, and the days are marked
// for what lies inside them.
TEST(occurrences_in_the_pass, texts_deep_in_blocks_with_nothing_of_their_own_are_drawn_from_either_list)
{
    test_support::t_fixed_moment moment(2027, 1, 3, 10, 7);
    messages::t_mess_list list, occurrences;
    add(list, {2027, 1, 12, 10, 15}, "quarter alone");  // Tuesday: nothing on the day or its hour
    add(list, {2027, 1, 14, 9, U}, "hour");             // Thursday
    add(list, {2027, 1, 14, U, U}, "day");
    add(occurrences, {2027, 1, 13, 14, 30}, "occurrence alone");  // Wednesday: nothing in the messages
    add(occurrences, {2027, 1, 14, 9, U}, "series");

    // Quarter-hours drawn, and a box wide enough for the three days.
    constexpr double size = 95000;
    constexpr int w = 6000, h = 3000;
    test_support::t_recording_canvas canvas;
    settings::t_settings settings;
    settings.bitmapped_background = false;
    const auto cell = calendar::block_cell({2027, 1, 13, U, U}, 2027, {0, 0, size, size}).value();
    navigation::t_block_mover mover(settings, w / 2 - cell.centre_x(), h / 2 - cell.centre_y(), size, size, w / 2,
                                    h / 2);
    calendar::t_paint_inputs in{canvas, settings, list, w, h, w + 2, h + 2};
    in.occurrences = &occurrences;
    calendar::paint_calendar(in, mover);

    std::multiset<std::string> texts;
    std::map<std::string, bool> underlined;
    for (const test_support::t_call& c : canvas.drawing()) {
        if (c.op == "text_rect" && !c.text.empty())
            texts.insert(c.text);
        if (c.op == "text_out")
            underlined[c.text] = (c.font.style & canvas::fs_underline) != 0;
    }
    EXPECT_EQ(texts, (std::multiset<std::string>{"quarter alone", "hour; series", "day", "occurrence alone"}));
    for (const char* day : {"Tue 12", "Wed 13", "Thu 14"}) {
        ASSERT_TRUE(underlined.count(day)) << day;
        EXPECT_TRUE(underlined[day]) << day;
    }
    ASSERT_TRUE(underlined.count("Mon 11"));
    EXPECT_FALSE(underlined["Mon 11"]);
}

// What a pass skips it learns afresh from the list: a quarter-hour's message
// added on a day that held nothing is drawn by the next pass, and gone from
// the one after its removal.
TEST(occurrences_in_the_pass, a_message_added_to_an_empty_day_shows_at_the_next_pass)
{
    test_support::t_fixed_moment moment(2027, 1, 3, 10, 7);
    messages::t_mess_list list;
    constexpr double size = 95000;  // quarter-hours drawn
    const auto texts_drawn = [&] {
        test_support::t_recording_canvas canvas;
        settings::t_settings settings;
        settings.bitmapped_background = false;
        const auto cell = calendar::block_cell({2027, 1, 13, 14, 30}, 2027, {0, 0, size, size}).value();
        navigation::t_block_mover mover(settings, paint_w / 2 - cell.centre_x(), paint_h / 2 - cell.centre_y(), size,
                                        size, paint_w / 2, paint_h / 2);
        calendar::paint_calendar({canvas, settings, list, paint_w, paint_h, paint_w + 2, paint_h + 2}, mover);
        std::multiset<std::string> texts;
        for (const test_support::t_call& c : canvas.drawing())
            if (c.op == "text_rect" && !c.text.empty())
                texts.insert(c.text);
        return texts;
    };
    EXPECT_TRUE(texts_drawn().empty());
    add(list, {2027, 1, 13, 14, 30}, "late lunch");
    EXPECT_EQ(texts_drawn(), std::multiset<std::string>{"late lunch"});
    list.remove_at(0);
    EXPECT_TRUE(texts_drawn().empty());
}

}  // namespace
