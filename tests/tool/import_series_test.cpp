// import of recurring events as repeating messages: which rules become a
// series and which stay copies, overrides and left-out occurrences, a start
// long past, --expand, --dry-run, a second import and the export's round trip.
#include <gtest/gtest.h>

#include "messages/temp_folder.h"
#include "platform/text_file.h"
#include "series/series_file.h"
#include "tool_world.h"

namespace {

using test_support::run;
using test_support::t_run;

// Imports small calendars of recurring events and checks whether they end up as series or as
// single messages. The fixture fixes the clock, keeps a folder for the program's data and another
// for the calendar files, and runs the command with the data folder put in front of its arguments.
// A test builds event text, wraps it into a file, imports it, and compares the output, the lists
// and the stored files. Tests with a table of rules take a new data folder for each, as the
// event's uid stays the same.
bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class import_series : public ::testing::Test {
protected:
    test_support::t_tool_world world;  // 09:00 on Sunday 10 January 2027, Central Europe
    test_support::t_temp_folder folder;
    // Apart from the data folder, so that the dry run can demand a data folder with no entries at
    // all.
    test_support::t_temp_folder outside;

    t_run in_folder(std::vector<std::string> args, const test_support::t_temp_folder* f = nullptr) const
    {
        // The option goes before the command name; with no folder passed, the fixture's own is
        // used.
        args.insert(args.begin(), {"--folder", (f ? f : &folder)->path()});
        return run(args);
    }
    std::string file(const char* name) const
    {
        return platform::read_file_if_exists(folder.file(name)).value_or("<none>");
    }
    std::string ics(const std::string& events) const
    {
        // The name is fixed, so a second call overwrites the first calendar: import a path before
        // building the next.
        const std::string path = outside.file("in.ics");
        test_support::write_bytes(path, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events +
                                            "END:VCALENDAR\r\n");
        return path;
    }
    // The lines passed in must end with their own line break, since SUMMARY is put right behind
    // them.
    static std::string event(const std::string& uid, const std::string& lines, const std::string& summary)
    {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n" + lines + "SUMMARY:" + summary +
               "\r\nEND:VEVENT\r\n";
    }
};

TEST_F(import_series, rules_a_series_holds_become_one_repeating_message)
{
    struct t_case {
        const char* lines;
        const char* series;  // list --series
    };
    // The fifth case in numbers: 07:00 UTC on 15 January is 08:00 here, an hour before the 09:00
    // occurrence, so 14 January is the last. In the fourth, 21:59:59 UTC on 30 June is 23:59:59 in
    // summer time, so that day still counts.
    const std::vector<t_case> cases = {
        {"DTSTART:20270111T090000\r\nDTEND:20270111T100000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TH;UNTIL=20270630T235959\r\n",
         "Mon 11 Jan 2027 09:00  Call\n    Every week on Monday and Thursday, until 30 Jun 2027\n"},
        {"DTSTART;VALUE=DATE:20270112\r\nRRULE:FREQ=DAILY;INTERVAL=2;COUNT=5\r\n",
         "Tue 12 Jan 2027        Call\n    Every 2 days, 5 times\n"},
        {"DTSTART;TZID=Europe/Berlin:20270209T183000\r\nDTEND;TZID=Europe/Berlin:20270209T184500\r\n"
         "RRULE:FREQ=MONTHLY;BYDAY=2TU\r\n",
         "Tue 9 Feb 2027 18:30   Call\n    Every month on the second Tuesday\n"},
        // The zone of the start is the local one: its clock changes on our days.
        {"DTSTART;TZID=Europe/Berlin:20270301T180000\r\nRRULE:FREQ=MONTHLY;UNTIL=20270630T215959Z\r\n",
         "Mon 1 Mar 2027 18:00   Call\n    Every month on day 1, until 30 Jun 2027\n"},
        // UNTIL earlier in its day than the series' time: the day before is its last.
        {"DTSTART:20270111T090000\r\nRRULE:FREQ=DAILY;UNTIL=20270115T070000Z\r\n",
         "Mon 11 Jan 2027 09:00  Call\n    Every day, until 14 Jan 2027\n"},
        // Begun long ago: the series keeps its start.
        {"DTSTART;VALUE=DATE:19900317\r\nDTEND;VALUE=DATE:19900318\r\nRRULE:FREQ=YEARLY\r\n",
         "Sat 17 Mar 1990        Call\n    Every year on 17 March\n"},
    };
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.lines);
        test_support::t_temp_folder f;
        const t_run r = in_folder({"import", ics(event("u1", c.lines, "Call"))}, &f);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(holds(r.out, "Added 0 messages.\n")) << r.out;
        EXPECT_TRUE(holds(r.out, "Added 1 repeating message:\n")) << r.out;
        EXPECT_TRUE(holds(r.out, "Skipped: 0.\n")) << r.out;
        EXPECT_EQ(in_folder({"list", "--series"}, &f).out, c.series);
        // The whole event went into the series, so no message file may appear.
        EXPECT_FALSE(platform::read_file_if_exists(f.file("quillmer.dat")));
    }
}

