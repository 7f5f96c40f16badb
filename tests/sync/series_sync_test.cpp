// Repeating messages in the sync: a series and its item both ways, the
// three-way merge of one series, and the two merges on a real item folder
// (series items never reach the messages' merge as copies).
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "messages/mess_list.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "series/series_edit.h"
#include "series/series_file.h"
#include "sync/item_folder.h"
#include "sync/item_reader.h"
#include "sync/merge.h"
#include "sync/series_sync.h"

namespace {

using calendar::t_block_key;

// The three keys are a week apart, so they are the first three occurrences of the weekly series
// below. The quarter of -1 means the full hour.
const t_block_key monday{2031, 3, 3, 9, -1};  // a Monday at 9
const t_block_key second_monday{2031, 3, 10, 9, -1};
const t_block_key third_monday{2031, 3, 17, 9, -1};

// The series most tests start from: ten Mondays at nine, 3 March to 5 May 2031. Each call returns
// a fresh copy, so a test can change its own and still compare with the untouched one.
series::t_series weekly()
{
    series::t_series s;
    s.uid = "0123456789abcdef01234567@quillmere-series";
    s.text = "Team meeting";
    s.first = monday;
    s.rule.frequency = series::t_frequency::weekly;
    s.rule.end = series::t_end_kind::count;
    s.rule.count = 10;
    return s;
}

// Turns one series into the text of the series file, so that two series can be compared in
// everything that file stores. The date is fixed, so that two texts differ because of the series
// and not because of when they were made.
std::string canonical(const series::t_series& s)
{
    series::t_series_book book;
    book.series.push_back(s);
    return series::series_file_text(book, platform::encode_date(2000, 1, 1));
}

// A phone's weekly meeting, floating as many clients write one, with the
// extra events given.
std::string phone_item(const std::string& extra, const std::string& master_extra = "")
{
    // The two parameters go to different places: master_extra inside the recurring event, for
    // lines such as an EXDATE, and extra after it, for whole events. Each piece has to end with
    // its own line break.
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Phone//EN\r\n"
           "BEGIN:VEVENT\r\nUID:phone-weekly-1\r\nDTSTAMP:20300101T000000Z\r\n"
           "DTSTART:20310303T090000\r\nDTEND:20310303T100000\r\nSUMMARY:Standup\r\n"
           "RRULE:FREQ=WEEKLY;COUNT=6\r\n" +
           master_extra + "END:VEVENT\r\n" + extra + "END:VCALENDAR\r\n";
}

// Builds an event that replaces one occurrence. The recurrence id names the occurrence by its
// original time and start says when it now takes place; equal values change the text alone. The
// UID must match that of phone_item, or the event would not belong to the series.
std::string phone_override(const std::string& recurrence_id, const std::string& start, const std::string& text)
{
    return "BEGIN:VEVENT\r\nUID:phone-weekly-1\r\nDTSTAMP:20300101T000000Z\r\nRECURRENCE-ID:" + recurrence_id +
           "\r\nDTSTART:" + start + "\r\nSUMMARY:" + text + "\r\nEND:VEVENT\r\n";
}

// Lies before every date used here, so no occurrence is dropped for being in the past.
const platform::t_date_time now = platform::encode_date(2030, 1, 1);

// Sends a series with a changed and a deleted occurrence through an item and back. Any part the
// item failed to carry would show as a difference between the two canonical texts.
TEST(SeriesItem, OurSeriesGoesAndComesBackTheSame)
{
    series::t_series s = weekly();
    series::change_this_one(s, second_monday, "Team meeting in room 4");
    series::delete_this_one(s, third_monday);
    const std::string item = caldav_sync::item_of_series(s, now);
    // One recurring event with its rule, its override and its left-out occurrence.
    EXPECT_NE(item.find("RRULE:FREQ=WEEKLY"), std::string::npos);
    EXPECT_NE(item.find("EXDATE"), std::string::npos);
    EXPECT_NE(item.find("RECURRENCE-ID"), std::string::npos);
    const std::optional<series::t_series> back = caldav_sync::series_of_item(item, now);
    ASSERT_TRUE(back);
    EXPECT_EQ(canonical(*back), canonical(s));
}

// What an item must become. The two counts are compared when series is true; in the other rows
// they are zeros that nothing reads.
struct t_item_case {
    const char* what;
    std::string item;
    bool series;
    size_t own_texts, left_out;
};

// A series is made from an item when it can hold all of it; otherwise series_of_item returns
// nothing, and so it does for a single event or for text that is no calendar. An override at its
// own time fits, as it is just another text, but one moved from Monday the 10th to Wednesday the
// 12th does not.
TEST(SeriesItem, ServerItemsThatASeriesTakesWhole)
{
    const t_item_case cases[] = {
        {"a weekly meeting", phone_item(""), true, 0, 0},
        {"with an override in place", phone_item(phone_override("20310310T090000", "20310310T090000", "Standup moved topic")), true, 1, 0},
        {"with an EXDATE", phone_item("", "EXDATE:20310317T090000\r\n"), true, 0, 1},
        {"an override moved to another day stays copies",
         phone_item(phone_override("20310310T090000", "20310312T140000", "Standup on Wednesday")), false, 0, 0},
        {"a single event", "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:one\r\nDTSTART:20310303T090000\r\n"
                           "SUMMARY:Once\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", false, 0, 0},
        {"a rule a series does not hold stays copies",
         "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:odd\r\nDTSTART:20310303T090000\r\n"
         "RRULE:FREQ=HOURLY;COUNT=3\r\nSUMMARY:Odd\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n", false, 0, 0},
        {"no iCalendar data", "hello", false, 0, 0},
    };
    for (const t_item_case& c : cases) {
        const std::optional<series::t_series> s = caldav_sync::series_of_item(c.item, now);
        // This has to be an ASSERT: were it to go on after a mismatch, a series returned where
        // none was expected would be checked against meaningless values.
        ASSERT_EQ(s.has_value(), c.series) << c.what;
        if (!s)
            continue;
        EXPECT_EQ(s->first, monday) << c.what;
        // An override changes its own occurrence and must leave the text of the series alone.
        EXPECT_EQ(s->text, "Standup") << c.what;
        EXPECT_EQ(s->own_texts.size(), c.own_texts) << c.what;
        EXPECT_EQ(s->left_out.size(), c.left_out) << c.what;
    }
}

// Merges a series part by part: its text, each occurrence's own text and each left-out occurrence
// are compared with the agreed series separately. Changes to different parts therefore combine,
// and a conflict arises where both sides changed the same part.
TEST(SeriesMerge, EachPartFromTheSideThatChangedIt)
{
    const series::t_series agreed = weekly();
    series::t_series server_override = agreed;
    series::change_this_one(server_override, second_monday, "On the phone");
    series::t_series local_left_out = agreed;
    series::delete_this_one(local_left_out, third_monday);
    series::t_series local_text = agreed;
    local_text.text = "Weekly meeting";
    // Both sides give 10 March a text of its own, "Here" and "On the phone", while the agreed
    // series has none. This is the one pair that must be reported as a conflict, and the server's
    // text wins.
    series::t_series local_same_occurrence = agreed;
    series::change_this_one(local_same_occurrence, second_monday, "Here");

    struct t_case {
        const char* what;
        // References to the series declared above, which must outlive the table; a temporary in a
        // row would leave the reference dangling.
        const series::t_series& local;
        const series::t_series& server;
        std::string text;
        std::optional<std::string> second;  // the second occurrence's own text
        bool third_left_out;
        bool conflict;
    };
    const t_case cases[] = {
        {"an occurrence changed on the server is an override here", agreed, server_override, "Team meeting", "On the phone", false, false},
        {"a change here stays", server_override, agreed, "Team meeting", "On the phone", false, false},
        {"both sides changed different parts", local_left_out, server_override, "Team meeting", "On the phone", true, false},
        {"the text here, an override there", local_text, server_override, "Weekly meeting", "On the phone", false, false},
        {"one occurrence on both sides: the server's", local_same_occurrence, server_override, "Team meeting", "On the phone", false, true},
    };
    for (const t_case& c : cases) {
        std::vector<std::string> conflicts;
        const series::t_series m = caldav_sync::merged_series(agreed, c.local, c.server, conflicts);
        EXPECT_EQ(m.text, c.text) << c.what;
        const auto found = m.own_texts.find(second_monday);
        // An occurrence without an entry of its own follows the text of the series, so a missing
        // key is compared as an absent optional and not as an empty text.
        EXPECT_EQ(found == m.own_texts.end() ? std::nullopt : std::optional(found->second), c.second) << c.what;
        EXPECT_EQ(m.is_left_out(third_monday), c.third_left_out) << c.what;
        EXPECT_EQ(!conflicts.empty(), c.conflict) << c.what;
    }
}

// The uid holds a tab, the file name a space and the agreed text several kinds of characters
// including line breaks, all of which must survive a file made of lines and tab-separated fields.
TEST(SeriesState, RoundTripsAndRefusesDamage)
{
    caldav_sync::t_series_sync_state state;
    state.series["u\t1"] = {"a b.ics", "d1", canonical(weekly())};
    state.series["u2"] = {"c.ics", "d2", ""};
    const caldav_sync::t_series_sync_state back = caldav_sync::parse_series_state(caldav_sync::series_state_text(state));
    ASSERT_EQ(back.series.size(), 2u);
    EXPECT_EQ(back.series.at("u\t1").href, "a b.ics");
    EXPECT_EQ(back.series.at("u\t1").agreed, canonical(weekly()));
    EXPECT_THROW(caldav_sync::parse_series_state("other\n"), platform::t_error);
    // The first lines are valid and just the appended one is damaged, yet the whole text is
    // refused instead of yielding the series read before it.
    EXPECT_THROW(caldav_sync::parse_series_state(caldav_sync::series_state_text(state) + "zz\t1\n"), platform::t_error);
}

// Both merges on a folder, the item folder changed by hand as vdirsyncer would.
class SeriesFolder : public ::testing::Test {
protected:
    // Gives each test an empty item folder under a name made of the process id and the test's
    // name, so that parallel runs do not meet and leftovers are cleared first.
    void SetUp() override
    {
        root_ = std::filesystem::temp_directory_path() /
                ("quill-series-sync-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "quillmer.sync" / "items");
        paths_.folder = root_.string() + "/";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    size_t items() const
    {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(paths_.items()))
            n += e.path().extension() == ".ics";
        return n;
    }
    // One whole sync but vdirsyncer: the series book as the store would hold it after.
    caldav_sync::t_in_plan sync_in(series::t_series_book& book, caldav_sync::t_series_plan& plan)
    {
        // The series have to be planned first: plan.items() names the items they take, and plan_in
        // leaves those out of the messages. Without it a weekly series would arrive a second time
        // as one message per occurrence.
        plan = caldav_sync::plan_series_in(paths_, book, now);
        caldav_sync::t_item_reader reader(now);
        caldav_sync::t_in_plan in = caldav_sync::plan_in(paths_, {}, now, reader, plan.items());
        // The changes are applied to the book before the state is committed. In the other order, a
        // stop in between would record as agreed a text the book does not hold.
        caldav_sync::apply_series_changes(book, plan.changes);
        caldav_sync::commit_series_in(paths_, plan);
        caldav_sync::commit_in(paths_, in);
        // The returned changes concern messages alone; those of the series are left in plan for
        // the caller to check.
        return in;
    }
    // Holds for items this program names after their UID. An item that came from another client
    // can have any name, as phone.ics below.
    std::string item_path(const std::string& uid) const { return paths_.items() + caldav_sync::item_file_name(uid); }

    std::filesystem::path root_;
    caldav_sync::t_sync_paths paths_;
};

// Follows one series through its life: sent, changed on the phone, shortened here and deleted
// here. At each step there is at most one item, and the messages' merge has no changes to report.
TEST_F(SeriesFolder, OurSeriesIsOneItemKeptInStep)
{
    series::t_series_book book;
    book.series.push_back(weekly());
    caldav_sync::series_out(paths_, book, now);
    messages::t_mess_list none;
    // The messages' merge runs over the same folder with no messages at all and must leave the
    // series' item alone, although no message accounts for it.
    caldav_sync::merge_out(paths_, none, now);
    ASSERT_EQ(items(), 1u);
    caldav_sync::t_series_plan plan;
    EXPECT_TRUE(sync_in(book, plan).changes.empty());
    EXPECT_TRUE(plan.changes.empty());

    // The phone changes one occurrence: an override here, no message.
    series::t_series phone = weekly();
    series::change_this_one(phone, second_monday, "Moved to room 2");
    // Overwriting the item under its own name is what vdirsyncer does when it downloads a changed
    // event.
    platform::write_file_atomically(item_path(phone.uid), caldav_sync::item_of_series(phone, now));
    EXPECT_TRUE(sync_in(book, plan).changes.empty());
    ASSERT_EQ(plan.changes.size(), 1u);
    EXPECT_EQ(book.series.front().own_texts.at(second_monday), "Moved to room 2");

    // One occurrence left out here: the item gets its EXDATE, nothing else is sent.
    series::delete_this_one(book.series.front(), third_monday);
    caldav_sync::series_out(paths_, book, now);
    const std::optional<series::t_series> sent =
        caldav_sync::series_of_item(*platform::read_file_if_exists(item_path(phone.uid)), now);
    ASSERT_TRUE(sent);
    // The item must hold both the phone's text for the 10th and the occurrence left out here on
    // the 17th; a merge out that started from the old series would drop the first.
    EXPECT_EQ(canonical(*sent), canonical(book.series.front()));
    EXPECT_TRUE(sync_in(book, plan).changes.empty());
    EXPECT_TRUE(plan.changes.empty());

    // Deleted here: the item goes, and vdirsyncer is told that this machine emptied the folder.
    series::t_series_book empty;
    caldav_sync::series_out(paths_, empty, now);
    EXPECT_EQ(items(), 0u);
    EXPECT_TRUE(caldav_sync::emptied_by_own_deletions(paths_));
    caldav_sync::t_item_reader reader(now);
    // The deletion was made by series_out, yet it is counted in the summary of plan_in: both kinds
    // of merge leave their unsent deletions where this count finds them.
    EXPECT_EQ(caldav_sync::plan_in(paths_, {}, now, reader).summary.sent_deleted, 1);
}

// The first sync_in records the series as agreed. That record is what makes the missing item mean
// a deletion on the server; without it the series would look like one not yet sent.
TEST_F(SeriesFolder, DeletedOnTheServerIsDeletedHere)
{
    series::t_series_book book;
    book.series.push_back(weekly());
    caldav_sync::series_out(paths_, book, now);
    caldav_sync::t_series_plan plan;
    sync_in(book, plan);
    std::filesystem::remove(item_path(weekly().uid));
    sync_in(book, plan);
    EXPECT_TRUE(book.series.empty());
    EXPECT_EQ(plan.summary.received_deleted, 1);
}

// The same phone series is tried twice, first with an override in place and then with one moved to
// another day, which decides whether it arrives as a series or as messages.
TEST_F(SeriesFolder, PhoneSeriesArrivesAsOneSeriesElseAsCopies)
{
    platform::write_file_atomically(paths_.items() + "phone.ics",
                                    phone_item(phone_override("20310310T090000", "20310310T090000", "Retro")));
    series::t_series_book book;
    caldav_sync::t_series_plan plan;
    EXPECT_TRUE(sync_in(book, plan).changes.empty());  // no copies
    ASSERT_EQ(book.series.size(), 1u);
    EXPECT_EQ(book.series.front().own_texts.at(second_monday), "Retro");
    // The next sync sends nothing back and brings nothing new.
    const caldav_sync::t_summary again = caldav_sync::series_out(paths_, book, now);
    // A phone's series must not be rewritten in this program's own form just because it was read.
    EXPECT_TRUE(again.notes.empty());
    EXPECT_TRUE(sync_in(book, plan).changes.empty());
    EXPECT_TRUE(plan.changes.empty());

    // One that a series cannot hold whole arrives as today, one message per occurrence.
    platform::write_file_atomically(
        paths_.items() + "moved.ics",
        phone_item(phone_override("20310310T090000", "20310312T140000", "Wednesday")));
    // Both files carry the same UID, so the first has to go before the second is read.
    std::filesystem::remove(paths_.items() + "phone.ics");
    series::t_series_book kept = book;
    const caldav_sync::t_in_plan in = sync_in(kept, plan);
    // COUNT=6 gives six messages: five on Mondays and the moved one on Wednesday 12 March, which
    // replaces the occurrence of the 10th and does not add a seventh.
    EXPECT_EQ(in.changes.size(), 6u);
}

}  // namespace
