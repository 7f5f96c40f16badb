// Every name arrives and nothing odd reaches vdirsyncer: UIDs that begin with
// a dot or read as a digest's name get names of their own; the server's
// hidden item names are merged like any other; links, non-files and bytes
// that are not UTF-8 are moved aside before vdirsyncer runs; whatever is
// skipped is named in the summary.
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "messages/mess_list.h"
#include "platform/datetime.h"
#include "platform/text_file.h"
#include "sync/item_events.h"
#include "sync/item_folder.h"
#include "sync/merge.h"
#include "sync/odd_items.h"
#include "sync/sync_summary.h"

namespace fs = std::filesystem;

namespace {

class ItemNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("quill-item-names-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "quillmer.sync" / "items");
        paths_.folder = root_.string() + "/";
    }
    void TearDown() override { fs::remove_all(root_); }

    void put(const std::string& name, const std::string& bytes)
    {
        platform::write_file_atomically(paths_.items() + name, bytes);
    }
    std::string event(int day, const std::string& text, const std::string& uid) const
    {
        return caldav_sync::item_of_block({2031, 3, day, -1, -1}, text, uid, now_);
    }

    fs::path root_;
    caldav_sync::t_sync_paths paths_;
    platform::t_date_time now_ = platform::encode_date(2030, 1, 1);
};

TEST(ItemFileNames, DotsAndDigestLookalikesAreMapped)
{
    const std::string digest_like = "u" + std::string(40, 'a');
    for (const std::string& uid : {std::string("."), std::string(".."), std::string(".ics"), std::string("..ics"),
                                  std::string(".a"), digest_like}) {
        const std::string name = caldav_sync::item_file_name(uid);
        EXPECT_NE(name[0], '.') << uid;
        EXPECT_NE(name, uid + ".ics") << uid;
        EXPECT_EQ(name.size(), 45u) << uid;
    }
    // A digest lookalike never takes the name of the UID it is the digest of.
    EXPECT_NE(caldav_sync::item_file_name(caldav_sync::item_file_name(".").substr(0, 41)),
              caldav_sync::item_file_name("."));
    EXPECT_EQ(caldav_sync::item_file_name("u" + std::string(40, 'g')), "u" + std::string(40, 'g') + ".ics");
}

// vdirsyncer names the server's items after their UIDs: ".", ".." and ".ics"
// arrive as "..ics", "...ics" and ".ics.ics", and a UID "" as ".ics".
TEST_F(ItemNames, HiddenServerNamesAreMerged)
{
    put("..ics", event(4, "dot", "."));
    put("...ics", event(5, "dot dot", ".."));
    put(".ics.ics", event(6, "dot ics", ".ics"));
    put(".ics", event(7, "no name", "x"));
    const messages::t_mess_list list;
    const caldav_sync::t_in_plan plan = caldav_sync::plan_in(paths_, list, now_);
    EXPECT_EQ(plan.changes.size(), 4u);
    EXPECT_EQ(plan.summary.received_new, 4);
    EXPECT_TRUE(plan.summary.skipped.empty());
    EXPECT_TRUE(plan.state.items.contains("..ics"));
}

