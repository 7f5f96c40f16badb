// The four commands on a program folder: what they print, what they write,
// and what they leave alone.
#include <filesystem>
#include <map>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "messages/activity_log.h"
#include "messages/message_file.h"
#include "messages/temp_folder.h"
#include "platform/folder_lock.h"
#include "platform/text_file.h"
#include "tool/commands.h"
#include "tool_world.h"

namespace {

using test_support::list_of;
using test_support::run;
using test_support::t_run;
using test_support::read_bytes;
using test_support::t_temp_folder;
using test_support::write_bytes;

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The records are out of time order so that a sorted listing proves something. Two share the hour
// 10 on 23 March: the later one in the file replaces the earlier, which then shows only with
// --history. One text is UTF-8 and the last is Latin-1, and -1 marks a part the block does not
// set.
const std::vector<t_record> sample = {
    {{2027, 3, 23, 10, 15}, "Dentist, room 4"},
    {{2027, -1, -1, -1, -1}, "The year of the move"},
    {{2027, 3, 23, 10, -1}, "Call the dentist"},
    {{2026, 12, 24, -1, -1}, "Christmas Eve"},
    {{2027, 3, -1, -1, -1}, "M\xc3\xa4rz: taxes"},
    {{2027, 3, 23, -1, -1}, "Tuesday"},
    {{2027, 3, 23, 10, -1}, "DENTIST again"},
    {{2028, -1, -1, -1, -1}, "\xe9t\xe9 in Latin-1"},
};

// Two folders are kept apart on purpose: the commands work on folder, while calendars to import
// and exported files go to outside. An entry count of folder therefore counts only what the
// commands and the test itself put there.
class commands : public ::testing::Test {
protected:
    test_support::t_tool_world world;
    t_temp_folder folder;
    t_temp_folder outside;
    std::string dat() const { return folder.file("quillmer.dat"); }
    // This only builds the arguments; the test passes them to run. That lets a test also call run
    // without a folder, or with another one.
    std::vector<std::string> in_folder(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--folder", folder.path()});
        return args;
    }
    // The path is the same for each call, so a second call in one test overwrites the calendar of
    // the first.
    std::string ics(const std::string& events) const
    {
        const std::string path = outside.file("in.ics");
        write_bytes(path, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n");
        return path;
    }
    // The summary also serves as the UID, so two events with the same summary share one. There is
    // no DTEND, so the block comes from the start alone: 12:00:00 gives the hour 12, while
    // 12:01:20 gives the quarter-hour from 12:00.
    static std::string event(const std::string& start, const std::string& summary)
    {
        return "BEGIN:VEVENT\r\nUID:" + summary + "\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:" + start +
               "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
    }
};

TEST_F(commands, list_in_time_order_with_blocks_in_words)
{
    write_bytes(dat(), messages::message_file_text(list_of(sample)));
    const t_run r = run(in_folder({"list"}));
    ASSERT_EQ(r.status, tool::exit_ok) << r.err;
    // Blocks that start together go from the largest to the smallest: the year before its months,
    // the month before its days, the hour 10:00 before the quarter-hour 10:15. "Call the dentist"
    // is absent because "DENTIST again" is on the same hour.
    EXPECT_EQ(r.out,
              "Thu 24 Dec 2026        Christmas Eve\n"
              "2027                   The year of the move\n"
              "Mar 2027               M\xc3\xa4rz: taxes\n"
              "Tue 23 Mar 2027        Tuesday\n"
              "Tue 23 Mar 2027 10:00  DENTIST again\n"
              "Tue 23 Mar 2027 10:15  Dentist, room 4\n"
              "2028                   \xc3\xa9t\xc3\xa9 in Latin-1\n");
    EXPECT_EQ(r.err, "");
    // The history: every record, oldest first, the replaced text marked.
    const t_run history = run(in_folder({"list", "--history", "--from", "2027-03-23", "--to", "2027-03-23"}));
    // The range is the single day 23 March, yet the year and the month are listed because they
    // contain that day. Christmas Eve 2026 and the year 2028 do not touch it and stay out.
    EXPECT_EQ(history.out,
              "2027                   The year of the move\n"
              "Mar 2027               M\xc3\xa4rz: taxes\n"
              "Tue 23 Mar 2027        Tuesday\n"
              "Tue 23 Mar 2027 10:00  (older) Call the dentist\n"
              "Tue 23 Mar 2027 10:00  DENTIST again\n"
              "Tue 23 Mar 2027 10:15  Dentist, room 4\n");
}

TEST_F(commands, list_and_find_select_and_print_tsv)
{
    // A text with an LF, a TAB and backslashes, which a script splitting tsv lines would misread.
    std::vector<t_record> records = sample;
    // In tsv output the TAB becomes \t, the LF becomes \n and each backslash is doubled. The
    // text's own backslash followed by n thus comes out as two backslashes and n, and cannot be
    // taken for an LF.
    records.push_back({{2029, 5, 1, -1, -1}, "tab\there\nnext line \\n not an LF \\"});
    write_bytes(dat(), messages::message_file_text(list_of(records)));
    struct t_case {
        std::vector<std::string> args;
        std::string out;
    };
    // A tsv line holds the five parts of the block, -1 for one not set, and then the text. With
    // --history another column, "older" or "message", stands before the text. A search that finds
    // nothing prints nothing and still gives exit_ok.
    const std::vector<t_case> cases = {
        {{"list", "--format", "tsv", "--from", "2027-03-23", "--to", "2027-03-23"},
         "2027\t-1\t-1\t-1\t-1\tThe year of the move\n"
         "2027\t3\t-1\t-1\t-1\tM\xc3\xa4rz: taxes\n"
         "2027\t3\t23\t-1\t-1\tTuesday\n"
         "2027\t3\t23\t10\t-1\tDENTIST again\n"
         "2027\t3\t23\t10\t15\tDentist, room 4\n"},
        {{"list", "--to", "2026-12-31", "--format", "tsv"}, "2026\t12\t24\t-1\t-1\tChristmas Eve\n"},
        // Blocks that end after the start of the day: the year and the month go on.
        {{"list", "--from", "2027-03-24", "--to", "2027-12-31", "--format", "tsv"},
         "2027\t-1\t-1\t-1\t-1\tThe year of the move\n"
         "2027\t3\t-1\t-1\t-1\tM\xc3\xa4rz: taxes\n"},
        // A replaced text is found only in the history.
        {{"find", "dentist", "--format", "tsv"},
         "2027\t3\t23\t10\t-1\tDENTIST again\n"
         "2027\t3\t23\t10\t15\tDentist, room 4\n"},
        {{"find", "call the", "--format", "tsv"}, ""},
        {{"find", "dentist", "--format", "tsv", "--history"},
         "2027\t3\t23\t10\t-1\tolder\tCall the dentist\n"
         "2027\t3\t23\t10\t-1\tmessage\tDENTIST again\n"
         "2027\t3\t23\t10\t15\tmessage\tDentist, room 4\n"},
        {{"find", "M\xc3\x84RZ"}, "Mar 2027               M\xc3\xa4rz: taxes\n"},
        {{"find", "nowhere"}, ""},
        // 8-bit texts: found ignoring case as Latin-1, listed as UTF-8, given as they are in tsv.
        {{"find", "\xc9T\xc9"}, "2028                   \xc3\xa9t\xc3\xa9 in Latin-1\n"},
        {{"find", "\xc3\x89T\xc3\x89", "--format", "tsv"}, "2028\t-1\t-1\t-1\t-1\t\xe9t\xe9 in Latin-1\n"},
        {{"list", "--from", "2029-01-01", "--format", "tsv"},
         "2029\t5\t1\t-1\t-1\ttab\\there\\nnext line \\\\n not an LF \\\\\n"},
        {{"find", "next line", "--format", "tsv"},
         "2029\t5\t1\t-1\t-1\ttab\\there\\nnext line \\\\n not an LF \\\\\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const t_run r = run(in_folder(c.args));
        EXPECT_EQ(r.status, tool::exit_ok) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(commands, usage_errors_give_status_two_and_help_status_zero)
{
    // The test creates neither a.ics nor b.ics, and import gives a missing file exit_error. The
    // usage status here therefore shows that the arguments are checked before a calendar is
    // opened.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"frobnicate"},
        {"list", "extra"},
        {"list", "--from", "2027-13-01"},
        {"list", "--from", "27-1-1"},
        {"list", "--from"},
        {"list", "--format", "csv"},
        {"find"},
        {"export"},
        {"import"},
        {"import", "a.ics", "b.ics"},
        {"list", "--verbose"},
        // Options of another command are refused, not ignored.
        {"export", "out.ics", "--dry-run"},
        {"list", "--dry-run"},
        {"find", "x", "--dry-run"},
        {"export", "out.ics", "--from", "2027-01-01"},
        {"import", "a.ics", "--format", "tsv"},
        {"import", "a.ics", "--from", "2027-02-30"},
    };
    for (const auto& args : wrong) {
        SCOPED_TRACE(testing::PrintToString(args));
        const t_run r = run(in_folder(args));
        EXPECT_EQ(r.status, tool::exit_usage);
        EXPECT_TRUE(holds(r.err, "--help")) << r.err;
    }
    for (const char* command : {"list", "find", "export", "import"}) {
        // Help is asked for without --folder, so it must not depend on a program folder.
        const t_run r = run({command, "--help"});
        EXPECT_EQ(r.status, tool::exit_ok);
        EXPECT_TRUE(holds(r.out, std::string("Usage: quillmere-messages [--folder DIR] ") + command)) << r.out;
    }
    const t_run overview = run({"--help"});
    EXPECT_EQ(overview.status, tool::exit_ok);
    EXPECT_TRUE(holds(overview.out, "import FILE.ics [--dry-run]"));

    // The command line is correct here and only the folder is missing, hence exit_error and not
    // exit_usage.
    const t_run missing = run({"--folder", folder.file("not-there"), "list"});
    EXPECT_EQ(missing.status, tool::exit_error);
    EXPECT_TRUE(holds(missing.err, "no such folder")) << missing.err;
}

TEST_F(commands, import_keeps_every_byte_of_the_file_and_logs_each_message)
{
    // Lines of other widths, a record long expired (the import drops nothing),
    // an LF inside a text, and a damaged line with what follows it.
    const std::string head = "2027 3 23 10 -1 hand-written\r\n"
                             "  2001   1   1  -1  -1 long expired\r\n"
                             "  2027   5   1  -1  -1 with\nLF\r\n";
    // The x stands where the month belongs. The line after it is well formed, but reading stops at
    // the damage, so both lines count as the damaged rest and must be kept byte for byte.
    const std::string damaged = "  2027   x   1  -1  -1 damaged\r\n  2027   6   1  -1  -1 after the damage\r\n";
    write_bytes(dat(), head + damaged);
    ::chmod(dat().c_str(), 0640);
    // Two events on one block join after the block's message, which already
    // holds the first of them.
    const std::string path = ics(event("20270323T100000", "hand-written") +
                                 event("20270323T100000", "New text") +
                                 event("20270401T120000", "April") +
                                 event("20270401T120000", "April"));          // the same twice: once
    const t_run r = run(in_folder({"import", path}));
    ASSERT_EQ(r.status, tool::exit_ok) << r.err;
    // New records go after the last readable record and before the damaged rest; behind it they
    // would not be read. The hand-written line keeps its own spacing and stays, and the new record
    // on its block repeats its text, so that the text shown from now on loses nothing.
    EXPECT_EQ(read_bytes(dat()), head +
                                     "  2027   3  23  10  -1 hand-written; New text\r\n"
                                     "  2027   4   1  12  -1 April\r\n" +
                                     damaged);
    EXPECT_EQ(r.out,
              "Added 2 messages.\n"
              "  1 of them join the texts of several events on one block.\n"
              "  1 of them on blocks that already had a message: the imported text now shows there.\n"
              "Already present: 1.\n"
              "Skipped: 0.\n");
    // The three records are those in head: the LF inside the third text does not end that record.
    EXPECT_TRUE(holds(r.err, "is damaged (Invalid numeric input) after 3 records")) << r.err;
    // The log gets a line for each record added, with the joined text as it stands in the message
    // file. The stamps are made again from platform::now() after the run, so the comparison needs
    // the test's clock to stand still.
    EXPECT_EQ(read_bytes(folder.file("quillmer.log")),
              messages::log_line(platform::date_time_to_str(platform::now()), {2027, 3, 23, 10, -1},
                                 "hand-written; New text") +
                  messages::log_line(platform::date_time_to_str(platform::now()), {2027, 4, 1, 12, -1}, "April"));
    EXPECT_FALSE(platform::file_exists(folder.file("quillmer.bak")));
    struct stat st{};
    ASSERT_EQ(::stat(dat().c_str(), &st), 0);
    // The mode set with chmod above must survive the import, so a rewritten message file has to
    // take over the old permission bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folder.entry_count(), 2);  // no temporary file left behind
}

TEST_F(commands, new_lines_start_a_line_of_their_own)
{
    struct t_case {
        const char* name;
        std::string before;
        std::string after;
    };
    // The event starts at 12:00 and has no end, which makes it the hour 12 with the minute unset.
    const std::string added = "  2027   4   1  12  -1 April\r\n";
    // The import adds a CR LF of its own only where the last record has no line end yet. CR alone
    // counts as a line end, LF alone does not. A Ctrl-Z or a blank line ends the records, so the
    // new line goes before it and what follows is kept.
    const std::vector<t_case> cases = {
        {"no file", "", added},
        {"an empty file", "", added},
        {"no CR LF after the last line", "  2027   3  23  10  -1 last", "  2027   3  23  10  -1 last\r\n" + added},
        {"a last line ending in CR alone", "  2027   3  23  10  -1 last\r", "  2027   3  23  10  -1 last\r" + added},
        {"a Ctrl-Z after the records", "  2027   3  23  10  -1 last\x1arest",
         "  2027   3  23  10  -1 last\r\n" + added + "\x1arest"},
        {"an LF alone belongs to the text", "  2027   3  23  10  -1 last\n",
         "  2027   3  23  10  -1 last\n\r\n" + added},
        {"a blank line at the end", "  2027   3  23  10  -1 last\r\n\r\n", "  2027   3  23  10  -1 last\r\n" + added + "\r\n"},
    };
    const std::string path = ics(event("20270401T120000", "April"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own starting file, so the result of the one before is removed first.
        std::filesystem::remove(dat());
        // The first two cases both have an empty before, and only the name tells a missing file
        // from an empty one.
        if (std::string(c.name) != "no file")
            write_bytes(dat(), c.before);
        const t_run r = run(in_folder({"import", path}));
        EXPECT_EQ(r.status, tool::exit_ok) << r.err;
        EXPECT_EQ(read_bytes(dat()), c.after);
    }
}

TEST_F(commands, import_refuses_while_the_program_holds_the_folder)
{
    const std::string before = messages::message_file_text(list_of(sample));
    write_bytes(dat(), before);
    const std::string path = ics(event("20270401T120000", "April"));
    platform::t_folder_lock program;
    // The test holds the same lock the running program would hold; if it is not obtained, the
    // refusals below would prove nothing.
    ASSERT_EQ(program.acquire(folder.path()), platform::t_folder_lock::t_result::held);

    const t_run refused = run(in_folder({"import", path}));
    EXPECT_EQ(refused.status, tool::exit_error);
    EXPECT_TRUE(holds(refused.err, "close Quillmere first")) << refused.err;
    EXPECT_EQ(read_bytes(dat()), before);
    // The refusal comes before anything is written, so not even an empty log appears.
    EXPECT_FALSE(platform::file_exists(folder.file("quillmer.log")));

    // Reading goes on, and says what it reads.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"list"}, {"find", "x"}, {"export", outside.file("out.ics")}}) {
        // list, find and export do not need the lock. They succeed with a note on the error
        // stream, which leaves the standard output clean for scripts.
        const t_run r = run(in_folder(args));
        EXPECT_EQ(r.status, tool::exit_ok) << r.err;
        EXPECT_TRUE(holds(r.err, "Quillmere is running on this folder")) << r.err;
    }
    EXPECT_FALSE(run(in_folder({"list"})).out.empty());

    // The same import succeeds once the lock is released, so the lock alone was the reason for the
    // refusal.
    program.release();
    const t_run after = run(in_folder({"import", path}));
    EXPECT_EQ(after.status, tool::exit_ok) << after.err;
    EXPECT_FALSE(platform::folder_is_locked(folder.path()));  // the import let go of it
}

TEST_F(commands, a_failed_import_leaves_the_message_file_as_it_was)
{
    const std::string before = messages::message_file_text(list_of(sample));
    write_bytes(dat(), before);
    const std::string big = outside.file("big.ics");
    write_bytes(big, "BEGIN:VCALENDAR\r\n");
    // 600 * 1024 * 1024 is 629,145,600 bytes, which the message gives as 600 MB. The first line is
    // that of a calendar, so the size is the reason for the refusal and not the content.
    std::filesystem::resize_file(big, 600LL * 1024 * 1024);  // 600 MB, sparse
    write_bytes(outside.file("text.ics"), "Dentist on Tuesday\r\n");
    struct t_case {
        std::string path;
        const char* says;
    };
    // /dev/zero never comes to an end when read, so it has to be refused for what it is, before
    // any reading. The folder is refused for the same reason, and the missing file is reported by
    // its name.
    const std::vector<t_case> cases = {
        {big, "600 MB is more than an iCalendar file this reads"},
        {outside.file("text.ics"), "not an iCalendar file"},
        {outside.file("missing.ics"), "missing.ics: "},
        {"/dev/zero", "/dev/zero: not a regular file"},
        {outside.path(), "not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const t_run r = run(in_folder({"import", c.path}));
        EXPECT_EQ(r.status, tool::exit_error);
        EXPECT_TRUE(holds(r.err, c.says)) << r.err;
        EXPECT_EQ(read_bytes(dat()), before);
        EXPECT_FALSE(platform::file_exists(folder.file("quillmer.log")));
    }

    // A write that fails as on a full disk: the old file stays whole, nothing is logged.
    const std::string path = ics(event("20270401T120000", "April"));
    // The new record takes 30 bytes with its CR LF, but the limit leaves only 8 beyond the old
    // file, so the write has to fail partway. The function given returns 0 when the tool reported
    // this as expected, and that number comes back as status.
    const int status = test_support::run_with_file_size_limit(before.size() + 8, [&] {
        const t_run r = run(in_folder({"import", path}));
        return r.status == tool::exit_error && holds(r.err, "quillmer.dat: ") && holds(r.err, "Nothing was changed")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_bytes(dat()), before);
    EXPECT_FALSE(platform::file_exists(folder.file("quillmer.log")));
    // Only quillmer.dat is left, so the failed write cleaned up its unfinished file.
    EXPECT_EQ(folder.entry_count(), 1);
}

TEST_F(commands, dry_run_tells_and_writes_nothing)
{
    // One event for each outcome: April is still to come, 1 January 2026 is past by the test's
    // clock, and the third event has no DTSTART.
    const std::string path = ics(event("20270401T120000", "April") + event("20260101T120000", "Past") +
                                 "BEGIN:VEVENT\r\nUID:n\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:none\r\nEND:VEVENT\r\n");
    const t_run r = run(in_folder({"import", path, "--dry-run"}));
    EXPECT_EQ(r.status, tool::exit_ok) << r.err;
    EXPECT_EQ(r.out,
              "Thu 1 Apr 2027 12:00   April\n"
              "Would add 1 message (dry run: nothing was written).\n"
              "Already present: 0.\n"
              "Skipped: 2 (1 whose block has begun, 1 without DTSTART).\n");
    // The folder was empty before and must stay so: a dry run creates neither the message file nor
    // the log.
    EXPECT_EQ(folder.entry_count(), 0);
}

TEST_F(commands, import_from_to_takes_the_blocks_within_the_days)
{
    const std::string path = ics(
        event("20270331T234500", "the quarter-hour before") + event("20270401T000000", "the first hour") +
        "BEGIN:VEVENT\r\nUID:d\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20270402\r\nSUMMARY:the last day\r\n"
        "END:VEVENT\r\n" +
        event("20270402T234500", "the last quarter-hour") + event("20270403T000000", "the hour after") +
        // April as a whole ends after the last day.
        "BEGIN:VEVENT\r\nUID:m\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20270401\r\n"
        "DTEND;VALUE=DATE:20270501\r\nSUMMARY:April\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:s\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20270330T080000\r\nRRULE:FREQ=DAILY;COUNT=5\r\n"
        "SUMMARY:daily\r\nEND:VEVENT\r\n");
    // Unlike list, which takes a block that merely touches the range, import wants the whole block
    // inside it. Both days count in full, from 00:00 on 1 April to the quarter-hour at 23:45 on 2
    // April.
    const t_run r = run(in_folder({"import", path, "--from", "2027-04-01", "--to", "2027-04-02"}));
    ASSERT_EQ(r.status, tool::exit_ok) << r.err;
    // The records keep the order of the calendar and are not sorted by time, so the daily ones
    // come last even though 1 April 08:00 is before 2 April.
    EXPECT_EQ(read_bytes(dat()), messages::message_file_text(list_of({
                                     {{2027, 4, 1, 0, -1}, "the first hour"},
                                     {{2027, 4, 2, -1, -1}, "the last day"},
                                     {{2027, 4, 2, 23, 45}, "the last quarter-hour"},
                                     {{2027, 4, 1, 8, -1}, "daily"},
                                     {{2027, 4, 2, 8, -1}, "daily"},
                                 })));
    EXPECT_TRUE(holds(r.out, "Added 5 messages.\n")) << r.out;
    // The six are 31 March 23:45, 3 April 00:00, April as a whole, and three of the five daily
    // occurrences: 30 March, 31 March and 3 April.
    EXPECT_TRUE(holds(r.out, "Skipped: 6 (6 outside --from and --to).\n")) << r.out;
}

TEST_F(commands, a_crafted_record_ordinal_adds_its_message_once)
{
    // An export's record property, its ordinal changed to 1000: were it
    // believed, every import would find fewer than 1000 copies and add one more.
    const std::string path = ics(
        "BEGIN:VEVENT\r\nUID:c\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:20270301T100000\r\nDTEND:20270301T110000\r\n"
        "SUMMARY:Dentist\r\nX-QUILLMERE-RECORD:2027 3 1 10 -1 1000 RGVudGlzdA==\r\nEND:VEVENT\r\n");
    const std::string line = messages::message_file_text(list_of({{{2027, 3, 1, 10, -1}, "Dentist"}}));
    const t_run first = run(in_folder({"import", path}));
    ASSERT_EQ(first.status, tool::exit_ok) << first.err;
    EXPECT_TRUE(holds(first.out, "Added 1 message.\nAlready present: 0.\n")) << first.out;
    // Two more rounds show that the count stays at one copy and does not creep up with each
    // import.
    for (int again = 0; again < 2; ++again) {
        const t_run r = run(in_folder({"import", path}));
        ASSERT_EQ(r.status, tool::exit_ok) << r.err;
        EXPECT_TRUE(holds(r.out, "Added 0 messages.\nAlready present: 1.\n")) << r.out;
    }
    EXPECT_EQ(read_bytes(dat()), line);
}

TEST_F(commands, a_block_joins_at_most_twenty_texts_of_an_import)
{
    // 25 events in one quarter-hour, later ones first in the file, on a block
    // with a message of its own; and two on another block without one.
    std::string events;
    // Event i starts i * 20 seconds after 12:01:00: the first at 12:01:20, the last, 500 seconds
    // on, at 12:09:20. Each lies in the quarter-hour from 12:00. Counting down puts the latest
    // first in the file, so the joined order must come from the start times.
    for (int i = 25; i >= 1; --i) {
        char start[32], text[8];
        std::snprintf(start, sizeof start, "20270401T12%02d%02d", 1 + (i * 20) / 60, (i * 20) % 60);
        std::snprintf(text, sizeof text, "t%02d", i);
        events += event(start, text);
    }
    events += event("20270402T100500", "later") + event("20270402T100100", "earlier");
    const std::string path = ics(events);
    // The minute is 0 and not -1: this is the quarter-hour from 12:00, the block the events fall
    // on. A message on the whole hour would be on another block and would not be joined.
    const std::string own = "  2027   4   1  12   0 hand-written\r\n";
    write_bytes(dat(), own);

    std::string joined = "hand-written";
    // The limit counts the import's texts only, so the block's own text comes on top and the line
    // has 21 parts. t21 to t25, the latest to start, are left out.
    for (int i = 1; i <= 20; ++i)
        joined += "; t" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    const t_run r = run(in_folder({"import", path}));
    ASSERT_EQ(r.status, tool::exit_ok) << r.err;
    EXPECT_EQ(r.out,
              "Added 2 messages.\n"
              "  2 of them join the texts of several events on one block (5 texts beyond 20 a block left out).\n"
              "  1 of them on blocks that already had a message: the imported text now shows there.\n"
              "Already present: 0.\n"
              "Skipped: 0.\n");
    // The old line stays as a record of its own and the joined one follows it. The second block
    // had no message, so its text is just the two events in order of time.
    const std::string after = own + "  2027   4   1  12   0 " + joined + "\r\n" + "  2027   4   2  10   0 earlier; later\r\n";
    EXPECT_EQ(read_bytes(dat()), after);

    // Again: the blocks hold the import's texts, as many as a block takes.
    const t_run again = run(in_folder({"import", path}));
    ASSERT_EQ(again.status, tool::exit_ok) << again.err;
    // 22 is the 20 texts on the first block and the 2 on the second. The five beyond the limit are
    // reported again, but must not be added now as if there were room for them.
    EXPECT_EQ(again.out,
              "Added 0 messages.\n"
              "  5 texts beyond 20 a block left out.\n"
              "Already present: 22.\n"
              "Skipped: 0.\n");
    EXPECT_EQ(read_bytes(dat()), after);
}

TEST_F(commands, one_import_is_one_append_to_the_log)
{
    std::string events;
    std::vector<t_record> records;
    // 28 days give a log long enough to pass the size limit used below, and the whole of February
    // lies after the test's clock, so no event is skipped as begun.
    for (int day = 1; day <= 28; ++day) {
        const std::string text = "day " + std::to_string(day) + " of February";
        events += event("202702" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "T100000", text);
        records.push_back({{2027, 2, day, 10, -1}, text});
    }
    const std::string path = ics(events);
    std::string log;
    for (const t_record& record : records)
        log += messages::log_line(platform::date_time_to_str(platform::now()), record.key, record.text);

    const t_run r = run(in_folder({"import", path}));
    ASSERT_EQ(r.status, tool::exit_ok) << r.err;
    EXPECT_EQ(read_bytes(folder.file("quillmer.log")), log);  // every line, in the order of the message file
    EXPECT_EQ(read_bytes(dat()), messages::message_file_text(list_of(records)));

    // Where the log cannot take the whole import (as on a full disk, with room
    // for a few lines), it takes none of it, rather than the first lines.
    t_temp_folder other;
    const std::string dat_bytes = read_bytes(dat());
    // The limited run proves something only if the limit lies between the two sizes: the message
    // file must fit, with 240 bytes to spare, and the log must not. A change to the texts above
    // has to keep this true.
    ASSERT_GT(log.size(), dat_bytes.size() + 4 * 60);
    const int status = test_support::run_with_file_size_limit(dat_bytes.size() + 4 * 60, [&] {
        const t_run limited = run({"--folder", other.path(), "import", path});
        // The messages were added, but the incomplete log still makes the run an error, with a
        // text that says so.
        return limited.status == tool::exit_error && holds(limited.err, "not every one is in the log") ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    // The message file is complete although the log failed: a log that cannot be written does not
    // undo the import.
    EXPECT_EQ(read_bytes(other.file("quillmer.dat")), dat_bytes);
    EXPECT_EQ(read_bytes(other.file("quillmer.log")), "");
}

TEST_F(commands, export_does_not_replace_the_programs_own_files)
{
    const std::string before = messages::message_file_text(list_of(sample));
    write_bytes(dat(), before);
    write_bytes(folder.file("quillmer.ini"), "[Window]\r\n");
    write_bytes(folder.file("quillmer.old"), "  2001   1   1  -1  -1 archived\r\n");
    write_bytes(folder.file("Quillmer.hlp"), "help");
    write_bytes(folder.file("quillmere"), "the program");
    // Links from outside to the program's files, one of them not there yet.
    std::filesystem::create_symlink(folder.file("quillmer.old"), outside.file("archive-link.ics"));
    // quillmer.bak does not exist, so this link points at nothing. Writing through it would create
    // the file in the program's folder, which is why the target counts even when it is missing.
    std::filesystem::create_symlink(folder.file("quillmer.bak"), outside.file("backup-link.ics"));
    // A relative target is looked up from the link's own folder, so this leads to archive-link.ics
    // in outside and from there to quillmer.old: two links to follow.
    std::filesystem::create_symlink("archive-link.ics", outside.file("link-to-link.ics"));
    struct t_case {
        std::string path;
        const char* name;  // the own file it names
    };
    // What counts is the file a path finally leads to, whether through links or "..", and names
    // match whatever their capitals. The path with "sub/.." needs folder.path() to end in a slash,
    // and the directory sub, which is created below before the first export.
    const std::vector<t_case> refused = {
        {dat(), "quillmer.dat"},
        {folder.file("quillmer.ini"), "quillmer.ini"},
        {folder.file("quillmer.old"), "quillmer.old"},
        {folder.file("Quillmer.hlp"), "Quillmer.hlp"},
        {folder.file("quillmere"), "quillmere"},
        {folder.file("quillmer.bak"), "quillmer.bak"},    // not there yet
        {folder.file("QUILLMER.LOG"), "QUILLMER.LOG"},    // not there yet, in capitals
        {folder.path() + "./sub/../quillmer.old", "quillmer.old"},
        {outside.file("archive-link.ics"), "quillmer.old"},
        {outside.file("link-to-link.ics"), "quillmer.old"},
        {outside.file("backup-link.ics"), "quillmer.bak"},  // a link to one not there yet
    };
    std::filesystem::create_directory(folder.file("sub"));
    // Counted after sub is created, so that the directory is part of the number each case is
    // compared with.
    const int entries = folder.entry_count();
    for (const t_case& c : refused) {
        SCOPED_TRACE(c.path);
        // The bytes are read afresh before each case, so a damaged file is blamed on the export
        // that did it. Directories such as sub are left out because they have no bytes to compare.
        std::map<std::string, std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            if (entry.is_regular_file())
                kept[entry.path().string()] = read_bytes(entry.path().string());
        const t_run r = run(in_folder({"export", c.path}));
        EXPECT_EQ(r.status, tool::exit_error);
        EXPECT_TRUE(holds(r.err, std::string("is the program's own ") + c.name)) << r.err;
        for (const auto& [path, bytes] : kept)
            EXPECT_EQ(read_bytes(path), bytes) << path;
        // The bytes compared above cover only files that existed before; the count also catches a
        // new one, such as quillmer.bak made through the link.
        EXPECT_EQ(folder.entry_count(), entries);
    }
    // Other names in the folder, and files outside it, are written.
    for (const std::string& path : {folder.file("calendar.ics"), folder.file("quillmer"), outside.file("out.ics")}) {
        SCOPED_TRACE(path);
        const t_run r = run(in_folder({"export", path}));
        EXPECT_EQ(r.status, tool::exit_ok) << r.err;
        EXPECT_TRUE(holds(read_bytes(path), "BEGIN:VCALENDAR"));
    }
    EXPECT_EQ(read_bytes(dat()), before);
}

}  // namespace

// A calendar read as nothing was once reported as an empty success: now the
// file's lines are read whatever ends them, and a file whose events could
// none of them be read is an error that says why.
TEST_F(commands, import_reads_every_line_end_and_refuses_a_file_read_as_nothing)
{
    const t_run lotus = run(in_folder({"import", test_support::fixture_path("lotus_notes_cr.ics"), "--dry-run"}));
    EXPECT_EQ(lotus.status, tool::exit_ok) << lotus.err;
    EXPECT_TRUE(holds(lotus.out, "Would add 6 messages")) << lotus.out;

    const std::string wrapped = outside.file("wrapped.ics");
    // The events are correct but sit inside another component, where the reader does not find
    // them. The import compares this with the BEGIN:VEVENT lines it can count, two here, and so
    // knows the calendar is not simply empty.
    write_bytes(wrapped, "BEGIN:VCALENDAR\r\nBEGIN:X-FOLDER\r\n" + event("20270401T120000", "April") +
                             event("20270402T120000", "May") + "END:X-FOLDER\r\nEND:VCALENDAR\r\n");
    const t_run none = run(in_folder({"import", wrapped}));
    EXPECT_EQ(none.status, tool::exit_error);
    EXPECT_EQ(none.err, "quillmere-messages: " + wrapped +
                            ": not an iCalendar file this can read (2 BEGIN:VEVENT lines, but no event could be "
                            "read from them)\n");
    // Neither the dry run nor the refused import may have created a file in the folder.
    EXPECT_EQ(folder.entry_count(), 0);

    // Events read and skipped because they have begun are a calendar read.
    const t_run begun = run(in_folder({"import", ics(event("20260101T120000", "Past"))}));
    EXPECT_EQ(begun.status, tool::exit_ok) << begun.err;
    EXPECT_TRUE(holds(begun.out, "Skipped: 1 (1 whose block has begun).")) << begun.out;
}
