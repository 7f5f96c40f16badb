// Window tests on the real main window, offscreen, driven by QtTest's mouse
// and key functions. The clock, the locale and the program folder are fixed
// by the fixture; the zoom timer is driven by calling its tick handler.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/window_fixture.h"
#include "navigation/block_mover.h"
#include "platform/datetime.h"
#include "platform/locale_names.h"
#include "platform/program_folder.h"
#include "support/image_difference.h"
#include "widgets/top_level.h"

namespace fs = std::filesystem;

namespace {

class MainWindow : public test_support::t_window_test {
protected:
    MainWindow() : t_window_test("quill_window_") {}

    void SetUp() override
    {
        t_window_test::SetUp();
        platform::set_test_clock(platform::encode_date(2026, 12, 22) + platform::encode_time(10, 7, 0, 0));
    }

    QPoint centre() const
    {
        return {form_->CalendarPaintBox->width() / 2, form_->CalendarPaintBox->height() / 2};
    }

    navigation::t_block_mover& mover() { return *form_->block_mover(); }

    void press(Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(form_->CalendarPaintBox, button, mods, at);
    }
    void release(Qt::MouseButton button, QPoint at)
    {
        QTest::mouseRelease(form_->CalendarPaintBox, button, {}, at);
    }
    // Keys go where the system sends them: to the control with the focus.
    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : form_.get(), k, mods);
    }
    void resize_outer(int width, int height)
    {
        const QSize frame = form_->frameGeometry().size() - form_->size();
        form_->resize(width - frame.width(), height - frame.height());
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(MainWindow, TheFilesLieInTheProgramFolder)
{
    TMainForm& f = show();
    const std::string folder = folder_.string() + "/";
    EXPECT_EQ(f.settings_path(), folder + "quillmer.ini");
    EXPECT_EQ(f.log_path(), folder + "quillmer.log");
    EXPECT_EQ(f.message_path(), folder + "quillmer.dat");
    EXPECT_EQ(f.backup_path(), folder + "quillmer.bak");
    EXPECT_EQ(f.help_file(), folder + "Quillmer.hlp");
}

TEST(ProgramFolderOfTheExecutable, DoesNotDependOnTheCurrentFolder)
{
    const fs::path before = fs::current_path();
    const std::string expected = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
    fs::current_path("/");
    EXPECT_EQ(platform::program_folder(), expected);
    fs::current_path(before);
}

TEST_F(MainWindow, MenuHoldsEveryItemWithItsCaptionAndShortcut)
{
    TMainForm& f = show();
    const struct {
        QAction* item;
        const char* caption;
        const char* shortcut;
    } rows[] = {
        {f.ViewItm, "View &Log...", "Ctrl+L"},
        {f.ExitItm, "E&xit", "Ctrl+X"},
        {f.YrItm, "&Year", "Ctrl+Y"},
        {f.MthhItm, "&Month", "Ctrl+M"},
        {f.DayItm, "&Day", "Ctrl+D"},
        {f.HrItm, "&Hour", "Ctrl+H"},
        {f.QtrhrItm, "&Qtr. Hour", "Ctrl+Q"},
        {f.RepeatItm, "&Repeat...", "Ctrl+R"},
        {f.HintItm, "&Hints", ""},
        {f.ZoomControlsItm, "&Zoom Controls...", "Ctrl+Z"},
        {f.TitlesFontItm, "&Titles (Font and Color only)...", "Ctrl+T"},
        // Shown beside the caption only: Ctrl+M is the Month level's.
        {f.MessagesFontItm, "&Messages...", "Ctrl+M"},
        {f.BlocksItm, "&Blocks...", "Ctrl+B"},
        {f.CrossHairItm, "&Crosshair...", "Ctrl+C"},
        {f.BackgroundItm, "Bac&kground...", "Ctrl+K"},
        {f.GraphicsLevelItm, "&Graphics...", "Ctrl+G"},
        {f.ExpiryDays, "&Expiry Days...", "Ctrl+E"},
        {f.TutorialItm, "&Tutorial...", ""},
        {f.IndexItm, "&Index...", "F1"},
        {f.AboutItm, "&About...", "Ctrl+A"},
    };
    for (const auto& row : rows) {
        ASSERT_NE(row.item, nullptr) << row.caption;
        EXPECT_EQ(row.item->text().toStdString(), row.caption);
        EXPECT_EQ(row.item->shortcut().toString().toStdString(), row.shortcut) << row.caption;
    }
    EXPECT_TRUE(f.HintItm->isCheckable());
    EXPECT_EQ(f.MessagesFontItm->shortcutContext(), Qt::WidgetShortcut);

    std::vector<std::string> menus;
    for (QAction* menu : f.menuBar()->actions())
        menus.push_back(menu->text().toStdString());
    EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&Level", "&Message", "&Options", "&Help"}));
    EXPECT_EQ(f.SetFontsItm->title().toStdString(), "Set &Fonts...");
    EXPECT_EQ(f.SetColrsItm->title().toStdString(), "Set &Colors...");
    EXPECT_EQ(f.TitlesFontItm->parent(), f.SetFontsItm);
    EXPECT_EQ(f.BackgroundItm->parent(), f.SetColrsItm);
}

TEST_F(MainWindow, LayoutFollowsTheDesign)
{
    TMainForm& f = show();
    EXPECT_EQ(f.windowTitle().toStdString(), "Quillmere");
    EXPECT_EQ(f.ButtonPanel->height(), 57);
    EXPECT_EQ(f.MessageEdit->x(), 3);
    EXPECT_EQ(f.MessageEdit->width(), f.ButtonPanel->width() - 6);
    EXPECT_EQ(f.DateTimePanel->size(), QSize(205, 25));
    // The paint box sits inside a one-pixel bevel.
    EXPECT_EQ(f.CalendarPanel->size(), f.CalendarPaintBox->size() + QSize(2, 2));
    EXPECT_FALSE(f.ZoomTimer->isActive());
}

// The paint box draws straight onto the window's backing store: what the
// window shows is what the same pass draws through an image of the box
// (the widget's grab), pixel for pixel, and nothing of the calendar spills
// beyond the box.
TEST_F(MainWindow, ThePaintBoxShowsOnTheWindowWhatItDrawsThroughAnImage)
{
    TMainForm& f = show(QSize(632, 340));
    f.MthhItm->trigger();
    // A text's first drawing takes another path than its later ones, a
    // level apart in a few pixels: both compared drawings are later ones.
    // (Both are drawn in bands by canvases of their own, which hand texts
    // to one another as the cuts move; a text's mask made by another canvas
    // was seen to differ by one level in a few pixels, hence the level
    // allowed.)
    f.CalendarPaintBox->repaint();
    f.CalendarPaintBox->repaint();
    const QPoint at = f.CalendarPaintBox->mapTo(&f, QPoint(0, 0));
    const QSize box = f.CalendarPaintBox->size();
    const QImage shown = f.screen()->grabWindow(f.winId(), at.x(), at.y(), box.width(), box.height()).toImage();
    const QImage drawn = f.CalendarPaintBox->grab().toImage();
    ASSERT_EQ(shown.size(), box);
    const test_support::t_difference d = test_support::difference(shown.convertToFormat(QImage::Format_RGB32),
                                                                  drawn.convertToFormat(QImage::Format_RGB32));
    EXPECT_LE(d.most, 1);
    EXPECT_LE(d.pixels, 100);
    // The panel's bevel round the box is one line of one colour on each
    // side, not the calendar's textured background.
    const QImage frame = f.screen()->grabWindow(f.winId(), at.x() - 1, at.y() - 1, box.width() + 2, box.height() + 2)
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const auto uniform = [&](QPoint from, QPoint step, int n) {
        for (int i = 1; i < n; ++i)
            if (frame.pixel(from + step * i) != frame.pixel(from))
                return false;
        return true;
    };
    EXPECT_TRUE(uniform({1, 0}, {1, 0}, box.width()));
    EXPECT_TRUE(uniform({1, box.height() + 1}, {1, 0}, box.width()));
    EXPECT_TRUE(uniform({0, 1}, {0, 1}, box.height()));
    EXPECT_TRUE(uniform({box.width() + 1, 1}, {0, 1}, box.height()));
    EXPECT_FALSE(uniform({1, 1}, {1, 0}, box.width())) << "the calendar's top row";
}

TEST_F(MainWindow, MinimumSizeSnapsBackInTheOffendingDirection)
{
    TMainForm& f = show();
    resize_outer(800, 600);
    resize_outer(300, 500);
    EXPECT_EQ(f.frameGeometry().width(), 410);
    EXPECT_EQ(f.frameGeometry().height(), 500);
    resize_outer(600, 100);
    EXPECT_EQ(f.frameGeometry().width(), 600);
    EXPECT_EQ(f.frameGeometry().height(), 171);
}

// For its first seconds the window watches for the window manager's frame
// to put its placement right; a resize made meanwhile (here on the
// offscreen platform, whose frame is known at once) is kept, not undone at
// the watch's next look.
TEST_F(MainWindow, AResizeWhileThePlacementWatchesIsKept)
{
    TMainForm& f = show();
    resize_outer(800, 600);
    QTest::qWait(300);
    EXPECT_EQ(f.frameGeometry().size(), QSize(800, 600));
}

TEST_F(MainWindow, DateTimePanelStaysCentredOnTheOuterWidth)
{
    TMainForm& f = show();
    for (int width : {410, 641, 800, 1001}) {
        resize_outer(width, 400);
        EXPECT_EQ(f.DateTimePanel->x(), f.frameGeometry().width() / 2 - 205 / 2) << width;
        EXPECT_EQ(f.MessageEdit->width(), f.ButtonPanel->width() - 6);
    }
}

TEST_F(MainWindow, PressesInsideTheCircleZoomAndOutsideMove)
{
    const struct {
        QPoint offset;
        bool zooms;
    } rows[] = {{{7, 7}, true}, {{8, 7}, false}, {{10, 0}, true}, {{11, 0}, false}, {{0, -10}, true}, {{-11, 0}, false}};
    for (const auto& row : rows) {
        TMainForm& f = show();
        const double size = mover().get_size_x();
        const double pos_x = mover().get_pos_x();
        press(Qt::LeftButton, centre() + row.offset);
        if (row.zooms) {
            EXPECT_DOUBLE_EQ(mover().get_size_x(), size * 1.2) << row.offset.x() << "," << row.offset.y();
            EXPECT_TRUE(f.ZoomTimer->isActive());
        } else {
            EXPECT_EQ(mover().get_size_x(), size);
            EXPECT_DOUBLE_EQ(mover().get_pos_x(), pos_x - row.offset.x());
            EXPECT_FALSE(f.ZoomTimer->isActive());
        }
        release(Qt::LeftButton, centre() + row.offset);
        EXPECT_FALSE(f.ZoomTimer->isActive());
    }
}

TEST_F(MainWindow, RightAndMiddleButtonsZoomOut)
{
    for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        show();
        mover().jump_magnify(1);
        press(button, centre());
        release(button, centre());
        EXPECT_DOUBLE_EQ(mover().get_size_x(), 500 / 1.2);
    }
}