TEST_F(ItemNames, SkippedItemsAreNamedInTheSummary)
{
    put("broken.ics", "BEGIN:VCALENDAR\nthis is no calendar");
    put(".hidden broken.ics", "nothing");
    put("huge.ics", std::string(caldav_sync::max_item_bytes + 1, 'x'));
    put("fine.ics", event(4, "fine", "f"));
    const messages::t_mess_list list;
    const caldav_sync::t_in_plan plan = caldav_sync::plan_in(paths_, list, now_);
    EXPECT_EQ(plan.summary.skipped_items.at("items not iCalendar data"),
              (std::vector<std::string>{".hidden broken.ics", "broken.ics"}));
    EXPECT_EQ(plan.summary.skipped_items.at("items larger than 1 MB"), std::vector<std::string>{"huge.ics"});
    const std::string text = caldav_sync::summary_text(plan.summary);
    EXPECT_NE(text.find("Skipped: 3 (1 items larger than 1 MB, 2 items not iCalendar data).\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("  items not iCalendar data: .hidden broken.ics, broken.ics\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  items larger than 1 MB: huge.ics\n"), std::string::npos) << text;
}

TEST(SyncSummary, ManyNamesAreCountedAndNoNameBreaksTheLine)
{
    caldav_sync::t_summary s;
    for (int i = 0; i < 12; ++i)
        s.skip("items not iCalendar data", "n" + std::to_string(i) + (i == 0 ? "\n\x1b" : "") + ".ics");
    const std::string text = caldav_sync::summary_text(s);
    EXPECT_NE(text.find("  items not iCalendar data: n0??.ics, n1.ics"), std::string::npos) << text;
    EXPECT_NE(text.find("n9.ics and 2 more\n"), std::string::npos) << text;
}

// Links, a folder, a FIFO and bytes that are not UTF-8 (vdirsyncer fails the
// whole sync on those) leave the item folder before vdirsyncer runs; a link's
// target stays as it was and is never sent.
TEST_F(ItemNames, OddItemsAreMovedAsideBeforeVdirsyncerRuns)
{
    const fs::path outside = root_ / "secret.txt";
    platform::write_file_atomically(outside.string(), "the target\n");
    fs::create_symlink(outside, paths_.items() + "link.ics");
    fs::create_symlink(root_ / "nowhere", paths_.items() + ".dangling.ics");
    fs::create_directory(paths_.items() + "folder.ics");
    ASSERT_EQ(::mkfifo((paths_.items() + "fifo.ics").c_str(), 0600), 0);
    put("binary.ics", std::string("BEGIN:VCALENDAR\r\n\x8e\xff\xfe", 20));
    std::string latin1 = event(5, "cafe", "l");
    latin1.replace(latin1.find("SUMMARY:cafe"), 12, "SUMMARY:caf\xe9");
    put("latin1.ics", latin1);
    put("fine.ics", event(4, "caf\xc3\xa9", "f"));
    // One of that name was set aside before: it stays, the new one gets a number.
    fs::create_directories(caldav_sync::set_aside_folder(paths_));
    platform::write_file_atomically(caldav_sync::set_aside_folder(paths_) + "binary.ics", "earlier");

    messages::t_mess_list list;
    list.add(std::make_unique<messages::t_list_itm>("here", 2031, 3, 9, -1, -1));
    const caldav_sync::t_summary out = caldav_sync::merge_out(paths_, list, now_);
    const std::string aside = caldav_sync::set_aside_folder(paths_);
    for (const char* name : {"link.ics", ".dangling.ics", "folder.ics", "fifo.ics", "binary.ics", "latin1.ics"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(paths_.items() + name))) << name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside + name)) || fs::exists(aside + name + ".1")) << name;
    }
    EXPECT_TRUE(fs::is_symlink(aside + "link.ics"));
    EXPECT_EQ(platform::read_whole_file(outside.string()), "the target\n");
    EXPECT_EQ(platform::read_whole_file(aside + "binary.ics"), "earlier");
    EXPECT_TRUE(fs::exists(aside + "binary.ics.1"));
    EXPECT_TRUE(fs::exists(paths_.items() + "fine.ics"));
    EXPECT_EQ(out.skipped.at(caldav_sync::set_aside_reason), 6);
    EXPECT_EQ(out.sent_new, 1) << "the sync goes on with the rest";
    const std::string text = caldav_sync::summary_text(out);
    EXPECT_NE(text.find(std::string("  ") + caldav_sync::set_aside_reason + ": "), std::string::npos) << text;
    EXPECT_NE(text.find("link.ics"), std::string::npos) << text;
    // What is left is what vdirsyncer may read: nothing odd comes back.
    const caldav_sync::t_item_listing left = caldav_sync::list_items(paths_.items());
    EXPECT_TRUE(left.not_plain.empty());
    EXPECT_EQ(left.bytes.size(), 2u);
}

}  // namespace
