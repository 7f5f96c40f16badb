// The copies: read by the import's rules with the blocks that have begun,
// refused over the caps or when they are no iCalendar data, and read again
// by a load only when they changed.
#include <chrono>

#include <gtest/gtest.h>

#include "calendar/fixed_moment.h"
#include "calendars/calendar_copy.h"
#include "calendars/calendar_set.h"
#include "calendars/calendar_store.h"
#include "calendars_world.h"
#include "messages/temp_folder.h"
#include "platform/error.h"

namespace {

using namespace calendars;
using test_support::all_day_event;
using test_support::feed_of;
using test_support::put_item;

// Three of the five files count: a and b give one event each and c gives four, which makes the six
// expected.
TEST(calendar_copy, items_give_their_events_begun_or_not)
{
    const test_support::t_fixed_moment moment(2027, 6, 15, 12, 0);
    test_support::t_temp_folder folder;
    put_item(folder.path(), "a.ics", feed_of(all_day_event("a", "20270101", "New Year's Day")));
    put_item(folder.path(), "b.ics", feed_of(all_day_event("b", "20271225", "Christmas Day")));
    // The rule has neither COUNT nor UNTIL, so only the reader's own range of years ends it: 1 May
    // of 2027, 2028, 2029 and 2030.
    put_item(folder.path(), "c.ics",
             feed_of(all_day_event("c", "20270501", "Labour Day", "RRULE:FREQ=YEARLY\r\n")));
    // This file holds a valid event, so the count would be seven if names with a leading dot were
    // read.
    put_item(folder.path(), ".hidden.ics", feed_of(all_day_event("d", "20270704", "not an item")));
    put_item(folder.path(), "notes.txt", "not an item either");

    const t_copy_reading r = read_copy(folder.path(), platform::now());
    // This year (begun or not) and the three after it.
    EXPECT_EQ(r.events.size(), 2u + 4u);
    EXPECT_EQ(r.events.in_block({2027, 1, 1, -1, -1}).size(), 1u) << "a day that has passed is kept";
    EXPECT_EQ(r.events.in_block({2030, 5, 1, -1, -1}).size(), 1u);
    // The yearly rule would next fall on 1 May 2031, just past the range.
    EXPECT_EQ(r.events.in_block({2031, -1, -1, -1, -1}).size(), 0u);
}

TEST(calendar_copy, bad_copies_are_refused)
{
    const test_support::t_fixed_moment moment(2027, 6, 15, 12, 0);
    test_support::t_temp_folder folder;
    put_item(folder.path(), "html.ics", "<html><body>Sign in to see this calendar</body></html>");
    EXPECT_THROW(read_copy(folder.path(), platform::now()), platform::t_error);

    test_support::t_temp_folder big;
    const std::string text(1024 * 1024, 'x');
    // The loop includes the quotient itself, so the files together exceed the cap: a cap of 10
    // MiB, say, would give 11 files of a little over 1 MiB each. Every file is a complete feed,
    // which leaves size as the ground for refusal.
    for (int i = 0; i <= max_copy_bytes / (1024 * 1024); ++i)
        put_item(big.path(), std::to_string(i) + ".ics",
                 feed_of(all_day_event(std::to_string(i), "20270101", text.substr(0, 1000)) + "X-PAD:" + text + "\r\n"));
    // EXPECT_THROW with a type does not look at the message, and the type alone would not tell
    // this refusal from the one for bad data above.
    try {
        read_copy(big.path(), platform::now());
        ADD_FAILURE() << "a copy over the cap was read";
    } catch (const platform::t_error& e) {
        EXPECT_NE(std::string(e.what()).find("MB"), std::string::npos) << e.what();
    }
}

TEST(calendar_copy, hostile_recurrences_are_given_up_in_their_time)
{
    const test_support::t_fixed_moment moment(2027, 6, 15, 12, 0);
    test_support::t_temp_folder folder;
    // One occurrence a second from year 1 to 2027 makes about 64 billion, too many to step
    // through. The ordinary event comes after it in the same file, so giving up on the first must
    // not end the reading.
    put_item(folder.path(), "a.ics",
             feed_of("BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:00010101T000000\r\n"
                     "RRULE:FREQ=SECONDLY\r\nSUMMARY:every second since year 1\r\nEND:VEVENT\r\n" +
                     all_day_event("h", "20271225", "Christmas Day")));
    const auto started = std::chrono::steady_clock::now();
    const t_copy_reading r = read_copy(folder.path(), platform::now(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    // A count of one also means that no occurrence of the endless rule was kept.
    EXPECT_EQ(r.events.size(), 1u) << "the other events of the feed stay";
    EXPECT_EQ(r.skipped, 1);
}

// Four loads form a chain: the first starts from nothing, and each later one is handed the set
// before it, whose events it can take over.
TEST(calendar_set, a_load_reads_again_only_the_copies_that_changed)
{
    const test_support::t_fixed_moment moment(2027, 6, 15, 12, 0);
    test_support::t_temp_folder folder;
    const t_calendar_paths paths{folder.path()};
    change_config(paths, [](t_calendar_config& c) {
        // Each entry is added before the next is made, so the folder name and colour of Terms are
        // chosen with Holidays already in c.
        for (const char* name : {"Holidays", "Terms"}) {
            t_calendar_entry e;
            e.name = name;
            e.folder = new_folder_name(c, name);
            e.rgb = default_colour(c);
            c.calendars.push_back(e);
        }
        c.calendars[1].shown = false;
        return true;
    });
    // The folders in this snapshot serve to the end of the test, since the later change touches
    // only the shown flag.
    const t_calendar_config config = load_config(paths);
    put_item(paths.copy(config.calendars[0]), "a.ics", feed_of(all_day_event("a", "20271225", "Christmas Day")));
    put_item(paths.copy(config.calendars[1]), "b.ics", feed_of(all_day_event("b", "20270901", "Term starts")));

    const t_calendar_set first = t_calendar_set::load(paths, platform::now());
    // Hidden calendars are read too, which is why showing Terms later needs no reading.
    EXPECT_EQ(first.copies_read(), 2);
    ASSERT_EQ(first.shown().size(), 1u) << "a hidden calendar is not drawn";
    EXPECT_EQ(first.shown()[0].name, "Holidays");

    // Shown and hidden change no copy: nothing is read again.
    change_config(paths, [](t_calendar_config& c) {
        c.calendars[1].shown = true;
        return true;
    });
    const t_calendar_set second = t_calendar_set::load(paths, platform::now(), &first);
    EXPECT_EQ(second.copies_read(), 0);
    EXPECT_EQ(second.shown().size(), 2u);
    // The events are held by pointer, so this checks that both sets share one object, not merely
    // that the contents match.
    EXPECT_EQ(second.calendars()[0].events, first.calendars()[0].events);

    put_item(paths.copy(config.calendars[1]), "c.ics", feed_of(all_day_event("c", "20271001", "Half term")));
    const t_calendar_set third = t_calendar_set::load(paths, platform::now(), &second);
    EXPECT_EQ(third.copies_read(), 1);
    // The lower-case name finds Terms, so the lookup ignores case.
    EXPECT_EQ(third.find("terms")->events->size(), 2u);

    // A copy that turns bad keeps the events last read, and says why.
    std::filesystem::remove_all(paths.copy(config.calendars[1]));
    put_item(paths.copy(config.calendars[1]), "d.ics", "<html>oops</html>");
    const t_calendar_set fourth = t_calendar_set::load(paths, platform::now(), &third);
    EXPECT_FALSE(fourth.find("Terms")->error.empty());
    // The two are b and c, carried over from the third set although their files are gone.
    EXPECT_EQ(fourth.find("Terms")->events->size(), 2u);
}

}  // namespace
