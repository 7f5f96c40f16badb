/*
 * Checks the message file from its text format up to loading and saving on disk. The first tests
 * call read_message_text and message_file_text on strings alone; those on the message_files
 * fixture run load_messages and save_messages in a temporary folder. A load puts the records it
 * read and the bytes it could not read into the backup and hands the latter on in unread; a save
 * writes the list and then that part. The same list and unread must therefore go from the load to
 * the save.
 */
#include "messages/message_file.h"

#include <filesystem>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "messages/message_entry.h"
#include "messages/records.h"
#include "messages/temp_folder.h"
#include "platform/error.h"

namespace {

using messages::t_mess_list;
using messages::t_unread_part;
using test_support::read_bytes;
using test_support::t_temp_folder;
using test_support::write_bytes;

const std::string dentist = "  1997   3  23  10  -1 Dentist\r\n";
const std::string date_error = "Invalid argument to date encode";

// 10:07 on 5 January 1997: everything of March 1997 lies ahead.
platform::t_date_time early_1997() { return platform::encode_date(1997, 1, 5) + platform::encode_time(10, 7, 0, 0); }


// Adds the records directly instead of through enter_message, so an empty text is not taken as a
// deletion. The list takes ownership of each item.
t_mess_list list_of(const std::vector<t_record>& records)
{
    t_mess_list list;
    for (const t_record& r : records)
        list.add(std::make_unique<messages::t_list_itm>(r.text, r.key.yr, r.key.mth, r.key.day, r.key.hr, r.key.qtr_hr));
    return list;
}

// Gives the message of a t_error, or an empty string when nothing was thrown. Other exceptions
// pass through and fail the test.
std::string error_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::t_error& e) {
        return e.what();
    }
    return "";
}

TEST(message_file_writing, fields_are_right_aligned_and_never_cut)
{
    struct row { calendar::t_block_key key; const char* text; const char* line; };
    // The year is padded to six characters and each other number to four; a longer number widens
    // its field. 1234567 and 12345 therefore run together as 123456712345, with no blank between
    // them. The least int is written as -2147483647 - 1 because 2147483648 does not fit an int
    // before the minus is applied.
    const row rows[] = {
        {{1997, 3, 23, 10, -1}, "Dentist", "  1997   3  23  10  -1 Dentist\r\n"},
        {{12345, -1, -1, -1, -1}, "five digits", " 12345  -1  -1  -1  -1 five digits\r\n"},
        {{1234567, 12345, -1, 0, 45}, "too wide", "123456712345  -1   0  45 too wide\r\n"},
        {{-2147483647 - 1, 1, 1, 0, 0}, "least", "-2147483648   1   1   0   0 least\r\n"},
        {{1997, 3, 23, -1, -1}, "  two blanks", "  1997   3  23  -1  -1   two blanks\r\n"},
        {{1997, 3, 23, -1, -1}, "caf\xc3\xa9", "  1997   3  23  -1  -1 caf\xc3\xa9\r\n"},
    };
    for (const row& r : rows)
        EXPECT_EQ(messages::message_file_text(list_of({{r.key, r.text}})), r.line) << r.line;
    EXPECT_EQ(messages::message_file_text(t_mess_list()), "");
}

struct t_read_case {
    const char* name;
    std::string bytes;
    std::vector<t_record> records;
    // Only the share of the records read; the test adds unread behind it before comparing.
    std::string backup;
    std::string error;
    // The bytes from the first failing line, or from a Ctrl-Z, to the end, unchanged.
    std::string unread;
};

