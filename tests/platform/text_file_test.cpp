/*
 * Checks reading, appending and whole-file replacement on real files in a temporary folder,
 * including the cases that must fail. Failures are compared by the message of the exception, which
 * error_of turns into a string. Tests that concern each way of opening a file loop over every_use.
 * After a replacement the tests look at what surrounds the contents as well: permissions, owner,
 * links, and the number of entries in the folder, which shows whether a temporary file was left.
 */
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "messages/temp_folder.h"
#include "platform/error.h"

namespace {

using test_support::t_temp_folder;

// Gives the message of a t_error, or "no error" if the action returns, so that a missing exception
// fails the comparison with a readable text. Other exception types are not caught and fail the
// test by themselves.
std::string error_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::t_error& e) {
        return e.what();
    }
    return "no error";
}

// The length is given because the string would otherwise end at the zero byte. The literal is
// split after \x1a because the following "d" would be taken as one more hexadecimal digit. CR, LF,
// the end-of-file character 0x1A and a byte that is not UTF-8 show up any text conversion.
const std::string awkward_bytes("a\0b\r\nc\x1a" "d\xff\n", 10);

TEST(text_file, reads_every_byte_and_reports_what_is_not_there)
{
    t_temp_folder folder;
    test_support::write_bytes(folder.file("f"), awkward_bytes);
    EXPECT_EQ(platform::read_whole_file(folder.file("f")), awkward_bytes);
    EXPECT_EQ(platform::read_file_if_exists(folder.file("f")), awkward_bytes);

    // The two readers differ only in this case: a missing file is an empty optional here and an
    // exception in read_whole_file. The 2 in its message is ENOENT.
    EXPECT_EQ(platform::read_file_if_exists(folder.file("missing")), std::nullopt);
    EXPECT_EQ(error_of([&] { platform::read_whole_file(folder.file("missing")); }), "I/O error 2");
    // A folder where a file is expected is refused, not read as an empty file.
    EXPECT_EQ(error_of([&] { platform::read_file_if_exists(folder.path()); }), "File access denied");
}

TEST(text_file, append_creates_then_extends)
{
    t_temp_folder folder;
    const std::string log = folder.file("log");
    platform::append_to_file(log, "one\r\n");
    platform::append_to_file(log, "two\r\n");
    EXPECT_EQ(test_support::read_bytes(log), "one\r\ntwo\r\n");
    // The file is created when missing, but the folders above it are not.
    EXPECT_EQ(error_of([&] { platform::append_to_file(folder.file("no/such/log"), "x"); }), "I/O error 2");
}

// Replacing goes by way of a rename, so the mode of the old file has to be carried over to the new
// one, and a link has to be resolved first or it would itself be replaced by a plain file.
TEST(text_file, atomic_write_replaces_and_keeps_permissions_and_links)
{
    t_temp_folder folder;
    const std::string target = folder.file("data");
    test_support::write_bytes(target, "old contents");
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    platform::write_file_atomically(target, awkward_bytes);
    EXPECT_EQ(test_support::read_bytes(target), awkward_bytes);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask 07777 takes in the set-id and sticky bits, not only the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const std::string link = folder.file("link");
    std::filesystem::create_symlink(target, link);
    platform::write_file_atomically(link, "through the link");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test_support::read_bytes(target), "through the link");
    // The two entries are the target and the link.
    EXPECT_EQ(folder.entry_count(), 2);  // no temporary file left
}

TEST(text_file, failed_atomic_write_leaves_the_old_state)
{
    t_temp_folder folder;
    // A folder in the place of the file: the rename must fail.
    std::filesystem::create_directory(folder.file("busy"));
    // A file inside the folder lets the test see that the contents were left alone, too.
    test_support::write_bytes(folder.file("busy/inside"), "kept");
    EXPECT_EQ(error_of([&] { platform::write_file_atomically(folder.file("busy"), "new"); }), "File access denied");
    EXPECT_EQ(test_support::read_bytes(folder.file("busy/inside")), "kept");
    EXPECT_EQ(folder.entry_count(), 1);

    // With its parent folder missing the write fails with ENOENT; no folder is created for it.
    EXPECT_EQ(error_of([&] { platform::write_file_atomically(folder.file("gone/file"), "x"); }), "I/O error 2");
}

