// Find without a window: the folded form texts are compared in, what the
// index of the own messages holds, and the order steps take from the middle
// or the present moment.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendars/calendar_events.h"
#include "calendars/calendar_set.h"
#include "messages/mess_list.h"
#include "navigation/find_order.h"
#include "platform/datetime.h"
#include "session/find_index.h"
#include "session/find_session.h"
#include "session/find_sources.h"
#include "session/find_text.h"

namespace {

using calendar::t_block_key;
// Fills the parts of a key finer than its block, so {2027, 1, 5, u, u} is a whole day.
constexpr int32_t u = calendar::unset;

// Date and time are added into one value; seconds and the last part are zero, so equal arguments
// give equal moments.
platform::t_date_time moment(int y, int mo, int d, int h, int mi)
{
    return platform::encode_date(y, mo, d) + platform::encode_time(h, mi, 0, 0);
}

// The list takes ownership of the new item. Adding to a block twice is allowed, and the order of
// the calls matters, since the later text is the one that counts.
void add(messages::t_mess_list& list, const t_block_key& k, const std::string& text)
{
    list.add(std::make_unique<messages::t_list_itm>(text, k.yr, k.mth, k.day, k.hr, k.qtr_hr));
}

// Starts from a fresh index each time, so no earlier refresh can colour the result. The index must
// be refreshed before it is searched, and the query is folded like the texts, or capitals and
// accents would prevent a match.
std::vector<t_block_key> found(const messages::t_mess_list& list, const std::string& query, int first_year = 2026)
{
    session::t_find_index index;
    const session::t_own_messages_source own(list);
    index.refresh({&own}, first_year);
    return index.search(session::fold_for_find(query)).found();
}

}  // namespace

