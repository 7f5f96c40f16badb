// The merge's rules, without a server: the three-way decision per block, the
// state file's round trip, and merge_out / plan_in on a real item folder.
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "messages/mess_list.h"
#include "platform/datetime.h"
#include "platform/error.h"
#include <unistd.h>
#include "platform/text_file.h"
#include "sync/item_events.h"
#include "sync/item_folder.h"
#include "sync/merge.h"
#include "sync/sync_state.h"
#include "sync/vdirsyncer_setup.h"

namespace {

using caldav_sync::t_block_outcome;
using t_kind = t_block_outcome::t_change_kind;
using opt = std::optional<std::string>;

// One row of the decision table: the three texts that go in and the three fields of the outcome
// that must come out. An absent optional means that side has no message for the block, which
// differs from an empty text.
struct t_case {
    const char* what;
    opt local, agreed, incoming;
    t_kind change;
    // In the table this is false in exactly the three rows where the server holds nothing: once
    // the server's copy is gone, the block has no agreement left to remember.
    bool keep_state;
    bool conflict;
};

// Runs decide on the three texts of one block and compares its whole outcome. The agreed text
// tells which side moved. With local "a", agreed "a" and incoming "b" only the server changed, so
// its text enters without a conflict; with "local", "a" and "server" both moved, so the server's
// text still enters but the conflict is flagged. Two sides that arrive at the same text need no
// change.
TEST(SyncDecide, ThreeWayTable)
{
    // The last row is the one conflict that changes nothing here: the server deleted what this
    // machine edited, and the edit stays. A deletion on the server removes the local message if
    // that message still equals the agreed text.
    const t_case cases[] = {
        {"new on the server", std::nullopt, std::nullopt, "a", t_kind::enter, true, false},
        {"changed on the server only", "a", "a", "b", t_kind::enter, true, false},
        {"both sides made the same text", "b", "a", "b", t_kind::none, true, false},
        {"changed on both sides", "local", "a", "server", t_kind::enter, true, true},
        {"unsynced local message meets a new server event", "local", std::nullopt, "server", t_kind::enter, true, true},
        {"deleted here, changed on the server", std::nullopt, "a", "b", t_kind::enter, true, true},
        {"deleted on the server only", "a", "a", std::nullopt, t_kind::remove, false, false},
        {"deleted on both sides", std::nullopt, "a", std::nullopt, t_kind::none, false, false},
        {"changed here, deleted on the server", "b", "a", std::nullopt, t_kind::none, false, true},
    };
    for (const t_case& c : cases) {
        const t_block_outcome o = caldav_sync::decide(c.local, c.agreed, c.incoming);
        // The row's description goes into each failure message, since the line number is the same
        // for every row.
        EXPECT_EQ(o.change, c.change) << c.what;
        EXPECT_EQ(o.keep_state, c.keep_state) << c.what;
        EXPECT_EQ(o.conflict, c.conflict) << c.what;
    }
}

// Writes a state as text, parses it and compares the text of the result with the first text, so a
// field lost on the way shows up as a difference. Single fields are then checked as well, because
// a field that the writer itself left out would be missing from both texts.
TEST(SyncState, RoundTripsAnyBytesAndRefusesDamage)
{
    caldav_sync::t_sync_state state;
    // The tab in the uid matters because the state file separates its fields with tabs, as the
    // damaged lines below show. Unless the writer escapes it, the parser would see one field too
    // many.
    state.items["x.ics"] = {"uid\twith tab", "d1", true, false};
    state.items["y.ics"] = {"series", "d2", false, true};
    // The length is passed because a string built from the bare literal would stop at the embedded
    // zero byte. The 6 bytes are a, CR, LF, zero, b and the literal's own closing zero.
    state.blocks[{2031, 3, 4, -1, -1}] = {"x.ics", std::string("a\r\n\0b", 6), std::nullopt, false};
    // The second block has a sent text but no agreed one, the reverse of the first, so an absent
    // text and a present one are tried in both fields.
    state.blocks[{2031, 3, 5, 10, 15}] = {"y.ics", std::nullopt, "sent", true};
    state.unsent.add("x.ics");
    state.unsent.remove("gone.ics");
    const caldav_sync::t_sync_state back = caldav_sync::parse_state(caldav_sync::state_text(state));
    EXPECT_EQ(caldav_sync::state_text(back), caldav_sync::state_text(state));
    EXPECT_EQ(back.items.at("x.ics").uid, "uid\twith tab");
    EXPECT_EQ(*back.blocks.at({2031, 3, 4, -1, -1}).agreed, std::string("a\r\n\0b", 6));
    EXPECT_TRUE(back.blocks.at({2031, 3, 5, 10, 15}).expired);
    EXPECT_TRUE(back.unsent.added.contains("x.ics"));
    EXPECT_TRUE(back.unsent.removed.contains("gone.ics"));
    // Four kinds of damage, in order: an empty file, a foreign header, an item line with too few
    // fields, and a block line whose text field cannot be decoded. Each must throw; a state read
    // in part would make known blocks look new or deleted to the merge.
    for (const char* damaged : {"", "other 1\n", "quillmere-sync-state 1\nitem\tx\n",
                                "quillmere-sync-state 1\nblock\t1\t2\t3\t4\t5\tx\t=zz\t-\t-\n"})
        EXPECT_THROW(caldav_sync::parse_state(damaged), platform::t_error) << damaged;
}

// A UID comes from whoever wrote the event, yet it becomes a file name in the item folder. A plain
// UID is kept readable with .ics added; the others must lose path separators, double dots, a
// leading dot and control characters.
TEST(SyncItemFolder, FileNamesFromUidsAreSafe)
{
    EXPECT_EQ(caldav_sync::item_file_name("abc-1@host"), "abc-1@host.ics");
    for (const std::string& uid : {std::string("../../etc/passwd"), std::string("a/b"), std::string(".hidden"),
                                  std::string("x\ny"), std::string(300, 'a'), std::string()}) {
        const std::string name = caldav_sync::item_file_name(uid);
        EXPECT_EQ(name.find('/'), std::string::npos) << uid;
        EXPECT_EQ(name.find(".."), std::string::npos) << uid;
        // The UID of 300 letters has to be shortened to pass this, and the limit of 120 includes
        // the .ics ending.
        EXPECT_LE(name.size(), 120u) << uid;
        EXPECT_NE(name[0], '.') << uid;
        // Without the cast, a byte above 0x7f would be negative where char is signed and would
        // fail the comparison although it is no control character.
        for (char c : name)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20) << uid;
    }
}