// A limit on file size stands in for a full disk: at 1000 bytes the 5000 new ones do not fit. The
// old 3000 bytes were written before the limit applied and must still be there in full.
TEST(text_file, full_disk_reports_disk_full_and_keeps_the_old_file)
{
    t_temp_folder folder;
    const std::string target = folder.file("data");
    const std::string old(3000, 'o');
    test_support::write_bytes(target, old);
    const int code = test_support::run_with_file_size_limit(1000, [&] {
        // The message is compared inside the action because only an int comes back from the
        // limited run.
        const std::string text = error_of([&] { platform::write_file_atomically(target, std::string(5000, 'n')); });
        return text == "Disk full" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test_support::read_bytes(target), old);
    EXPECT_EQ(folder.entry_count(), 1);
}

// Every way of reaching the file: each must refuse what is not a regular
// file, and none may wait.
struct t_use {
    // Shown in the failure message, to tell which use went wrong.
    const char* name;
    std::function<void(const std::string&)> run;
};

// The results of the reads are dropped, as only the error matters. A function added here is run
// through both the test of special files and the test of link loops.
std::vector<t_use> every_use()
{
    return {
        {"read", [](const std::string& p) { platform::read_whole_file(p); }},
        {"read if exists", [](const std::string& p) { platform::read_file_if_exists(p); }},
        {"append", [](const std::string& p) { platform::append_to_file(p, "x"); }},
        {"replace", [](const std::string& p) { platform::write_file_atomically(p, "x"); }},
    };
}

TEST(text_file, what_is_not_a_regular_file_is_refused_without_waiting_and_never_replaced)
{
    t_temp_folder folder;
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // A character device reached through a link: /dev/null reads as empty,
    // /dev/zero would read for ever.
    const std::string device_link = folder.file("device");
    std::filesystem::create_symlink("/dev/zero", device_link);
    for (const std::string& path : {fifo, device_link})
        for (const t_use& use : every_use())
            EXPECT_EQ(error_of([&] { use.run(path); }), "File access denied") << use.name << " " << path;
    struct stat info {};
    // lstat looks at the entry itself and, unlike opening the pipe, cannot wait.
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_TRUE(std::filesystem::is_symlink(device_link));
    // A replacement that followed the link could put a plain file in the place of the device when
    // run as root.
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/zero"));
    EXPECT_EQ(folder.entry_count(), 2);  // no temporary file left
    // Pictures are read without exceptions: a refused file gives an empty result.
    EXPECT_FALSE(platform::read_picture_file(fifo));
    EXPECT_FALSE(platform::read_picture_file(device_link));
}

// The links point at each other, and 40 is ELOOP on Linux. A loop is an error even for
// read_file_if_exists; it does not pass for a missing file.
TEST(text_file, a_link_loop_is_io_error_40_for_every_use)
{
    t_temp_folder folder;
    std::filesystem::create_symlink("b", folder.file("a"));
    std::filesystem::create_symlink("a", folder.file("b"));
    for (const t_use& use : every_use())
        EXPECT_EQ(error_of([&] { use.run(folder.file("a")); }), "I/O error 40") << use.name;
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("a")));
    EXPECT_FALSE(platform::file_exists(folder.file("a")));
    EXPECT_EQ(folder.entry_count(), 2);
}

