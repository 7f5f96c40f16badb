// Window tests of Options > Calendars: the rows as quillmer.cal holds them;
// the boxes and the colour saved at once under the store's lock (and not
// lost when the lock is held or the calendar went meanwhile); Remove asks
// first; Subscribe and Refresh run the companion command against a feed
// server of our own, the dialog showing that they run and then what they
// said, and a result that comes after the dialog closed goes to the hint line.
#include <filesystem>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "session/calendar_command.h"
#include "app/calendars_dialog.h"
#include "session/calendars_runner.h"
#include "app/window_fixture.h"
#include "calendars/calendar_store.h"
#include "calendars/calendars_world.h"
#include "calendars/feed_server.h"
#include "platform/folder_lock.h"
#include "platform/text_file.h"
#include "widgets/colour_dialog.h"

namespace fs = std::filesystem;

namespace {

using calendars::t_calendar_entry;

// Upper limit in milliseconds, 60 seconds, for one run of the companion command. Waiting ends as
// soon as the command is no longer busy, so a normal run does not take that long.
constexpr int command_wait_ms = 60'000;

std::string tool_path() { return QUILL_TOOL; }

// Builds an entry as it stands before its first refresh: the refresh fields and the event count
// keep their defaults. The colour is 0xRRGGBB, so 0x1E6B3A is shown as #1E6B3A. The folder comes
// from the name, "Club" giving "club", which RemoveAsksFirst relies on when it looks for the
// folder on disk.
t_calendar_entry entry(const std::string& name, uint32_t rgb, bool shown, bool reminders,
                       calendars::t_kind kind = calendars::t_kind::subscription)
{
    t_calendar_entry e;
    e.name = name;
    e.kind = kind;
    e.url = "https://example.org/" + name + ".ics";
    e.folder = calendars::new_folder_name({}, name);
    e.rgb = rgb;
    e.shown = shown;
    e.reminders = reminders;
    return e;
}

// Stands the dialog up without the main window, on a calendars file in the test's own folder. A
// test writes the file with write_config(), calls open(), works the dialog's widgets, and then
// compares the rows with what stored() reads back from the file.
class CalendarsDialog : public test_support::t_window_test {
protected:
    CalendarsDialog() : t_window_test("quill_caldlg_") {}

    void SetUp() override
    {
        t_window_test::SetUp();
        paths_ = {folder_.string() + "/"};
        // The hook reads answer_ when a question is asked, so a test can change the answer between
        // two clicks. It holds a pointer to this fixture and therefore has to be taken out again
        // in TearDown().
        widgets::set_test_question_hook([this](const std::string& text) {
            questions_.push_back(text);
            return answer_;
        });
    }
    void TearDown() override
    {
        // The dialog goes before the runner it was given by reference. The two test answers
        // outlive the fixture unless they are cleared, and would then act in the next test, the
        // question hook through a dangling pointer.
        form_dialog_.reset();
        runner_.reset();
        widgets::set_test_question_hook(nullptr);
        widgets::t_colour_dialog::set_test_answer(nullptr);
        t_window_test::TearDown();
    }

    void write_config(const std::vector<t_calendar_entry>& entries)
    {
        calendars::t_calendar_config config;
        config.calendars = entries;
        // Makes the folder of the copies too, which is the one the lock is taken in when a test
        // plays the companion command.
        fs::create_directories(paths_.copies());
        platform::write_file_atomically(paths_.config(), calendars::config_text(config));
    }
    // Reads the file anew at each call, so a check sees what was really saved and not what the
    // dialog remembers. The config is returned by value: use the result of stored().find() within
    // the same expression.
    calendars::t_calendar_config stored() const { return calendars::load_config(paths_); }