TEST_F(MainWindow, CtrlPressJumpsToTheNextLevelSize)
{
    show();
    mover().jump_magnify(1);
    press(Qt::LeftButton, centre(), Qt::ControlModifier);
    EXPECT_EQ(mover().get_size_x(), 4800);
    // Held on, the ticks zoom smoothly from there, starting with the base factor.
    form_->ZoomTimerTimer();
    EXPECT_DOUBLE_EQ(mover().get_size_x(), 4800 * 1.2);
    release(Qt::LeftButton, centre());
}

namespace {

// The passes the frame probe listed in the window's file, in their order.
struct t_listed_pass {
    bool zooming = false;
    double size = 0, pos_x = 0, pos_y = 0;
    bool same_view(double other_size, double other_x, double other_y) const
    {
        return size == other_size && pos_x == other_x && pos_y == other_y;
    }
};

std::vector<t_listed_pass> listed_passes(const fs::path& frames)
{
    // The platform paints what update() asked for at its next frame.
    QTest::qWait(25);
    std::ifstream in(frames);
    std::string header;
    std::getline(in, header);
    std::vector<t_listed_pass> passes;
    long long wall = 0, cpu = 0;
    int zooming = 0;
    t_listed_pass p;
    while (in >> wall >> cpu >> zooming >> p.size >> p.pos_x >> p.pos_y) {
        p.zooming = zooming != 0;
        passes.push_back(p);
    }
    return passes;
}

bool same_step(const TMainForm::t_prepared_step& a, const TMainForm::t_prepared_step& b)
{
    return a.size_x == b.size_x && a.pos_x == b.pos_x && a.pos_y == b.pos_y;
}

}  // namespace

