#include "platform/folder_lock.h"

#include <sys/sysmacros.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "messages/temp_folder.h"
#include "platform/lock_holder.h"
#include "platform/program_lock.h"

namespace {

using platform::t_folder_lock;
using result = t_folder_lock::t_result;
using test_support::t_temp_folder;

// Runs the action in a child process and gives its exit status, so that the
// lock is tried from another process as a second copy of the program would.
int in_child(const std::function<int()>& action)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(action());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(folder_lock, one_holder_at_a_time_until_released)
{
    t_temp_folder folder;
    t_folder_lock first;
    ASSERT_EQ(first.acquire(folder.path()), result::held);

    // Another open of the folder, with or without the trailing "/", and another process.
    t_folder_lock second;
    EXPECT_EQ(second.acquire(folder.path()), result::busy);
    const std::string bare = folder.path().substr(0, folder.path().size() - 1);
    EXPECT_EQ(second.acquire(bare), result::busy);
    EXPECT_FALSE(second.held());
    EXPECT_TRUE(platform::folder_is_locked(folder.path()));
    EXPECT_EQ(in_child([&] {
        t_folder_lock other;
        return other.acquire(folder.path()) == result::busy ? 0 : 1;
    }), 0);

    first.release();
    EXPECT_FALSE(platform::folder_is_locked(folder.path()));
    EXPECT_EQ(second.acquire(folder.path()), result::held);

    // Moving the lock keeps it held by one object.
    t_folder_lock moved = std::move(second);
    EXPECT_TRUE(moved.held());
    EXPECT_TRUE(platform::folder_is_locked(folder.path()));
}

TEST(folder_lock, dies_with_its_holder_and_leaves_nothing_behind)
{
    t_temp_folder folder;
    // The child takes the lock and ends without releasing it: the kernel drops it.
    EXPECT_EQ(in_child([&] {
        static t_folder_lock held;
        return held.acquire(folder.path()) == result::held ? 0 : 1;
    }), 0);
    t_folder_lock lock;
    EXPECT_EQ(lock.acquire(folder.path()), result::held);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(folder_lock, needs_no_write_permission_and_reports_a_missing_folder)
{
    t_temp_folder folder;
    ASSERT_EQ(::chmod(folder.path().c_str(), 0555), 0);
    t_folder_lock lock;
    EXPECT_EQ(lock.acquire(folder.path()), result::held);
    lock.release();
    ::chmod(folder.path().c_str(), 0700);

    EXPECT_EQ(lock.acquire(folder.file("not-there/")), result::unavailable);
    EXPECT_EQ(lock.errno_value(), ENOENT);
    EXPECT_FALSE(platform::folder_is_locked(folder.file("not-there/")));
}

}  // namespace

TEST(program_lock, one_message_file_hard_linked_into_two_folders_is_open_from_one_only)
{
    t_temp_folder first, second;
    const std::string file = first.file("quillmer.dat");
    test_support::write_bytes(file, "  2027   1   1  -1  -1 shared\r\n");
    ASSERT_EQ(::link(file.c_str(), second.file("quillmer.dat").c_str()), 0);

    platform::t_program_lock holder;
    ASSERT_EQ(holder.acquire(first.path(), {file}), result::held);
    // Another process, as a second copy started on the other folder.
    const std::string there = second.path();
    const std::string expected = first.path();
    EXPECT_EQ(in_child([&] {
                  platform::t_program_lock other;
                  if (other.acquire(there, {there + "quillmer.dat"}) != result::busy)
                      return 1;
                  return other.holder_folder() == expected ? 0 : 2;
              }),
              0);
    // The holder's own save gives its folder a new file: the old one, still
    // linked from the other folder, stays locked while the holder runs.
    test_support::write_bytes(first.file("new.dat"), "  2027   1   2  -1  -1 saved\r\n");
    ASSERT_EQ(::rename(first.file("new.dat").c_str(), file.c_str()), 0);
    EXPECT_EQ(in_child([&] {
                  platform::t_program_lock other;
                  return other.acquire(there, {there + "quillmer.dat"}) == result::busy ? 0 : 1;
              }),
              0);
    holder.release();
    EXPECT_EQ(in_child([&] {
                  platform::t_program_lock other;
                  return other.acquire(there, {there + "quillmer.dat"}) == result::held ? 0 : 1;
              }),
              0);
}

TEST(program_lock, the_lock_table_tells_the_holder_of_a_file)
{
    const std::string table = "1: POSIX  ADVISORY  WRITE 11 08:01:42 0 EOF\n"
                              "2: FLOCK  ADVISORY  WRITE 4242 fd:01:123456 0 EOF\n"
                              "2: -> FLOCK  ADVISORY  WRITE 5151 fd:01:123456 0 EOF\n";
    EXPECT_EQ(platform::flock_holder_in(table, makedev(0xfd, 1), 123456), 4242);
    EXPECT_EQ(platform::flock_holder_in(table, makedev(0xfd, 1), 42), std::nullopt);
    EXPECT_EQ(platform::flock_holder_in(table, makedev(8, 1), 42), std::nullopt) << "a POSIX lock is another's";
}
