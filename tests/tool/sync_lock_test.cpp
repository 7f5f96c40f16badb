// A second sync of the command waits for the first instead of taking it for
// a running window, and gives up after its time with words that say so.
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/error.h"
#include "platform/folder_lock.h"
#include "tool/sync_lock.h"
#include "tool_world.h"

namespace fs = std::filesystem;

namespace {

using t_clock = std::chrono::steady_clock;

class SyncLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("quill-sync-lock-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "quillmer.sync");
        paths_.folder = root_.string() + "/";
    }
    void TearDown() override { fs::remove_all(root_); }

    // Another sync holds the sync folder for a while.
    platform::t_folder_lock first_sync() const
    {
        platform::t_folder_lock lock;
        EXPECT_EQ(lock.acquire(paths_.sync_folder()), platform::t_folder_lock::t_result::held);
        return lock;
    }

    fs::path root_;
    caldav_sync::t_sync_paths paths_;
};

TEST_F(SyncLock, ASecondSyncWaitsForTheFirstOrSaysOneIsRunning)
{
    {
        platform::t_folder_lock first = first_sync();
        const auto begun = t_clock::now();
        try {
            (void)tool::wait_for_sync(paths_, 300);
            ADD_FAILURE() << "no sync should be taken while the first runs";
        } catch (const platform::t_error& e) {
            EXPECT_EQ(std::string(e.what()).find("a sync is already running"), 0u) << e.what();
        }
        EXPECT_GE(t_clock::now() - begun, std::chrono::milliseconds(300));
    }
    // The first ends while the second waits: the second goes on.
    platform::t_folder_lock first = first_sync();
    auto ends = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        first.release();
    });
    const auto begun = t_clock::now();
    EXPECT_TRUE(tool::wait_for_sync(paths_, 5'000).held());
    EXPECT_GE(t_clock::now() - begun, std::chrono::milliseconds(350));
    ends.get();
    // No sync set up: nothing to wait for.
    fs::remove_all(root_ / "quillmer.sync");
    EXPECT_FALSE(tool::wait_for_sync(paths_, 0).held());
}

// The command itself: while a sync runs it waits, never telling of a running
// Quillmere; while a window holds the folder it says so at once.
TEST_F(SyncLock, TheCommandTellsARunningSyncFromARunningWindow)
{
    platform::t_folder_lock first = first_sync();
    platform::t_folder_lock folder;
    ASSERT_EQ(folder.acquire(paths_.folder), platform::t_folder_lock::t_result::held);
    auto ends = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        folder.release();
        first.release();
    });
    const auto begun = t_clock::now();
    const test_support::t_run second = test_support::run({"--folder", paths_.folder, "sync"});
    EXPECT_GE(t_clock::now() - begun, std::chrono::milliseconds(450));
    EXPECT_EQ(second.err.find("Quillmere is running"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("no sync is set up"), std::string::npos) << second.err;
    ends.get();

    ASSERT_EQ(folder.acquire(paths_.folder), platform::t_folder_lock::t_result::held);
    const test_support::t_run beside_window = test_support::run({"--folder", paths_.folder, "sync"});
    EXPECT_NE(beside_window.err.find("Quillmere is running"), std::string::npos) << beside_window.err;
}

}  // namespace