// Reading stops at the first line that fails, and that line with all behind it becomes the unread
// part, good records included. Line ends depend on the whole text: if a CR LF occurs anywhere, a
// lone LF belongs to the message; if none does, an LF ends a line. A bare CR ends a line either
// way.
TEST(message_file_reading, lines_as_the_reader_takes_them)
{
    const std::string dentist_backup = dentist;
    // The backup lays the numbers out anew but copies what follows the last one as it stood, so
    // the tab before y remains there while the record holds just y. In the 32-character row the
    // first number is 29 zeros and 199, the second is the 7 left over; 3, 23 and -1 follow, and
    // the last -1 falls into the text. Year 199 has long expired, so that record is in the backup
    // and not in the list.
    const t_read_case cases[] = {
        {"a line this program wrote", dentist, {{{1997, 3, 23, 10, -1}, "Dentist"}}, dentist, "", ""},
        {"text beginning with two blanks", "  1997   3  23  10  -1   two\r\n",
         {{{1997, 3, 23, 10, -1}, "  two"}}, "  1997   3  23  10  -1   two\r\n", "", ""},
        {"last line without CR LF", "  1997   3  23  10  -1 Dentist", {{{1997, 3, 23, 10, -1}, "Dentist"}},
         dentist, "", ""},
        {"tabs, odd widths and a bare CR between lines", "1997\t3 23 10 -1 x\r1997 3 23 -1 -1\ty\r\n",
         {{{1997, 3, 23, 10, -1}, "x"}, {{1997, 3, 23, -1, -1}, "y"}},
         "  1997   3  23  10  -1 x\r\n  1997   3  23  -1  -1\ty\r\n", "", ""},
        {"a lone LF stays in the text", "  1997   3  23  10  -1 a\nb\r\n", {{{1997, 3, 23, 10, -1}, "a\nb"}},
         "  1997   3  23  10  -1 a\nb\r\n", "", ""},
        {"a line without text", "  1997   3  23  10  -1\r\n", {{{1997, 3, 23, 10, -1}, ""}},
         "  1997   3  23  10  -1\r\n", "", ""},
        {"signs", "+1997 +3 +23 -1 -1 x\r\n", {{{1997, 3, 23, -1, -1}, "x"}}, "  1997   3  23  -1  -1 x\r\n", "", ""},
        {"Ctrl-Z ends the file, what follows is kept", dentist + "\x1a" "junk\r\n",
         {{{1997, 3, 23, 10, -1}, "Dentist"}}, dentist, "", "\x1a" "junk\r\n"},
        {"a blank last line", dentist + "\r\n", {{{1997, 3, 23, 10, -1}, "Dentist"}},
         dentist, date_error, "\r\n"},
        {"not a number", dentist + "  1997   x  23  10  -1 Bad\r\n" + dentist, {{{1997, 3, 23, 10, -1}, "Dentist"}},
         dentist, "Invalid numeric input", "  1997   x  23  10  -1 Bad\r\n" + dentist},
        {"a number too large", "  1997   3  23  10 99999999999 x\r\n", {}, "", "Invalid numeric input",
         "  1997   3  23  10 99999999999 x\r\n"},
        {"a five-digit year is read but is no calendar date", " 12345  -1  -1  -1  -1 far\r\n", {},
         "", date_error, " 12345  -1  -1  -1  -1 far\r\n"},
        {"day 31 of April", "  1997   4  31  -1  -1 x\r\n", {}, "", date_error,
         "  1997   4  31  -1  -1 x\r\n"},
        {"hour 24", "  1997   3  23  24  -1 x\r\n", {}, "",
         "Invalid argument to time encode", "  1997   3  23  24  -1 x\r\n"},
        {"the file ends inside the key", "  1997   3", {}, "", date_error, "  1997   3"},
        {"a stray byte before good records keeps them all in the backup", "x" + dentist + dentist, {}, "",
         "Invalid numeric input", "x" + dentist + dentist},
        {"a file without CR LF has LF-separated lines",
         "  1997   3  23  10  -1 Dentist\n1997 3 24 -1 -1 two\n", {{{1997, 3, 23, 10, -1}, "Dentist"},
         {{1997, 3, 24, -1, -1}, "two"}}, dentist + "  1997   3  24  -1  -1 two\r\n", "", ""},
        {"LF lines, the last without an end, a bare CR still ends a line",
         "1997 3 23 10 -1 a\r1997 3 24 -1 -1 b\n1997 3 25 -1 -1 c", {{{1997, 3, 23, 10, -1}, "a"},
         {{1997, 3, 24, -1, -1}, "b"}, {{1997, 3, 25, -1, -1}, "c"}},
         "  1997   3  23  10  -1 a\r\n  1997   3  24  -1  -1 b\r\n  1997   3  25  -1  -1 c\r\n", "", ""},
        {"a damaged LF line keeps the rest as it is", "1997 3 23 10 -1 a\n1997 x\n1997 3 24 -1 -1 b\n",
         {{{1997, 3, 23, 10, -1}, "a"}}, "  1997   3  23  10  -1 a\r\n", "Invalid numeric input",
         "1997 x\n1997 3 24 -1 -1 b\n"},
        {"one CR LF makes every lone LF text", "1997 3 23 10 -1 a\nb\n1997 3 24 -1 -1 c\r\n",
         {{{1997, 3, 23, 10, -1}, "a\nb\n1997 3 24 -1 -1 c"}}, "  1997   3  23  10  -1 a\nb\n1997 3 24 -1 -1 c\r\n",
         "", ""},
        {"a number is at most 32 characters long, the next one starts behind them",
         std::string(29, '0') + "1997 3 23 -1 -1 x\r\n", {}, "   199   7   3  23  -1 -1 x\r\n", "", ""},
        {"empty file", "", {}, "", "", ""},
    };
    for (const t_read_case& c : cases) {
        const messages::t_read_result r = messages::read_message_text(c.bytes, 7, early_1997());
        EXPECT_EQ(records_of(r.mess_list), c.records) << c.name;
        // The backup: the records read, then every byte not read.
        EXPECT_EQ(r.backup, c.backup + c.unread) << c.name;
        EXPECT_EQ(r.error.value_or(""), c.error) << c.name;
        EXPECT_EQ(r.unread.bytes, c.unread) << c.name;
    }
}

