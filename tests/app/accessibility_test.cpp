// Window tests of what a screen reader gets, read through Qt's accessibility
// interfaces offscreen: the calendar area's name and the block at its middle,
// changed when it changes but not at every frame of a zoom; the edit line's
// name; the date/time panel as one text; menu items named by their captions;
// the calendar area taking the keyboard by Tab. (Offscreen there is no
// accessibility bridge, so Qt passes its change events to nobody: that they
// reach a screen reader is the AT-SPI test's part.)
#include <sstream>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/window_fixture.h"
#include "calendar/block_place.h"
#include "calendars/calendar_store.h"
#include "calendars/calendars_world.h"
#include "navigation/block_mover.h"
#include "platform/datetime.h"

namespace {

platform::t_date_time moment(int y, int mo, int d, int h, int mi)
{
    return platform::encode_date(y, mo, d) + platform::encode_time(h, mi, 0, 0);
}

class Accessible : public test_support::t_window_test {
protected:
    Accessible() : t_window_test("quill_accessible_") {}

    void SetUp() override
    {
        t_window_test::SetUp();
        platform::set_test_clock(moment(2026, 12, 22, 10, 7));
    }
    void TearDown() override
    {
        t_window_test::TearDown();
        EXPECT_TRUE(errors_.empty()) << errors_.front();
    }

    // A settings file whose view has the block of key at the calendar's middle.
    void save_view_on(const calendar::t_block_key& key, double size)
    {
        const calendar::t_cell block = calendar::block_cell(key, 2026, {0, 0, size, size}).value();
        const double cx = block.centre_x(), cy = block.centre_y();
        std::ostringstream ini;
        ini.precision(17);
        ini << "[Options]\r\nHints=0\r\nBitmapped Background=0\r\n"
            << "[Top Block]\r\nCentre X=300\r\nCentre Y=200\r\nPos X=" << 300 - cx << "\r\nPos Y=" << 200 - cy
            << "\r\nSize X=" << size << "\r\nSize Y=" << size << "\r\n";
        write_file("quillmer.ini", ini.str());
    }

    static QString text_of(QObject* object, QAccessible::Text kind)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
        return iface ? iface->text(kind) : QStringLiteral("(no interface)");
    }
    QString description() const { return text_of(form_->CalendarPaintBox, QAccessible::Description); }
    QString edit_name() const { return text_of(form_->MessageEdit, QAccessible::Name); }

    // The window as the user has it: active, the keyboard where a paint puts it.
    TMainForm& show_active()
    {
        TMainForm& f = show();
        f.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
        f.CalendarPaintBox->repaint();
        return f;
    }
};

TEST_F(Accessible, TheCalendarIsNamedAndTellsTheBlockAtItsMiddleWithItsMessage)
{
    write_file("quillmer.dat", "  2026  12  22  10  15 Dentist at nine\r\n");
    save_view_on({2026, 12, 22, 10, 15}, 95000);
    TMainForm& f = show();
    QAccessibleInterface* calendar = QAccessible::queryAccessibleInterface(f.CalendarPaintBox);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->text(QAccessible::Name), "Calendar");
    EXPECT_EQ(calendar->childCount(), 0);
    EXPECT_EQ(description(), "Tue 22 Dec 2026 10:15: Dentist at nine");
    EXPECT_EQ(edit_name(), "Message for Tue 22 Dec 2026 10:15");

    // A new message is told.
    f.MessageEdit->setFocus();
    f.MessageEdit->selectAll();
    QTest::keyClicks(f.MessageEdit, "Dentist and cleaning");
    QTest::keyClick(f.MessageEdit, Qt::Key_Return);
    f.CalendarPaintBox->repaint();
    f.CalendarPaintBox->repaint();
    EXPECT_EQ(description(), "Tue 22 Dec 2026 10:15: Dentist and cleaning");

    // Another block at the middle: told, and the edit line named for it.
    f.LevelItmClick(2);
    f.CalendarPaintBox->repaint();
    EXPECT_EQ(description(), "Tue 22 Dec 2026: no message");
    EXPECT_EQ(edit_name(), "Message for Tue 22 Dec 2026");
}

// The shown calendars' events on the middle block are told after its
// message; a hidden calendar's are not.
TEST_F(Accessible, TheMiddleBlockTellsTheOtherCalendarsEventsOnIt)
{
    const calendars::t_calendar_paths paths{folder_.string() + "/"};
    calendars::t_calendar_config config;
    for (const bool shown : {true, false}) {
        calendars::t_calendar_entry e;
        e.name = shown ? "Holidays" : "Hidden";
        e.folder = shown ? "holidays" : "hidden";
        e.rgb = 0x1E6B3A;
        e.shown = shown;
        config.calendars.push_back(e);
        test_support::put_item(paths.copy(e), "a.ics",
                               test_support::feed_of(test_support::all_day_event(e.folder, "20261222", e.name + " day")));
    }
    platform::write_file_atomically(paths.config(), calendars::config_text(config));
    write_file("quillmer.dat", "  2026  12  22  -1  -1 Party\r\n");
    save_view_on({2026, 12, 22, -1, -1}, 9000);
    TMainForm& f = show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            f.CalendarPaintBox->repaint();
            return description() != "Tue 22 Dec 2026: Party";
        },
        10'000));
    EXPECT_EQ(description(), "Tue 22 Dec 2026: Party; Holidays: Holidays day");
}

