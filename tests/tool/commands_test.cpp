// The four commands on a program folder: what they print, what they write,
// and what they leave alone.
#include <filesystem>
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

class commands : public ::testing::Test {
protected:
    test_support::t_tool_world world;
    t_temp_folder folder;
    t_temp_folder outside;
    std::string dat() const { return folder.file("quillmer.dat"); }
    std::vector<std::string> in_folder(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--folder", folder.path()});
        return args;
    }
    std::string ics(const std::string& events) const
    {
        const std::string path = outside.file("in.ics");
        write_bytes(path, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n");
        return path;
    }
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
    EXPECT_EQ(r.out,
              "Thu 24 Dec 2026        Christmas Eve\n"
              "2027                   The year of the move\n"
              "Mar 2027               M\xc3\xa4rz: taxes\n"
              "Tue 23 Mar 2027        Tuesday\n"
              "Tue 23 Mar 2027 10:00  Call the dentist\n"
              "Tue 23 Mar 2027 10:00  DENTIST again\n"
              "Tue 23 Mar 2027 10:15  Dentist, room 4\n"
              "2028                   \xc3\xa9t\xc3\xa9 in Latin-1\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(commands, list_and_find_select_and_print_tsv)
{
    write_bytes(dat(), messages::message_file_text(list_of(sample)));
    struct t_case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<t_case> cases = {
        {{"list", "--format", "tsv", "--from", "2027-03-23", "--to", "2027-03-23"},
         "2027\t-1\t-1\t-1\t-1\tThe year of the move\n"
         "2027\t3\t-1\t-1\t-1\tM\xc3\xa4rz: taxes\n"
         "2027\t3\t23\t-1\t-1\tTuesday\n"
         "2027\t3\t23\t10\t-1\tCall the dentist\n"
         "2027\t3\t23\t10\t-1\tDENTIST again\n"
         "2027\t3\t23\t10\t15\tDentist, room 4\n"},
        {{"list", "--to", "2026-12-31", "--format", "tsv"}, "2026\t12\t24\t-1\t-1\tChristmas Eve\n"},
        // Blocks that end after the start of the day: the year and the month go on.
        {{"list", "--from", "2027-03-24", "--to", "2027-12-31", "--format", "tsv"},
         "2027\t-1\t-1\t-1\t-1\tThe year of the move\n"
         "2027\t3\t-1\t-1\t-1\tM\xc3\xa4rz: taxes\n"},
        {{"find", "dentist", "--format", "tsv"},
         "2027\t3\t23\t10\t-1\tCall the dentist\n"
         "2027\t3\t23\t10\t-1\tDENTIST again\n"
         "2027\t3\t23\t10\t15\tDentist, room 4\n"},
        {{"find", "M\xc3\x84RZ"}, "Mar 2027               M\xc3\xa4rz: taxes\n"},
        {{"find", "nowhere"}, ""},
        // 8-bit texts: found ignoring case as Latin-1, listed as UTF-8, given as they are in tsv.
        {{"find", "\xc9T\xc9"}, "2028                   \xc3\xa9t\xc3\xa9 in Latin-1\n"},
        {{"find", "\xc3\x89T\xc3\x89", "--format", "tsv"}, "2028\t-1\t-1\t-1\t-1\t\xe9t\xe9 in Latin-1\n"},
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
    };
    for (const auto& args : wrong) {
        SCOPED_TRACE(testing::PrintToString(args));
        const t_run r = run(in_folder(args));
        EXPECT_EQ(r.status, tool::exit_usage);
        EXPECT_TRUE(holds(r.err, "--help")) << r.err;
    }
    for (const char* command : {"list", "find", "export", "import"}) {
        const t_run r = run({command, "--help"});
        EXPECT_EQ(r.status, tool::exit_ok);
        EXPECT_TRUE(holds(r.out, std::string("Usage: quillmere-messages [--folder DIR] ") + command)) << r.out;
    }
    const t_run overview = run({"--help"});
    EXPECT_EQ(overview.status, tool::exit_ok);
    EXPECT_TRUE(holds(overview.out, "import FILE.ics [--dry-run]"));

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
    EXPECT_TRUE(holds(r.err, "is damaged (Invalid numeric input) after 3 records")) << r.err;
    EXPECT_EQ(read_bytes(folder.file("quillmer.log")),
              messages::log_line(platform::date_time_to_str(platform::now()), {2027, 3, 23, 10, -1},
                                 "hand-written; New text") +
                  messages::log_line(platform::date_time_to_str(platform::now()), {2027, 4, 1, 12, -1}, "April"));
    EXPECT_FALSE(platform::file_exists(folder.file("quillmer.bak")));
    struct stat st{};
    ASSERT_EQ(::stat(dat().c_str(), &st), 0);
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
    const std::string added = "  2027   4   1  12  -1 April\r\n";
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
        std::filesystem::remove(dat());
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
    ASSERT_EQ(program.acquire(folder.path()), platform::t_folder_lock::t_result::held);

    const t_run refused = run(in_folder({"import", path}));
    EXPECT_EQ(refused.status, tool::exit_error);
    EXPECT_TRUE(holds(refused.err, "close Quillmere first")) << refused.err;
    EXPECT_EQ(read_bytes(dat()), before);
    EXPECT_FALSE(platform::file_exists(folder.file("quillmer.log")));

    // Reading goes on, and says what it reads.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"list"}, {"find", "x"}, {"export", outside.file("out.ics")}}) {
        const t_run r = run(in_folder(args));
        EXPECT_EQ(r.status, tool::exit_ok) << r.err;
        EXPECT_TRUE(holds(r.err, "Quillmere is running on this folder")) << r.err;
    }
    EXPECT_FALSE(run(in_folder({"list"})).out.empty());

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
    std::filesystem::resize_file(big, 600LL * 1024 * 1024);  // 600 MB, sparse
    write_bytes(outside.file("text.ics"), "Dentist on Tuesday\r\n");
    struct t_case {
        std::string path;
        const char* says;
    };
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
    const int status = test_support::run_with_file_size_limit(before.size() + 8, [&] {
        const t_run r = run(in_folder({"import", path}));
        return r.status == tool::exit_error && holds(r.err, "quillmer.dat: ") && holds(r.err, "Nothing was changed")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read_bytes(dat()), before);
    EXPECT_FALSE(platform::file_exists(folder.file("quillmer.log")));
    EXPECT_EQ(folder.entry_count(), 1);
}

TEST_F(commands, dry_run_tells_and_writes_nothing)
{
    const std::string path = ics(event("20270401T120000", "April") + event("20260101T120000", "Past") +
                                 "BEGIN:VEVENT\r\nUID:n\r\nDTSTAMP:20261201T000000Z\r\nSUMMARY:none\r\nEND:VEVENT\r\n");
    const t_run r = run(in_folder({"import", path, "--dry-run"}));
    EXPECT_EQ(r.status, tool::exit_ok) << r.err;
    EXPECT_EQ(r.out,
              "Thu 1 Apr 2027 12:00   April\n"
              "Would add 1 message (dry run: nothing was written).\n"
              "Already present: 0.\n"
              "Skipped: 2 (1 whose block has begun, 1 without DTSTART).\n");
    EXPECT_EQ(folder.entry_count(), 0);
}

TEST_F(commands, export_does_not_replace_the_programs_own_files)
{
    const std::string before = messages::message_file_text(list_of(sample));
    write_bytes(dat(), before);
    for (const char* name : {"quillmer.dat", "quillmer.ini"}) {
        SCOPED_TRACE(name);
        if (!platform::file_exists(folder.file(name)))
            write_bytes(folder.file(name), "[Window]\r\n");
        const std::string kept = read_bytes(folder.file(name));
        const t_run r = run(in_folder({"export", folder.file(name)}));
        EXPECT_EQ(r.status, tool::exit_error);
        EXPECT_TRUE(holds(r.err, "is the program's own")) << r.err;
        EXPECT_EQ(read_bytes(folder.file(name)), kept);
    }
}

}  // namespace
