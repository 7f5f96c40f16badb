// Window tests of the present moment: the calendar is drawn again when the
// quarter-hour turns, without anything the user does, and such a repaint keeps
// the text being typed for the block at the centre (its draft). Also the saved views that
// the window opens as the default view. The clock is the test clock; the
// present timer is driven by calling its timeout handler.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/window_fixture.h"
#include "calendar/block_place.h"
#include "session/present_clock.h"
#include "navigation/block_mover.h"
#include "platform/datetime.h"
#include "platform/locale_names.h"
#include "platform/program_folder.h"
#include "widgets/top_level.h"

namespace fs = std::filesystem;

namespace {

platform::t_date_time moment(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return platform::encode_date(y, mo, d) + platform::encode_time(h, mi, s, ms);
}

class ClockWindow : public test_support::t_window_test {
protected:
    ClockWindow() : t_window_test("quill_present_") {}

    void TearDown() override
    {
        t_window_test::TearDown();
        EXPECT_TRUE(errors_.empty()) << errors_.front();
    }

    // A settings file whose view has the middle of the block of key at the
    // calendar's middle, with a top-level block of the given size.
    void save_view_on(const calendar::t_block_key& key, double size, bool hints = false)
    {
        const calendar::t_cell block =
            calendar::block_cell(key, platform::decode_date(platform::now()).year, {0, 0, size, size}).value();
        const double cx = block.centre_x(), cy = block.centre_y();
        std::ostringstream ini;
        ini.precision(17);
        ini << "[Options]\r\nHints=" << (hints ? 1 : 0) << "\r\nBitmapped Background=0\r\n"
            << "[Top Block]\r\nCentre X=300\r\nCentre Y=200\r\nPos X=" << 300 - cx << "\r\nPos Y=" << 200 - cy
            << "\r\nSize X=" << size << "\r\nSize Y=" << size << "\r\n";
        write_file("quillmer.ini", ini.str());
    }

    // The present timer runs out at this moment.
    void present_timer_at(platform::t_date_time when)
    {
        platform::set_test_clock(when);
        form_->PresentTimerTimer();
    }

    std::string edit_text() const { return form_->MessageEdit->text().toStdString(); }
};

}  // namespace

TEST(PresentClock, WaitsForTheNextQuarterHourButNeverMoreThanAMinute)
{
    const struct {
        int h, mi, s, ms;
        int wait;
    } rows[] = {
        {10, 7, 0, 0, 60000},  {10, 14, 0, 0, 60000}, {10, 14, 30, 0, 30000}, {10, 14, 59, 999, 1},
        {10, 15, 0, 0, 60000}, {10, 59, 59, 500, 500}, {23, 59, 0, 1, 59999},  {0, 0, 0, 0, 60000},
    };
    for (const auto& r : rows)
        EXPECT_EQ(session::ms_to_present_check(moment(2026, 12, 22, r.h, r.mi, r.s, r.ms)), r.wait)
            << r.h << ":" << r.mi << ":" << r.s << "." << r.ms;
}

TEST_F(ClockWindow, TheTimerIsArmedAtTheStartAndAgainAtEveryTimeout)
{
    platform::set_test_clock(moment(2026, 12, 22, 10, 14, 30));
    TMainForm& f = show();
    EXPECT_TRUE(f.PresentTimer->isActive());
    EXPECT_TRUE(f.PresentTimer->isSingleShot());
    EXPECT_EQ(f.PresentTimer->interval(), 30000);
    present_timer_at(moment(2026, 12, 22, 10, 15, 0, 20));
    EXPECT_TRUE(f.PresentTimer->isActive());
    EXPECT_EQ(f.PresentTimer->interval(), 60000);
    present_timer_at(moment(2026, 12, 22, 10, 29, 59, 750));
    EXPECT_EQ(f.PresentTimer->interval(), 250);
}

