// Window tests of the window's desktop habits: text typed but not entered is
// asked about at closing, the wheel zooms and moves, Shift+Home brings the
// present to the middle, the normal bounds of a maximised close are kept, and
// dialogs open over the window.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/date_time_panel.h"
#include "app/window_fixture.h"
#include "calendar/block_place.h"
#include "calendar/level.h"
#include "navigation/block_mover.h"
#include "platform/datetime.h"

namespace fs = std::filesystem;

namespace {

// Fixture for tests that start the window from files in a scratch folder. A test first writes the
// settings with view_on or view_on_title, then show() brings up form_, and the answers and
// questions of the dialogs are read from the base class's fields. A test with several rows ends
// each one with form_.reset(), so that the next row starts a new window from the files as they are
// by then.
class DesktopWindow : public test_support::t_window_test {
protected:
    DesktopWindow() : t_window_test("quill_desktop_") {}

    void SetUp() override
    {
        t_window_test::SetUp();
        // Fixes the present at 10:07 on 22 December 2026. The labels expected after Shift+Home
        // ("Tue 22", "Dec", "10 am", "10:00 am") follow from this moment, so changing it means
        // changing them too.
        platform::set_test_clock(platform::encode_date(2026, 12, 22) + platform::encode_time(10, 7, 0, 0));
    }