TEST(message_file_reading, expired_records_reach_the_backup_but_not_the_list)
{
    const std::string file =
        "  1997   3  23  10  -1 first\r\n"
        "  1997   3   1  -1  -1 second\r\n"
        "  1997   3  24  -1  -1 third\r\n";
    // 9 March 1997: the day of 1 March began eight days ago.
    const auto r = messages::read_message_text(file, 7, platform::encode_date(1997, 3, 9));
    EXPECT_EQ(records_of(r.mess_list),
              (std::vector<t_record>{{{1997, 3, 23, 10, -1}, "first"}, {{1997, 3, 24, -1, -1}, "third"}}));
    // The backup takes every record read, expired or not, and so equals the file.
    EXPECT_EQ(r.backup, file);
    EXPECT_FALSE(r.error);
    EXPECT_EQ(messages::message_file_text(r.mess_list, r.unread.bytes),
              "  1997   3  23  10  -1 first\r\n  1997   3  24  -1  -1 third\r\n");
}

TEST(message_text_bytes, every_stored_text_comes_back_byte_for_byte)
{
    const std::string dle = "\x10";
    // Texts written by hand or by another tool, DLE sequences included, and
    // what a file written by an older escaping scheme holds: they are read
    // and written back as they are.
    const std::string texts[] = {
        "ZIP" + dle + "P", "x" + dle + "My", dle + "Z", dle, dle + dle + "M", "a\nb", "\n",
        std::string("nul\0byte", 8), "  lead", "caf\xc3\xa9", "caf\xe9", "tab\tend ",
    };
    for (const std::string& text : texts) {
        // The CR LF at the end is what keeps a lone LF inside the text; without it, a\nb would be
        // read as two lines.
        const std::string line = "  1997   3  23  -1  -1 " + text + "\r\n";
        const auto r = messages::read_message_text(line, 7, early_1997());
        ASSERT_EQ(r.mess_list.count(), 1) << text;
        EXPECT_EQ(r.mess_list[0].mess, text);
        EXPECT_FALSE(r.error);
        EXPECT_EQ(r.backup, line);
        EXPECT_EQ(messages::message_file_text(r.mess_list), line);
    }
}

TEST(message_text_bytes, a_text_that_would_break_its_line_is_saved_with_blanks)
{
    // Such a text cannot come from the edit line; from elsewhere it must not
    // split its record or end the file.
    const std::string file = messages::message_file_text(
        list_of({{{1997, 3, 23, -1, -1}, "a\rb\x1a" "c\r\nd"}, {{1997, 3, 24, -1, -1}, "next"}}));
    // CR and Ctrl-Z each become one blank and LF stays, so a CR LF turns into a blank and an LF.
    // The CR LF that ends each record then makes the reader take that LF as text.
    EXPECT_EQ(file, "  1997   3  23  -1  -1 a b c \nd\r\n  1997   3  24  -1  -1 next\r\n");
}