TEST_F(ClockWindow, APresentRepaintKeepsTheTextTypedForTheBlock)
{
    platform::set_test_clock(moment(2026, 12, 22, 10, 14, 30));
    write_file("quillmer.dat", "  2026  12  22  10  15 stored\r\n");
    save_view_on({2026, 12, 22, 10, 15}, 95000);
    TMainForm& f = show();
    ASSERT_TRUE(f.MessageEdit->isVisible());
    ASSERT_EQ(edit_text(), "stored");
    EXPECT_EQ(f.HourLabel->text().toStdString(), "10:15 am");

    f.MessageEdit->setFocus();
    f.MessageEdit->selectAll();
    QTest::keyClicks(f.MessageEdit, "draft");
    present_timer_at(moment(2026, 12, 22, 10, 14, 50));
    EXPECT_EQ(edit_text(), "draft");
    EXPECT_TRUE(f.MessageEdit->isVisible());

    // A repaint of any other cause keeps it as well: it is the block's draft.
    f.CalendarPaintBox->repaint();
    EXPECT_EQ(edit_text(), "draft");

    // Once the block has begun, the present repaint takes the line away.
    QTest::keyClicks(f.MessageEdit, " more");
    present_timer_at(moment(2026, 12, 22, 10, 15, 0));
    EXPECT_FALSE(f.MessageEdit->isVisible());
    // Enter reaches nothing there.
    QTest::keyClick(f.MessageEdit, Qt::Key_Return);
    EXPECT_EQ(f.mess_list()->count(), 1);
}

TEST_F(ClockWindow, AtTheNewYearTheYearsMoveOnAndTheCentreBlockWithThem)
{
    platform::set_test_clock(moment(2026, 12, 31, 23, 59, 30));
    write_file("quillmer.dat", "  2028  -1  -1  -1  -1 the year after\r\n");
    save_view_on({2027, -1, -1, -1, -1}, 400);
    TMainForm& f = show();
    ASSERT_EQ(f.YearLabel->text().toStdString(), "2027");
    ASSERT_TRUE(f.MessageEdit->isVisible());
    f.MessageEdit->setFocus();
    QTest::keyClicks(f.MessageEdit, "draft for 2027");
    present_timer_at(moment(2027, 1, 1, 0, 0, 0));
    // The second year block now holds 2028: another block, so its own text.
    EXPECT_EQ(f.YearLabel->text().toStdString(), "2028");
    EXPECT_EQ(edit_text(), "the year after");
}

TEST_F(ClockWindow, TheHintRotationKeepsItsTwoMinuteRule)
{
    platform::set_test_clock(moment(2026, 12, 22, 10, 7));
    save_view_on({2027, -1, -1, -1, -1}, 400, true);
    TMainForm& f = show();
    const auto hint_strip = [&] {
        // The grab paints again, at the same minute: the hint does not change.
        const QImage image = f.CalendarPaintBox->grab().toImage();
        return image.copy(0, image.height() - 30, image.width(), 30);
    };
    const QImage at_start = hint_strip();
    present_timer_at(moment(2026, 12, 22, 10, 8));
    EXPECT_EQ(hint_strip(), at_start) << "one minute on";
    present_timer_at(moment(2026, 12, 22, 10, 9));
    EXPECT_NE(hint_strip(), at_start) << "two minutes on";
}

TEST_F(ClockWindow, ATinySavedSizeOpensAsTheDefaultViewAndStaysFinite)
{
    platform::set_test_clock(moment(2026, 12, 22, 10, 7));
    write_file("quillmer.ini", "[Top Block]\r\nSize X=1E-307\r\nSize Y=1E-307\r\n");
    TMainForm& f = show();
    navigation::t_block_mover& m = *f.block_mover();
    EXPECT_EQ(m.get_size_x(), 100);
    f.DayItm->trigger();
    f.CalendarPaintBox->repaint();
    EXPECT_EQ(m.get_size_x(), 4800);
    EXPECT_TRUE(std::isfinite(m.get_pos_x()));
    EXPECT_TRUE(std::isfinite(m.get_pos_y()));
    // The middle of the default view stays at the middle.
    EXPECT_NEAR(m.get_cen_x() - m.get_pos_x(), 2400, 48);
    EXPECT_NEAR(m.get_cen_y() - m.get_pos_y(), 2400, 48);
}

TEST_F(ClockWindow, EnterWithNoBlockAtTheCentreStoresAndLogsNothing)
{
    // The view of a first start: no year drawn, so no block at the centre.
    platform::set_test_clock(moment(2026, 12, 22, 10, 7));
    TMainForm& f = show();
    ASSERT_FALSE(f.MessageEdit->isVisible());
    f.MessageEdit->setText(QStringLiteral("typed"));
    f.MessageEditKeyDown(Qt::Key_Return);
    EXPECT_EQ(f.mess_list()->count(), 0);
    EXPECT_FALSE(fs::exists(folder_ / "quillmer.log"));
    EXPECT_FALSE(f.ViewItm->isEnabled());
}