// The frame probe lists the display passes: a held zoom draws each size
// once, the edit line showing and hiding as it goes (the keyboard passing
// between it and the calendar) draws nothing more, and ticks at the size
// limit, which change nothing, draw nothing.
TEST_F(MainWindow, AHeldZoomDrawsEachSizeOnceAndNothingAtTheLimit)
{
    const fs::path frames = folder_ / "frames.txt";
    qputenv("QUILLMERE_FRAME_TIMES", QByteArray::fromStdString(frames.string()));
    show();
    qunsetenv("QUILLMERE_FRAME_TIMES");
    // The sizes of the passes drawn while the zoom timer ran.
    const auto zoom_passes = [&] {
        std::vector<double> sizes;
        for (const t_listed_pass& p : listed_passes(frames))
            if (p.zooming)
                sizes.push_back(p.size);
        return sizes;
    };
    press(Qt::LeftButton, centre());
    bool edit_line_changed = false;
    const bool edit_line_at_start = form_->MessageEdit->isVisible();
    for (double before = 0; before != mover().get_size_x();) {
        before = mover().get_size_x();
        form_->ZoomTimerTimer();
        QTest::qWait(25);
        edit_line_changed |= form_->MessageEdit->isVisible() != edit_line_at_start;
    }
    EXPECT_TRUE(edit_line_changed);
    const std::vector<double> passes = zoom_passes();
    ASSERT_GE(passes.size(), 30u);
    EXPECT_EQ(std::set<double>(passes.begin(), passes.end()).size(), passes.size());
    EXPECT_EQ(passes.back(), mover().get_size_x());
    form_->ZoomTimerTimer();
    form_->ZoomTimerTimer();
    EXPECT_EQ(zoom_passes(), passes);
    release(Qt::LeftButton, centre());
}

