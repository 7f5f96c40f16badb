// Window tests of File > Import... and Export... and of an .ics file offered
// from outside: the file is read off the window's thread, its messages go
// into the window's list (saved by the window, logged), the summary shows in
// a box; offered from outside, the user sees what would be added and is
// asked first. A recurring event a series holds becomes one repeating
// message in the window's series, as the command's import makes it. Export
// writes the block messages and the series.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/window_fixture.h"
#include "calendar/block_time.h"
#include "calendar/level.h"
#include "messages/mess_list.h"
#include "navigation/block_place.h"
#include "platform/datetime.h"
#include "series/series_edit.h"
#include "series/series_store.h"
#include "widgets/dialogs.h"
#include "widgets/question.h"

namespace {

constexpr int32_t u = calendar::unset;

platform::t_date_time moment(int y, int mo, int d, int h, int mi)
{
    return platform::encode_date(y, mo, d) + platform::encode_time(h, mi, 0, 0);
}

// Now is 10:07 on 22 December 2026. Two events to come (one on a day that
// has a message), one that has begun.
const char* const messages_file = "  2027   3  10  -1  -1 Dentist\r\n";
const char* const party_ics =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:p1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20270115\r\n"
    "DTEND;VALUE=DATE:20270116\r\nSUMMARY:Party at Ann's\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:p2\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20270310\r\n"
    "DTEND;VALUE=DATE:20270311\r\nSUMMARY:Cake\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:p3\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20261201\r\n"
    "DTEND;VALUE=DATE:20261202\r\nSUMMARY:Gone by\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";
// A weekly all-day event on the four Mondays of January 2027, one of them
// moved to its Tuesday, and a one-off beside it.
const char* const team_ics =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n"
    "BEGIN:VEVENT\r\nUID:t1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20270104\r\n"
    "DTEND;VALUE=DATE:20270105\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nSUMMARY:Team\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:t1\r\nDTSTAMP:20261201T000000Z\r\nRECURRENCE-ID;VALUE=DATE:20270118\r\n"
    "DTSTART;VALUE=DATE:20270119\r\nDTEND;VALUE=DATE:20270120\r\nSUMMARY:Team\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:p1\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:20270115\r\n"
    "DTEND;VALUE=DATE:20270116\r\nSUMMARY:Party at Ann's\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

class ImportWindow : public test_support::t_window_test {
protected:
    ImportWindow() : t_window_test("quill_import_") {}

    void SetUp() override
    {
        t_window_test::SetUp();
        platform::set_test_clock(moment(2026, 12, 22, 10, 7));
        write_file("quillmer.dat", messages_file);
        ics_ = (folder_ / "party.ics").string();
        write_file("party.ics", party_ics);
        widgets::set_test_message_hook([this](const std::string& text) { boxes_.push_back(text); });
        widgets::set_test_question_hook([this](const std::string& text) {
            questions_.push_back(text);
            return answer_;
        });
        widgets::t_open_dialog::set_test_answer([this](const widgets::t_open_dialog& d) {
            dialogs_.push_back(d.title + (d.saving ? " (save) " : " ") + d.qt_filter());
            return chosen_;
        });
    }
    void TearDown() override
    {
        widgets::set_test_message_hook(nullptr);
        widgets::set_test_question_hook(nullptr);
        widgets::t_open_dialog::set_test_answer(nullptr);
        t_window_test::TearDown();
    }

    std::string read(const std::string& name) const
    {
        std::ifstream in(folder_ / name, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    std::string message_at(const calendar::t_block_key& k) const
    {
        bool inner = false;
        std::string text;
        form_->mess_list()->find_mess(k.yr, k.mth, k.day, k.hr, k.qtr_hr, inner, text);
        return text;
    }
    // The edit line's text with the day of key at the middle: a message or
    // an occurrence.
    std::string text_at(const calendar::t_block_key& key)
    {
        form_->LevelItmClick(calendar::level_day);
        EXPECT_TRUE(navigation::centre_block(*form_->block_mover(), key, 2026));
        form_->CalendarPaintBox->repaint();
        return form_->MessageEdit->text().toStdString();
    }
    // The reading runs on its own thread: its outcome comes back through
    // the event loop.
    void wait_for_reading()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form_->importing(); }, 10000));
        QApplication::processEvents();
    }

    std::string ics_;
    std::optional<std::string> chosen_;
    bool answer_ = true;
    std::vector<std::string> boxes_, questions_, dialogs_;
};

}  // namespace

