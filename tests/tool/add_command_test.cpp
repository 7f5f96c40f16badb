// add, list --series, and the occurrences of repeating messages in list,
// find and export.
#include <gtest/gtest.h>

#include "messages/temp_folder.h"
#include "platform/folder_lock.h"
#include "platform/program_lock.h"
#include "platform/text_file.h"
#include "series/series_file.h"
#include "tool/add_command.h"
#include "tool_world.h"

namespace {

using test_support::run;
using test_support::t_run;

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// GoogleTest builds a new fixture for each test, so a test starts with its own clock and temporary
// folder and sees no file another test wrote. in_folder runs the tool on that folder, and file
// reads back what the run left there.
class add_command : public ::testing::Test {
protected:
    test_support::t_tool_world world;  // 09:00 on Sunday 10 January 2027
    test_support::t_temp_folder folder;
    t_run in_folder(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--folder", folder.path()});
        return run(args);
    }
    std::string file(const char* name) const
    {
        return platform::read_file_if_exists(folder.file(name)).value_or("<none>");
    }
};

// Parts left out stay unset from the right: "2027-03" is a month, "2027-03-23 10" an hour. The
// refused texts lie close to good ones: 2027 has no 29 February, hours end at 23, 10:10 is not on
// a quarter-hour, and two spaces or a sign are not skipped.
TEST(when, names_blocks_of_every_level_and_nothing_else)
{
    constexpr int U = calendar::unset;
    const std::vector<std::pair<const char*, calendar::t_block_key>> good = {
        {"2027", {2027, U, U, U, U}},
        {"2027-03", {2027, 3, U, U, U}},
        {"2027-03-23", {2027, 3, 23, U, U}},
        {"2027-03-23 10", {2027, 3, 23, 10, U}},
        {"2027-03-23T10:45", {2027, 3, 23, 10, 45}},
    };
    for (const auto& [text, key] : good)
        EXPECT_EQ(tool::block_of_when(text), key) << text;
    for (const char* bad : {"27", "2027-3", "2027-02-29", "2027-03-23 24", "2027-03-23 10:10", "2027-03-23 10:15:00",
                            "2027-03-23  10", "+2027", "2027-13", ""}) {
        EXPECT_ANY_THROW(tool::block_of_when(bad)) << bad;
    }
}

TEST_F(add_command, a_plain_message_goes_after_the_records_only_on_a_block_to_come)
{
    // The February record is later than the message added below, so the result shows that add
    // appends and does not sort.
    platform::write_file_atomically(folder.file("quillmer.dat"), "  2027   2  -1  -1  -1 February\r\n");
    const t_run added = in_folder({"add", "2027-01-10 10:15", "Call"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(file("quillmer.dat"), "  2027   2  -1  -1  -1 February\r\n  2027   1  10  10  15 Call\r\n");
    EXPECT_TRUE(holds(file("quillmer.log"), "  2027   1  10  10  15  Call\r\n"));
    // This hour has begun, as has today: the edit line's rule.
    for (const char* begun : {"2027-01-10 09", "2027-01-10", "2027"}) {
        // At 09:00 the hour 09 has just started and already counts as begun; the year 2027 began
        // on 1 January.
        const t_run refused = in_folder({"add", begun, "Late"});
        EXPECT_EQ(refused.status, 1) << begun;
        EXPECT_TRUE(holds(refused.err, "has begun")) << refused.err;
    }
    EXPECT_EQ(file("quillmer.dat"), "  2027   2  -1  -1  -1 February\r\n  2027   1  10  10  15 Call\r\n");
    EXPECT_EQ(file(series::series_file_name), "<none>");
}

TEST_F(add_command, a_series_goes_to_its_own_file_and_shows_in_list_and_find)
{
    platform::write_file_atomically(folder.file("quillmer.dat"), "  2027   1  14  -1  -1 Dentist\r\n");
    const std::string dat = file("quillmer.dat");
    // 11 January 2027 is a Monday, so the start is itself an occurrence and the next is Thursday
    // the 14th.
    const t_run added = in_folder({"add", "2027-01-11 09", "Team", "--repeat", "weekly", "--on", "mo,th", "--until",
                                   "2027-06-30"});
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_TRUE(holds(added.out, "Every week on Monday and Thursday, until 30 Jun 2027")) << added.out;
    EXPECT_TRUE(holds(added.out, "Thu 14 Jan 2027 09:00  Team")) << added.out;
    EXPECT_EQ(file("quillmer.dat"), dat);
    // --until names a day and takes it whole: 2027-06-30 is stored as 23:59:59 on that day.
    EXPECT_TRUE(holds(file(series::series_file_name), "RRULE:FREQ=WEEKLY;UNTIL=20270630T235959;BYDAY=MO,TH"));
    EXPECT_TRUE(holds(file("quillmer.log"),
                      "  2027   1  11   9  -1  Team  [repeats: Every week on Monday and Thursday, until 30 Jun 2027]\r\n"));

    // --to takes in its own day, so Monday the 18th is still listed. On the 14th the whole-day
    // message comes before the one at 09:00.
    const t_run listed = in_folder({"list", "--to", "2027-01-18"});
    EXPECT_EQ(listed.out,
              "Mon 11 Jan 2027 09:00  Team\n"
              "Thu 14 Jan 2027        Dentist\n"
              "Thu 14 Jan 2027 09:00  Team\n"
              "Mon 18 Jan 2027 09:00  Team\n");
    // Without --to: to the end of June, the series' last occurrence.
    const t_run all = in_folder({"find", "team", "--format", "tsv"});
    // 28 June is the last Monday before the end on Wednesday the 30th; the next turn, Thursday 1
    // July, would be past it.
    EXPECT_TRUE(holds(all.out, "2027\t6\t28\t9\t-1\tTeam\n")) << all.out;
    EXPECT_FALSE(holds(all.out, "2027\t7\t")) << all.out;
    EXPECT_EQ(in_folder({"list", "--series"}).out,
              "Mon 11 Jan 2027 09:00  Team\n"
              "    Every week on Monday and Thursday, until 30 Jun 2027\n");
}

TEST_F(add_command, a_series_for_ever_lists_to_the_end_of_the_third_year_after_this_one)
{
    ASSERT_EQ(in_folder({"add", "2027-03", "Taxes", "--repeat", "yearly"}).status, 0);
    // The clock stands in 2027, so without --to the listing stops with 2030, after four
    // occurrences. The explicit --to further down replaces that limit and reaches 2040.
    const t_run listed = in_folder({"list"});
    EXPECT_EQ(listed.out, "Mar 2027               Taxes\nMar 2028               Taxes\nMar 2029               Taxes\n"
                          "Mar 2030               Taxes\n");
    EXPECT_TRUE(holds(in_folder({"list", "--from", "2040-01-01", "--to", "2040-12-31"}).out, "Mar 2040"));
}

TEST_F(add_command, export_writes_a_series_as_one_recurring_event)
{
    ASSERT_EQ(in_folder({"add", "2027-02-09 18:30", "Club", "--repeat", "monthly", "--weekday-of-month", "--count",
                         "10"})
                  .status,
              0);
    test_support::t_temp_folder outside;
    const t_run exported = in_folder({"export", outside.file("out.ics")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "Exported 0 messages and 1 repeating message to " + outside.file("out.ics") + ".\n");
    const std::string ics = platform::read_whole_file(outside.file("out.ics"));
    // 9 February 2027 is the second Tuesday of its month, which --weekday-of-month turns into 2TU.
    EXPECT_TRUE(holds(ics, "RRULE:FREQ=MONTHLY;COUNT=10;BYDAY=2TU")) << ics;
    EXPECT_TRUE(holds(ics, "DTSTART:20270209T183000"));
    // One event: the export reads back as the same series.
    EXPECT_EQ(series::read_series_text(ics).series.size(), 1u);
}

TEST_F(add_command, wrong_rules_are_usage_errors_and_change_nothing)
{
    // Status 2 is for command lines wrong in themselves: an unknown unit, --on with daily, a day
    // name of three letters, two ends at once, a zero or malformed number, a count without
    // --repeat, no text.
    const std::vector<std::vector<std::string>> wrong = {
        {"add", "2027-02-01", "x", "--repeat", "hourly"},
        {"add", "2027-02-01", "x", "--repeat", "daily", "--on", "MO"},
        {"add", "2027-02-01", "x", "--repeat", "weekly", "--on", "MON"},
        {"add", "2027-02-01", "x", "--repeat", "weekly", "--until", "2027-03-01", "--count", "3"},
        {"add", "2027-02-01", "x", "--repeat", "weekly", "--every", "0"},
        {"add", "2027-02-01", "x", "--repeat", "weekly", "--count", "1x"},
        {"add", "2027-02-01", "x", "--count", "3"},
        {"add", "2027-02-01"},
    };
    for (const auto& args : wrong) {
        const t_run r = in_folder(args);
        EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
    }
    // Rules the block cannot take are refused with the reason.
    const t_run month_weekly = in_folder({"add", "2027-02", "x", "--repeat", "weekly"});
    EXPECT_EQ(month_weekly.status, 1);
    EXPECT_TRUE(holds(month_weekly.err, "a month repeats monthly or yearly"));
    // The rule is well formed but ends on 31 January, the day before its first occurrence, so it
    // is refused with status 1.
    const t_run before = in_folder({"add", "2027-02-01", "x", "--repeat", "daily", "--until", "2027-01-31"});
    EXPECT_EQ(before.status, 1);
    EXPECT_EQ(file(series::series_file_name), "<none>");
    EXPECT_EQ(file("quillmer.log"), "<none>");
}

TEST_F(add_command, refused_while_the_window_runs_on_the_folder)
{
    platform::t_program_lock window;
    // Without a held lock the refusal below would have no cause, so the test stops here if the
    // lock is not obtained.
    ASSERT_EQ(window.acquire(folder.path(), {folder.file("quillmer.dat")}), platform::t_folder_lock::t_result::held);
    const t_run r = in_folder({"add", "2027-02-01 10", "x", "--repeat", "daily"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(holds(r.err, "close Quillmere first")) << r.err;
    // A series does not go into quillmer.dat, yet adding one needs the folder's lock as well.
    EXPECT_EQ(file(series::series_file_name), "<none>");
}

}  // namespace