// Covers both halves of the password command: splitting the user's line into words, and writing
// those words into the configuration as quoted strings that no shell expands.
TEST(SyncSetup, SplitsAsAShellAndWritesNoRawText)
{
    EXPECT_EQ(caldav_sync::split_command("secret-tool lookup service 'my cal' user \"a\\\"b\" c\\ d"),
              (std::vector<std::string>{"secret-tool", "lookup", "service", "my cal", "user", "a\"b", "c d"}));
    // An unclosed quote is refused instead of being taken to the end of the line, and a line of
    // blanks is refused because it names no command.
    EXPECT_THROW(caldav_sync::split_command("pass 'open"), platform::t_error);
    EXPECT_THROW(caldav_sync::split_command("   "), platform::t_error);
    const std::string config = caldav_sync::vdirsyncer_config("http://h/c/\"x", "u", {"echo", "$(rm -rf ~)"});
    // The quote inside the URL must appear with a backslash before it, or it would end the string
    // early in the configuration.
    EXPECT_NE(config.find("url = \"http://h/c/\\\"x\""), std::string::npos);
    // The user's words come after the fixed wrapper, as arguments of their own.
    EXPECT_NE(config.find(", \"quillmere-password\", \"echo\", \"$(rm -rf ~)\"]"), std::string::npos) << config;
    // A line break cannot be let through: the rest of the URL would start a line of its own and
    // could open a new section.
    EXPECT_THROW(caldav_sync::vdirsyncer_config("http://h/\n[general]", "u", {"x"}), platform::t_error);
}

