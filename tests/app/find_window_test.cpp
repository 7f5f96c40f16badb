// Window tests of find: Ctrl+F opens the find line over the calendar, typing
// lights the blocks that hold the text (without case or accents: the own
// message of each block, the repeating messages' occurrences and the events
// of the shown calendars), Enter and F3 step through them in the order
// of their start times and bring each to the middle at its own level, and
// Escape closes the line and the highlights where the view is.
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "session/calendars_runner.h"
#include "app/find_line.h"
#include "app/window_fixture.h"
#include "calendar/block_place.h"
#include "calendar/block_time.h"
#include "calendar/level.h"
#include "calendars/calendar_config.h"
#include "calendars/calendar_paths.h"
#include "navigation/block_mover.h"
#include "navigation/block_place.h"
#include "navigation/find_order.h"
#include "platform/datetime.h"
#include "platform/text_file.h"
#include "series/series_edit.h"
#include "series/series_store.h"
#include "session/find_session.h"

namespace {

using calendar::t_block_key;
constexpr int32_t u = calendar::unset;

platform::t_date_time moment(int y, int mo, int d, int h, int mi)
{
    return platform::encode_date(y, mo, d) + platform::encode_time(h, mi, 0, 0);
}

// The present moment is 10:07 on 22 December 2026: the calendar shows 2026
// to 2029.
const char* const messages_file =
    "  2026  12  22   9   0 dentist this morning\r\n"
    "  2026  12  24  -1  -1 Christmas Eve\r\n"
    "  2027   1   5  -1  -1 old text for the dentist\r\n"
    "  2027   1   5  -1  -1 new text\r\n"
    "  2027   3  10  -1  -1 Dentist Dr. M\xC3\xBCller\r\n"
    "  2027   6  15  -1  -1 Caf\xC3\xA9 with Zo\xC3\xAB\r\n"
    "  2027   6  15   9   0 DENTIST check-up\r\n"
    "  2028  -1  -1  -1  -1 Year of the dentist\r\n"
    "  2031   5   5  -1  -1 dentist beyond the years shown\r\n";

const t_block_key this_morning{2026, 12, 22, 9, 0};
const t_block_key march_tenth{2027, 3, 10, u, u};
const t_block_key june_fifteenth{2027, 6, 15, u, u};
const t_block_key check_up{2027, 6, 15, 9, 0};
const t_block_key year_2028{2028, u, u, u, u};
// Beside the messages: a calendar shown, with a rehearsal and a meeting, and
// one hidden with a rehearsal of its own; a piano lesson on three months' 8th.
const t_block_key rehearsal{2027, 9, 8, u, u};
const t_block_key meeting{2027, 11, 2, u, u};
const t_block_key hidden_rehearsal{2027, 10, 6, u, u};
const t_block_key lessons[] = {{2027, 2, 8, u, u}, {2027, 3, 8, u, u}, {2027, 4, 8, u, u}};

std::string feed_of(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//feed//EN\r\n" + body + "END:VCALENDAR\r\n";
}

std::string all_day_event(const std::string& uid, const std::string& date, const std::string& summary)
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\nDTSTART;VALUE=DATE:" + date +
           "\r\nSUMMARY:" + summary + "\r\nEND:VEVENT\r\n";
}

std::string words(const t_block_key& k)
{
    return std::to_string(k.yr) + "-" + std::to_string(k.mth) + "-" + std::to_string(k.day) + " " +
           std::to_string(k.hr) + ":" + std::to_string(k.qtr_hr);
}

std::vector<std::string> words(const std::vector<t_block_key>& keys)
{
    std::vector<std::string> out;
    for (const t_block_key& k : keys)
        out.push_back(words(k));
    return out;
}

// Every block whose time holds one of the keys, the keys' own included.
std::set<std::string> enclosing(const std::vector<t_block_key>& keys)
{
    std::set<std::string> out;
    for (const t_block_key& k : keys)
        for (int level = 0; level <= calendar::level_of(k); ++level)
            out.insert(words(calendar::key_at_level(k, level)));
    return out;
}

class FindWindow : public test_support::t_window_test {
protected:
    FindWindow() : t_window_test("quill_find_") {}

    void SetUp() override
    {
        t_window_test::SetUp();
        platform::set_test_clock(moment(2026, 12, 22, 10, 7));
        write_file("quillmer.dat", messages_file);
        write_other_calendars();
        write_piano_lessons();
    }

