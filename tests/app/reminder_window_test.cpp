// Window tests of the reminders: the window gives each due reminder once,
// through a fake notifier, as the test clock is moved ahead, back, across
// midnight and over a suspend; a second start gives none again; "Show"
// brings the block to the middle; without a service the window says so in
// the hint line and shows no box.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/dbus_notifier.h"
#include "session/notifier.h"
#include "session/reminder_desk.h"
#include "app/window_fixture.h"
#include "calendar/block_place.h"
#include "calendar/level.h"
#include "navigation/block_mover.h"
#include "navigation/block_place.h"
#include "calendars/calendar_store.h"
#include "calendars/calendars_world.h"
#include "platform/datetime.h"

namespace fs = std::filesystem;

namespace {

// Drives the real main window under a test clock and compares the texts handed to a fake notifier
// with those expected. The fixture registers a maker that builds the fake; each fake writes its
// calls into a record owned by the test, so calls add up across window restarts. A test writes the
// message and settings files, sets the clock and shows the window, in that order, then moves the
// clock and calls the timer handler by hand. A fake also leaves a pointer to itself in the record,
// through which a test plays the user's "Show".
platform::t_date_time moment(int y, int mo, int d, int h, int mi)
{
    return platform::encode_date(y, mo, d) + platform::encode_time(h, mi, 0, 0);
}

struct t_call {
    std::string title, body;
};

// What the fake notifier saw, kept by the test across the windows it makes.
struct t_desktop {
    std::vector<t_call> calls;
    bool service = true;
    // A service that takes the calls and never answers: they wait here.
    bool silent = false;
    std::vector<session::t_notifier::t_done> unanswered;
    session::t_notifier* notifier = nullptr;
};

class t_fake_notifier : public session::t_notifier {
public:
    explicit t_fake_notifier(t_desktop& desktop) : desktop_(desktop) { desktop_.notifier = this; }
    ~t_fake_notifier() override { desktop_.notifier = nullptr; }
    void notify(const std::string& title, const std::string& body, t_done done) override
    {
        if (!desktop_.service) {
            done({std::nullopt, "org.freedesktop.Notifications was not provided by any .service files", false});
            return;
        }
        desktop_.calls.push_back({title, body});
        if (desktop_.silent)
            desktop_.unanswered.push_back(std::move(done));
        else
            done({static_cast<uint32_t>(desktop_.calls.size()), {}, false});
    }

private:
    t_desktop& desktop_;
};

class ReminderWindow : public test_support::t_window_test {
protected:
    ReminderWindow() : t_window_test("quill_remind_") {}

    void SetUp() override
    {
        t_window_test::SetUp();
        // The maker captures this fixture, so it has to be registered before a window is shown and
        // taken out again in TearDown.
        app::set_notifier_maker([this] { return std::make_unique<t_fake_notifier>(desktop_); });
    }
    void TearDown() override
    {
        t_window_test::TearDown();
        app::set_notifier_maker(nullptr);
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(errors_.empty()) << errors_.front();
    }

    // The messages of every level on 23 and 24 March 2027.
    void write_messages()
    {
        write_file("quillmer.dat",
                   "  2027  -1  -1  -1  -1 year\r\n"
                   "  2027   3  -1  -1  -1 month\r\n"
                   "  2027   3  23  -1  -1 day\r\n"
                   "  2027   3  23  10  -1 hour\r\n"
                   "  2027   3  23  10  45 quarter\r\n"
                   "  2027   3  23  11  -1 eleven\r\n"
                   "  2027   3  24   0  -1 midnight hour\r\n"
                   "  2027   3  24  -1  -1 next day\r\n");
    }

    // Replaces the whole settings file. An empty section leaves the reminder settings at the
    // program's defaults.
    void settings(const std::string& reminders_section)
    {
        write_file("quillmer.ini", "[Options]\r\nHints=0\r\nBitmapped Background=0\r\n" + reminders_section);
    }

    void start_at(platform::t_date_time when)
    {
        // The clock comes first because reminders already due are given during the start itself.
        platform::set_test_clock(when);
        show();
    }
    void present_timer_at(platform::t_date_time when)
    {
        platform::set_test_clock(when);
        form_->PresentTimerTimer();
    }

