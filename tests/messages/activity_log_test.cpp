/*
 * Checks the exact bytes of an activity log line and how such lines reach a file. The first test
 * compares log_line with literal lines in memory. The second sends entries through log_message
 * into a temporary folder and compares whole files, with clock and locale pinned so that the
 * moment in each line is known.
 */
#include "messages/activity_log.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "messages/temp_folder.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/locale_names.h"

namespace {

TEST(activity_log, lines_byte_for_byte)
{
    struct row { const char* name; calendar::t_block_key key; const char* text; const char* line; };
    // The year is padded to six places and each later field to four, so 1997 and 3 give "  1997
    // 3". The seven digits of 1234567 fill more than their six places and run straight on from the
    // time.
    const row rows[] = {
        {"an hour's message", {1997, 3, 23, 10, -1}, "Dentist", "  5/1/97 10:07:00  1997   3  23  10  -1  Dentist\r\n"},
        {"a deletion ends in the two separating spaces", {1997, 3, 23, -1, -1}, "",
         "  5/1/97 10:07:00  1997   3  23  -1  -1  \r\n"},
        {"a quarter-hour, blanks kept", {1997, 3, 23, 10, 45}, "  x ", "  5/1/97 10:07:00  1997   3  23  10  45    x \r\n"},
        {"a wide year is written in full", {1234567, 12, -1, -1, -1}, "y", "  5/1/97 10:07:001234567  12  -1  -1  -1  y\r\n"},
    };
    for (const row& r : rows)
        EXPECT_EQ(messages::log_line("5/1/97 10:07:00", r.key, r.text), r.line) << r.name;
}

TEST(activity_log, entries_are_appended_with_the_current_moment)
{
    test_support::t_temp_folder folder;
    const std::string path = folder.file(messages::log_file_name);
    // The file starts with a line of its own, so a log that was opened afresh instead of appended
    // to would lose it.
    test_support::write_bytes(path, "  an earlier run\r\n");
    platform::set_test_locale(platform::t_test_locale{});
    const platform::t_date_time moment = platform::encode_date(1997, 1, 5) + platform::encode_time(10, 7, 0, 0);
    platform::set_test_clock(moment);
    messages::log_message(path, {1997, 3, 23, 10, -1}, "Dentist");
    messages::log_message(path, {1997, 3, 23, 10, -1}, "Dentist");
    const std::string moment_text = platform::date_time_to_str(moment);
    // Both calls fall on the same pinned moment, so the two lines are equal, and both are
    // expected: a repeated entry is not dropped.
    const std::string line = "  " + moment_text + "  1997   3  23  10  -1  Dentist\r\n";
    EXPECT_EQ(test_support::read_bytes(path), "  an earlier run\r\n" + line + line);

    const std::string fresh = folder.file("new.log");
    messages::log_message(fresh, {1997, 3, 23, -1, -1}, "");
    EXPECT_EQ(test_support::read_bytes(fresh), "  " + moment_text + "  1997   3  23  -1  -1  \r\n");

    // A folder of that name cannot be opened as a file for writing, which makes the failure
    // certain without touching permissions.
    std::filesystem::create_directory(folder.file("dir.log"));
    EXPECT_THROW(messages::log_message(folder.file("dir.log"), {1997, -1, -1, -1, -1}, "x"), platform::t_error);
    platform::set_test_clock(std::nullopt);
    platform::set_test_locale(std::nullopt);
}

}  // namespace