    void write_other_calendars()
    {
        calendars::t_calendar_config config;
        for (const auto& [name, folder, shown] : {std::tuple{"Choir", "choir", true}, {"Old choir", "old-choir", false}}) {
            calendars::t_calendar_entry entry;
            entry.name = name;
            entry.folder = folder;
            entry.rgb = 0x2060C0;
            entry.shown = shown;
            config.calendars.push_back(entry);
        }
        const calendars::t_calendar_paths paths{folder_.string() + "/"};
        platform::write_file_atomically(paths.config(), calendars::config_text(config));
        const auto put = [](const std::string& folder, const std::string& bytes) {
            std::filesystem::create_directories(folder);
            platform::write_file_atomically(folder + "feed.ics", bytes);
        };
        put(paths.copy(config.calendars[0]),
            feed_of(all_day_event("r1", "20270908", "Choir rehearsal") +
                    all_day_event("m1", "20271102", "R\xC3\xA9union des choristes")));
        put(paths.copy(config.calendars[1]), feed_of(all_day_event("r2", "20271006", "Choir rehearsal, old")));
    }

    void write_piano_lessons()
    {
        series::t_series_store store(folder_.string() + "/");
        store.open(settings::t_settings().expiry_days, platform::now());
        series::t_series lesson;
        lesson.text = "Piano lesson";
        lesson.first = lessons[0];
        lesson.rule.frequency = series::t_frequency::monthly;
        lesson.rule.end = series::t_end_kind::count;
        lesson.rule.count = 3;
        store.change([&](series::t_series_book& book) { series::put_series(book, lesson); }, lesson.first,
                     "Piano lesson");
    }

    // The window reads the other calendars off its thread.
    TMainForm& show_with_calendars(QSize paint_box)
    {
        TMainForm& f = show(paint_box);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !f.calendars_runner().shown().empty(); }, 10000));
        f.CalendarPaintBox->repaint();
        return f;
    }
    void TearDown() override
    {
        t_window_test::TearDown();
        EXPECT_TRUE(errors_.empty()) << errors_.front();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = {})
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : form_.get(), k, mods);
        form_->CalendarPaintBox->repaint();
    }
    // Typed character by character into the control with the focus, as a
    // keyboard with these letters would.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            QWidget* focus = QApplication::focusWidget();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(focus, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(focus, &release);
        }
        form_->CalendarPaintBox->repaint();
    }
    void open_find_and_type(const QString& text)
    {
        key(Qt::Key_F, Qt::ControlModifier);
        ASSERT_TRUE(form_->find_open());
        form_->FindLine->edit()->clear();
        type(text);
    }
    std::string status() const { return form_->FindLine->status()->text().toStdString(); }

    // The block at the middle of the calendar, at its own level's size.
    void expect_at_middle(const t_block_key& key)
    {
        navigation::t_block_mover& mover = *form_->block_mover();
        const auto middle = navigation::block_middle(mover, key, 2026);
        ASSERT_TRUE(middle) << words(key);
        EXPECT_NEAR(middle->first, form_->CalendarPaintBox->width() / 2, 0.5) << words(key);
        EXPECT_NEAR(middle->second, form_->CalendarPaintBox->height() / 2, 0.5) << words(key);
        EXPECT_EQ(mover.get_size_x(), calendar::level_size[calendar::level_of(key)]) << words(key);
    }
};

}  // namespace

TEST_F(FindWindow, TheMessageMenuStandsBetweenLevelAndOptions)
{
    TMainForm& f = show();
    std::vector<std::string> menus;
    for (QAction* menu : f.menuBar()->actions())
        menus.push_back(menu->text().toStdString());
    EXPECT_EQ(menus, (std::vector<std::string>{"&File", "&Level", "&Message", "&Options", "&Help"}));
    EXPECT_EQ(f.FindItm->text().toStdString(), "&Find...");
    EXPECT_EQ(f.FindItm->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
    EXPECT_EQ(f.FindNextItm->text().toStdString(), "Find &Next");
    EXPECT_EQ(f.FindNextItm->shortcut(), QKeySequence(Qt::Key_F3));
    EXPECT_EQ(f.FindPrevItm->text().toStdString(), "Find &Previous");
    EXPECT_EQ(f.FindPrevItm->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F3));
    EXPECT_EQ(f.HighlightItm->parent(), static_cast<QObject*>(f.SetColrsItm));
}