class message_files : public ::testing::Test {
protected:
    // Must stand before dat and bak, whose initialisers use it.
    t_temp_folder folder;
    const std::string dat = folder.file(messages::message_file_name);
    const std::string bak = folder.file(messages::backup_file_name);
    t_mess_list list;
    t_unread_part unread;

    // Replaces list and unread, so a second call stands for the next start of the program. The
    // error comes back as text, and the members keep what was read in spite of it.
    std::string load(int32_t expiry_days = 7, platform::t_date_time now = early_1997())
    {
        return error_of([&] { messages::load_messages(dat, bak, expiry_days, now, list, unread); });
    }
};

TEST_F(message_files, a_file_this_program_wrote_is_copied_byte_for_byte_to_the_backup)
{
    const t_mess_list written = list_of({{{1997, 3, 23, 10, -1}, "Dentist"},
                                         {{1997, -1, -1, -1, -1}, "  year"},
                                         {{1997, 3, 23, 10, 45}, "with\x10M DLE"},
                                         {{1998, 12, 31, 23, 45}, "caf\xc3\xa9"}});
    messages::save_messages(dat, written);
    const std::string file = read_bytes(dat);
    EXPECT_EQ(load(), "");
    EXPECT_EQ(read_bytes(bak), file);
    EXPECT_EQ(records_of(list), records_of(written));
    messages::save_messages(dat, list, unread);
    EXPECT_EQ(read_bytes(dat), file);
}

TEST_F(message_files, no_message_file_is_no_error_and_leaves_the_backup)
{
    write_bytes(bak, "older backup\r\n");
    EXPECT_EQ(load(), "");
    EXPECT_EQ(list.count(), 0);
    // With no message file there is nothing to copy, so the older backup must not give way to an
    // empty one.
    EXPECT_EQ(read_bytes(bak), "older backup\r\n");
    messages::save_messages(dat, list, unread);
    EXPECT_EQ(read_bytes(dat), "");
}

TEST_F(message_files, a_damaged_file_loses_nothing_after_load_and_save)
{
    const std::string good = "  1997   3  23  10  -1 first\r\n  1997   3   1  -1  -1 expired\r\n";
    const std::string rest = "  1997   3  2x  10  -1 damaged\r\n  1997   4   1  -1  -1 after\r\n";
    write_bytes(dat, good + rest);
    // On 9 March the day of 1 March has passed its 7 days, so the second good line is expired; the
    // damage then stops the reading at 2x.
    EXPECT_EQ(load(7, platform::encode_date(1997, 3, 9)), "Invalid numeric input");
    EXPECT_EQ(records_of(list), (std::vector<t_record>{{{1997, 3, 23, 10, -1}, "first"}}));
    EXPECT_EQ(read_bytes(bak), good + rest);

    list.add(std::make_unique<messages::t_list_itm>("new", 1997, 5, 1, -1, -1));
    messages::save_messages(dat, list, unread);
    // The new record goes before the unread bytes, because behind the damaged line the next load
    // would not reach it. The expired line is left out here and remains in the backup.
    EXPECT_EQ(read_bytes(dat), "  1997   3  23  10  -1 first\r\n  1997   5   1  -1  -1 new\r\n" + rest);
    // The next start meets the same damage again instead of an emptied file.
    EXPECT_EQ(load(7, platform::encode_date(1997, 3, 9)), "Invalid numeric input");
    EXPECT_EQ(list.count(), 2);
}

