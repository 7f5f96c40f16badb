// A sync's recurring events: each item read once for the merge out and the
// merge in together, and all expansions within one budget of time besides
// each event's own limit. An item the budget did not reach is skipped, named,
// and read at the next sync.
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "messages/mess_list.h"
#include "platform/datetime.h"
#include "platform/text_file.h"
#include "sync/item_events.h"
#include "sync/item_reader.h"
#include "sync/merge.h"

namespace fs = std::filesystem;

namespace {

using t_clock = std::chrono::steady_clock;

// A rule libical follows second by second for ever: each one costs its
// event's whole limit of time.
std::string hostile_item(const std::string& uid)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:" + uid +
           "\r\nDTSTAMP:20300101T000000Z\r\nDTSTART:20310101T000000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n"
           "SUMMARY:never\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
}

class RecurrenceBudget : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("quill-budget-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "quillmer.sync" / "items");
        paths_.folder = root_.string() + "/";
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path root_;
    caldav_sync::t_sync_paths paths_;
    platform::t_date_time now_ = platform::encode_date(2030, 1, 1);
};

TEST_F(RecurrenceBudget, TheSyncsExpansionsStopAtTheBudgetAndEachItemIsReadOnce)
{
    for (const char* uid : {"h1", "h2", "h3"})
        platform::write_file_atomically(paths_.items() + uid + ".ics", hostile_item(uid));
    platform::write_file_atomically(paths_.items() + "fine.ics",
                                    caldav_sync::item_of_block({2031, 3, 4, -1, -1}, "fine", "fine", now_));
    caldav_sync::t_item_reader reader(now_, 500);
    const auto begun = t_clock::now();
    const messages::t_mess_list none;
    caldav_sync::merge_out(paths_, caldav_sync::messages_by_block(none), reader);
    const caldav_sync::t_in_plan plan = caldav_sync::plan_in(paths_, caldav_sync::messages_by_block(none), now_, reader);
    // Without the budget: three seconds for each of the three, twice over.
    EXPECT_LT(t_clock::now() - begun, std::chrono::milliseconds(2'500));
    EXPECT_EQ(reader.reads(), 4) << "each item once, for the merge out and the merge in";
    ASSERT_EQ(plan.changes.size(), 1u) << "the item without recurrences is read all the same";
    EXPECT_EQ(plan.changes[0].text, "fine");
    const std::string reason = std::string("items ") + caldav_sync::text_past_budget;
    ASSERT_TRUE(plan.summary.skipped.contains(reason));
    EXPECT_EQ(plan.summary.skipped.at(reason), 3);
    EXPECT_FALSE(plan.state.items.contains("h1.ics")) << "read again at the next sync";
}

}  // namespace