// The queries and what each lights up: the found blocks, in their order,
// and every block whose time holds one of them.
TEST_F(FindWindow, TypingLightsTheBlocksThatHoldTheTextWithoutCaseOrAccents)
{
    const struct {
        const char* name;
        QString query;
        std::vector<t_block_key> found;
        const char* status;
    } rows[] = {
        {"lower case", "dentist", {this_morning, march_tenth, check_up, year_2028}, "4 found, 3 ahead"},
        {"upper case", "DENTIST", {this_morning, march_tenth, check_up, year_2028}, "4 found, 3 ahead"},
        {"accent typed, none stored", QString::fromUtf8("D\xC3\xA9ntist"), {this_morning, march_tenth, check_up, year_2028},
         "4 found, 3 ahead"},
        {"accent stored, none typed", "muller", {march_tenth}, "1 found, 1 ahead"},
        {"accent in both, other case", QString::fromUtf8("M\xC3\x9CLLER"), {march_tenth}, "1 found, 1 ahead"},
        {"two accented words", "cafe with zoe", {june_fifteenth}, "1 found, 1 ahead"},
        {"a word of an older record of the block", "old text", {}, "Not found"},
        {"a block of a year not shown", "beyond", {}, "Not found"},
        {"nothing like it", "xyz", {}, "Not found"},
        {"another calendar's event", "choir", {rehearsal}, "1 found, 1 ahead"},
        {"an event, the accent stored", "reunion", {meeting}, "1 found, 1 ahead"},
        {"a hidden calendar's event", "old", {}, "Not found"},
        {"an occurrence on each of its blocks", "PIANO", {lessons[0], lessons[1], lessons[2]}, "3 found, 3 ahead"},
        {"messages, occurrences and events together", "e", {this_morning, t_block_key{2026, 12, 24, u, u},
         t_block_key{2027, 1, 5, u, u}, lessons[0], lessons[1], march_tenth, lessons[2], june_fifteenth, check_up,
         rehearsal, meeting, year_2028}, "12 found, 11 ahead"},
    };
    TMainForm& f = show_with_calendars(QSize(632, 340));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        open_find_and_type(row.query);
        const navigation::t_find_order& order = f.find_session().order();
        EXPECT_EQ(words(order.found()), words(row.found));
        EXPECT_EQ(status(), row.status);
        const std::set<std::string> lit = enclosing(row.found);
        for (const t_block_key& probe :
             {t_block_key{2026, u, u, u, u}, t_block_key{2026, 12, u, u, u}, t_block_key{2026, 12, 22, u, u},
              t_block_key{2026, 12, 22, 9, u}, this_morning, t_block_key{2026, 12, 24, u, u},
              t_block_key{2027, u, u, u, u}, t_block_key{2027, 1, u, u, u}, t_block_key{2027, 1, 5, u, u},
              t_block_key{2027, 3, u, u, u}, march_tenth, t_block_key{2027, 6, u, u, u}, june_fifteenth,
              t_block_key{2027, 6, 15, 9, u}, check_up, year_2028, t_block_key{2028, 1, u, u, u},
              t_block_key{2029, u, u, u, u}, t_block_key{2027, 2, u, u, u}, lessons[0], lessons[1], lessons[2],
              t_block_key{2027, 4, u, u, u}, t_block_key{2027, 9, u, u, u}, rehearsal, t_block_key{2027, 10, u, u, u},
              hidden_rehearsal, t_block_key{2027, 11, u, u, u}, meeting}) {
            const navigation::t_lit_blocks* blocks = f.find_session().lit();
            EXPECT_EQ(blocks && blocks->lit(probe), lit.count(words(probe)) > 0) << words(probe);
        }
        key(Qt::Key_Escape);
    }
}

TEST_F(FindWindow, EnterAndF3StepThroughTheFoundBlocksInTheOrderOfTheirStart)
{
    TMainForm& f = show(QSize(632, 340));
    open_find_and_type("dentist");
    // The opening view has no block at the middle: the first step goes to
    // the first found block after the present moment. This morning's has begun.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        t_block_key reached;
        const char* status;
    } steps[] = {
        {Qt::Key_Return, {}, march_tenth, "4 found, 2 ahead"},
        {Qt::Key_Return, {}, check_up, "4 found, 1 ahead"},
        {Qt::Key_F3, {}, year_2028, "4 found, 0 ahead"},
        {Qt::Key_Return, {}, this_morning, "Past the last: back to the first. 4 found, 3 ahead"},
        {Qt::Key_Return, Qt::ShiftModifier, year_2028, "Before the first: on to the last. 4 found, 0 ahead"},
        {Qt::Key_F3, Qt::ShiftModifier, check_up, "4 found, 1 ahead"},
        {Qt::Key_Return, Qt::ShiftModifier, march_tenth, "4 found, 2 ahead"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(words(step.reached));
        key(step.key, step.mods);
        expect_at_middle(step.reached);
        EXPECT_EQ(status(), step.status);
        // The find line keeps the keyboard, though the edit line is offered
        // for the block reached.
        EXPECT_EQ(QApplication::focusWidget(), f.FindLine->edit());
    }
    // The screen reader hears the block reached and its message.
    EXPECT_EQ(f.FindLine->edit()->accessibleDescription().toStdString(),
              "Wed 10 Mar 2027: Dentist Dr. M\xC3\xBCller. 4 found, 2 ahead");
    EXPECT_EQ(f.FindLine->edit()->accessibleName().toStdString(), "Find");
}