TEST(find_text, folds_case_accents_and_compatibility_forms)
{
    // Texts are given as UTF-8 bytes. A literal is split where the next letter could be read as
    // part of the escape: the d after \xB3 is itself a hex digit.
    const struct {
        const char* text;
        const char* folded;
    } rows[] = {
        {"Dentist", "dentist"},
        {"\xC3\x89t\xC3\xA9", "ete"},                      // Été
        {"M\xC3\x9C" "LLER", "muller"},                    // MÜLLER
        {"Zo\xC3\xAB", "zoe"},                             // Zoë
        {"e\xCC\x81", "e"},                                // e and a combining acute
        {"\xEF\xAC\x81le", "file"},                        // the ligature fi
        {"\xCE\xA3\xCE\x91\xCE\x9B\xCE\x91", "\xCF\x83\xCE\xB1\xCE\xBB\xCE\xB1"},  // ΣΑΛΑ: σαλα
        {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xC5\x82odz"},  // Łódź: ł has no decomposition, ó and ź do
        {"caf\xFF\xFE", "caf\xFF\xFE"},                    // no UTF-8: the bytes as they are
        {"\xF0\x9F\x98\x80 A", "\xF0\x9F\x98\x80 a"},      // beyond the plane
    };
    for (const auto& row : rows)
        EXPECT_EQ(session::fold_for_find(row.text), row.folded) << row.text;
}

// With 2026 as the first year the index covers 2026 to 2029, so the text of 2030 is left out; the
// one in month 13 is left out although its year is covered.
TEST(find_index, searches_each_block_s_own_message_of_the_years_shown)
{
    messages::t_mess_list list;
    add(list, {2027, 1, 5, u, u}, "old dentist");
    add(list, {2027, 1, 5, u, u}, "new text");                // the block's message now
    add(list, {2027, 2, 1, u, u}, "new text");
    add(list, {2027, 2, 1, u, u}, "the dentist again");       // the newest wins
    add(list, {2030, 1, 1, u, u}, "dentist after the years");
    add(list, {2027, 13, 1, u, u}, "dentist of no month");
    add(list, {2027, 3, 1, u, u}, "den");
    add(list, {2027, 3, 2, u, u}, "tist");                     // no match across two texts
    EXPECT_EQ(found(list, "dentist"), (std::vector<t_block_key>{{2027, 2, 1, u, u}}));
    // Only 5 January: on 1 February the same words were replaced by a later message.
    EXPECT_EQ(found(list, "new text"), (std::vector<t_block_key>{{2027, 1, 5, u, u}}));
    EXPECT_EQ(found(list, "dentist", 2027).size(), 2u);  // 2030 is among 2027..2030
    // An empty query finds nothing, rather than every message.
    EXPECT_TRUE(found(list, "").empty());
    // If the texts were searched as one string with line breaks between them, "den" and "tist"
    // would match here across two blocks.
    EXPECT_TRUE(found(list, "n\nt").empty());
}

TEST(find_index, reads_the_messages_again_only_when_they_changed)
{
    messages::t_mess_list list;
    add(list, {2027, 1, 5, u, u}, "a");
    session::t_find_index index;
    // Made once, before the changes below, so it must follow the list as it changes and not a copy
    // taken now.
    const session::t_own_messages_source own(list);
    // The result tells whether the texts were read again: the first time they are, and after that
    // only when the list or the first year differs.
    EXPECT_TRUE(index.refresh({&own}, 2026));
    EXPECT_FALSE(index.refresh({&own}, 2026));
    EXPECT_TRUE(index.refresh({&own}, 2027));  // the years shown moved on
    add(list, {2027, 1, 6, u, u}, "b");
    EXPECT_TRUE(index.refresh({&own}, 2027));
    list.remove_at(0);
    EXPECT_TRUE(index.refresh({&own}, 2027));
    // Of the two messages the one at position 0 is gone, and its text must have left the index as
    // well.
    EXPECT_EQ(index.texts(), 1u);
}

// Found blocks that start together: the coarser first, so a step from the
// year goes on to its January and from there to the first of January.
TEST(find_order, steps_from_the_middle_in_the_order_of_the_start_and_round)
{
    // The first three all start at midnight on 1 January 2027, so only their coarseness sets their
    // order.
    const t_block_key year{2027, u, u, u, u}, january{2027, 1, u, u, u}, first{2027, 1, 1, u, u},
        noon{2027, 1, 1, 12, 0}, june{2027, 6, u, u, u};
    const navigation::t_find_order order({year, january, first, noon, june});
    // Earlier than every found block, so from here all five are ahead and none lies behind.
    const platform::t_date_time now = moment(2026, 12, 22, 10, 7);
    const t_block_key none{};
    // The middle need not be a found block: from March 2027 a step goes on to June or back to
    // noon. The count ahead ignores the direction, so from the year it is 4 even when the step
    // goes backwards and round to June.
    const struct {
        t_block_key middle;
        bool forward;
        t_block_key reached;
        bool wrapped;
        size_t ahead;
    } rows[] = {
        {none, true, year, false, 5},       // after the present moment
        {none, false, june, true, 5},       // nothing before it: round to the last
        {year, true, january, false, 4},
        {january, true, first, false, 3},
        {first, true, noon, false, 2},
        {{2027, 1, 1, 12, u}, true, noon, false, 2},  // the hour before its first quarter
        {june, true, year, true, 0},
        {{2027, 3, u, u, u}, true, june, false, 1},
        {{2027, 3, u, u, u}, false, noon, false, 1},
        {year, false, june, true, 4},
        {{2029, u, u, u, u}, false, june, false, 0},
    };
    for (const auto& row : rows) {
        const auto step = order.step(row.middle, now, row.forward);
        // Stops the test here if there is no step, since the lines below read its contents.
        ASSERT_TRUE(step);
        EXPECT_EQ(step->key, row.reached) << row.middle.yr << "-" << row.middle.mth << " " << row.forward;
        EXPECT_EQ(step->wrapped, row.wrapped);
        EXPECT_EQ(order.ahead(row.middle, now), row.ahead);
    }
    // With nothing found there is nowhere to go, not even round.
    EXPECT_FALSE(navigation::t_find_order().step(none, now, true));
}

// Light spreads outwards only: the quarter at 12:00 lights its hour, day, month and year, but 3
// January does not light its own hours, nor 2028 its January.
TEST(find_order, lights_the_found_blocks_and_the_blocks_whose_time_holds_them)
{
    const navigation::t_find_order order({{2027, 1, 1, 12, 0}, {2027, 1, 3, u, u}, {2028, u, u, u, u}});
    const t_block_key lit[] = {{2027, u, u, u, u}, {2027, 1, u, u, u}, {2027, 1, 1, u, u}, {2027, 1, 1, 12, u},
                               {2027, 1, 1, 12, 0}, {2027, 1, 3, u, u}, {2028, u, u, u, u}};
    const t_block_key dark[] = {{2026, u, u, u, u}, {2027, 2, u, u, u}, {2027, 1, 2, u, u},
                                {2027, 1, 1, 12, 15}, {2027, 1, 3, 0, u}, {2028, 1, u, u, u}};
    for (const t_block_key& k : lit)
        EXPECT_TRUE(order.lit().lit(k)) << k.yr << "-" << k.mth << "-" << k.day << " " << k.hr;
    for (const t_block_key& k : dark)
        EXPECT_FALSE(order.lit().lit(k)) << k.yr << "-" << k.mth << "-" << k.day << " " << k.hr;
    // Three found blocks and the four around them make seven. 3 January shares its month and year
    // with the quarter, and these count once; a block lit by mistake would show here even if the
    // dark list lacks it.
    EXPECT_EQ(order.lit().size(), std::size(lit));
}

TEST(find_session, says_the_count_and_a_step_that_went_round)
{
    messages::t_mess_list list;
    add(list, {2027, 3, 10, u, u}, "Dentist");
    add(list, {2027, 6, 15, u, u}, "dentist");
    const platform::t_date_time now = moment(2026, 12, 22, 10, 7);
    session::t_find_session find;
    find.set_query("DENT", list, now);
    // With no block at the middle, the count ahead is taken from the present moment.
    EXPECT_EQ(find.status({}, now), "2 found, 2 ahead");
    const auto last = find.step({2027, 3, 10, u, u}, now, true);
    ASSERT_TRUE(last);
    // Tells the session where the step ended and which text stands there. The text is read out
    // only while that block is at the middle; elsewhere the counts alone are given.
    find.reached(last->key, "dentist");
    EXPECT_EQ(find.read_out(last->key, now), "Tue 15 Jun 2027: dentist. 2 found, 0 ahead");
    EXPECT_EQ(find.read_out({2027, u, u, u, u}, now), "2 found, 2 ahead");  // moved on since
    // The step itself is not needed, only its trace in the session: going forward from the last
    // block wraps, and the next status says so.
    find.step(last->key, now, true);
    EXPECT_EQ(find.status({2027, 3, 10, u, u}, now), "Past the last: back to the first. 2 found, 1 ahead");
    // A new query also clears the note about having gone round.
    find.set_query("cake", list, now);
    EXPECT_EQ(find.status({}, now), "Not found");
    EXPECT_EQ(find.lit(), nullptr);
    find.set_query("", list, now);
    // An empty query is no search at all, so the status is empty and not "Not found".
    EXPECT_EQ(find.status({}, now), "");
}

// The shown calendars are read again only when the set differs by its
// events; a block's texts come from every place, its own message first.
TEST(find_sources, follow_the_shown_calendars_and_join_a_blocks_texts)
{
    const t_block_key day{2027, 9, 8, u, u};
    auto events = std::make_shared<const calendars::t_calendar_events>(
        std::vector<calendars::t_event>{{day, 0, "Choir"}, {{2027, 9, 8, 10, u}, 0, "Inside, not on it"}});
    const calendars::t_shown_calendars one{{events, 0x102030, "Choir"}};
    session::t_calendars_source source;
    source.follow(&one);
    const uint64_t first = source.revision();
    source.follow(&one);
    EXPECT_EQ(source.revision(), first);
    // The copy is another vector that shares the same events, so a comparison by the vector's
    // address would read everything again for nothing.
    const calendars::t_shown_calendars copy = one;
    source.follow(&copy);
    EXPECT_EQ(source.revision(), first) << "the same events in another vector";
    source.follow(nullptr);
    EXPECT_NE(source.revision(), first) << "every calendar hidden";

    messages::t_mess_list own, occurrences;
    add(own, day, "Message");
    add(occurrences, day, "Lesson");
    // Only texts of exactly this block are joined, so the event at 10:00 is missing though it lies
    // within the day.
    EXPECT_EQ(session::found_texts({own, &occurrences, &one}, day), "Message; Lesson; Choir");
    // A null place is passed over, and a block without any text gives an empty string with no
    // separators.
    EXPECT_EQ(session::found_texts({own, nullptr, &one}, {2027, 9, 9, u, u}), "");
}