// Maps the words vdirsyncer prints to the step the sync takes next. The match depends on
// vdirsyncer's wording, so a change in its messages would show as t_recovery::none.
TEST(SyncSetup, WhatVdirsyncerAsksForIsDoneBySyncItself)
{
    EXPECT_EQ(caldav_sync::recovery_for("critical: Detected change in config file, please run `vdirsyncer discover "
                                        "quillmere`."),
              caldav_sync::t_recovery::discover);
    EXPECT_EQ(caldav_sync::recovery_for("error: quillmere: Storage \"quillmere_server\" was completely emptied."),
              caldav_sync::t_recovery::force_delete);
    EXPECT_EQ(caldav_sync::recovery_for("error: Cannot connect to host"), caldav_sync::t_recovery::none);
    // Here the emptied storage is the local item folder, not the server. The failure text has to
    // explain that this machine's own deletions did not cause it, so the user is not simply told
    // to force the deletion.
    caldav_sync::t_run_end emptied;
    emptied.how = caldav_sync::t_run_end::t_how::exited;
    emptied.exit_code = 1;
    emptied.output = "error: quillmere: Storage \"quillmere_items\" was completely emptied. If you want to delete "
                     "ALL entries on BOTH sides, then use `vdirsyncer sync --force-delete quillmere`.";
    EXPECT_NE(caldav_sync::failure_text(emptied, std::nullopt, caldav_sync::vdirsyncer_leash)
                  .find("not by this machine's deletions"),
              std::string::npos);
}