// The zoom's next pass is prepared in the idle time before it, the first
// tick's too: the press makes its own step and prepares the view the first
// tick will draw, but draws nothing itself. Every tick's pass then shows the
// view prepared for it, down to the lower size limit, where a step keeps the
// size and moves the corner.
TEST_F(MainWindow, EveryTickDrawsTheViewPreparedForItAndThePressDrawsNothing)
{
    const fs::path frames = folder_ / "frames.txt";
    qputenv("QUILLMERE_FRAME_TIMES", QByteArray::fromStdString(frames.string()));
    show();
    qunsetenv("QUILLMERE_FRAME_TIMES");
    for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button == Qt::LeftButton ? "zoom in" : "zoom out");
        const std::size_t before_press = listed_passes(frames).size();
        const auto prepared_before = form_->prepared_step();
        press(button, centre());
        // The ticks are the test's: the timer runs on, but never fires.
        form_->ZoomTimer->setInterval(24 * 3600 * 1000);
        const auto prepared_anew = [&] {
            const auto& now = form_->prepared_step();
            return now && !(prepared_before && same_step(*now, *prepared_before));
        };
        const bool prepared_at_press = QTest::qWaitFor(prepared_anew, 2000);
        EXPECT_EQ(listed_passes(frames).size(), before_press);
        ASSERT_TRUE(prepared_at_press);
        const double upper = mover().upper_size_limit(), lower = mover().lower_size_limit();
        int ticks_at_lower = 0;
        for (int tick = 0; tick < 80; ++tick) {
            // Past the upper limit a tick changes nothing; at the lower one it
            // still moves the corner.
            if (button == Qt::LeftButton ? mover().get_size_x() > upper : ticks_at_lower == 3)
                break;
            const TMainForm::t_prepared_step prepared = *form_->prepared_step();
            form_->ZoomTimerTimer();
            const std::vector<t_listed_pass> passes = listed_passes(frames);
            // The pass asks for the next tick's preparation, which runs once
            // the events queued are handled (a slow pass leaves it queued).
            // Past the upper limit no step follows, and none is prepared. A
            // preparation that never comes shows in the next tick's check.
            static_cast<void>(QTest::qWaitFor(
                [&] { return !same_step(*form_->prepared_step(), prepared) || mover().get_size_x() > upper; }, 2000));
            ASSERT_FALSE(passes.empty());
            EXPECT_TRUE(passes.back().zooming);
            EXPECT_TRUE(passes.back().same_view(prepared.size_x, prepared.pos_x, prepared.pos_y))
                << "tick " << tick << ": drew " << passes.back().size << " at " << passes.back().pos_x << ","
                << passes.back().pos_y << ", prepared " << prepared.size_x << " at " << prepared.pos_x << ","
                << prepared.pos_y;
            ticks_at_lower += mover().get_size_x() == lower;
        }
        if (button == Qt::LeftButton)
            EXPECT_GT(mover().get_size_x(), upper);
        else
            EXPECT_EQ(ticks_at_lower, 3);
        release(button, centre());
        QTest::qWait(25);
    }
}