TEST_F(import_series, other_rules_and_other_clocks_stay_copies)
{
    struct t_case {
        const char* why;
        const char* lines;
        // Above 1 in these cases, because the check below looks for the plural; a single one is
        // reported as 1 message.
        int messages;
    };
    // RDATE: 11 and 18 January from the rule plus the 13th make 3. Two rules: 11 and 18 weekly, 11
    // and 12 daily, with the shared 11th counted once, make 3. Start off the weekdays: Monday 11
    // January plus the three Tuesdays 12, 19 and 26 make 4.
    const std::vector<t_case> cases = {
        {"hourly", "DTSTART:20270111T090000\r\nRRULE:FREQ=HOURLY;COUNT=3\r\n", 3},
        {"days of the month", "DTSTART;VALUE=DATE:20270201\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=1,15;COUNT=4\r\n", 4},
        {"RDATE besides", "DTSTART:20270111T090000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\nRDATE:20270113T090000\r\n", 3},
        {"two rules", "DTSTART:20270111T090000\r\nRRULE:FREQ=WEEKLY;COUNT=2\r\nRRULE:FREQ=DAILY;COUNT=2\r\n", 3},
        // UTC keeps its hour when the local clock moves on 28 March.
        {"UTC", "DTSTART:20270308T080000Z\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n", 4},
        // New York moves its clock two weeks before ours.
        {"another zone", "DTSTART;TZID=America/New_York:20270303T090000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\n", 4},
        {"a year block", "DTSTART;VALUE=DATE:20280101\r\nDTEND;VALUE=DATE:20290101\r\nRRULE:FREQ=YEARLY;COUNT=2\r\n", 2},
        // DTSTART is an occurrence though the rule's weekdays leave its day out.
        {"start off the weekdays", "DTSTART:20270111T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=TU;COUNT=3\r\n", 4},
    };
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.why);
        test_support::t_temp_folder f;
        const t_run r = in_folder({"import", ics(event("u1", c.lines, "Call"))}, &f);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(holds(r.out, "Added " + std::to_string(c.messages) + " messages.\n")) << r.out;
        EXPECT_FALSE(holds(r.out, "repeating")) << r.out;
        EXPECT_FALSE(platform::read_file_if_exists(f.file(series::series_file_name)));
    }
}