TEST_F(message_files, a_backup_that_cannot_be_written_is_reported_and_the_records_are_read)
{
    const std::string file = "  1997   3  23  10  -1 old text\r\n  1997   3  24  -1  -1 other\r\n";
    // A folder in the backup's place, and a backup the user made read-only
    // (refused whoever runs the program).
    for (const bool read_only : {false, true}) {
        write_bytes(dat, file);
        if (read_only) {
            // The last load of the first round wrote a plain backup here.
            std::filesystem::remove(bak);
            write_bytes(bak, "older backup\r\n");
            ASSERT_EQ(::chmod(bak.c_str(), 0444), 0);
        } else {
            std::filesystem::create_directory(bak);
        }
        EXPECT_EQ(load(), "File access denied");
        EXPECT_EQ(records_of(list), (std::vector<t_record>{{{1997, 3, 23, 10, -1}, "old text"},
                                                           {{1997, 3, 24, -1, -1}, "other"}}));
        EXPECT_EQ(read_bytes(dat), file);

        // The entry of this run is the block's message at the next start.
        messages::enter_message(list, {1997, 3, 23, 10, -1}, "NEWTEXT");
        // Notes the key so that the save can drop lines of the same key from an unread part. Such
        // a line, written behind the list, would otherwise be found in place of NEWTEXT, since
        // find_mess gives the last record of a key.
        messages::note_entry(unread, {1997, 3, 23, 10, -1});
        messages::save_messages(dat, list, unread);
        // remove_all handles the folder and the read-only file alike; the next load needs the
        // place free to write its backup.
        std::filesystem::remove_all(bak);
        EXPECT_EQ(load(), "");
        bool inner = false;
        std::string mess;
        list.find_mess(1997, 3, 23, 10, -1, inner, mess);
        EXPECT_EQ(mess, "NEWTEXT") << read_only;
        list.find_mess(1997, 3, 24, -1, -1, inner, mess);
        EXPECT_EQ(mess, "other");
    }
}

TEST_F(message_files, the_part_after_a_damaged_line_gives_way_to_this_runs_entries_and_deletions)
{
    const std::string before = "  1997   3  23  10  -1 first\r\n";
    const std::string damaged = "  1997   3  2x  10  -1 damaged\r\n";
    // The file contains CR LF, so the lone LF after "to delete again" does not end that line; the
    // Ctrl-Z does.
    write_bytes(dat, before + damaged +
                         "  1997   4   1  -1  -1 old text\r\n"
                         "  1997   4   2  -1  -1 to delete\r\n"
                         "not a record\r\n"
                         "  1997   4   3  -1  -1 untouched\r\n"
                         "  1997   4   2  -1  -1 to delete again\n"
                         "\x1a  1997   4   1  -1  -1 behind Ctrl-Z\r\n");
    EXPECT_EQ(load(), "Invalid numeric input");
    messages::enter_message(list, {1997, 4, 1, -1, -1}, "NEWTEXT");
    messages::note_entry(unread, {1997, 4, 1, -1, -1});
    messages::enter_message(list, {1997, 4, 2, -1, -1}, "");
    // The empty text removes records from the list only. The lines of 2 April in the unread part
    // go because of this note.
    messages::note_entry(unread, {1997, 4, 2, -1, -1});
    messages::save_messages(dat, list, unread);
    // A line that reads as a record on its own and whose key this run set
    // leaves; the others stay as they were, in their order, bytes and all
    // (what lies behind the Ctrl-Z is never read).
    const std::string kept = damaged + "not a record\r\n  1997   4   3  -1  -1 untouched\r\n" +
                             "\x1a  1997   4   1  -1  -1 behind Ctrl-Z\r\n";
    EXPECT_EQ(read_bytes(dat), before + "  1997   4   1  -1  -1 NEWTEXT\r\n" + kept);

    // Once the user mends the damaged line, every block shows what this run
    // left there.
    std::string mended = read_bytes(dat);
    mended.replace(mended.find("2x"), 2, "23");
    write_bytes(dat, mended);
    EXPECT_EQ(load(), "Invalid numeric input");  // "not a record" is still damaged
    bool inner = false;
    std::string mess;
    list.find_mess(1997, 4, 1, -1, -1, inner, mess);
    EXPECT_EQ(mess, "NEWTEXT");
    list.find_mess(1997, 4, 2, -1, -1, inner, mess);
    // mess held NEWTEXT before the call, so this also shows that find_mess clears it when the key
    // has no record.
    EXPECT_EQ(mess, "");
}