// "dat" leads to "first" and that to "real/data", which does not exist yet. The write has to
// create the file at the end of the chain and leave both links as they are.
TEST(text_file, a_dangling_link_is_written_through_to_its_target_and_stays_a_link)
{
    t_temp_folder folder;
    std::filesystem::create_directory(folder.file("real"));
    // Relative links are relative to the folder that holds them, and a chain
    // of links is followed to its end.
    std::filesystem::create_symlink("real/data", folder.file("first"));
    std::filesystem::create_symlink("first", folder.file("dat"));
    platform::write_file_atomically(folder.file("dat"), "new file");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("dat")));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("first")));
    EXPECT_EQ(test_support::read_bytes(folder.file("real/data")), "new file");

    // An absolute target this time, reached by append: the first call creates the file and the
    // second finds it through the link again.
    std::filesystem::create_symlink(folder.file("real/log"), folder.file("log"));
    platform::append_to_file(folder.file("log"), "one\r\n");
    platform::append_to_file(folder.file("log"), "two\r\n");
    EXPECT_TRUE(std::filesystem::is_symlink(folder.file("log")));
    EXPECT_EQ(test_support::read_bytes(folder.file("real/log")), "one\r\ntwo\r\n");
}

// The kernel lets root write whatever the mode says, so the functions must look at the owner's
// write bit themselves.
TEST(text_file, a_file_without_its_owners_write_bit_is_refused_even_for_root)
{
    t_temp_folder folder;
    // 0466 lets group and others write but not the owner, which shows that only the owner's bit
    // counts.
    for (const mode_t mode : {0444, 0044, 0466}) {
        // The mode is printed in decimal, so 0444 gives "ro292"; the names need only differ.
        const std::string target = folder.file("ro" + std::to_string(mode));
        test_support::write_bytes(target, "kept");
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        EXPECT_EQ(error_of([&] { platform::write_file_atomically(target, "new"); }), "File access denied") << mode;
        EXPECT_EQ(error_of([&] { platform::append_to_file(target, "new"); }), "File access denied") << mode;
        EXPECT_EQ(test_support::read_bytes(target), "kept");
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
    }
    EXPECT_EQ(folder.entry_count(), 3);
}

TEST(text_file, the_replacement_keeps_owner_group_and_bits_where_the_process_may_set_them)
{
    t_temp_folder folder;
    const std::string target = folder.file("data");
    test_support::write_bytes(target, "old");
    const bool root = ::geteuid() == 0;
    // As root the file is given away as a user's file would be; otherwise it
    // keeps the process's own owner, the only one it may give.
    const uid_t owner = root ? 4321 : ::geteuid();
    const gid_t group = root ? 8765 : ::getegid();
    ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
    // Comes after chown, which may clear the set-group-id bit that is part of 02754.
    ASSERT_EQ(::chmod(target.c_str(), 02754), 0);
    platform::write_file_atomically(target, "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    // The replacement faces the same order: its bits must be in place after any change of owner.
    EXPECT_EQ(info.st_mode & 07777, 02754u);
    EXPECT_EQ(test_support::read_bytes(target), "new");
}

// A path must reach the system byte for byte. A step that decoded it as UTF-8, or stopped at a tab
// or line break, would fail for one of these names. Each folder goes through replace, append, the
// three readers and the existence test.
TEST(text_file, folder_names_are_bytes)
{
    t_temp_folder folder;
    // Latin-1 e acute, which is no UTF-8, and other bytes Linux allows.
    for (const std::string name : {"caf\xe9", "\xff\xfe", "tab\there", "line\nbreak"}) {
        const std::string inner = folder.file(name) + "/";
        ASSERT_EQ(::mkdir(inner.c_str(), 0755), 0);
        platform::write_file_atomically(inner + "quillmer.dat", "data");
        platform::append_to_file(inner + "quillmer.log", "log");
        EXPECT_EQ(platform::read_whole_file(inner + "quillmer.dat"), "data");
        EXPECT_EQ(platform::read_file_if_exists(inner + "quillmer.log"), "log");
        EXPECT_EQ(platform::read_picture_file(inner + "quillmer.dat"), "data");
        EXPECT_TRUE(platform::file_exists(inner + "quillmer.log"));
    }
}

}  // namespace