// merge_out and plan_in on a folder, with the item folder changed by hand as vdirsyncer would.
class SyncFolder : public ::testing::Test {
protected:
    // The folder name joins the process id and the test's name, so tests running side by side do
    // not share files. The removal first clears what an earlier, aborted run with the same id may
    // have left. The items folder is created here because the tests write into it directly.
    void SetUp() override
    {
        root_ = std::filesystem::temp_directory_path() /
                ("quill-sync-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "quillmer.sync" / "items");
        paths_.folder = root_.string() + "/";
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    // Appends a message and hands its ownership to the list. Calling it twice for one block leaves
    // two records there; the tests rely on the later one being the block's current text.
    void add(messages::t_mess_list& list, const calendar::t_block_key& k, const std::string& text)
    {
        list.add(std::make_unique<messages::t_list_itm>(text, k.yr, k.mth, k.day, k.hr, k.qtr_hr));
    }
    // Counts the .ics files directly in the item folder; the comparison adds 1 or 0 for each
    // entry, so files with other endings do not count.
    size_t items() const
    {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(paths_.items()))
            n += e.path().extension() == ".ics";
        return n;
    }

    std::filesystem::path root_;
    caldav_sync::t_sync_paths paths_;
    // A fixed clock keeps the results independent of the day the tests run. The blocks from 2031
    // lie ahead of it, the one from 2029 behind it.
    platform::t_date_time now_ = platform::encode_date(2030, 1, 1);
    // An hour and a quarter of -1 stand for the whole day; a block at ten o'clock has hour 10 and
    // quarter -1.
    calendar::t_block_key day_{2031, 3, 4, -1, -1};
};

// A plain round: the message goes out, the merge in finds nothing to change, and the commit turns
// the sent text into the agreed one. Of the two messages one is sent, because the one from 2029
// lies before now_.
TEST_F(SyncFolder, OutThenInAgreesAndSendsNothingTwice)
{
    messages::t_mess_list list;
    add(list, day_, "dentist");
    add(list, {2029, 5, 5, -1, -1}, "begun long ago");
    EXPECT_EQ(caldav_sync::merge_out(paths_, list, now_).sent_new, 1);
    EXPECT_EQ(items(), 1u);
    // Done again after a kill: the same item, nothing new.
    EXPECT_EQ(caldav_sync::merge_out(paths_, list, now_).sent_new, 0);
    EXPECT_EQ(items(), 1u);
    caldav_sync::t_in_plan plan = caldav_sync::plan_in(paths_, list, now_);
    EXPECT_TRUE(plan.changes.empty());
    // The plan alone leaves the stored state as it was; the agreed text checked below is there
    // once the commit has written it.
    caldav_sync::commit_in(paths_, plan);
    EXPECT_EQ(*caldav_sync::read_state(paths_).blocks.at(day_).agreed, "dentist");
}

// What the summary counts as sent is what the run of vdirsyncer before
// plan_in carried, however many merges out wrote it (a failed run between).
// A folder emptied by this machine's deletions asks for the forced deletion;
// one emptied by anything else does not.
TEST_F(SyncFolder, SentCountsWhatReachedTheServerAndOwnDeletionsForceTheirWay)
{
    messages::t_mess_list list;
    add(list, day_, "dentist");
    caldav_sync::merge_out(paths_, list, now_);
    caldav_sync::merge_out(paths_, list, now_);  // the run between failed
    caldav_sync::t_in_plan first = caldav_sync::plan_in(paths_, list, now_);
    // The second merge out had nothing new to write, yet the count is 1 and not 0, because what
    // waits to be sent is kept in the state until a merge in is committed. It is not 2 either: the
    // item was written once.
    EXPECT_EQ(first.summary.sent_new, 1);
    caldav_sync::commit_in(paths_, first);
    EXPECT_FALSE(caldav_sync::emptied_by_own_deletions(paths_));

    // An empty list stands for a user who deleted every message. The block has an agreed text but
    // no local one, so its item is removed.
    messages::t_mess_list none;
    EXPECT_EQ(caldav_sync::merge_out(paths_, none, now_).sent_deleted, 1);
    EXPECT_EQ(items(), 0u);
    EXPECT_TRUE(caldav_sync::emptied_by_own_deletions(paths_));
    // vdirsyncer refused; the next merge out has nothing more to write, the deletion still waits.
    EXPECT_TRUE(caldav_sync::merge_out(paths_, none, now_).nothing_sent());
    EXPECT_TRUE(caldav_sync::emptied_by_own_deletions(paths_));
    caldav_sync::t_in_plan second = caldav_sync::plan_in(paths_, none, now_);
    EXPECT_EQ(second.summary.sent_deleted, 1);
    EXPECT_EQ(second.summary.sent_new, 0);
    // The commit settles the waiting deletion. If it stayed recorded, a folder emptied later for
    // another reason would still ask for a forced deletion.
    caldav_sync::commit_in(paths_, second);
    EXPECT_FALSE(caldav_sync::emptied_by_own_deletions(paths_));

    // Emptied by hand: no forced deletion.
    add(list, day_, "dentist again");
    caldav_sync::merge_out(paths_, list, now_);
    caldav_sync::commit_in(paths_, caldav_sync::plan_in(paths_, list, now_));
    for (const auto& e : std::filesystem::directory_iterator(paths_.items()))
        std::filesystem::remove(e.path());
    EXPECT_FALSE(caldav_sync::emptied_by_own_deletions(paths_));
}

// A deleted occurrence of a server series goes to the server as an EXDATE in
// DTSTART's own form: the event stays one series without that occurrence.
TEST_F(SyncFolder, ADeletedOccurrenceOfASeriesIsExcludedFromIt)
{
    // An EXDATE takes effect when it has the same value type as DTSTART: a date for an all-day
    // event, a date and time for a timed one. The daily rule with COUNT=3 gives 4, 5 and 6 March,
    // and the second of these is the one deleted.
    const struct {
        const char* what;
        const char* dtstart;
        const char* exdate;
        calendar::t_block_key second;
    } cases[] = {
        {"all-day", "DTSTART;VALUE=DATE:20310304", "EXDATE;VALUE=DATE:20310305", {2031, 3, 5, -1, -1}},
        {"floating", "DTSTART:20310304T100000", "EXDATE:20310305T100000", {2031, 3, 5, 10, -1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // SetUp runs once for the whole table, so each case has to clear away the item and the
        // state of the case before it.
        std::filesystem::remove_all(paths_.sync_folder());
        std::filesystem::create_directories(paths_.items());
        platform::write_file_atomically(paths_.items() + "series.ics",
                                        std::string("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\n"
                                                    "BEGIN:VEVENT\r\nUID:series-1\r\nDTSTAMP:20300101T000000Z\r\n") +
                                            c.dtstart + "\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Swim\r\n"
                                                        "END:VEVENT\r\nEND:VCALENDAR\r\n");
        messages::t_mess_list list;
        caldav_sync::merge_out(paths_, list, now_);
        const caldav_sync::t_in_plan in = caldav_sync::plan_in(paths_, list, now_);
        ASSERT_EQ(in.changes.size(), 3u);
        // Two of the three occurrences enter the list, but the commit below records all three as
        // agreed. To the next merge out the missing one therefore looks like a message the user
        // deleted.
        for (const auto& change : in.changes)
            if (!(change.key == c.second))
                caldav_sync::apply_change(list, change);
        caldav_sync::commit_in(paths_, in);
        const caldav_sync::t_summary out = caldav_sync::merge_out(paths_, list, now_);
        const std::string item = platform::read_whole_file(paths_.items() + "series.ics");
        EXPECT_NE(item.find(c.exdate), std::string::npos) << item;
        EXPECT_NE(item.find("RRULE:FREQ=DAILY;COUNT=3"), std::string::npos) << "still one series";
        ASSERT_EQ(out.notes.size(), 1u);
        EXPECT_NE(out.notes[0].find("EXDATE"), std::string::npos) << out.notes[0];
        std::string reason;
        // Reading the rewritten item back proves that the EXDATE works, not merely that it is in
        // the text: three occurrences less one leaves two.
        EXPECT_EQ(caldav_sync::read_item_events(item, now_, reason)->blocks.size(), 2u);
        const caldav_sync::t_in_plan after = caldav_sync::plan_in(paths_, list, now_);
        EXPECT_TRUE(after.changes.empty());
        // Leaving out one occurrence counts as a change of the item, not as a deletion, since the
        // series itself stays on the server.
        EXPECT_EQ(after.summary.sent_changed, 1);
    }
}

// Each of the three files fails for its own reason, and none may stop the merge or become a
// message. The skipped items are counted per reason, so the total is summed over the map.
TEST_F(SyncFolder, HostileItemsAreSkippedWithTheirCount)
{
    messages::t_mess_list list;
    platform::write_file_atomically(paths_.items() + "broken.ics", "BEGIN:VCALENDAR\nthis is no calendar");
    // One byte over the limit, the smallest size that must be refused.
    platform::write_file_atomically(paths_.items() + "huge.ics", std::string(caldav_sync::max_item_bytes + 1, 'x'));
    // A link is skipped as such: following it would read a file from outside the item folder as if
    // it were an item.
    std::filesystem::create_symlink("/etc/passwd", paths_.items() + "link.ics");
    const caldav_sync::t_in_plan plan = caldav_sync::plan_in(paths_, list, now_);
    EXPECT_TRUE(plan.changes.empty());
    long long skipped = 0;
    for (const auto& [reason, n] : plan.summary.skipped)
        skipped += n;
    EXPECT_EQ(skipped, 3);
    EXPECT_EQ(plan.summary.skipped.at("items larger than 1 MB"), 1);
    EXPECT_EQ(plan.summary.skipped.at("items that are not plain files"), 1);
}

// Follows one block through a server change, a conflict and a server deletion. The plans after the
// first commit are not committed, so the agreed text stays "dentist" and each plan is measured
// against it.
TEST_F(SyncFolder, ServerChangeOfAnAgreedBlockReplacesItsRecords)
{
    messages::t_mess_list list;
    // Two records in one block: the later "dentist" is the text that goes out, and the older one
    // shows below whether a change replaces the whole block or just its last record.
    add(list, day_, "dentist?");
    add(list, day_, "dentist");
    caldav_sync::merge_out(paths_, list, now_);
    caldav_sync::commit_in(paths_, caldav_sync::plan_in(paths_, list, now_));
    const std::string name = caldav_sync::read_state(paths_).blocks.at(day_).href;
    std::string item = platform::read_whole_file(paths_.items() + name);
    // The 15 characters replaced are "SUMMARY:dentist", 8 for the property name with its colon and
    // 7 for the word. The rest of the item, its UID included, stays as it was, as after an edit in
    // another client.
    item.replace(item.find("SUMMARY:dentist"), 15, "SUMMARY:dentist at 9");
    platform::write_file_atomically(paths_.items() + name, item);
    const caldav_sync::t_in_plan plan = caldav_sync::plan_in(paths_, list, now_);
    ASSERT_EQ(plan.changes.size(), 1u);
    EXPECT_EQ(plan.changes[0].text, "dentist at 9");
    // The local text still equals the agreed one, so nothing of the user's would be lost and the
    // older records need not be kept.
    EXPECT_FALSE(plan.changes[0].keep_older);
    EXPECT_EQ(plan.summary.received_changed, 1);
    // Changed here too: a conflict, which keeps this machine's text under the server's.
    messages::t_mess_list changed_here;
    add(changed_here, day_, "dentist");
    add(changed_here, day_, "dentist cancelled");
    const caldav_sync::t_in_plan both = caldav_sync::plan_in(paths_, changed_here, now_);
    ASSERT_EQ(both.changes.size(), 1u);
    EXPECT_TRUE(both.changes[0].keep_older);
    EXPECT_EQ(both.summary.conflicts.size(), 1u);
    caldav_sync::apply_change(changed_here, both.changes[0]);
    // Two local records are kept and the server's text is added last, which makes it the block's
    // current text.
    ASSERT_EQ(changed_here.count(), 3);
    EXPECT_EQ(changed_here[1].mess, "dentist cancelled");
    EXPECT_EQ(changed_here[2].mess, "dentist at 9");
    // The item is removed on the server: the message goes.
    std::filesystem::remove(paths_.items() + name);
    const caldav_sync::t_in_plan gone = caldav_sync::plan_in(paths_, list, now_);
    ASSERT_EQ(gone.changes.size(), 1u);
    // A removal is an ordinary change with an empty text. It is planned here because the list
    // still ends in the agreed "dentist".
    EXPECT_EQ(gone.changes[0].text, "");
    // Without a conflict no stale text is left to list, export or send.
    caldav_sync::apply_change(list, plan.changes[0]);
    // Both old records give way to the one from the server: with keep_older false the count falls
    // from 2 to 1.
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list[0].mess, "dentist at 9");
}

// After a second setup the item folder holds the server's copies under the
// names vdirsyncer gave them: the merge takes them instead of writing the
// same UID again, and lets a copy changed elsewhere come in as a change.
TEST_F(SyncFolder, ServerCopiesUnderOtherNamesAreTakenNotWrittenAgain)
{
    using caldav_sync::item_of_block;
    using caldav_sync::own_uid;
    const calendar::t_block_key changed{2031, 3, 6, -1, -1}, phone{2031, 3, 7, -1, -1}, unsent{2031, 3, 9, -1, -1};
    messages::t_mess_list list;
    add(list, day_, "dentist");
    add(list, changed, "gym");
    add(list, phone, "yoga");
    add(list, unsent, "written here");
    const auto put = [&](const std::string& name, const std::string& bytes) {
        platform::write_file_atomically(paths_.items() + name, bytes);
    };
    // Three ways a copy can match: the same UID and text, the same UID with another text, and a
    // foreign UID with the same block and text. The UID is derived from block and text, so a2
    // carries the UID of "gym" while its summary already says "gym at 8".
    put("a1.ics", item_of_block(day_, "dentist", own_uid(day_, "dentist"), now_));
    put("a2.ics", item_of_block(changed, "gym at 8", own_uid(changed, "gym"), now_));
    put("a3.ics", item_of_block(phone, "yoga", "phone-1", now_));
    // Under this program's own name (vdirsyncer's download, or written by a
    // merge cut short before its state): taken, left for the sync to confirm.
    const std::string own_uid_unsent = own_uid(unsent, "written here");
    put(caldav_sync::item_file_name(own_uid_unsent), item_of_block(unsent, "written here", own_uid_unsent, now_));
    const caldav_sync::t_summary out = caldav_sync::merge_out(paths_, list, now_);
    EXPECT_EQ(out.sent_new, 0);
    EXPECT_EQ(items(), 4u);
    const caldav_sync::t_sync_state state = caldav_sync::read_state(paths_);
    EXPECT_EQ(state.blocks.at(day_).href, "a1.ics");
    EXPECT_EQ(*state.blocks.at(day_).agreed, "dentist");
    EXPECT_EQ(state.blocks.at(phone).href, "a3.ics");
    EXPECT_FALSE(state.items.at("a3.ics").own) << "another client's event keeps its own form";
    // The text is recorded as sent and not as agreed, because the file's name alone does not prove
    // that the server has it.
    EXPECT_FALSE(state.blocks.at(unsent).agreed);
    EXPECT_EQ(*state.blocks.at(unsent).sent, "written here");
    // The copy changed on the server comes in as the server's change, the others as they are.
    const caldav_sync::t_in_plan plan = caldav_sync::plan_in(paths_, list, now_);
    ASSERT_EQ(plan.changes.size(), 1u);
    EXPECT_EQ(plan.changes[0].key, changed);
    EXPECT_EQ(plan.changes[0].text, "gym at 8");
    EXPECT_TRUE(plan.summary.conflicts.empty());
    caldav_sync::commit_in(paths_, plan);
    // Stands in for applying the plan. The new record is the block's latest and equals the agreed
    // text, so the next merge out has nothing to send.
    add(list, changed, "gym at 8");
    EXPECT_TRUE(caldav_sync::merge_out(paths_, list, now_).nothing_sent());
    EXPECT_EQ(items(), 4u);
}

// A folder that already holds this machine's copy and the server's copy of
// one UID (vdirsyncer refuses it): this machine's goes and the block is
// carried by the server's. Two copies that both came from the server stay.
TEST_F(SyncFolder, ThisMachinesCopyOfARepeatedUidIsRemoved)
{
    messages::t_mess_list list;
    add(list, day_, "dentist");
    caldav_sync::merge_out(paths_, list, now_);
    const std::string own = caldav_sync::read_state(paths_).blocks.at(day_).href;
    // The copy has the same UID and the same bytes under another name; the name stored in the
    // state is what marks the first file as this machine's.
    std::filesystem::copy_file(paths_.items() + own, paths_.items() + "server-copy.ics");
    const std::string other = caldav_sync::item_of_block({2031, 3, 8, -1, -1}, "twice", "phone-2", now_);
    platform::write_file_atomically(paths_.items() + "p1.ics", other);
    platform::write_file_atomically(paths_.items() + "p2.ics", other);
    const caldav_sync::t_summary out = caldav_sync::merge_out(paths_, list, now_);
    EXPECT_FALSE(std::filesystem::exists(paths_.items() + own));
    // Four files less this machine's copy leaves three: the server's copy and the two from the
    // phone, which are kept although they share a UID.
    EXPECT_EQ(items(), 3u);
    ASSERT_EQ(out.notes.size(), 2u);
    EXPECT_NE(out.notes[0].find("1 items of this machine"), std::string::npos) << out.notes[0];
    EXPECT_EQ(out.sent_new, 0);
    const caldav_sync::t_sync_state state = caldav_sync::read_state(paths_);
    // The block now points to the remaining file. A state still naming the removed one would make
    // the next merge take the message for deleted on the server.
    EXPECT_EQ(state.blocks.at(day_).href, "server-copy.ics");
    EXPECT_FALSE(state.items.contains(own));
}

}  // namespace