    // Call this once per test: assigning runner_ destroys the runner before it, while an earlier
    // dialog would still be standing on it. The returned reference is good until form_dialog_ is
    // reset. The runner's second hook collects in notices_ what is said when no dialog is there to
    // show it.
    TCalendarsForm& open()
    {
        runner_ = std::make_unique<session::t_calendars_runner>(nullptr, paths_.folder, tool_path(),
                                                            session::t_calendars_runner::t_hooks{
                                                                nullptr, [this](const std::string& text) {
                                                                    notices_.push_back(text);
                                                                }});
        form_dialog_ = std::make_unique<TCalendarsForm>(nullptr, *runner_, colours_);
        return *form_dialog_;
    }
    // The row must exist and hold an item there, since item() returns null for an empty place. The
    // colour column holds a button and is read through cellWidget() instead.
    std::string cell(int row, int column) const
    {
        return form_dialog_->CalendarsTable->item(row, column)->text().toStdString();
    }
    bool checked(int row, int column) const
    {
        return form_dialog_->CalendarsTable->item(row, column)->checkState() == Qt::Checked;
    }
    // Flips the box through its item, which makes the table signal a change as a user's click
    // does. The item is not touched afterwards, because the dialog may have rebuilt its rows by
    // then.
    void click_box(int row, int column)
    {
        QTableWidgetItem* item = form_dialog_->CalendarsTable->item(row, column);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    // Keeps the event loop turning while it waits, so that the command's end can be delivered.
    // False means the time ran out. The rows may follow a little later than this, so tests wait
    // for them separately.
    bool wait_for_command()
    {
        return QTest::qWaitFor([this] { return !runner_->command().busy(); }, command_wait_ms);
    }

    calendars::t_calendar_paths paths_;
    widgets::t_colour_dialog colours_;
    std::unique_ptr<session::t_calendars_runner> runner_;
    // Declared after the colour dialog and the runner it refers to, so that it is destroyed before
    // them.
    std::unique_ptr<TCalendarsForm> form_dialog_;
    std::vector<std::string> questions_, notices_;
    // No by default: a question that a test did not expect changes nothing.
    bool answer_ = false;
};

TEST_F(CalendarsDialog, TheOptionsMenuHasCalendarsAfterReminders)
{
    TMainForm& f = show();
    QMenu* options = nullptr;
    for (QAction* menu : f.menuBar()->actions())
        if (menu->text() == "&Options")
            options = menu->menu();
    ASSERT_NE(options, nullptr);
    QStringList items;
    for (QAction* item : options->actions())
        items << item->text();
    // indexOf() gives -1 for a missing caption. Without the check for at least 0, -1 + 1 = 0 would
    // pass the range check and the first item of the menu would be compared.
    const qsizetype reminders = items.indexOf("&Reminders...");
    ASSERT_GE(reminders, 0);
    ASSERT_LT(reminders + 1, items.size());
    EXPECT_EQ(items[reminders + 1], "Ca&lendars...");
    EXPECT_EQ(f.CalendarsItm->text(), "Ca&lendars...");
}

// The three entries take the three forms of the refresh text: a refresh that went well, one that
// failed, and a server calendar that has no refresh of its own.
TEST_F(CalendarsDialog, TheRowsShowWhatTheFileHolds)
{
    t_calendar_entry holidays = entry("Holidays", 0x1E6B3A, true, false);
    holidays.refreshed = "2027-01-02 08:00";
    holidays.refresh_ok = true;
    holidays.events = 12;
    t_calendar_entry club = entry("Club", 0x7A1F9C, false, true);
    club.refreshed = "2027-01-02 08:01";
    club.refresh_error = "HTTP 404";
    t_calendar_entry team = entry("Team", 0x204080, true, false, calendars::t_kind::server);
    write_config({holidays, club, team});
    TCalendarsForm& form = open();

    struct row {
        bool shown, reminders;
        const char *name, *colour, *kind, *events, *refresh;
    };
    // Holidays, with refresh_ok set and 12 events, reads "ok". Club has an error text and no
    // count, so it reads "failed (HTTP 404)" and 0 events. Team gets its text from its kind, not
    // from a time.
    const row rows[] = {
        {true, false, "Holidays", "#1E6B3A", "subscription", "12 events", "refreshed 2027-01-02 08:00: ok"},
        {false, true, "Club", "#7A1F9C", "subscription", "0 events",
         "refreshed 2027-01-02 08:01: failed (HTTP 404), the last copy is shown"},
        {true, false, "Team", "#204080", "server, read-only", "0 events", "brought by the sync"},
    };
    ASSERT_EQ(form.CalendarsTable->rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(checked(i, TCalendarsForm::shown_column), rows[i].shown);
        EXPECT_EQ(checked(i, TCalendarsForm::reminders_column), rows[i].reminders);
        EXPECT_EQ(cell(i, TCalendarsForm::name_column), rows[i].name);
        auto* colour = qobject_cast<QToolButton*>(form.CalendarsTable->cellWidget(i, TCalendarsForm::colour_column));
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->text().toStdString(), rows[i].colour);
        EXPECT_EQ(cell(i, TCalendarsForm::kind_column), rows[i].kind);
        EXPECT_EQ(cell(i, TCalendarsForm::events_column), rows[i].events);
        EXPECT_EQ(cell(i, TCalendarsForm::refresh_column), rows[i].refresh);
    }
    // A calendar of the server is brought by the sync: it has no feed to refresh.
    form.CalendarsTable->selectRow(2);
    EXPECT_FALSE(form.RefreshButton->isEnabled());
    EXPECT_TRUE(form.RemoveButton->isEnabled());
    form.CalendarsTable->selectRow(0);
    EXPECT_TRUE(form.RefreshButton->isEnabled());
    // With no row selected there is nothing for Remove to act on.
    form.CalendarsTable->clearSelection();
    EXPECT_FALSE(form.RemoveButton->isEnabled());
}

TEST_F(CalendarsDialog, BoxesAndColoursAreSavedAtOnce)
{
    write_config({entry("Holidays", 0x1E6B3A, true, false), entry("Club", 0x7A1F9C, true, false)});
    TCalendarsForm& form = open();

    // After a click both entries are read back, to show that the change went to the right calendar
    // and left the other as it was.
    click_box(1, TCalendarsForm::shown_column);
    EXPECT_FALSE(stored().find("Club")->shown);
    EXPECT_TRUE(stored().find("Holidays")->shown);
    click_box(0, TCalendarsForm::reminders_column);
    EXPECT_TRUE(stored().find("Holidays")->reminders);
    EXPECT_FALSE(stored().find("Club")->reminders);
    // A second click on the same box has to work on the row as it stands after the first save, and
    // puts the value back.
    click_box(1, TCalendarsForm::shown_column);
    EXPECT_TRUE(stored().find("Club")->shown);

    // The colour dialog opens on the calendar's colour; OK saves the choice,
    // Cancel keeps the colour and what the dialog returned last.
    colours_.color = canvas::rgb(1, 2, 3);
    // Starts at 0, which is not Club's colour, so the check below fails if the dialog is not
    // opened at all. The answer set next writes to this local by reference and is replaced before
    // the test ends.
    canvas::t_colour opened_on = 0;
    widgets::t_colour_dialog::set_test_answer([&](widgets::t_colour_dialog& d) {
        opened_on = d.color;
        d.color = canvas::rgb(0xC0, 0x10, 0x20);
        return true;
    });
    qobject_cast<QToolButton*>(form.CalendarsTable->cellWidget(1, TCalendarsForm::colour_column))->click();
    EXPECT_EQ(opened_on, canvas::rgb(0x7A, 0x1F, 0x9C));
    // Red is the high byte in the file: the parts C0, 10 and 20 become 0xC01020, and the button's
    // caption #C01020.
    EXPECT_EQ(stored().find("Club")->rgb, 0xC01020u);
    // The button is looked up again instead of being kept from the click, since saving may have
    // put a new one in its place.
    EXPECT_EQ(qobject_cast<QToolButton*>(form.CalendarsTable->cellWidget(1, TCalendarsForm::colour_column))
                  ->text()
                  .toStdString(),
              "#C01020");
    // Opening on Holidays' colour overwrites this value, so finding 1, 2, 3 again after Cancel
    // shows that the dialog object was put back.
    colours_.color = canvas::rgb(1, 2, 3);
    widgets::t_colour_dialog::set_test_answer([](widgets::t_colour_dialog&) { return false; });
    form.choose_colour(0);
    EXPECT_EQ(stored().find("Holidays")->rgb, 0x1E6B3Au);
    EXPECT_EQ(colours_.color, canvas::rgb(1, 2, 3));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(CalendarsDialog, AChangeThatCannotBeSavedIsToldAndTheRowsShowTheFile)
{
    write_config({entry("Holidays", 0x1E6B3A, true, false), entry("Club", 0x7A1F9C, true, false)});
    TCalendarsForm& form = open();

    // The companion command holds the lock: nothing waits, nothing is half written.
    {
        // The lock lives to the end of this block. It has to be free again before the next click,
        // which would otherwise fail for the lock and not for the missing calendar.
        platform::t_folder_lock lock;
        ASSERT_EQ(lock.acquire(paths_.copies()), platform::t_folder_lock::t_result::held);
        click_box(0, TCalendarsForm::shown_column);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find("try again"), std::string::npos) << errors_[0];
        // The click had already cleared the box on screen, so the row must be set back to match
        // the file, where the calendar is still shown.
        EXPECT_TRUE(stored().find("Holidays")->shown);
        EXPECT_TRUE(checked(0, TCalendarsForm::shown_column));
    }
    // The command removed the calendar while the dialog showed it.
    write_config({entry("Holidays", 0x1E6B3A, true, false)});
    // The dialog still has two rows here and row 1 is Club, which the file no longer holds. The
    // change is refused, and the rows are read again, leaving one.
    click_box(1, TCalendarsForm::reminders_column);
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_NE(errors_[1].find("no longer there"), std::string::npos) << errors_[1];
    EXPECT_EQ(form.CalendarsTable->rowCount(), 1);
    EXPECT_EQ(stored().calendars.size(), 1u);
    errors_.clear();
}

TEST_F(CalendarsDialog, RemoveAsksFirst)
{
    write_config({entry("Holidays", 0x1E6B3A, true, false), entry("Club", 0x7A1F9C, true, false)});
    // Gives Club a stored copy, so that its folder exists and its removal can be seen on disk.
    test_support::put_item(paths_.copy(*stored().find("Club")), "a.ics", test_support::feed_of(""));
    TCalendarsForm& form = open();
    form.CalendarsTable->selectRow(1);

    // Answering No must leave both the entry and the folder of its copy.
    answer_ = false;
    form.RemoveButton->click();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_NE(questions_[0].find("Club"), std::string::npos);
    EXPECT_EQ(stored().calendars.size(), 2u);
    EXPECT_TRUE(fs::exists(paths_.copies() + "club"));

    // The row is not selected again: the refused removal has to leave the selection where it was.
    answer_ = true;
    form.RemoveButton->click();
    EXPECT_EQ(stored().calendars.size(), 1u);
    EXPECT_EQ(stored().find("Club"), nullptr);
    EXPECT_FALSE(fs::exists(paths_.copies() + "club"));
    ASSERT_EQ(form.CalendarsTable->rowCount(), 1);
    EXPECT_EQ(cell(0, TCalendarsForm::name_column), "Holidays");
    EXPECT_TRUE(errors_.empty());
}

// Adds a feed server on a folder of the test's own, so that the real command can download from it.
// The server starts with holidays.ics holding two events; a test changes a feed by calling serve()
// again with the same name.
class CalendarsDialogFeeds : public CalendarsDialog {
protected:
    void SetUp() override
    {
        CalendarsDialog::SetUp();
        served_ = folder_ / "served";
        fs::create_directories(served_);
        server_ = std::make_unique<test_support::t_feed_server>(QUILL_FEED_SERVER, served_.string());
        serve("holidays.ics", test_support::all_day_event("h1", "20270101", "New Year") +
                                  test_support::all_day_event("h2", "20271225", "Christmas"));
    }
    void TearDown() override
    {
        // The dialog and the runner go first, so the server is still there for as long as the
        // runner is.
        CalendarsDialog::TearDown();
        server_.reset();
    }
    void serve(const std::string& name, const std::string& events)
    {
        platform::write_file_atomically((served_ / name).string(), test_support::feed_of(events));
    }