// A step to a block that holds no message of its own: the screen reader
// hears the event or the occurrence that was found there.
TEST_F(FindWindow, TheScreenReaderHearsTheEventOrOccurrenceReached)
{
    TMainForm& f = show_with_calendars(QSize(632, 340));
    open_find_and_type("lesson");
    const struct {
        t_block_key reached;
        const char* heard;
    } steps[] = {
        {lessons[0], "Mon 8 Feb 2027: Piano lesson. 3 found, 2 ahead"},
        {lessons[1], "Mon 8 Mar 2027: Piano lesson. 3 found, 1 ahead"},
    };
    for (const auto& step : steps) {
        key(Qt::Key_F3);
        expect_at_middle(step.reached);
        EXPECT_EQ(f.FindLine->edit()->accessibleDescription().toStdString(), step.heard);
    }
    f.FindLine->edit()->clear();
    type("rehearsal");
    key(Qt::Key_Return);
    expect_at_middle(rehearsal);
    EXPECT_EQ(f.FindLine->edit()->accessibleDescription().toStdString(),
              "Wed 8 Sep 2027: Choir rehearsal. 1 found, 0 ahead");
}

TEST_F(FindWindow, EscapeClosesTheLineAndTheHighlightsWhereTheViewIs)
{
    TMainForm& f = show(QSize(632, 340));
    open_find_and_type("dentist");
    key(Qt::Key_Return);
    const double x = f.block_mover()->get_pos_x(), size = f.block_mover()->get_size_x();
    key(Qt::Key_Escape);
    EXPECT_FALSE(f.find_open());
    EXPECT_EQ(f.find_session().lit(), nullptr);
    EXPECT_EQ(f.block_mover()->get_pos_x(), x);
    EXPECT_EQ(f.block_mover()->get_size_x(), size);
    // The day reached has not begun: the keyboard goes to its edit line.
    EXPECT_EQ(QApplication::focusWidget(), f.MessageEdit);
}

TEST_F(FindWindow, MenuShortcutsWorkInTheFindLine)
{
    TMainForm& f = show(QSize(632, 340));
    open_find_and_type("dentist");
    key(Qt::Key_M, Qt::ControlModifier);
    EXPECT_EQ(f.block_mover()->get_size_x(), calendar::level_size[calendar::level_month]);
    EXPECT_EQ(QApplication::focusWidget(), f.FindLine->edit());
    EXPECT_EQ(f.FindLine->edit()->text().toStdString(), "dentist");
}

TEST_F(FindWindow, AMessageEnteredWhileTheLineIsOpenIsFoundAtTheNextPaint)
{
    TMainForm& f = show(QSize(632, 340));
    open_find_and_type("picnic");
    EXPECT_EQ(status(), "Not found");
    f.mess_list()->add(std::make_unique<messages::t_list_itm>("Picnic", 2027, 7, 1, u, u));
    f.CalendarPaintBox->repaint();
    EXPECT_EQ(status(), "1 found, 1 ahead");
    ASSERT_NE(f.find_session().lit(), nullptr);
    EXPECT_TRUE(f.find_session().lit()->lit({2027, 7, u, u, u}));
}

// The years view shows which months hold the text: each lit month is filled
// in the highlight colour, the others in the block colour.
TEST_F(FindWindow, TheYearsViewFillsTheLitMonthsInTheHighlightColour)
{
    TMainForm& f = show(QSize(632, 340));
    f.MthhItm->trigger();
    f.CalendarPaintBox->repaint();
    // 2027's months in the middle of the view.
    ASSERT_TRUE(navigation::centre_block(*f.block_mover(), {2027, u, u, u, u}, 2026));
    open_find_and_type("dentist");
    const QImage image = f.CalendarPaintBox->grab().toImage();
    const QRgb highlight = qRgb(0xFF, 0x8C, 0x00);
    const navigation::t_block_mover& mover = *f.block_mover();
    const calendar::t_cell top{mover.get_pos_x(), mover.get_pos_y(), mover.get_size_x(), mover.get_size_y()};
    for (int month = 1; month <= 12; ++month) {
        const calendar::t_cell cell = calendar::block_cell({2027, month, u, u, u}, 2026, top).value();
        // A point of the body below the band and the message line.
        const QPoint body(static_cast<int>(cell.x + cell.w * 0.5), static_cast<int>(cell.y + cell.h * 0.8));
        ASSERT_TRUE(image.rect().contains(body)) << month;
        const bool lit = month == 3 || month == 6;
        EXPECT_EQ(image.pixel(body) == highlight, lit) << month;
    }
}
