#include "platform/text_file.h"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "messages/temp_folder.h"
#include "platform/error.h"

namespace {

using test_support::t_temp_folder;

std::string error_of(const std::function<void()>& action)
{
    try {
        action();
    } catch (const platform::t_error& e) {
        return e.what();
    }
    return "no error";
}

const std::string awkward_bytes("a\0b\r\nc\x1a" "d\xff\n", 10);

TEST(text_file, reads_every_byte_and_reports_what_is_not_there)
{
    t_temp_folder folder;
    test_support::write_bytes(folder.file("f"), awkward_bytes);
    EXPECT_EQ(platform::read_whole_file(folder.file("f")), awkward_bytes);
    EXPECT_EQ(platform::read_file_if_exists(folder.file("f")), awkward_bytes);

    EXPECT_EQ(platform::read_file_if_exists(folder.file("missing")), std::nullopt);
    EXPECT_EQ(error_of([&] { platform::read_whole_file(folder.file("missing")); }), "I/O error 2");
    // A folder where a file is expected is an error, not an empty file.
    EXPECT_EQ(error_of([&] { platform::read_file_if_exists(folder.path()); }), "I/O error 21");
}

TEST(text_file, append_creates_then_extends)
{
    t_temp_folder folder;
    const std::string log = folder.file("log");
    platform::append_to_file(log, "one\r\n");
    platform::append_to_file(log, "two\r\n");
    EXPECT_EQ(test_support::read_bytes(log), "one\r\ntwo\r\n");
    EXPECT_EQ(error_of([&] { platform::append_to_file(folder.file("no/such/log"), "x"); }), "I/O error 2");
}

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
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const std::string link = folder.file("link");
    std::filesystem::create_symlink(target, link);
    platform::write_file_atomically(link, "through the link");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(test_support::read_bytes(target), "through the link");
    EXPECT_EQ(folder.entry_count(), 2);  // no temporary file left
}

TEST(text_file, failed_atomic_write_leaves_the_old_state)
{
    t_temp_folder folder;
    // A folder in the place of the file: the rename must fail.
    std::filesystem::create_directory(folder.file("busy"));
    test_support::write_bytes(folder.file("busy/inside"), "kept");
    EXPECT_EQ(error_of([&] { platform::write_file_atomically(folder.file("busy"), "new"); }), "I/O error 21");
    EXPECT_EQ(test_support::read_bytes(folder.file("busy/inside")), "kept");
    EXPECT_EQ(folder.entry_count(), 1);

    EXPECT_EQ(error_of([&] { platform::write_file_atomically(folder.file("gone/file"), "x"); }), "I/O error 2");
}

TEST(text_file, full_disk_reports_disk_full_and_keeps_the_old_file)
{
    t_temp_folder folder;
    const std::string target = folder.file("data");
    const std::string old(3000, 'o');
    test_support::write_bytes(target, old);
    const int code = test_support::run_with_file_size_limit(1000, [&] {
        const std::string text = error_of([&] { platform::write_file_atomically(target, std::string(5000, 'n')); });
        return text == "Disk full" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(test_support::read_bytes(target), old);
    EXPECT_EQ(folder.entry_count(), 1);
}

}  // namespace
