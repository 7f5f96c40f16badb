// What keeps the messages when something else goes wrong: the archive's
// duplicates and the records that come back from it, the bits of the files
// made from the message file, whole log lines, another writer's records.
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "messages/activity_log.h"
#include "messages/archive.h"
#include "messages/message_entry.h"
#include "messages/message_file.h"
#include "messages/outside_change.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "records.h"
#include "temp_folder.h"

namespace {

using test_support::read_bytes;
using test_support::t_temp_folder;
using test_support::write_bytes;

// Read against today(), 22 December 2026, the 2020 record counts as expired and the two 2027 ones
// do not. Each ends in CR LF, so joining them gives the exact bytes of a file.
const std::string old_one = "  2020   3   4  -1  -1 dentist\r\n";
const std::string future = "  2027   1   2  -1  -1 still to come\r\n";
const std::string future_two = "  2027   2   3  -1  -1 later\r\n";

// A fixed clock, passed to the loads, so that which records expire does not depend on the day the
// tests run.
platform::t_date_time today() { return platform::encode_date(2026, 12, 22) + platform::encode_time(10, 0, 0, 0); }

unsigned bits_of(const std::string& path)
{
    // Zeroed first, so that a failed stat is reported and then gives 0 rather than stray bits.
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // The mask drops the file type, which st_mode holds above the permission bits.
    return info.st_mode & 07777;
}

std::string numbered_lines(int from, int to)
{
    std::string out;
    for (int i = from; i < to; ++i)
        out += "  2020   1   1  -1  -1 line " + std::to_string(i) + "\r\n";
    return out;
}

// Compares order, keys and texts in one string, in the form the message file itself has.
std::string lines_of_list(const messages::t_mess_list& list) { return messages::message_file_text(list); }

messages::t_mess_list read_list(const std::string& bytes)
{
    // Keeps the list alone; the rest of what the reader returns is dropped.
    return messages::read_message_text(bytes, 7, today()).mess_list;
}

}  // namespace

TEST(archive_duplicates, only_lines_the_last_thousand_do_not_hold_are_appended)
{
    const std::string archive = numbered_lines(0, 1500);
    struct t_case {
        const char* name;
        std::string expired;
        std::string appended;
    };
    const t_case cases[] = {
        {"held among the last thousand", numbered_lines(600, 602), ""},
        {"only older than the last thousand", numbered_lines(100, 101), numbered_lines(100, 101)},
        {"new lines among held ones, in order", numbered_lines(1499, 1502), numbered_lines(1500, 1502)},
        {"a line without its CR LF counts as held", "  2020   1   1  -1  -1 line 1499", ""},
    };
    for (const t_case& c : cases)
        EXPECT_EQ(messages::lines_not_yet_archived(archive, c.expired), c.appended) << c.name;
}