    fs::path served_;
    std::unique_ptr<test_support::t_feed_server> server_;
};

TEST_F(CalendarsDialogFeeds, SubscribeAndRefreshRunTheCommandWithoutWaiting)
{
    TCalendarsForm& form = open();
    form.subscribe(server_->url("holidays.ics"), "Holidays");
    // Started, not waited for: the dialog says what runs.
    EXPECT_TRUE(runner_->command().busy());
    EXPECT_FALSE(form.BusyBar->isHidden());
    EXPECT_NE(form.StatusLabel->text().toStdString().find("Subscribing"), std::string::npos);
    // Another subscription cannot be started from the dialog while this one runs.
    EXPECT_FALSE(form.SubscribeButton->isEnabled());
    ASSERT_TRUE(wait_for_command());
    EXPECT_TRUE(form.BusyBar->isHidden());
    EXPECT_NE(form.StatusLabel->text().toStdString().find("Subscribed"), std::string::npos)
        << form.StatusLabel->text().toStdString();
    ASSERT_NE(stored().find("Holidays"), nullptr);
    EXPECT_EQ(stored().find("Holidays")->events, 2);
    // The rows are brought up to date some time after the command ends, so the new row is waited
    // for, up to 10 seconds, instead of being expected at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.CalendarsTable->rowCount() == 1; }, 10'000));
    EXPECT_EQ(cell(0, TCalendarsForm::events_column), "2 events");

    // A second feed that is a web page: not subscribed, and the dialog says why.
    form.subscribe(server_->url("page.ics"), "Page");
    ASSERT_TRUE(wait_for_command());
    // rfind() with position 0 looks at the very start alone, so a result of 0 means the text
    // begins with "Failed: ".
    EXPECT_EQ(form.StatusLabel->text().toStdString().rfind("Failed: ", 0), 0u) << form.StatusLabel->text().toStdString();
    EXPECT_EQ(stored().find("Page"), nullptr);

    // The feed changes; Refresh on the selected row brings the change.
    serve("holidays.ics", test_support::all_day_event("h1", "20270101", "New Year") +
                              test_support::all_day_event("h2", "20271225", "Christmas") +
                              test_support::all_day_event("h3", "20271226", "Boxing Day"));
    form.CalendarsTable->selectRow(0);
    form.RefreshButton->click();
    EXPECT_TRUE(runner_->command().busy());
    ASSERT_TRUE(wait_for_command());
    EXPECT_EQ(stored().find("Holidays")->events, 3);
    // The cell is read afresh at each turn of the wait, so it does not matter whether the dialog
    // changes the item or replaces it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell(0, TCalendarsForm::events_column) == "3 events"; }, 10'000));

    // The server is gone: the refresh fails, says so, and the copy stays.
    server_.reset();
    form.refresh();
    ASSERT_TRUE(wait_for_command());
    EXPECT_EQ(form.StatusLabel->text().toStdString().rfind("Failed: ", 0), 0u);
    // The count is still that of the last good refresh, 3; the failure shows in refresh_ok, not in
    // the events.
    EXPECT_EQ(stored().find("Holidays")->events, 3);
    EXPECT_FALSE(stored().find("Holidays")->refresh_ok);
    EXPECT_TRUE(errors_.empty());
}

// The name is compared without regard to case: "holidays" clashes with the stored "Holidays".
TEST_F(CalendarsDialogFeeds, ANameInUseIsRefusedBeforeAnyDownload)
{
    write_config({entry("Holidays", 0x1E6B3A, true, false)});
    TCalendarsForm& form = open();
    form.SubscribeButton->setEnabled(true);
    // The refusal leaves subscribe() as an exception. The call runs inside guard(), as an event
    // handler does, so that it arrives in errors_ as one message and does not end the test.
    widgets::guard(nullptr, [&] { form.subscribe(server_->url("holidays.ics"), "holidays"); });
    ASSERT_EQ(errors_.size(), 1u);
    // No command was started, so nothing can have been downloaded.
    EXPECT_FALSE(runner_->command().busy());
    EXPECT_EQ(stored().calendars.size(), 1u);
    errors_.clear();
}

TEST_F(CalendarsDialogFeeds, AResultAfterTheDialogClosedGoesToTheHintLine)
{
    open().subscribe(server_->url("holidays.ics"), "Holidays");
    // Closes the dialog while the command is still running. The runner owns the command and lives
    // on, so the result arrives with no dialog to show it and goes to the notices hook.
    form_dialog_.reset();
    ASSERT_TRUE(wait_for_command());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_NE(notices_[0].find("Subscribed"), std::string::npos) << notices_[0];
    EXPECT_NE(stored().find("Holidays"), nullptr);
}

TEST(CalendarsSubscribeForm, OkWaitsForAnAddressAndAName)
{
    TSubscribeForm form(nullptr);
    EXPECT_FALSE(form.OkButton->isEnabled());
    form.UrlEdit->setText("webcal://example.org/h.ics");
    EXPECT_FALSE(form.OkButton->isEnabled());
    // A name of spaces alone counts as no name, so OK stays disabled.
    form.NameEdit->setText("  ");
    EXPECT_FALSE(form.OkButton->isEnabled());
    form.NameEdit->setText("Holidays");
    EXPECT_TRUE(form.OkButton->isEnabled());
}

TEST(CalendarCommand, WhatTheCommandSaidInOneLine)
{
    // Lines are joined with "; ", and the newline at the end adds no empty part.
    EXPECT_EQ(session::said_by_command("Holidays: 3 events\nClub: 2 events\n"), "Holidays: 3 events; Club: 2 events");
    // The command's own name is cut from the front, the carriage return and the empty line are
    // dropped, and later colons in the text stay.
    EXPECT_EQ(session::said_by_command("quillmere-messages: Club (x) could not be refreshed: 404\r\n\n"),
              "Club (x) could not be refreshed: 404");
    EXPECT_EQ(session::said_by_command(""), "");
}

}  // namespace