TEST_F(MainWindow, HeldZoomAcceleratesTickByTick)
{
    show();
    form_->settings().zoom_acceleration = 9;
    double size = mover().get_size_x();
    press(Qt::LeftButton, centre());
    size *= 1.2;
    EXPECT_NEAR(mover().get_size_x(), size, 1e-9);
    for (double factor : {1.38, 1.56, 1.74}) {
        form_->ZoomTimerTimer();
        size *= factor;
        EXPECT_NEAR(mover().get_size_x(), size, 1e-9);
    }
    release(Qt::LeftButton, centre());
    EXPECT_FALSE(form_->ZoomTimer->isActive());
}

TEST_F(MainWindow, ReleaseBeforeTheFirstTickMakesExactlyOneStep)
{
    show();
    form_->settings().zoom_frame_rate = 9;
    const double size = mover().get_size_x();
    press(Qt::LeftButton, centre());
    EXPECT_EQ(form_->ZoomTimer->interval(), 230);
    release(Qt::LeftButton, centre());
    QTest::qWait(300);
    EXPECT_DOUBLE_EQ(mover().get_size_x(), size * 1.2);
}

TEST_F(MainWindow, ShiftArrowsMoveByAFifthOfThePaintBox)
{
    show(QSize(632, 340));
    ASSERT_EQ(form_->CalendarPaintBox->size(), QSize(632, 340));
    const struct {
        Qt::Key key;
        double dx, dy;
    } rows[] = {{Qt::Key_Left, 126.4, 0}, {Qt::Key_Right, -126.4, 0}, {Qt::Key_Up, 0, 68}, {Qt::Key_Down, 0, -68}};
    for (const auto& row : rows) {
        const double x = mover().get_pos_x();
        const double y = mover().get_pos_y();
        key(row.key, Qt::ShiftModifier);
        EXPECT_NEAR(mover().get_pos_x() - x, row.dx, 1e-9);
        EXPECT_NEAR(mover().get_pos_y() - y, row.dy, 1e-9);
    }
}