TEST_F(Accessible, AHeldZoomTellsTheBlockOnceWhenItRestsNotAtEveryFrame)
{
    save_view_on({2026, 12, 22, 10, 15}, 95000);
    TMainForm& f = show();
    const QString before = description();
    const QString before_name = edit_name();
    const QPoint centre(f.CalendarPaintBox->width() / 2, f.CalendarPaintBox->height() / 2);
    QTest::mousePress(f.CalendarPaintBox, Qt::RightButton, {}, centre);
    ASSERT_TRUE(f.ZoomTimer->isActive());
    for (int tick = 0; tick < 40; ++tick) {
        f.ZoomTimerTimer();
        f.CalendarPaintBox->repaint();
    }
    EXPECT_EQ(description(), before) << "not changed while zooming";
    EXPECT_EQ(edit_name(), before_name);
    QTest::mouseRelease(f.CalendarPaintBox, Qt::RightButton, {}, centre);
    f.CalendarPaintBox->repaint();
    EXPECT_NE(description(), before) << "forty steps out leave the quarter-hour";
}

TEST_F(Accessible, ThePanelIsOneTextOfItsLabels)
{
    save_view_on({2026, 12, 22, 10, 15}, 95000);
    TMainForm& f = show();
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(f.DateTimePanel);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->childCount(), 0);
    EXPECT_EQ(panel->role(), QAccessible::StaticText);
    EXPECT_EQ(panel->text(QAccessible::Name), f.HourLabel->text() + " " + f.DayLabel->text() + " " +
                                                   f.MonthLabel->text() + " " + f.YearLabel->text());
    EXPECT_EQ(panel->text(QAccessible::Name), "10:15 am Tue 22 Dec 2026");
}

TEST_F(Accessible, MenuItemsAreNamedByTheirCaptionsWithoutKeys)
{
    TMainForm& f = show();
    int items = 0;
    std::vector<QMenu*> menus;
    for (QAction* top : f.menuBar()->actions())
        menus.push_back(top->menu());
    for (size_t m = 0; m < menus.size(); ++m) {
        QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(menus[m]);
        ASSERT_NE(menu, nullptr);
        for (int i = 0; i < menu->childCount(); ++i) {
            const QString name = menu->child(i)->text(QAccessible::Name);
            EXPECT_FALSE(name.contains('\t')) << name.toStdString();
            EXPECT_FALSE(name.contains("Ctrl")) << name.toStdString();
            ++items;
        }
        for (QAction* action : menus[m]->actions())
            if (action->menu())
                menus.push_back(action->menu());
    }
    EXPECT_GE(items, 19);
    QAccessibleInterface* fonts = QAccessible::queryAccessibleInterface(f.SetFontsItm);
    EXPECT_EQ(fonts->child(1)->text(QAccessible::Name), "Messages...");
    // Ctrl+M still selects the Month level, not the messages font.
    EXPECT_EQ(f.MessagesFontItm->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
}

TEST_F(Accessible, TabGivesTheCalendarTheKeyboardAndItShowsIt)
{
    save_view_on({2026, 12, 22, 10, 15}, 95000);
    TMainForm& f = show_active();
    ASSERT_EQ(QApplication::focusWidget(), f.MessageEdit);
    const QImage unfocused = f.CalendarPaintBox->grab().toImage();

    QTest::keyClick(f.MessageEdit, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), f.CalendarPaintBox);
    EXPECT_TRUE(f.CalendarPaintBox->chosen());
    f.CalendarPaintBox->repaint();
    EXPECT_EQ(QApplication::focusWidget(), f.CalendarPaintBox) << "a paint leaves the keyboard where it is";
    const QImage focused = f.CalendarPaintBox->grab().toImage();
    EXPECT_NE(focused, unfocused) << "the focus shows";
    // The inside is the same calendar, not tinted: only the edge shows it.
    EXPECT_EQ(focused.copy(2, 2, focused.width() - 4, focused.height() - 4),
              unfocused.copy(2, 2, unfocused.width() - 4, unfocused.height() - 4));

    // The Shift keys work there.
    const double size = f.block_mover()->get_size_x();
    QTest::keyClick(f.CalendarPaintBox, Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_LT(f.block_mover()->get_size_x(), size);

    // A click moves the calendar but not the keyboard; Tab goes back.
    QTest::keyClick(f.CalendarPaintBox, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), f.MessageEdit);
    // (Low in the quarter-hour's hour: a block still to come, so the edit
    // line stays.)
    QTest::mouseClick(f.CalendarPaintBox, Qt::LeftButton, {},
                      QPoint(f.CalendarPaintBox->width() / 2, f.CalendarPaintBox->height() - 5));
    ASSERT_TRUE(f.MessageEdit->isVisible());
    f.CalendarPaintBox->repaint();
    EXPECT_EQ(QApplication::focusWidget(), f.MessageEdit);
}

TEST_F(Accessible, TheEditLineGetsTheKeyboardBackWhenItReturns)
{
    save_view_on({2026, 12, 22, 10, 15}, 95000);
    TMainForm& f = show_active();
    ASSERT_EQ(QApplication::focusWidget(), f.MessageEdit);
    // The block begins: the edit line goes, and the keyboard falls to the
    // calendar without the user choosing it.
    platform::set_test_clock(moment(2026, 12, 22, 10, 16));
    f.PresentTimerTimer();
    ASSERT_FALSE(f.MessageEdit->isVisible());
    EXPECT_FALSE(f.CalendarPaintBox->chosen()) << "fallen there, not chosen: no outline";
    platform::set_test_clock(moment(2026, 12, 22, 10, 7));
    f.PresentTimerTimer();
    ASSERT_TRUE(f.MessageEdit->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.MessageEdit);
}

}  // namespace