TEST_F(import_series, overrides_and_exdates_map_onto_the_series)
{
    // Six Mondays: 11, 18 and 25 January, 1, 8 and 15 February. EXDATE takes the 18th, the 25th
    // gets another text, 1 February moves to Tuesday the 2nd at 10:00, and the 8th is cancelled.
    const std::string path =
        ics(event("team", "DTSTART:20270111T090000\r\nDTEND:20270111T100000\r\nRRULE:FREQ=WEEKLY;COUNT=6\r\n"
                          "EXDATE:20270118T090000\r\n",
                  "Team") +
            // In place with a text of its own, moved to another block, cancelled.
            event("team", "RECURRENCE-ID:20270125T090000\r\nDTSTART:20270125T090000\r\n", "Team (room 2)") +
            event("team", "RECURRENCE-ID:20270201T090000\r\nDTSTART:20270202T100000\r\n", "Team (moved)") +
            event("team", "RECURRENCE-ID:20270208T090000\r\nDTSTART:20270208T090000\r\nSTATUS:CANCELLED\r\n",
                  "Team"));
    const t_run r = in_folder({"import", path});
    ASSERT_EQ(r.status, 0) << r.err;
    // Left out are 18 January, 1 February and 8 February; the moved one counts there and comes
    // back as the 1 message added.
    EXPECT_EQ(r.out, "Added 1 message.\nAlready present: 0.\nSkipped: 0.\nAdded 1 repeating message:\n"
                     "  Mon 11 Jan 2027 09:00  Team\n"
                     "      Every week on Monday, 6 times; 1 with its own text; 3 left out\n");
    EXPECT_EQ(in_folder({"list"}).out, "Mon 11 Jan 2027 09:00  Team\n"
                                       "Mon 25 Jan 2027 09:00  Team (room 2)\n"
                                       "Tue 2 Feb 2027 10:00   Team (moved)\n"
                                       "Mon 15 Feb 2027 09:00  Team\n");
    // The moved occurrence no longer fits the rule, so it is stored as an ordinary message; the
    // text in place stays with the series.
    EXPECT_EQ(file("quillmer.dat"), "  2027   2   2  10  -1 Team (moved)\r\n");
    EXPECT_TRUE(holds(file("quillmer.log"), "  2027   1  11   9  -1  Team  [repeats: Every week on Monday, 6 times]\r\n"))
        << file("quillmer.log");

    // A second import adds nothing: neither the series again nor its copies.
    const std::string ser = file(series::series_file_name);
    const t_run again = in_folder({"import", path});
    ASSERT_EQ(again.status, 0) << again.err;
    // The 1 message already present is the moved occurrence; the series is counted on a line of
    // its own.
    EXPECT_EQ(again.out, "Added 0 messages.\nAlready present: 1.\nSkipped: 0.\n"
                         "Repeating messages already present: 1.\n");
    EXPECT_EQ(file(series::series_file_name), ser);
    EXPECT_EQ(file("quillmer.dat"), "  2027   2   2  10  -1 Team (moved)\r\n");
}

TEST_F(import_series, expand_dates_and_dry_run)
{
    // Mondays since 6 January 2020. Of these, 11, 18 and 25 January 2027 lie between now and the
    // end, which gives the 3 messages below; 4 January is inside the --from range but past, so it
    // adds none.
    const std::string path =
        ics(event("w", "DTSTART:20200106T090000\r\nRRULE:FREQ=WEEKLY;UNTIL=20270131T235959\r\n", "Weekly"));
    const t_run dry = in_folder({"import", path, "--dry-run"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out, "Would add 0 messages (dry run: nothing was written).\nAlready present: 0.\nSkipped: 0.\n"
                       "Would add 1 repeating message:\n  Mon 6 Jan 2020 09:00   Weekly\n"
                       "      Every week on Monday, until 31 Jan 2027\n");
    // Not even a log may be left behind.
    EXPECT_EQ(folder.entry_count(), 0);

    // --expand, and --from or --to, give today's copies: those to come.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--expand"}, {"--from", "2027-01-01"}, {"--to", "2027-12-31"}}) {
        SCOPED_TRACE(options.front());
        test_support::t_temp_folder f;
        std::vector<std::string> args = {"import", path};
        args.insert(args.end(), options.begin(), options.end());
        const t_run r = in_folder(args, &f);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(holds(r.out, "Added 3 messages.\n")) << r.out;
        EXPECT_FALSE(holds(r.out, "repeating")) << r.out;
        EXPECT_FALSE(platform::read_file_if_exists(f.file(series::series_file_name)));
    }
}

