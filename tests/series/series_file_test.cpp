// The file of repeating messages: its form, what reads back, what it keeps
// of other programs' events, and the store's start (backup, archive) and
// changes (the file first, then the log).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "calendar/fixed_moment.h"
#include "messages/activity_log.h"
#include "messages/message_file.h"
#include "platform/error.h"
#include "messages/temp_folder.h"
#include "platform/text_file.h"
#include "series/series_file.h"
#include "series/series_store.h"

namespace {

using calendar::t_block_key;
using series::t_end_kind;
using series::t_frequency;

// A field with this value makes the block one of a wider level: {2027, 2, U, U, U} is a whole
// month, and {2027, 1, 4, 9, U} a whole hour.
constexpr int U = calendar::unset;

platform::t_date_time day(int y, int m, int d) { return platform::encode_date(y, m, d); }

// Falls on Mondays (0) and Thursdays (3) at 9:00. The own text is on a Thursday and the left-out
// block on a Monday, so both are occurrences of the rule. 30 June 2027 is a Wednesday, which makes
// Monday 28 June the last one.
series::t_series team()
{
    series::t_series s;
    s.uid = "team@quillmere-series";
    // The comma and the semicolon have a meaning in iCalendar text and must be escaped in the
    // file, then restored when it is read.
    s.text = "Team, room 2; bring notes";
    s.first = {2027, 1, 4, 9, U};
    s.rule.frequency = t_frequency::weekly;
    s.rule.weekdays = {0, 3};
    s.rule.end = t_end_kind::until;
    s.rule.until = day(2027, 6, 30);
    s.own_texts[{2027, 1, 7, 9, U}] = "Team at the café";
    s.left_out = {{2027, 1, 11, 9, U}};
    return s;
}

// Twelve whole months, from February 2027 to January 2028. The spaces around the text must survive
// the file, so reading may not trim it.
series::t_series month_end()
{
    series::t_series s;
    s.uid = "rent@quillmere-series";
    s.text = "  Rent  ";
    s.first = {2027, 2, U, U, U};
    s.rule.frequency = t_frequency::monthly;
    s.rule.end = t_end_kind::count;
    s.rule.count = 12;
    return s;
}

// Empties the value of each DTSTAMP line but keeps the name and the line end, so the expected text
// need not hold a time stamp. The 8 is the length of "DTSTAMP:".
std::string without_stamps(std::string text)
{
    for (size_t at = text.find("DTSTAMP:"); at != std::string::npos; at = text.find("DTSTAMP:", at + 1))
        text.erase(at + 8, text.find('\r', at) - at - 8);
    return text;
}

TEST(series_file, has_one_event_with_its_rule_per_series_and_one_per_override)
{
    series::t_series_book book;
    book.series.push_back(team());
    // The rule's last day is written as 23:59:59, so that an occurrence at any hour of 30 June
    // would still count. The override repeats the series' UID and names its occurrence by
    // RECURRENCE-ID; it has no rule of its own.
    EXPECT_EQ(without_stamps(series::series_file_text(book, day(2026, 12, 1))),
              "BEGIN:VCALENDAR\r\n"
              "VERSION:2.0\r\n"
              "PRODID:-//Quillmere//repeating messages//EN\r\n"
              "CALSCALE:GREGORIAN\r\n"
              "BEGIN:VEVENT\r\n"
              "UID:team@quillmere-series\r\n"
              "DTSTAMP:\r\n"
              "DTSTART:20270104T090000\r\n"
              "DTEND:20270104T100000\r\n"
              "SUMMARY:Team\\, room 2\\; bring notes\r\n"
              "RRULE:FREQ=WEEKLY;UNTIL=20270630T235959;BYDAY=MO,TH\r\n"
              "EXDATE:20270111T090000\r\n"
              "X-QUILLMERE-BLOCK:HOUR\r\n"
              "END:VEVENT\r\n"
              "BEGIN:VEVENT\r\n"
              "UID:team@quillmere-series\r\n"
              "DTSTAMP:\r\n"
              "DTSTART:20270107T090000\r\n"
              "DTEND:20270107T100000\r\n"
              "SUMMARY:Team at the café\r\n"
              "RECURRENCE-ID:20270107T090000\r\n"
              "END:VEVENT\r\n"
              "END:VCALENDAR\r\n");
}

TEST(series_file, reads_back_what_it_wrote)
{
    series::t_series_book book;
    book.series.push_back(team());
    book.series.push_back(month_end());
    // The same rule on whole days. Its override and left-out blocks have to be days as well, since
    // a key with an hour would not match any occurrence.
    series::t_series day_series = team();
    day_series.uid = "d";
    day_series.first = {2027, 1, 4, U, U};
    day_series.own_texts = {{{2027, 1, 14, U, U}, "x"}};
    day_series.left_out = {{2027, 1, 18, U, U}, {2027, 1, 21, U, U}};
    book.series.push_back(day_series);

    const series::t_series_book back = series::read_series_text(series::series_file_text(book, day(2026, 1, 1)));
    // Stops here on a wrong number, because the loop reads three entries by position.
    ASSERT_EQ(back.series.size(), 3u);
    // The overrides the program wrote must go back to their series and not be taken for foreign
    // events.
    EXPECT_TRUE(back.kept_events.empty());
    for (size_t i = 0; i < 3; ++i) {
        const series::t_series& a = book.series[i];
        const series::t_series& b = back.series[i];
        EXPECT_EQ(a.uid, b.uid);
        EXPECT_EQ(a.text, b.text);
        EXPECT_EQ(a.first, b.first);
        EXPECT_EQ(a.rule, b.rule);
        EXPECT_EQ(a.own_texts, b.own_texts);
        EXPECT_EQ(a.left_out, b.left_out);
    }
}

TEST(series_file, keeps_events_that_are_no_series_of_its_form)
{
    // A start in UTC and a rule on two days of the month are outside the form the program writes,
    // so the event is kept as text.
    const std::string other =
        "BEGIN:VEVENT\r\nUID:other\r\nDTSTART:20270104T090000Z\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1,15\r\n"
        "SUMMARY:Theirs\r\nEND:VEVENT\r\n";
    // Has no rule itself, and its UID belongs to the kept event above, so it must stay beside that
    // one instead of being dropped.
    const std::string override =
        "BEGIN:VEVENT\r\nUID:other\r\nRECURRENCE-ID:20270115T090000Z\r\nDTSTART:20270115T100000Z\r\n"
        "SUMMARY:Moved\r\nEND:VEVENT\r\n";
    series::t_series_book book;
    book.series.push_back(month_end());
    book.kept_events = {other, override};
    const std::string text = series::series_file_text(book, day(2026, 1, 1));
    const series::t_series_book back = series::read_series_text(text);
    ASSERT_EQ(back.series.size(), 1u);
    // Compared as whole strings and in order: kept events have to come back byte for byte.
    EXPECT_EQ(back.kept_events, book.kept_events);
    // And a second round changes nothing of them.
    EXPECT_EQ(series::read_series_text(series::series_file_text(back, day(2026, 1, 1))).kept_events,
              book.kept_events);
}

TEST(series_file, refuses_bytes_that_hold_no_calendar)
{
    // An empty or blank file counts as an empty book. Other text without a calendar throws, so
    // that a damaged file is not mistaken for one without series.
    EXPECT_TRUE(series::read_series_text("").series.empty());
    EXPECT_TRUE(series::read_series_text(" \r\n").series.empty());
    EXPECT_THROW(series::read_series_text("  2027   1   4  -1  -1 not a calendar\r\n"), platform::t_error);
}

class series_store_test : public testing::Test {
protected:
    test_support::t_temp_folder folder;
    std::string read(const char* name) { return platform::read_file_if_exists(folder.file(name)).value_or("<none>"); }
};

TEST_F(series_store_test, a_start_backs_up_the_file_and_archives_expired_series)
{
    // Holds platform::now() at noon on 7 July 2027, nine days after the team's last occurrence and
    // so past the 7 days given to open().
    test_support::t_fixed_moment moment(2027, 7, 7, 12, 0);
    series::t_series_book book;
    book.series.push_back(team());        // last occurrence Mon 28 Jun 2027: expired after 7 days
    book.series.push_back(month_end());  // until Jan 2028
    series::save_series(folder.file(series::series_file_name), book, platform::now(), std::nullopt);
    ::chmod(folder.file(series::series_file_name).c_str(), 0640);
    // Read before the store opens. The backup must match this text, so it has to be made before
    // archiving takes a series out of the file.
    const std::string before = read(series::series_file_name);

    series::t_series_store store(folder.path());
    store.open(7, platform::now());
    EXPECT_EQ(read(series::series_backup_name), before);
    EXPECT_EQ(store.archived(), 1);
    ASSERT_EQ(store.book().series.size(), 1u);
    EXPECT_EQ(store.book().series[0].uid, "rent@quillmere-series");
    // The archive has the same form as the series file, and a series moves there with its
    // overrides.
    const series::t_series_book archived = series::read_series_text(read(series::series_archive_name));
    ASSERT_EQ(archived.series.size(), 1u);
    EXPECT_EQ(archived.series[0].uid, "team@quillmere-series");
    EXPECT_EQ(archived.series[0].own_texts.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(folder.file(series::series_file_name).c_str(), &st), 0);
    // Archiving rewrites the file, and the new one must keep the mode the user had set.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    // The series for ever never expires; one that ended a day ago not yet.
    series::t_series_store again(folder.path());
    // The twelfth month from February 2027 is January 2028, which is still running on the 3rd, so
    // nothing is archived at this start.
    again.open(7, day(2028, 1, 3));
    EXPECT_EQ(again.archived(), 0);
}

TEST_F(series_store_test, a_change_is_written_before_it_counts_and_logged_in_the_logs_line_form)
{
    test_support::t_fixed_moment moment(2026, 12, 1, 12, 0);
    platform::write_file_atomically(folder.file(messages::message_file_name), "  2027   1   4  -1  -1 plain\r\n");
    const std::string dat = read(messages::message_file_name);
    series::t_series_store store(folder.path());
    store.open(7, platform::now());
    // The block and the text after the function go into the log line. Unset levels appear there as
    // -1, like the quarter-hour in the line expected below.
    store.change([](series::t_series_book& b) { series::put_series(b, team()); }, team().first,
                 series::log_text(series::t_change::made, "Team", "Every week"));
    EXPECT_EQ(series::read_series_text(read(series::series_file_name)).series.size(), 1u);
    const std::string log = read(messages::log_file_name);
    EXPECT_NE(log.find("  2027   1   4   9  -1  Team  [repeats: Every week]\r\n"), std::string::npos) << log;
    // The index already holds the new series, without a separate call to rebuild it.
    EXPECT_TRUE(store.index().at({2027, 1, 4, 9, U}));
    // The message file is no part of it.
    EXPECT_EQ(read(messages::message_file_name), dat);

    // A file that cannot be written leaves the book as it was, and logs nothing.
    ::chmod(folder.path().c_str(), 0500);
    ::chmod(folder.file(series::series_file_name).c_str(), 0400);
    // The superuser can write in spite of the mode bits, so the failure cannot be brought about
    // when running as root.
    if (::geteuid() != 0) {
        EXPECT_THROW(store.change([](series::t_series_book& b) { b.series.clear(); }, {2027, U, U, U, U}, "x"),
                     platform::t_error);
        // The function cleared the series, yet the store still has one: an edit takes effect only
        // after the file is written.
        EXPECT_EQ(store.book().series.size(), 1u);
        EXPECT_EQ(read(messages::log_file_name), log);
    }
    ::chmod(folder.path().c_str(), 0700);
}

TEST_F(series_store_test, an_unreadable_file_refuses_every_change)
{
    platform::write_file_atomically(folder.file(series::series_file_name), "garbage\r\n");
    series::t_series_store store(folder.path());
    EXPECT_THROW(store.open(7, day(2026, 1, 1)), platform::t_error);
    EXPECT_FALSE(store.readable());
    // Even a change that does nothing is refused, because writing the book would replace the bytes
    // that could not be read.
    EXPECT_THROW(store.change([](series::t_series_book&) {}, {2027, U, U, U, U}, "x"), platform::t_error);
    EXPECT_EQ(read(series::series_file_name), "garbage\r\n");
}

}  // namespace