TEST_F(MainWindow, NavigationKeysWithoutShiftChangeNothing)
{
    show();
    const double x = mover().get_pos_x(), y = mover().get_pos_y(), size = mover().get_size_x();
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown})
        this->key(key);
    EXPECT_EQ(mover().get_pos_x(), x);
    EXPECT_EQ(mover().get_pos_y(), y);
    EXPECT_EQ(mover().get_size_x(), size);
}

TEST_F(MainWindow, ShiftPageKeysZoomOneStepWithoutAcceleration)
{
    show();
    form_->settings().zoom_acceleration = 9;
    const double size = mover().get_size_x();
    key(Qt::Key_PageUp, Qt::ShiftModifier);
    key(Qt::Key_PageUp, Qt::ShiftModifier);
    EXPECT_NEAR(mover().get_size_x(), size * 1.2 * 1.2, 1e-9);
    EXPECT_FALSE(form_->ZoomTimer->isActive());
    key(Qt::Key_PageUp, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(mover().get_size_x(), 175);
    key(Qt::Key_PageDown, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(mover().get_size_x(), 175 / 1.2);
}

TEST_F(MainWindow, CtrlMSelectsTheMonthLevel)
{
    show();
    key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(mover().get_size_x(), 500);
}

TEST_F(MainWindow, LevelMenuJumpsAboutTheCentre)
{
    show();
    const double before = mover().get_size_x();
    const double corner = mover().get_cen_x() - mover().get_pos_x();
    form_->DayItm->trigger();
    EXPECT_EQ(mover().get_size_x(), 4800);
    EXPECT_NEAR(mover().get_cen_x() - mover().get_pos_x(), corner * 4800 / before, 1e-9);
}

TEST_F(MainWindow, WideningTheWindowKeepsTheCentrePointInTheMiddle)
{
    show();
    form_->DayItm->trigger();
    form_->CalendarPaintBox->repaint();
    const double offset = mover().get_cen_x() - mover().get_pos_x();
    form_->resize(form_->width() + 100, form_->height());
    QApplication::processEvents();
    form_->CalendarPaintBox->repaint();
    EXPECT_EQ(mover().get_cen_x(), form_->CalendarPaintBox->width() / 2);
    EXPECT_DOUBLE_EQ(mover().get_cen_x() - mover().get_pos_x(), offset);
}

TEST_F(MainWindow, MenuShortcutsWinOverTheEditLine)
{
    show();
    form_->MessageEdit->show();
    form_->MessageEdit->setFocus();
    form_->MessageEdit->setText(QStringLiteral("abc"));
    form_->MessageEdit->selectAll();
    QTest::keyClick(form_->MessageEdit, Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(mover().get_size_x(), 500);
    QTest::keyClick(form_->MessageEdit, Qt::Key_X, Qt::ControlModifier);
    // Ctrl+X closed the window rather than cutting the text.
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(MainWindow, AFailedMessageSaveKeepsTheWindowOpenUntilASaveSucceeds)
{
    show();
    // A folder where the message file belongs cannot be replaced by a file.
    fs::create_directories(folder_ / "quillmer.dat");
    ASSERT_TRUE(errors_.empty());
    form_->close();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_TRUE(form_->isVisible());
    EXPECT_NE(form_->mess_list(), nullptr);
    EXPECT_FALSE(fs::exists(folder_ / "quillmer.ini"));  // destruction has not begun

    fs::remove_all(folder_ / "quillmer.dat");
    form_->close();
    EXPECT_EQ(errors_.size(), 1u);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(fs::is_regular_file(folder_ / "quillmer.dat"));
    EXPECT_TRUE(fs::exists(folder_ / "quillmer.ini"));
}