    // The texts of the reminders given: the body's second line.
    std::vector<std::string> given() const
    {
        std::vector<std::string> out;
        // Skips the line with the block's time. In a body without a line break, find gives npos,
        // and npos + 1 wraps to 0, so the whole body is kept.
        for (const t_call& c : desktop_.calls)
            out.push_back(c.body.substr(c.body.find('\n') + 1));
        return out;
    }

    // Destroyed before the inherited form_, while the fake's destructor still writes here; the
    // window must therefore be gone before the fixture is.
    t_desktop desktop_;
};

TEST_F(ReminderWindow, EachDueReminderIsGivenOnceWhateverTheClockDoes)
{
    using v = std::vector<std::string>;
    struct row {
        const char* name;
        platform::t_date_time start;
        std::vector<platform::t_date_time> moves;
        std::vector<std::string> given;
    };
    // Expected texts are in the order given. "year" and "month" appear in no row. After the
    // suspend, the 10:00 hour and its 10:45 quarter have both ended at 11:00 and are dropped,
    // while "eleven" is just beginning. In the last row "hour" comes last, because it is given
    // only once the clock is back at 9:50.
    const row rows[] = {
        {"the clock runs on",
         moment(2027, 3, 23, 9, 0),
         {moment(2027, 3, 23, 9, 49), moment(2027, 3, 23, 9, 50), moment(2027, 3, 23, 10, 0),
          moment(2027, 3, 23, 10, 35), moment(2027, 3, 23, 10, 50), moment(2027, 3, 23, 11, 30)},
         v{"day", "hour", "quarter", "eleven"}},
        {"the clock is set back after a reminder",
         moment(2027, 3, 23, 9, 55),
         {moment(2027, 3, 23, 9, 40), moment(2027, 3, 23, 9, 50), moment(2027, 3, 23, 9, 56)},
         v{"day", "hour"}},
        {"across midnight",
         moment(2027, 3, 23, 23, 45),
         {moment(2027, 3, 23, 23, 50), moment(2027, 3, 23, 23, 59), moment(2027, 3, 24, 0, 0),
          moment(2027, 3, 24, 0, 30)},
         v{"day", "midnight hour", "next day"}},
        {"a suspend of five hours: what has not ended yet",
         moment(2027, 3, 23, 6, 0),
         {moment(2027, 3, 23, 11, 0), moment(2027, 3, 23, 11, 15)},
         v{"day", "eleven"}},
        {"a clock a day ahead, then back",
         moment(2027, 3, 23, 9, 0),
         {moment(2027, 3, 24, 0, 30), moment(2027, 3, 23, 9, 50), moment(2027, 3, 24, 0, 30)},
         v{"day", "midnight hour", "next day", "hour"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        form_.reset();
        // The rows share one folder, and what was given is remembered across starts. Left in
        // place, the file would hold back "day" in the next row.
        fs::remove(folder_ / "quillmer.rem");
        desktop_.calls.clear();
        write_messages();
        settings("");
        start_at(r.start);
        for (const platform::t_date_time when : r.moves)
            present_timer_at(when);
        EXPECT_EQ(given(), r.given);
        for (const t_call& c : desktop_.calls)
            EXPECT_EQ(c.title, "Quillmere");
    }
    ASSERT_FALSE(desktop_.calls.empty());
    // Checks the full body once, on the last row, whose final call is "hour": the block's time, a
    // line break, then the message.
    EXPECT_EQ(desktop_.calls.back().body, "Tue 23 Mar 2027 10:00\nhour");
}

TEST_F(ReminderWindow, ASecondStartGivesNoReminderAgain)
{
    write_messages();
    // With 30 minutes' notice, "hour" is due at 9:30 and "quarter" at 10:15, while "eleven" waits
    // until 10:30 and so stays out of both lists.
    settings("[Reminders]\r\nOn=1\r\nMinutes Before=30\r\n");
    start_at(moment(2027, 3, 23, 9, 31));
    EXPECT_EQ(given(), (std::vector<std::string>{"day", "hour"}));
    form_.reset();
    start_at(moment(2027, 3, 23, 9, 40));
    present_timer_at(moment(2027, 3, 23, 10, 15));
    EXPECT_EQ(given(), (std::vector<std::string>{"day", "hour", "quarter"}));
    EXPECT_TRUE(fs::exists(folder_ / "quillmer.rem"));
}

TEST_F(ReminderWindow, TheTimerWaitsForTheNextReminderOrTheNextLookAtTheClock)
{
    write_messages();
    settings("[Reminders]\r\nMinutes Before=0\r\n");
    // Date-times count in days, so 30 seconds is 30 / 86400.
    start_at(moment(2027, 3, 23, 9, 59) + 30.0 / 86400);  // "hour" falls due in 30 s
    EXPECT_EQ(form_->PresentTimer->remainingTime() <= 30000, true);
    // The timer runs on real time while the test clock stands still, so up to five seconds may
    // pass in showing the window. A stopped timer reports -1, which passes the check above and
    // fails here.
    EXPECT_GT(form_->PresentTimer->remainingTime(), 25000);
    present_timer_at(moment(2027, 3, 23, 10, 0));
    EXPECT_EQ(given(), (std::vector<std::string>{"day", "hour"}));
}

TEST_F(ReminderWindow, OffGivesNothing)
{
    write_messages();
    settings("[Reminders]\r\nOn=0\r\nMinutes Before=10\r\n");
    // Even "day", which the other tests get at the start, must not come.
    start_at(moment(2027, 3, 23, 9, 0));
    present_timer_at(moment(2027, 3, 23, 9, 50));
    EXPECT_TRUE(desktop_.calls.empty());
}

TEST_F(ReminderWindow, AMessageEnteredLateIsRemindedAtOnceAndAChangeAgain)
{
    // The view has the quarter-hour 10:15 at the middle.
    const calendar::t_cell qtr_hr = calendar::block_cell({2027, 3, 23, 10, 15}, 2027, {0, 0, 95000, 95000}).value();
    const double cx = qtr_hr.centre_x(), cy = qtr_hr.centre_y();
    std::ostringstream ini;
    ini.precision(17);
    ini << "[Options]\r\nHints=0\r\nBitmapped Background=0\r\n[Top Block]\r\nCentre X=300\r\nCentre Y=200\r\nPos X="
        << 300 - cx << "\r\nPos Y=" << 200 - cy << "\r\nSize X=95000\r\nSize Y=95000\r\n";
    write_file("quillmer.ini", ini.str());
    platform::set_test_clock(moment(2027, 3, 23, 10, 10));
    TMainForm& f = show(QSize(600, 400));
    ASSERT_TRUE(f.MessageEdit->isVisible());
    f.MessageEdit->setFocus();
    QTest::keyClicks(f.MessageEdit, "call Ann");
    QTest::keyClick(f.MessageEdit, Qt::Key_Return);
    EXPECT_EQ(given(), std::vector<std::string>{"call Ann"});
    f.MessageEdit->selectAll();
    QTest::keyClicks(f.MessageEdit, "call Bob");
    QTest::keyClick(f.MessageEdit, Qt::Key_Return);
    EXPECT_EQ(given(), (std::vector<std::string>{"call Ann", "call Bob"}));
    // Deleted before its time: nothing.
    f.MessageEdit->clear();
    QTest::keyClick(f.MessageEdit, Qt::Key_Return);
    present_timer_at(moment(2027, 3, 23, 10, 12));
    EXPECT_EQ(desktop_.calls.size(), 2u);
}

TEST_F(ReminderWindow, ShowBringsTheBlockToTheMiddleAtItsOwnLevelWithItsText)
{
    // From the first start's view, where no block can be read.
    const struct {
        const char* name;
        uint32_t id;
        calendar::t_block_key key;
        int level;
        const char* hour;
        const char* text;
        bool offered;  // the block has not begun: its text may be changed
    } rows[] = {
        {"the day's reminder", 1, {2027, 3, 23, -1, -1}, calendar::level_day, "", "day", false},
        {"the hour's", 2, {2027, 3, 23, 10, -1}, calendar::level_hour, "10 am", "hour", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        desktop_.calls.clear();
        fs::remove(folder_ / "quillmer.rem");
        write_messages();
        settings("");
        start_at(moment(2027, 3, 23, 9, 50));
        ASSERT_EQ(given(), (std::vector<std::string>{"day", "hour"}));
        navigation::t_block_mover& mover = *form_->block_mover();
        ASSERT_LT(mover.get_size_x(), calendar::level_size[calendar::level_year]);
        desktop_.notifier->on_show(r.id);
        form_->CalendarPaintBox->repaint();
        const auto middle = navigation::block_middle(mover, r.key, 2027);
        ASSERT_TRUE(middle);
        EXPECT_NEAR(middle->first, mover.get_cen_x(), 1e-6);
        EXPECT_NEAR(middle->second, mover.get_cen_y(), 1e-6);
        EXPECT_EQ(mover.get_size_x(), calendar::level_size[r.level]);
        EXPECT_EQ(form_->DayLabel->text(), QStringLiteral("Tue 23"));
        EXPECT_EQ(form_->HourLabel->text(), QString::fromLatin1(r.hour));
        EXPECT_EQ(form_->MessageEdit->isVisible(), r.offered);
        EXPECT_EQ(form_->MessageEdit->text(), QString::fromLatin1(r.text)) << "the centre block's text";
        desktop_.notifier->on_show(99);  // not ours: nothing moves
        EXPECT_EQ(mover.get_size_x(), calendar::level_size[r.level]);
        EXPECT_NEAR(navigation::block_middle(mover, r.key, 2027)->first, mover.get_cen_x(), 1e-6);
        form_.reset();
    }
}

TEST_F(ReminderWindow, WithoutAServiceTheHintLineSaysSoAndNoBoxShows)
{
    write_messages();
    settings("");
    desktop_.service = false;
    start_at(moment(2027, 3, 23, 9, 50));
    EXPECT_NE(form_->notice().find("Reminders cannot be shown"), std::string::npos) << form_->notice();
    // Nothing was delivered, so nothing may be recorded as given; a record here would suppress the
    // later attempt.
    EXPECT_FALSE(fs::exists(folder_ / "quillmer.rem"));
    // The service comes later: what is still of use is given then.
    desktop_.service = true;
    present_timer_at(moment(2027, 3, 23, 9, 51));
    EXPECT_EQ(given(), (std::vector<std::string>{"day", "hour"}));
}

TEST_F(ReminderWindow, AServiceThatDoesNotAnswerIsAskedOnceAndAgainOnlyAtTheNextQuarterHour)
{
    write_messages();
    settings("");
    desktop_.silent = true;
    start_at(moment(2027, 3, 23, 9, 50));
    // Asked without waiting: the day's and the hour's reminders are on their way.
    EXPECT_EQ(given(), (std::vector<std::string>{"day", "hour"}));
    // Checks while the calls wait ask nothing again.
    present_timer_at(moment(2027, 3, 23, 9, 51));
    EXPECT_EQ(desktop_.calls.size(), 2u);
    // The calls' time runs out.
    platform::set_test_clock(moment(2027, 3, 23, 9, 52));
    for (auto& done : std::exchange(desktop_.unanswered, {}))
        done({std::nullopt, "Did not receive a reply", true});
    EXPECT_NE(form_->notice().find("does not answer"), std::string::npos) << form_->notice();
    EXPECT_FALSE(fs::exists(folder_ / "quillmer.rem"));
    // Not asked again before the quarter-hour, however often the clock is looked at.
    present_timer_at(moment(2027, 3, 23, 9, 53));
    present_timer_at(moment(2027, 3, 23, 9, 59));
    EXPECT_EQ(desktop_.calls.size(), 2u);
    // At the quarter-hour the service is tried again and, answering now, takes them.
    desktop_.silent = false;
    present_timer_at(moment(2027, 3, 23, 10, 0));
    EXPECT_EQ(given(), (std::vector<std::string>{"day", "hour", "day", "hour"}));
    present_timer_at(moment(2027, 3, 23, 10, 1));
    EXPECT_EQ(desktop_.calls.size(), 4u) << "given once answered";
}

TEST(ReminderDeskTimes, TheNextQuarterHourIsTheFirstBoundaryAfterNow)
{
    const struct {
        platform::t_date_time now, next;
    } cases[] = {
        {moment(2027, 3, 23, 9, 52), moment(2027, 3, 23, 10, 0)},
        {moment(2027, 3, 23, 10, 0), moment(2027, 3, 23, 10, 15)},
        {moment(2027, 3, 23, 23, 50), moment(2027, 3, 24, 0, 0)},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(session::next_quarter_hour(c.now), c.next, 1e-9);
}

}  // namespace

namespace {

// Something other than a file at quillmer.rem: refused with one notice, and
// reminders go on, remembered for the run. A link is written through to its
// target, as for every other file of the program.
TEST_F(ReminderWindow, AFifoOrFolderAtTheGivenFileIsRefusedAndRemindersGoOn)
{
    const fs::path rem = folder_ / "quillmer.rem";
    struct row {
        const char* name;
        std::function<void()> make;
    };
    const row rows[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(rem.c_str(), 0600), 0); }},
        {"a folder", [&] { fs::create_directory(rem); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        form_.reset();
        fs::remove_all(rem);
        desktop_.calls.clear();
        r.make();
        write_messages();
        settings("");
        start_at(moment(2027, 3, 23, 9, 0));
        present_timer_at(moment(2027, 3, 23, 9, 50));
        present_timer_at(moment(2027, 3, 23, 9, 51));
        EXPECT_EQ(given(), (std::vector<std::string>{"day", "hour"})) << "each once";
        EXPECT_NE(form_->notice().find("quillmer.rem"), std::string::npos) << form_->notice();
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(rem))) << "left as it is";
    }
    form_.reset();
    fs::remove_all(rem);
    const fs::path target = folder_ / "elsewhere.rem";
    fs::create_symlink(target, rem);
    desktop_.calls.clear();
    start_at(moment(2027, 3, 23, 9, 50));
    EXPECT_EQ(given(), (std::vector<std::string>{"day", "hour"}));
    EXPECT_TRUE(fs::is_symlink(rem));
    EXPECT_TRUE(fs::is_regular_file(target));
}

// Two other calendars, each with the day's event and the ten o'clock hour:
// only the one whose reminders are on is reminded, with its name in the
// notification's title, beside a message of the same text on the same
// block, whether the messages' own reminders are on or off; a second start
// gives none again.
TEST_F(ReminderWindow, AnOtherCalendarIsRemindedOnlyWhenTurnedOnForIt)
{
    const calendars::t_calendar_paths paths{folder_.string() + "/"};
    calendars::t_calendar_config config;
    for (const bool on : {true, false}) {
        calendars::t_calendar_entry e;
        e.name = on ? "Club" : "Holidays";
        e.folder = on ? "club" : "holidays";
        e.rgb = 0x204080;
        e.reminders = on;
        config.calendars.push_back(e);
        test_support::put_item(
            paths.copy(e), "a.ics",
            test_support::feed_of(test_support::all_day_event(e.folder + "1", "20270323", e.name + " day") +
                                  "BEGIN:VEVENT\r\nUID:" + e.folder + "2\r\nDTSTAMP:20261201T000000Z\r\n"
                                  "DTSTART:20270323T100000\r\nDTEND:20270323T110000\r\nSUMMARY:Match\r\n"
                                  "END:VEVENT\r\n"));
    }
    platform::write_file_atomically(paths.config(), calendars::config_text(config));
    write_file("quillmer.dat", "  2027   3  23  10  -1 Match\r\n");

    struct row {
        const char* messages_on;
        std::vector<std::string> hour_titles;
    };
    for (const row& r : {row{"1", {"Quillmere", "Quillmere: Club"}}, row{"0", {"Quillmere: Club"}}}) {
        SCOPED_TRACE(r.messages_on);
        form_.reset();
        desktop_.calls.clear();
        fs::remove(folder_ / "quillmer.rem");
        settings(std::string("[Reminders]\r\nOn=") + r.messages_on + "\r\nMinutes Before=10\r\n");
        start_at(moment(2027, 3, 23, 9, 0));
        // The calendars are read off the window's thread; the day's reminder comes then.
        ASSERT_TRUE(QTest::qWaitFor([&] { return desktop_.calls.size() == 1; }, 10'000));
        EXPECT_EQ(desktop_.calls[0].title, "Quillmere: Club");
        EXPECT_EQ(desktop_.calls[0].body, "Tue 23 Mar 2027\nClub day");
        present_timer_at(moment(2027, 3, 23, 9, 50));
        std::vector<std::string> titles;
        for (size_t i = 1; i < desktop_.calls.size(); ++i) {
            titles.push_back(desktop_.calls[i].title);
            EXPECT_EQ(desktop_.calls[i].body, "Tue 23 Mar 2027 10:00\nMatch");
        }
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(titles, r.hour_titles);
    }

    form_.reset();
    desktop_.calls.clear();
    start_at(moment(2027, 3, 23, 9, 55));
    QTest::qWait(500);
    present_timer_at(moment(2027, 3, 23, 9, 56));
    EXPECT_TRUE(desktop_.calls.empty());
}

}  // namespace