TEST_F(message_files, an_unread_part_of_blanks_only_heals_after_one_run)
{
    // Only blanks, tabs, line ends and Ctrl-Z: a save drops such an unread part.
    const std::string tails[] = {"\r\n", "\r\n\r\n", "   \t\r\n", "\x1a", "\x1a\r\n\x1a"};
    for (const std::string& tail : tails) {
        write_bytes(dat, dentist + tail);
        // The result is not checked because it differs by row: a blank line reports a date error,
        // a Ctrl-Z ends the file without one.
        load();
        EXPECT_EQ(records_of(list), (std::vector<t_record>{{{1997, 3, 23, 10, -1}, "Dentist"}}));
        messages::save_messages(dat, list, unread);
        EXPECT_EQ(read_bytes(dat), dentist);
        EXPECT_EQ(load(), "") << "the same box at the next start";
    }
    // Anything else behind the records is the user's and stays.
    write_bytes(dat, dentist + "\r\nx\r\n");
    EXPECT_EQ(load(), "Invalid numeric input");
    messages::save_messages(dat, list, unread);
    EXPECT_EQ(read_bytes(dat), dentist + "\r\nx\r\n");
}

TEST_F(message_files, a_message_file_that_cannot_be_read_is_never_replaced_blindly)
{
    std::filesystem::create_directory(dat);
    EXPECT_EQ(load(), "File access denied");
    // The flag tells the save that list does not hold what the file holds; without it, an empty
    // list could be written over the user's records.
    EXPECT_TRUE(unread.file_unreadable);
    EXPECT_EQ(error_of([&] { messages::save_messages(dat, list, unread); }), "File access denied");
    EXPECT_TRUE(std::filesystem::is_directory(dat));
}

TEST_F(message_files, special_files_are_refused_without_waiting_and_kept)
{
    // A FIFO would hold the open for ever; a device would be read until
    // memory runs out and then be replaced by a plain file.
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& target : {fifo, std::string("/dev/zero")}) {
        // Removes the link of the previous round, not its target; on the first round there is
        // nothing to remove, which is no error.
        std::filesystem::remove(dat);
        std::filesystem::create_symlink(target, dat);
        EXPECT_EQ(load(), "File access denied") << target;
        messages::enter_message(list, {1997, 3, 23, 10, -1}, "entry");
        EXPECT_EQ(error_of([&] { messages::save_messages(dat, list, unread); }), "File access denied");
        EXPECT_TRUE(std::filesystem::is_symlink(dat));
    }
    struct stat info {};
    ASSERT_EQ(::stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    // A FIFO in the backup's place is reported too, and the records are read.
    std::filesystem::remove(dat);
    write_bytes(dat, dentist);
    // The place is free because the loads above read nothing and so wrote no backup.
    std::filesystem::create_symlink(fifo, bak);
    EXPECT_EQ(load(), "File access denied");
    EXPECT_EQ(list.count(), 1);
}

TEST_F(message_files, a_read_only_message_file_is_not_replaced)
{
    write_bytes(dat, dentist);
    // Renaming another file over this one needs write permission on the folder, not on the file,
    // so the read-only mode would not stop a replacement by itself; the save has to check for it.
    ASSERT_EQ(::chmod(dat.c_str(), 0444), 0);
    EXPECT_EQ(load(), "");
    messages::enter_message(list, {1997, 3, 24, -1, -1}, "entry");
    EXPECT_EQ(error_of([&] { messages::save_messages(dat, list, unread); }), "File access denied");
    EXPECT_EQ(read_bytes(dat), dentist);
    EXPECT_EQ(folder.entry_count(), 2);  // the file and its backup, no temporary
}

TEST_F(message_files, a_failed_save_reports_and_leaves_the_old_file_whole)
{
    write_bytes(dat, dentist);
    const t_mess_list big = list_of({{{1997, 3, 23, 10, -1}, std::string(4000, 'x')}});
    // The line of over 4000 bytes passes the 1000-byte limit partway. The outcome is turned into
    // an int, 0 for the expected error, and asserted outside.
    const int code = test_support::run_with_file_size_limit(1000, [&] {
        return error_of([&] { messages::save_messages(dat, big); }) == "Disk full" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read_bytes(dat), dentist);
    // Only the old file is there: no half-written temporary remains, and no load has made a
    // backup.
    EXPECT_EQ(folder.entry_count(), 1);

    const std::string in_folder = folder.file("sub");
    std::filesystem::create_directory(in_folder);
    // A folder as the target is refused, and the list keeps its record, so a later save can still
    // write it.
    EXPECT_EQ(error_of([&] { messages::save_messages(in_folder, big); }), "File access denied");
    EXPECT_EQ(big.count(), 1);
}

}  // namespace