TEST(archive_duplicates, a_message_file_that_cannot_be_replaced_archives_nothing)
{
    t_temp_folder folder;
    const std::string dat = folder.file("quillmer.dat"), old = folder.file("quillmer.old");
    write_bytes(dat, old_one + future);
    // Each pass loads anew, as a new run of the program would. If the archive were written before
    // the message file was known to be replaceable, every pass could add another copy of the
    // expired record.
    for (int session = 0; session < 3; ++session) {
        messages::t_mess_list list;
        messages::t_unread_part unread;
        messages::load_messages(dat, folder.file("quillmer.bak"), 7, today(), list, unread);
        ASSERT_EQ(::chmod(dat.c_str(), 0444), 0);
        EXPECT_THROW(messages::save_messages_archived(dat, old, list, unread), platform::t_error);
        // Write permission comes back so that the next pass starts from the same state as this
        // one.
        ASSERT_EQ(::chmod(dat.c_str(), 0644), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_EQ(read_bytes(dat), old_one + future);
    // The two entries are the message file and its quillmer.bak.
    EXPECT_EQ(folder.entry_count(), 2) << "no temporary left";
}

TEST(archive_duplicates, a_record_archived_already_is_not_appended_again)
{
    // As after a save that archived and then failed to replace the file.
    t_temp_folder folder;
    const std::string dat = folder.file("quillmer.dat"), old = folder.file("quillmer.old");
    write_bytes(old, old_one);
    write_bytes(dat, old_one + future);
    messages::t_mess_list list;
    messages::t_unread_part unread;
    messages::load_messages(dat, folder.file("quillmer.bak"), 7, today(), list, unread);
    // The expired record is found in the archive, so it is not appended, yet it still leaves the
    // message file. Being held there once is enough for it to go.
    messages::save_messages_archived(dat, old, list, unread);
    EXPECT_EQ(read_bytes(old), old_one);
    EXPECT_EQ(read_bytes(dat), future);
}

TEST(archive_return, records_not_yet_expired_come_back_before_those_of_their_key)
{
    // One expired record, two equal copies of an unexpired one, a line that cannot be read as a
    // record, and an unexpired record whose key the list does not have.
    const std::string archive = old_one + "  2027   1   2  -1  -1 archived\r\n" + "not a record\r\n" + future_two +
                                "  2027   1   2  -1  -1 archived\r\n";
    const messages::t_mess_list list = read_list(future + "  2027   1   2  -1  -1 entered since\r\n");
    const messages::t_archive_return back = messages::take_back_from_archive(archive, list, 7, today());
    // Both equal copies count, although the list gains just one of them: two copies plus
    // future_two make 3.
    EXPECT_EQ(back.returned, 3);
    // What is expired or unreadable stays in the archive, in its old order.
    EXPECT_EQ(back.archive_bytes, old_one + "not a record\r\n");
    // The archived one before its key's records, so that the one entered
    // since stays the block's message; a second identical copy comes back
    // once; a key without records follows the list.
    EXPECT_EQ(lines_of_list(back.mess_list), "  2027   1   2  -1  -1 archived\r\n" + future +
                                                 "  2027   1   2  -1  -1 entered since\r\n" + future_two);
    // What the list holds already comes not again.
    const auto again = messages::take_back_from_archive(future, read_list(future), 7, today());
    // The count is again of records found to return, not of records added: 1 here, while the list
    // stays as it was.
    EXPECT_EQ(again.returned, 1);
    EXPECT_EQ(lines_of_list(again.mess_list), future);
}

TEST(archive_return, the_message_file_holds_them_before_the_archive_lets_them_go)
{
    t_temp_folder folder;
    const std::string dat = folder.file("quillmer.dat"), old = folder.file("quillmer.old");
    write_bytes(old, old_one + future_two);
    write_bytes(dat, future);
    messages::t_mess_list list;
    messages::t_unread_part unread;
    messages::load_messages(dat, folder.file("quillmer.bak"), 7, today(), list, unread);
    // The restore changes the files and the list together. If the archive were shortened first, a
    // failed write of the message file would leave the record in neither.
    EXPECT_EQ(messages::restore_from_archive(old, dat, 7, today(), list, unread), 1);
    EXPECT_EQ(read_bytes(dat), future + future_two);
    EXPECT_EQ(read_bytes(old), old_one);
    EXPECT_EQ(list.count(), 2);

    // A message file that cannot be written: nothing moves.
    write_bytes(old, old_one + future_two + "  2027   3   3  -1  -1 third\r\n");
    ASSERT_EQ(::chmod(dat.c_str(), 0444), 0);
    // Unlike the archiving save, which throws, a restore that cannot write gives 0. The list must
    // be unchanged as well, or it would show a record the message file does not hold.
    EXPECT_EQ(messages::restore_from_archive(old, dat, 7, today(), list, unread), 0);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(read_bytes(old), old_one + future_two + "  2027   3   3  -1  -1 third\r\n");
}

TEST(private_files, files_made_from_the_message_file_are_no_wider_than_it)
{
    t_temp_folder folder;
    // With 022 a plainly created file would be readable by all. Under a stricter umask such as 077
    // the checks could pass without the bits being taken over from the message file. The old mask
    // is put back because it belongs to the whole process.
    const mode_t old_umask = ::umask(022);
    const std::string dat = folder.file("quillmer.dat");
    write_bytes(dat, old_one + future);
    ASSERT_EQ(::chmod(dat.c_str(), 0600), 0);
    // An old log readable by all is narrowed too.
    write_bytes(folder.file("quillmer.log"), "  an older line\r\n");
    ASSERT_EQ(::chmod(folder.file("quillmer.log").c_str(), 0644), 0);

    messages::t_mess_list list;
    messages::t_unread_part unread;
    messages::load_messages(dat, folder.file("quillmer.bak"), 7, today(), list, unread);
    messages::log_message(folder.file("quillmer.log"), {2027, 1, 2, -1, -1}, "x");
    // The message file holds an expired record, so this save has something to archive and
    // quillmer.old comes into being for the check below.
    messages::save_messages_archived(dat, folder.file("quillmer.old"), list, unread);
    ::umask(old_umask);
    EXPECT_EQ(bits_of(folder.file("quillmer.bak")), 0600u);
    EXPECT_EQ(bits_of(folder.file("quillmer.log")), 0600u);
    EXPECT_EQ(bits_of(folder.file("quillmer.old")), 0600u);
    EXPECT_EQ(bits_of(dat), 0600u);
}

TEST(whole_log_lines, a_failed_append_is_cut_back_and_retried_before_the_next_line)
{
    t_temp_folder folder;
    const std::string log = folder.file("quillmer.log");
    write_bytes(log, "  an older line\r\n");
    const auto size_before = static_cast<rlim_t>(read_bytes(log).size());
    // A disk that fills in the middle of the line: nothing of it stays.
    const int code = test_support::run_with_file_size_limit(size_before + 20, [&] {
        try {
            messages::log_message(log, {2027, 1, 2, -1, -1}, std::string(200, 'x'));
        } catch (const platform::t_error&) {
            // Exit code 1 means that part of the line stayed in the log, and 2 below that the
            // append reported no error. The helper's own codes, 98 and -1, fail the check too.
            return read_bytes(log) == "  an older line\r\n" ? 0 : 1;
        }
        return 2;
    });
    EXPECT_EQ(code, 0);

    // A log that cannot be written keeps the lines for the next entry.
    ASSERT_EQ(::chmod(log.c_str(), 0444), 0);
    // Both calls throw, but their lines are kept in the order they were entered.
    EXPECT_THROW(messages::log_message(log, {2027, 1, 2, -1, -1}, "first"), platform::t_error);
    EXPECT_THROW(messages::log_message(log, {2027, 1, 3, -1, -1}, "second"), platform::t_error);
    ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
    messages::log_message(log, {2027, 1, 4, -1, -1}, "third");
    const std::string lines = read_bytes(log);
    // The spaces before and the CR LF after each word make sure that the end of the line was
    // written too.
    const size_t first = lines.find("  first\r\n"), second = lines.find("  second\r\n"),
                 third = lines.find("  third\r\n");
    ASSERT_NE(first, std::string::npos) << lines;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // Needed besides the comparisons: npos is the largest size_t, so a missing third line would
    // pass as coming after the second.
    EXPECT_NE(third, std::string::npos);
    // Once written, the lines no longer wait; otherwise the next entry would write them again.
    EXPECT_EQ(messages::lines_waiting_for_log(log), "");
}

TEST(outside_change, records_this_run_did_not_change_come_from_the_file_as_it_stands)
{
    // Both sides hold a record under 5 May 2027 with different texts, and the file has one under 6
    // June that this run has not seen.
    const messages::t_mess_list ours = read_list(future + "  2027   5   5  -1  -1 mine\r\n");
    const std::string theirs = future + "  2027   5   5  -1  -1 their old\r\n" + "  2027   6   6  -1  -1 theirs\r\n";
    messages::t_mess_list list = read_list(lines_of_list(ours));
    messages::t_unread_part unread;
    // Marks 5 May as changed by this run. For a marked key the list's records win over the file's;
    // for the others the file's win.
    messages::note_entry(unread, {2027, 5, 5, -1, -1});
    messages::take_in_outside_change(theirs, 7, today(), list, unread);
    // The record of the marked key follows those taken from the file, and "their old" is gone.
    EXPECT_EQ(lines_of_list(list), future + "  2027   6   6  -1  -1 theirs\r\n" + "  2027   5   5  -1  -1 mine\r\n");
    // The mark stays, since this run's change has not been saved yet.
    EXPECT_EQ(unread.changed_keys.size(), 1u);

    // Their deletion of a record this run left alone is kept.
    messages::t_mess_list kept = read_list(future);
    messages::t_unread_part none;
    // No key is marked, so an empty file empties the list. Keeping the record would undo the other
    // writer's deletion at the next save.
    messages::take_in_outside_change("", 7, today(), kept, none);
    EXPECT_EQ(kept.count(), 0);
}