TEST_F(import_series, an_unreadable_series_file_stops_the_import_but_not_expand)
{
    test_support::write_bytes(folder.file(series::series_file_name), "not a calendar");
    const std::string path = ics(event("d", "DTSTART;VALUE=DATE:20270112\r\nRRULE:FREQ=DAILY;COUNT=2\r\n", "Daily"));
    const t_run refused = in_folder({"import", path});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(holds(refused.err, "quillmer.ser: ")) << refused.err;
    EXPECT_TRUE(holds(refused.err, "Nothing was changed (--expand")) << refused.err;
    // The refusal has to come before the first write: the message file must still be missing
    // afterwards.
    EXPECT_EQ(file("quillmer.dat"), "<none>");
    const t_run expanded = in_folder({"import", path, "--expand"});
    EXPECT_EQ(expanded.status, 0) << expanded.err;
    EXPECT_TRUE(holds(expanded.out, "Added 2 messages.")) << expanded.out;
    // Expanding writes 12 and 13 January as messages and must leave the unreadable file byte for
    // byte.
    EXPECT_EQ(file(series::series_file_name), "not a calendar");
}

// What export writes of series, a month series among them, an import brings
// back as the same series.
TEST_F(import_series, the_export_of_series_imports_as_the_same_series)
{
    ASSERT_EQ(in_folder({"add", "2027-02", "Rent", "--repeat", "monthly", "--count", "12"}).status, 0);
    ASSERT_EQ(in_folder({"add", "2027-02-09 18:30", "Club", "--repeat", "monthly", "--weekday-of-month"}).status, 0);
    ASSERT_EQ(in_folder({"add", "2027-01-11", "Gym", "--repeat", "weekly", "--on", "MO,WE", "--until", "2027-12-31"})
                  .status,
              0);
    // One occurrence with its own text and one left out, as the window makes them.
    series::t_series_book book = series::read_series_text(file(series::series_file_name));
    // Index 2 is Gym, the third one added. 13 January is a Wednesday and 18 January a Monday, both
    // days of its MO,WE rule; the keys stop at the day because this series has no hour.
    book.series[2].own_texts[{2027, 1, 13, -1, -1}] = "Gym (pool)";
    book.series[2].left_out.push_back({2027, 1, 18, -1, -1});
    series::save_series(folder.file(series::series_file_name), book, platform::now(), {});

    const std::string out = outside.file("out.ics");
    ASSERT_EQ(in_folder({"export", out}).status, 0);
    test_support::t_temp_folder other;
    const t_run imported = in_folder({"import", out}, &other);
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_TRUE(holds(imported.out, "Added 0 messages.\n")) << imported.out;
    EXPECT_TRUE(holds(imported.out, "Added 3 repeating messages:\n")) << imported.out;
    // Both folders must list the same; the fields are compared below as well, so a difference the
    // lists do not show is still found.
    EXPECT_EQ(in_folder({"list", "--series"}, &other).out, in_folder({"list", "--series"}).out);
    EXPECT_EQ(in_folder({"list"}, &other).out, in_folder({"list"}).out);
    const series::t_series_book back =
        series::read_series_text(platform::read_whole_file(other.file(series::series_file_name)));
    // Stops here on a wrong count, as the loop indexes both books up to 3.
    ASSERT_EQ(back.series.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.series[i].uid, book.series[i].uid);
        EXPECT_EQ(back.series[i].first, book.series[i].first);
        EXPECT_EQ(back.series[i].rule, book.series[i].rule);
        EXPECT_EQ(back.series[i].own_texts, book.series[i].own_texts);
        EXPECT_EQ(back.series[i].left_out, book.series[i].left_out);
    }
}

}  // namespace