TEST_F(ImportWindow, TheFileMenuImportsAndExports)
{
    TMainForm& f = show();
    std::vector<std::string> items;
    for (QAction* a : f.ViewItm->parentWidget()->actions())
        if (!a->isSeparator())
            items.push_back(a->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"View &Log...", "&Import...", "&Export...", "Sync &Now", "E&xit"}));
}

TEST_F(ImportWindow, ImportTakesTheEventsIntoTheMessagesAndSavesThem)
{
    TMainForm& f = show();
    chosen_ = ics_;
    f.ImportItm->trigger();
    wait_for_reading();
    EXPECT_EQ(dialogs_, (std::vector<std::string>{"Import iCalendar files (*.ics)"}));
    EXPECT_TRUE(questions_.empty()) << "chosen in the menu: imported without a question";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], ics_ + "\n\nAdded 2 messages.\n"
                                "  1 of them on blocks that already had a message: the imported text now shows there.\n"
                                "Already present: 0.\nSkipped: 1 (1 whose block has begun).\n");
    EXPECT_EQ(message_at({2027, 1, 15, u, u}), "Party at Ann's");
    EXPECT_EQ(message_at({2027, 3, 10, u, u}), "Cake");
    EXPECT_EQ(message_at({2026, 12, 1, u, u}), "");
    // The window writes the file: its own save, then the log in one append.
    EXPECT_EQ(f.end_session_quietly(), 0);
    EXPECT_EQ(read("quillmer.dat"), std::string(messages_file) + "  2027   1  15  -1  -1 Party at Ann's\r\n"
                                                                 "  2027   3  10  -1  -1 Cake\r\n");
    const std::string log = read("quillmer.log");
    EXPECT_NE(log.find("Party at Ann's"), std::string::npos) << log;
    EXPECT_NE(log.find("  2027   3  10  -1  -1  Cake"), std::string::npos) << log;
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(ImportWindow, AFileOfferedFromOutsideIsImportedOnlyWhenTheUserSaysYes)
{
    TMainForm& f = show();
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        answer_ = yes;
        questions_.clear();
        boxes_.clear();
        f.import_asked(ics_);
        wait_for_reading();
        ASSERT_EQ(questions_.size(), 1u);
        // What import --dry-run would add, in time order, and its summary.
        EXPECT_EQ(questions_[0], "Import " + ics_ + " into the messages?\n\n"
                                 "Fri 15 Jan 2027        Party at Ann's\n"
                                 "Wed 10 Mar 2027        Cake\n\n"
                                 "Would add 2 messages (dry run: nothing was written).\n"
                                 "  1 of them on blocks that already had a message: the imported text now shows "
                                 "there.\nAlready present: 0.\nSkipped: 1 (1 whose block has begun).\n");
        EXPECT_EQ(message_at({2027, 1, 15, u, u}), yes ? "Party at Ann's" : "");
        EXPECT_EQ(boxes_.size(), yes ? 1u : 0u);
    }
    // Offered again, everything is present: nothing to ask about.
    questions_.clear();
    boxes_.clear();
    f.import_asked(ics_);
    wait_for_reading();
    EXPECT_TRUE(questions_.empty());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("Would add 0 messages"), std::string::npos) << boxes_[0];
    EXPECT_NE(boxes_[0].find("Already present: 2."), std::string::npos) << boxes_[0];
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(ImportWindow, AWeeklyEventBecomesOneRepeatingMessage)
{
    TMainForm& f = show();
    write_file("team.ics", team_ics);
    const std::string team = (folder_ / "team.ics").string();
    answer_ = true;
    f.import_asked(team);
    wait_for_reading();
    // What import --dry-run would add: the one-off and the moved occurrence
    // as messages, the weekly event as one series.
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_EQ(questions_[0], "Import " + team + " into the messages?\n\n"
                             "Fri 15 Jan 2027        Party at Ann's\n"
                             "Tue 19 Jan 2027        Team\n\n"
                             "Would add 2 messages (dry run: nothing was written).\n"
                             "Already present: 0.\nSkipped: 0.\n"
                             "Would add 1 repeating message:\n"
                             "  Mon 4 Jan 2027         Team\n"
                             "      Every week on Monday, 4 times; 1 left out\n");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], team + "\n\nAdded 2 messages.\nAlready present: 0.\nSkipped: 0.\n"
                                "Added 1 repeating message:\n  Mon 4 Jan 2027         Team\n"
                                "      Every week on Monday, 4 times; 1 left out\n");
    EXPECT_TRUE(errors_.empty()) << errors_.front();

    // The series is in the window's store, written and logged, and its
    // occurrences show on their blocks; the list holds no copy of them.
    const struct {
        calendar::t_block_key key;
        const char* text;
    } blocks[] = {
        {{2027, 1, 4, u, u}, "Team"},  {{2027, 1, 11, u, u}, "Team"}, {{2027, 1, 18, u, u}, ""},
        {{2027, 1, 19, u, u}, "Team"}, {{2027, 1, 25, u, u}, "Team"}, {{2027, 2, 1, u, u}, ""},
    };
    for (const auto& b : blocks)
        EXPECT_EQ(text_at(b.key), b.text) << calendar::block_in_words(b.key);
    EXPECT_EQ(message_at({2027, 1, 4, u, u}), "");
    EXPECT_EQ(f.mess_list()->count(), 3);
    const std::string series_file = read("quillmer.ser");
    EXPECT_NE(series_file.find("RRULE:FREQ=WEEKLY;COUNT=4"), std::string::npos) << series_file;
    EXPECT_NE(series_file.find("SUMMARY:Team"), std::string::npos) << series_file;
    EXPECT_NE(read("quillmer.log").find("Team  [repeats: Every week on Monday, 4 times]"), std::string::npos)
        << read("quillmer.log");

    // Imported again from the menu: the series is present, nothing is added twice.
    boxes_.clear();
    chosen_ = team;
    f.ImportItm->trigger();
    wait_for_reading();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0], team + "\n\nAdded 0 messages.\nAlready present: 2.\nSkipped: 0.\n"
                                "Repeating messages already present: 1.\n");
    EXPECT_EQ(f.mess_list()->count(), 3);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(ImportWindow, ASeriesFileThatCouldNotBeReadStopsAnImportThatMakesASeries)
{
    write_file("quillmer.ser", "not a calendar\r\n");
    TMainForm& f = show();
    errors_.clear();  // the start's own report of the file
    write_file("team.ics", team_ics);
    f.import_asked((folder_ / "team.ics").string());
    wait_for_reading();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("Nothing was imported"), std::string::npos) << errors_[0];
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(f.mess_list()->count(), 1);
    EXPECT_EQ(read("quillmer.ser"), "not a calendar\r\n");
    errors_.clear();

    // A file without recurring events imports as before.
    f.import_asked(ics_);
    wait_for_reading();
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(f.mess_list()->count(), 3);
}