    // Opened as binary so that the \r\n line ends the tests search for arrive unchanged. A file
    // that cannot be opened gives an empty string, the same as an empty file; use fs::exists where
    // the difference matters.
    std::string read(const std::string& name)
    {
        std::ifstream in(folder_ / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // A view with the block of key at the middle of a 600 x 400 calendar.
    void view_on(const calendar::t_block_key& key, double size)
    {
        // The cell is worked out for a calendar whose corner is at 0,0. Subtracting its centre
        // from 300,200 gives the corner that puts the block in the middle: a cell centred on x =
        // 1000 needs Pos X = -700, for -700 + 1000 = 300.
        const auto cell = calendar::block_cell(key, 2026, {0, 0, size, size});
        // A failed ASSERT leaves only this helper, not the test that called it: the test then goes
        // on without the settings written here.
        ASSERT_TRUE(cell);
        std::ostringstream ini;
        // Seventeen digits carry a double through text without loss. With the stream's default of
        // six, a position such as -1234567.8 would be written as -1.23457e+06 and the block would
        // miss the middle.
        ini.precision(17);
        ini << "[Options]\r\nHints=0\r\n[Top Block]\r\nCentre X=300\r\nCentre Y=200\r\nPos X="
            << 300 - cell->centre_x() << "\r\nPos Y=" << 200 - cell->centre_y() << "\r\nSize X=" << size
            << "\r\nSize Y=" << size << "\r\n";
        write_file("quillmer.ini", ini.str());
    }

    // The middle of a 600 x 400 calendar a few pixels below the top edge of
    // the block of key, on its title band.
    void view_on_title(const calendar::t_block_key& key, double size)
    {
        // As in view_on, but the point placed at 300,200 is four pixels under the cell's top edge.
        // The larger the size, the further the blocks inside the cell lie from that point.
        const auto cell = calendar::block_cell(key, 2026, {0, 0, size, size});
        ASSERT_TRUE(cell);
        std::ostringstream ini;
        ini.precision(17);
        ini << "[Options]\r\nHints=0\r\n[Top Block]\r\nCentre X=300\r\nCentre Y=200\r\nPos X="
            << 300 - cell->centre_x() << "\r\nPos Y=" << 200 - (cell->y + 4) << "\r\nSize X=" << size
            << "\r\nSize Y=" << size << "\r\n";
        write_file("quillmer.ini", ini.str());
    }

    // Days at the middle, on a day of next year, where the edit line is offered.
    TMainForm& show_on_a_day()
    {
        // A key runs year, month, day, hour, minute, with -1 for the units finer than the block:
        // this one is the whole of 15 June 2027. The view has to be written before show(), which
        // opens the window on it.
        view_on({2027, 6, 15, -1, -1}, calendar::level_size[calendar::level_day]);
        show(QSize(600, 400));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot stand in
        // a function that returns a reference.
        EXPECT_TRUE(form_->MessageEdit->isVisible()) << "the edit line is offered";
        return *form_;
    }

    // Types into the edit line as the user would: Enter stores, more typing
    // follows.
    void type(const QString& text) { QTest::keyClicks(form_->MessageEdit, text); }
    void enter() { QTest::keyClick(form_->MessageEdit, Qt::Key_Return); }
};

// Each row enters one message, types more without Enter, and closes in its own way. The entered
// message must be saved whatever becomes of the text still being typed, and Cancel must leave both
// the window and the typed text as they were.
TEST_F(DesktopWindow, TypedTextIsAskedAboutAtEveryKindOfClose)
{
    using widgets::t_answer;
    const struct {
        const char* name;
        t_answer answer;
        void (*close)(TMainForm&);
        bool closes;
        // Says whether closing writes the data file, not whether the unentered text is in it. The
        // No row is true as well, since "Dentist at nine" was entered before; the fate of " and
        // cleaning" is checked from the answer.
        bool stored;
    } rows[] = {
        {"Ctrl+X, Yes: stored as Enter would", t_answer::yes,
         [](TMainForm& f) { QTest::keyClick(f.MessageEdit, Qt::Key_X, Qt::ControlModifier); }, true, true},
        {"Exit, No: closed without it", t_answer::no, [](TMainForm& f) { f.ExitItm->trigger(); }, true, true},
        {"the close box, Cancel: the window stays", t_answer::cancel, [](TMainForm& f) { f.close(); }, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The folder outlives the window, so the file saved by the row before would be loaded
        // again here, and the Cancel row's check that no file exists would fail.
        fs::remove(folder_ / "quillmer.dat");
        typed_text_questions_.clear();
        typed_text_answer_ = r.answer;
        show_on_a_day();
        type(QStringLiteral("Dentist at nine"));
        enter();
        // No Enter after this one. The line still holds the entered message, and the new letters
        // go on from its end, which gives the "Dentist at nine and cleaning" checked in the Cancel
        // row.
        type(QStringLiteral(" and cleaning"));
        r.close(*form_);
        // Must stop the test when the count is wrong, as the next line reads element 0.
        ASSERT_EQ(typed_text_questions_.size(), 1u);
        EXPECT_EQ(typed_text_questions_[0], "Store the text you typed for Tue 15 Jun 2027?");
        EXPECT_EQ(form_->isVisible(), !r.closes);
        if (r.stored) {
            const std::string dat = read("quillmer.dat");
            // The search includes the line end, so the entered message has to be a complete record
            // of its own, even after Yes has stored the longer text too.
            EXPECT_NE(dat.find("  2027   6  15  -1  -1 Dentist at nine\r\n"), std::string::npos) << dat;
            EXPECT_EQ(dat.find("and cleaning") != std::string::npos, r.answer == t_answer::yes) << dat;
        } else {
            EXPECT_FALSE(fs::exists(folder_ / "quillmer.dat")) << "no save before the answer";
            EXPECT_EQ(form_->MessageEdit->text(), QStringLiteral("Dentist at nine and cleaning"));
            // After Cancel the window is still open with its text unentered. A second close
            // answered No shows that the earlier Cancel does not block later closing.
            typed_text_answer_ = t_answer::no;
            form_->close();
            EXPECT_FALSE(form_->isVisible());
        }
        form_.reset();
    }
}

// The counterpart of the test above: no question when the line matches what is stored, when it is
// empty, or when it is hidden. The data file is not removed between rows, so a later row can start
// with the "kept" of an earlier one; each row still ends with nothing to ask about.
TEST_F(DesktopWindow, NothingIsAskedWhenTheEditLineHoldsNothingNew)
{
    const struct {
        const char* name;
        void (*prepare)(TMainForm&);
    } rows[] = {
        {"the block's own message", [](TMainForm& f) {
             QTest::keyClicks(f.MessageEdit, QStringLiteral("kept"));
             QTest::keyClick(f.MessageEdit, Qt::Key_Return);
         }},
        {"an empty edit line over a message", [](TMainForm& f) {
             QTest::keyClicks(f.MessageEdit, QStringLiteral("kept"));
             QTest::keyClick(f.MessageEdit, Qt::Key_Return);
             f.MessageEdit->clear();
         }},
        {"an edit line not offered", [](TMainForm& f) {
             f.MessageEdit->setText(QStringLiteral("typed"));
             // The text differs from the block's message, so only the line's being hidden can keep
             // the question away.
             f.MessageEdit->hide();
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        typed_text_questions_.clear();
        show_on_a_day();
        r.prepare(*form_);
        form_->close();
        EXPECT_TRUE(typed_text_questions_.empty());
        EXPECT_FALSE(form_->isVisible());
        form_.reset();
    }
}

TEST_F(DesktopWindow, AFailingSaveAsksItsOwnQuestionAfterTheTypedText)
{
    typed_text_answer_ = widgets::t_answer::yes;
    show_on_a_day();
    type(QStringLiteral("kept through a failed save"));
    // A directory under the data file's name makes the save fail, as no file can be written there.
    // It is made after the window is up, so that starting is not affected.
    fs::create_directories(folder_ / "quillmer.dat");
    form_->close();
    EXPECT_EQ(typed_text_questions_.size(), 1u);
    ASSERT_EQ(errors_.size(), 1u) << "the save failed after the question";
    EXPECT_TRUE(form_->isVisible());

    fs::remove_all(folder_ / "quillmer.dat");
    form_->close();
    EXPECT_EQ(typed_text_questions_.size(), 1u) << "stored by the first answer: not asked again";
    EXPECT_FALSE(form_->isVisible());
    // The text was typed before the failed save and not typed again, so finding it here shows that
    // the first Yes had put it in the calendar, where it waited for a save that worked.
    EXPECT_NE(read("quillmer.dat").find(" kept through a failed save\r\n"), std::string::npos);
}

// Ending without questions must not decide for the user: the unentered text goes to quillmer.drf,
// in the same record form as the data file, and nothing of it reaches quillmer.dat.
TEST_F(DesktopWindow, AQuietEndAsksNothingAndKeepsTheTypedTextApart)
{
    show_on_a_day();
    type(QStringLiteral("typed when the signal came"));
    EXPECT_EQ(form_->end_session_quietly(), 0);
    EXPECT_TRUE(typed_text_questions_.empty());
    EXPECT_EQ(read("quillmer.dat"), "");
    EXPECT_EQ(read("quillmer.drf"), "  2027   6  15  -1  -1 typed when the signal came\r\n") << "kept for the next start";
}

// Turns the wheel over the middle of a widget. The delta is in Qt's eighths of a degree, 120 to a
// usual notch, with y for the ordinary wheel and x for a sideways one. The event is handled before
// sendEvent returns, so callers can check the result at once, and it may live on the stack.
void wheel(QWidget* at, QPoint angle_delta, Qt::KeyboardModifiers mods = {})
{
    const QPointF middle(at->width() / 2.0, at->height() / 2.0);
    QWheelEvent event(middle, at->mapToGlobal(middle), QPoint(), angle_delta, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(at, &event);
}

TEST_F(DesktopWindow, TheWheelZoomsAboutTheCentreAndMovesWithShiftOrSideways)
{
    const struct {
        const char* name;
        int magnification;
        std::vector<QPoint> deltas;
        Qt::KeyboardModifiers mods;
        // The size ratio is the product of the steps, so two notches give 1.2 * 1.2 = 1.44. The
        // moves are a fifth of the 632 x 340 calendar: 632 / 5 = 126.4 across and 340 / 5 = 68
        // down. Positive values shift the calendar right or down, which brings earlier or higher
        // parts into view.
        double size_ratio, dx, dy;
    } rows[] = {
        {"a notch up zooms in by one auto-zoom step", 0, {{0, 120}}, {}, 1.2, 0, 0},
        {"a notch down zooms out", 0, {{0, -120}}, {}, 1 / 1.2, 0, 0},
        {"the magnification setting's step", 9, {{0, 120}}, {}, 1.8, 0, 0},
        {"two notches: two steps, not accelerated", 0, {{0, 240}}, {}, 1.2 * 1.2, 0, 0},
        {"a touchpad's small deltas make a notch", 0, {{0, 40}, {0, 40}, {0, 40}}, {}, 1.2, 0, 0},
        {"less than a notch does nothing", 0, {{0, 100}}, {}, 1, 0, 0},
        {"Shift moves as Shift+Up", 0, {{0, 120}}, Qt::ShiftModifier, 1, 0, 68},
        {"Shift down moves as Shift+Down", 0, {{0, -120}}, Qt::ShiftModifier, 1, 0, -68},
        {"a sideways wheel moves as Shift+Left", 0, {{120, 0}}, {}, 1, 126.4, 0},
        {"and to the right as Shift+Right", 0, {{-120, 0}}, {}, 1, -126.4, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        show(QSize(632, 340));
        // Set on the running window, after show(), so the step must be worked out from the current
        // setting at each turn of the wheel.
        form_->settings().zoom_magnification = r.magnification;
        auto& m = *form_->block_mover();
        const double size = m.get_size_x();
        // The corner's distance from the centre grows with the size: the zoom is about the centre.
        const double corner_x = m.get_cen_x() - m.get_pos_x(), corner_y = m.get_cen_y() - m.get_pos_y();
        const double x = m.get_pos_x(), y = m.get_pos_y();
        for (QPoint d : r.deltas)
            wheel(form_->CalendarPaintBox, d, r.mods);
        EXPECT_NEAR(m.get_size_x(), size * r.size_ratio, 1e-9);
        EXPECT_NEAR(m.get_size_y(), size * r.size_ratio, 1e-9);
        // Zooming rows check that the corner moved away from the centre in proportion: 100 pixels
        // become 120 at a ratio of 1.2. The other rows keep the size, so the corner's own shift is
        // compared, which is 0 for less than a notch.
        if (r.size_ratio != 1) {
            EXPECT_NEAR(m.get_cen_x() - m.get_pos_x(), corner_x * r.size_ratio, 1e-9);
            EXPECT_NEAR(m.get_cen_y() - m.get_pos_y(), corner_y * r.size_ratio, 1e-9);
        } else {
            EXPECT_NEAR(m.get_pos_x() - x, r.dx, 1e-9);
            EXPECT_NEAR(m.get_pos_y() - y, r.dy, 1e-9);
        }
        // A wheel step is complete when its event is done; it must not leave a continuous zoom
        // running.
        EXPECT_FALSE(form_->ZoomTimer->isActive());
        form_.reset();
    }
}

TEST_F(DesktopWindow, CtrlWheelJumpsALevelAndTheLimitsHold)
{
    show();
    auto& m = *form_->block_mover();
    // One notch goes to the next level's size, and a double delta passes over one: 175, then past
    // 500 to 4800, and one notch back to 500. The sizes are compared exactly because a jump sets
    // the size and does not multiply it.
    wheel(form_->CalendarPaintBox, {0, 120}, Qt::ControlModifier);
    EXPECT_EQ(m.get_size_x(), 175);
    wheel(form_->CalendarPaintBox, {0, 240}, Qt::ControlModifier);
    EXPECT_EQ(m.get_size_x(), 4800);
    wheel(form_->CalendarPaintBox, {0, -120}, Qt::ControlModifier);
    EXPECT_EQ(m.get_size_x(), 500);

    form_->QtrhrItm->trigger();
    for (int i = 0; i < 20; ++i)
        wheel(form_->CalendarPaintBox, {0, 120});
    const double top = m.get_size_x();
    // A step is allowed while the size is still within the limit, so the last one can end beyond
    // it. The top is therefore larger than the limit, and what must hold is that no further step
    // follows.
    EXPECT_GT(top, m.upper_size_limit());
    wheel(form_->CalendarPaintBox, {0, 120});
    EXPECT_EQ(m.get_size_x(), top) << "no step beyond the upper limit";
    for (int i = 0; i < 80; ++i)
        wheel(form_->CalendarPaintBox, {0, -120});
    // At the lower end the size stops exactly on the limit. Eighty notches are far more than
    // needed: at 1.2 each they would shrink the calendar over two million times.
    EXPECT_EQ(m.get_size_x(), m.lower_size_limit());
}

TEST_F(DesktopWindow, ShiftHomeBringsTodayToTheMiddleAndStillReachesTheEditLine)
{
    show_on_a_day();
    const double size = form_->block_mover()->get_size_x();
    form_->MessageEdit->setText(QStringLiteral("typed"));
    form_->MessageEdit->setCursorPosition(5);
    QTest::keyClick(form_->MessageEdit, Qt::Key_Home, Qt::ShiftModifier);
    // With the cursor after the fifth letter, Shift+Home in a line edit selects back to the start.
    // The selection shows that the key did both jobs.
    EXPECT_EQ(form_->MessageEdit->selectedText(), QStringLiteral("typed")) << "the key is not consumed";
    // The labels are filled when the calendar is drawn, and repaint() draws at once, where
    // update() would wait for the event loop.
    form_->CalendarPaintBox->repaint();
    EXPECT_EQ(form_->block_mover()->get_size_x(), size);
    EXPECT_EQ(form_->DayLabel->text(), QStringLiteral("Tue 22"));
    EXPECT_EQ(form_->MonthLabel->text(), QStringLiteral("Dec"));
    EXPECT_EQ(form_->YearLabel->text(), QStringLiteral("2026"));
}

TEST_F(DesktopWindow, ShiftHomeReachesThePresentInOnePressAtEveryLevel)
{
    // The clock: 10:07 on Tue 22 Dec 2026, in the quarter-hour of 10:00. The
    // middle on a block's title band, at a size that draws finer levels:
    // no block of those lies near the middle, yet they are the level shown.
    const struct {
        const char* name;
        calendar::t_block_key from;
        int level;
        bool on_title;
        // The expected labels at the present. Units finer than the level shown stay empty: at
        // months there is no hour or day, at years only the year, which is 2026 in every row.
        const char* hour, *day, *month;
    } rows[] = {
        {"years", {2028, -1, -1, -1, -1}, calendar::level_year, false, "", "", ""},
        {"months", {2027, 6, -1, -1, -1}, calendar::level_month, false, "", "", "Dec"},
        {"days", {2027, 6, 15, -1, -1}, calendar::level_day, false, "", "Tue 22", "Dec"},
        {"hours", {2027, 6, 15, 14, -1}, calendar::level_hour, false, "10 am", "Tue 22", "Dec"},
        {"quarter-hours", {2029, 11, 30, 23, 45}, calendar::level_qtr_hour, false, "10:00 am", "Tue 22", "Dec"},
        {"hours, on a day's title", {2027, 6, 15, -1, -1}, calendar::level_hour, true, "10 am", "Tue 22", "Dec"},
        {"quarter-hours, on a month's title", {2027, 6, -1, -1, -1}, calendar::level_qtr_hour, true, "10:00 am",
         "Tue 22", "Dec"},
        {"quarter-hours, on a day's title", {2028, 2, 29, -1, -1}, calendar::level_qtr_hour, true, "10:00 am",
         "Tue 22", "Dec"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const double size = calendar::level_size[r.level];
        if (r.on_title)
            view_on_title(r.from, size);
        else
            view_on(r.from, size);
        show(QSize(600, 400));
        // The key goes where a real press would: to the widget with the focus, or to the window
        // when none has it.
        QWidget* keys = QApplication::focusWidget() ? QApplication::focusWidget() : form_.get();
        QTest::keyClick(keys, Qt::Key_Home, Qt::ShiftModifier);
        form_->CalendarPaintBox->repaint();
        EXPECT_EQ(form_->block_mover()->get_size_x(), size);
        EXPECT_EQ(form_->HourLabel->text(), QString::fromLatin1(r.hour));
        EXPECT_EQ(form_->DayLabel->text(), QString::fromLatin1(r.day));
        EXPECT_EQ(form_->MonthLabel->text(), QString::fromLatin1(r.month));
        EXPECT_EQ(form_->YearLabel->text(), QStringLiteral("2026"));
        form_.reset();
    }
}

TEST_F(DesktopWindow, EveryDialogOpensCentredOnTheWindowAndOnItsScreen)
{
    // Resized once shown, so that the placement of the first showing is over
    // and the window stays where the test moves it.
    show(QSize(400, 300));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const struct {
        const char* name;
        QAction* TMainForm::*item;
    } dialogs[] = {
        {"About", &TMainForm::AboutItm},           {"Graphics", &TMainForm::GraphicsLevelItm},
        {"Zoom Controls", &TMainForm::ZoomControlsItm}, {"Expiry Days", &TMainForm::ExpiryDays},
        {"the colour dialog", &TMainForm::BlocksItm},    {"the font dialog", &TMainForm::TitlesFontItm},
    };
    // The window in the screen's middle, and off its bottom right corner.
    for (const QPoint at : {QPoint(screen.width() / 2 - 230, screen.height() / 2 - 200),
                            QPoint(screen.right() - 150, screen.bottom() - 100)}) {
        form_->move(at);
        QApplication::processEvents();
        for (const auto& d : dialogs) {
            SCOPED_TRACE(d.name);
            QRect shown;
            // Queued before the command, because trigger() does not return while a modal dialog is
            // open. The timer fires inside the dialog's own event loop, notes where the dialog
            // stands and closes it, which lets trigger() return. If no dialog is found, shown
            // stays null and the check after the trigger ends the test.
            QTimer::singleShot(0, [&] {
                QWidget* dialog = QApplication::activeModalWidget();
                ASSERT_NE(dialog, nullptr);
                shown = dialog->frameGeometry();
                dialog->close();
            });
            (form_.get()->*d.item)->trigger();
            ASSERT_FALSE(shown.isNull());
            const QRect window = form_->frameGeometry();
            EXPECT_TRUE(screen.contains(shown)) << "on the screen";
            // Centring can only be asked for while the window is wholly on the screen. At the
            // corner position the dialog has to be pushed back inside, so touching the window is
            // enough. The one pixel allows for whole-number centres of odd and even sizes.
            if (screen.contains(window)) {
                EXPECT_LE(std::abs(shown.center().x() - window.center().x()), 1);
                EXPECT_LE(std::abs(shown.center().y() - window.center().y()), 1);
            } else {
                EXPECT_TRUE(shown.intersects(window)) << "over the window still";
            }
        }
    }
}

// The help's window, once a command has opened it.
QWidget* help_window()
{
    // A closed help window may still be among the top-level widgets, so visibility is checked as
    // well as the title. With no help open the result is null.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Quillmere Help")))
            return w;
    return nullptr;
}

TEST_F(DesktopWindow, TheTutorialOpensBesideTheWindowOnTheWiderSideAndNeverOverItsMenus)
{
    show(QSize(300, 200));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Before the help is first shown its frame is taken to be the main
    // window's: where the window system draws another, it may be off by that.
    const int slack = (form_->frameGeometry().width() - form_->width()) / 2 + 1;
    const struct {
        const char* name;
        QRect window;  // inside bounds
        // Whether there is room for the help next to the window, and on which side. The side is
        // read only in the rows with room.
        bool beside, right;
    } rows[] = {
        {"at the left: on the right", {screen.left(), screen.top() + 20, 410, 330}, true, true},
        {"at the right: on the left", {screen.right() - 410, screen.top() + 40, 410, 330}, true, false},
        {"filling the screen: over it, below the menus", screen, false, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        form_->setGeometry(r.window);
        QApplication::processEvents();
        const QRect window = form_->frameGeometry();
        form_->TutorialItm->trigger();
        QApplication::processEvents();
        QWidget* help = help_window();
        ASSERT_NE(help, nullptr);
        const QRect shown = help->frameGeometry();
        // The tolerance works the same way in each check: the screen is grown by the slack here,
        // and the help is shrunk by it below. With a frame of 5 pixels at each side the slack is 5
        // + 1 = 6, so overlaps up to that size pass.
        EXPECT_TRUE(screen.adjusted(-slack, -slack, slack, slack).contains(shown)) << "on the screen";
        const QWidget* menus = form_->menuWidget();
        const QRect menu_bar(menus->mapToGlobal(QPoint(0, 0)), menus->size());
        EXPECT_FALSE(shown.adjusted(slack, slack, -slack, -slack).intersects(menu_bar)) << "never over the menus";
        if (r.beside) {
            EXPECT_FALSE(shown.adjusted(slack, slack, -slack, -slack).intersects(window)) << "beside the window";
            EXPECT_EQ(shown.center().x() > window.center().x(), r.right);
        } else {
            EXPECT_NEAR(shown.right(), screen.right(), slack) << "against the wider side's edge";
        }
        // Once open, another request leaves it where it is.
        help->move(help->pos() + QPoint(0, 5));
        // Read back from the window instead of reckoned, since the window system may place it a
        // little differently.
        const QPoint moved = help->pos();
        form_->IndexItm->trigger();
        EXPECT_EQ(help->pos(), moved);
        // Closed so that the next row's request is a first opening again and chooses a place anew.
        help->close();
    }
}

TEST_F(DesktopWindow, ThePanelsLabelsNeverOverlapInEitherDirection)
{
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        // Applies to the whole application, so it is set before the window is made and put back
        // after the loop for the tests that follow.
        QApplication::setLayoutDirection(direction);
        view_on({2027, 9, 8, 10, 15}, calendar::level_size[calendar::level_qtr_hour]);
        show(QSize(600, 400));
        QLabel* labels[] = {form_->HourLabel, form_->DayLabel, form_->MonthLabel, form_->YearLabel};
        ASSERT_EQ(form_->HourLabel->text(), QStringLiteral("10:15 am"));
        ASSERT_EQ(form_->DayLabel->text(), QStringLiteral("Wed 8"));
        // A longer text than the design's room, as some locales' names are.
        form_->MonthLabel->setText(QStringLiteral("September, a long month"));
        // Setting the text by hand bypasses the drawing pass that would lay the panel out, so the
        // layout is called here directly. The labels go in from hour to year.
        app::lay_out_date_time_panel(*form_->DateTimePanel, {labels[0], labels[1], labels[2], labels[3]});
        // Checks the three neighbouring pairs. Each label must be wide enough for its text, and
        // since QRect::right() is the last pixel inside, a strict comparison means that no pixel
        // is shared. Right to left, the earlier label is the one further right.
        for (int i = 0; i + 1 < 4; ++i) {
            const QRect a = labels[i]->geometry(), b = labels[i + 1]->geometry();
            EXPECT_GE(a.width(), labels[i]->fontMetrics().horizontalAdvance(labels[i]->text())) << i;
            if (direction == Qt::LeftToRight)
                EXPECT_LT(a.right(), b.left()) << i;
            else
                EXPECT_LT(b.right(), a.left()) << i;
        }
        for (QLabel* l : labels)
            EXPECT_TRUE(form_->DateTimePanel->rect().contains(l->geometry())) << l->objectName().toStdString();
        form_.reset();
    }
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

// A pass that shows the same date and time leaves the panel as it was; a
// text that changes lays it out again. A label moved by hand stands for a
// layout that a pass would have redone.
TEST_F(DesktopWindow, ThePanelIsLaidOutAgainOnlyWhenALabelsTextChanges)
{
    view_on({2027, 9, 8, 10, 15}, calendar::level_size[calendar::level_qtr_hour]);
    show(QSize(600, 400));
    const QRect laid_out = form_->DayLabel->geometry();
    const QPoint moved = laid_out.topLeft() + QPoint(7, 0);
    form_->DayLabel->move(moved);
    form_->CalendarPaintBox->repaint();
    EXPECT_EQ(form_->DayLabel->pos(), moved);
    ASSERT_EQ(form_->HourLabel->text(), QStringLiteral("10:15 am"));
    // At the day level the hour label goes empty, and the panel narrows.
    form_->block_mover()->jump_magnify(calendar::level_day);
    form_->CalendarPaintBox->repaint();
    EXPECT_EQ(form_->HourLabel->text(), QString());
    // The hand-made shift of 7 pixels is gone, so the layout did run this time.
    EXPECT_NE(form_->DayLabel->pos(), moved);
    EXPECT_EQ(form_->DateTimePanel->x(), form_->frameGeometry().width() / 2 - form_->DateTimePanel->width() / 2);
}

TEST_F(DesktopWindow, AWindowClosedMaximisedRestoresToTheBoundsItHadBefore)
{
    // State=2 is the maximised state. The two sets of bounds differ in every number, so restoring
    // from the wrong one would show in the check after showNormal().
    write_file("quillmer.ini", "[Window]\r\nX=0\r\nY=0\r\nSize X=800\r\nSize Y=600\r\nState=2\r\n"
                               "Normal X=60\r\nNormal Y=50\r\nNormal Size X=500\r\nNormal Size Y=350\r\n");
    show();
    EXPECT_TRUE(form_->isMaximized());
    form_->showNormal();
    QApplication::processEvents();
    EXPECT_EQ(form_->frameGeometry(), QRect(60, 50, 500, 350));

    // Moved and resized by the user, then maximised and closed.
    form_->resize(form_->size() + QSize(20, 10));
    form_->move(70, 40);
    QApplication::processEvents();
    // Taken while the window is still normal; once it is maximised, frameGeometry() gives the
    // large bounds.
    const QRect normal = form_->frameGeometry();
    form_->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(form_->isMaximized());
    form_->close();
    const std::string ini = read("quillmer.ini");
    // Searched for as one piece, so these keys must also follow each other in this order in the
    // file.
    const std::string expected = "State=2\r\nNormal X=" + std::to_string(normal.x()) +
                                 "\r\nNormal Y=" + std::to_string(normal.y()) +
                                 "\r\nNormal Size X=" + std::to_string(normal.width()) +
                                 "\r\nNormal Size Y=" + std::to_string(normal.height()) + "\r\n";
    EXPECT_NE(ini.find(expected), std::string::npos) << ini;
    // 500 + 20 by 350 + 10: confirms that the resize took effect, so the saved bounds are the new
    // ones and not those read at the start.
    EXPECT_EQ(normal.size(), QSize(520, 360));
}

}  // namespace