TEST_F(ImportWindow, AFileThatCannotBeReadIsAnErrorAndChangesNothing)
{
    TMainForm& f = show();
    std::filesystem::create_directories(folder_ / "folder.ics");
    write_file("notes.ics", "not a calendar\r\n");
    const struct {
        const char* name;
        const char* error;
    } rows[] = {
        {"missing.ics", "missing.ics: "},
        {"folder.ics", "folder.ics: not a regular file"},
        {"notes.ics", "notes.ics: "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        errors_.clear();
        f.import_asked((folder_ / row.name).string());
        wait_for_reading();
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find(row.error), std::string::npos) << errors_[0];
        EXPECT_TRUE(questions_.empty());
    }
    errors_.clear();
    EXPECT_EQ(f.mess_list()->count(), 1);
}

TEST_F(ImportWindow, ExportWritesTheBlockMessagesAndTheSeries)
{
    {
        series::t_series_store store(folder_.string() + "/");
        store.open(settings::t_settings().expiry_days, platform::now());
        series::t_series lesson;
        lesson.text = "Piano lesson";
        lesson.first = {2027, 2, 8, u, u};
        lesson.rule.frequency = series::t_frequency::monthly;
        store.change([&](series::t_series_book& book) { series::put_series(book, lesson); }, lesson.first, "x");
    }
    TMainForm& f = show();
    const std::string out = (folder_ / "out.ics").string();
    chosen_ = out;
    f.ExportItm->trigger();
    EXPECT_EQ(dialogs_, (std::vector<std::string>{"Export (save) iCalendar files (*.ics)"}));
    EXPECT_EQ(boxes_, (std::vector<std::string>{"Exported 1 message and 1 repeating message to " + out + "."}));
    const std::string ics = read("out.ics");
    EXPECT_NE(ics.find("SUMMARY:Dentist"), std::string::npos) << ics;
    EXPECT_NE(ics.find("SUMMARY:Piano lesson"), std::string::npos) << ics;
    EXPECT_NE(ics.find("RRULE:FREQ=MONTHLY"), std::string::npos) << ics;

    // Never over the program's own files.
    const std::string before = read("quillmer.dat");
    chosen_ = (folder_ / "quillmer.dat").string();
    f.ExportItm->trigger();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("is the program's own quillmer.dat"), std::string::npos) << errors_[0];
    EXPECT_EQ(read("quillmer.dat"), before);
    errors_.clear();
}
