// Window tests of the drafts: text typed for a block and not entered stays
// that block's draft while the window runs. Whatever moves or repaints the
// calendar, the block shows it again in the edit line when it is at the
// middle; a close asks about every draft at once; an end without a word keeps
// them in quillmer.drf, and the next start offers them again.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/window_fixture.h"
#include "calendar/block_place.h"
#include "calendar/level.h"
#include "navigation/block_mover.h"
#include "navigation/block_place.h"
#include "platform/datetime.h"

namespace fs = std::filesystem;

namespace {

using calendar::t_block_key;

// Two days of next year, side by side in the same week.
const t_block_key tuesday{2027, 6, 15, -1, -1};
// The last two fields, hour and quarter, are -1 in both keys, so each names a whole day. The
// records written to the files below spell the same key as "2027   6  16  -1  -1".
const t_block_key wednesday{2027, 6, 16, -1, -1};

// Each test writes its files into folder_ first and then shows the window, because a new window
// starts from what lies there. click_on is public because the lambdas in the first test's table
// call it through a plain DraftsWindow reference, which protected access would not allow.
class DraftsWindow : public test_support::t_window_test {
protected:
    DraftsWindow() : t_window_test("quill_drafts_") {}

    void SetUp() override
    {
        t_window_test::SetUp();
        // With the clock in December 2026 both June days are still to come, and 2026 is the first
        // year that block_cell and block_middle are given.
        platform::set_test_clock(platform::encode_date(2026, 12, 22) + platform::encode_time(10, 7, 0, 0));
    }

    std::string read(const std::string& name)
    {
        // Binary mode keeps the \r\n of the records, so they compare byte for byte. A file that
        // does not exist reads as an empty string.
        std::ifstream in(folder_ / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Days at the middle of a 600 x 400 calendar, on Tuesday.
    TMainForm& show_tuesday()
    {
        const double size = calendar::level_size[calendar::level_day];
        // The cell is worked out with the top block at 0, 0, so its centre is the day's offset
        // within the calendar. Were that offset 5000 across, Pos X would be 300 - 5000 = -4700,
        // which puts the day's centre at -4700 + 5000 = 300, half of the 600 width.
        const auto cell = calendar::block_cell(tuesday, 2026, {0, 0, size, size});
        std::ostringstream ini;
        // 17 digits bring a double back unchanged. The default of 6 would write 1234567.8 as
        // 1.23457e+06 and shift the day by pixels.
        ini.precision(17);
        ini << "[Options]\r\nHints=0\r\n[Top Block]\r\nCentre X=300\r\nCentre Y=200\r\nPos X="
            << 300 - cell->centre_x() << "\r\nPos Y=" << 200 - cell->centre_y() << "\r\nSize X=" << size
            << "\r\nSize Y=" << size << "\r\n";
        write_file("quillmer.ini", ini.str());
        show(QSize(600, 400));
        EXPECT_EQ(form_->DayLabel->text(), QStringLiteral("Tue 15"));
        EXPECT_TRUE(form_->MessageEdit->isVisible());
        return *form_;
    }

public:
    // A click on the block as the user makes it: press, release, repaint.
    void click_on(const t_block_key& key)
    {
        const auto middle = navigation::block_middle(*form_->block_mover(), key, 2026);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        ASSERT_TRUE(middle);
        form_->CalendarPaintBoxMouseDown(Qt::LeftButton, false, int(middle->first), int(middle->second));
        form_->ButtonMouseUp();
        // repaint() paints at once, where update() would wait for the event loop, so the caller's
        // next check comes after the paint.
        form_->CalendarPaintBox->repaint();
    }

protected:
    void type(const QString& text) { QTest::keyClicks(form_->MessageEdit, text); }
    QString edit() const { return form_->MessageEdit->text(); }
};

TEST_F(DraftsWindow, ADraftComesBackAfterAnythingThatMovesOrRepaintsTheCalendar)
{
    write_file("quillmer.dat", "  2027   6  15  -1  -1 stored\r\n  2027   6  16  -1  -1 wednesday's\r\n");
    const struct {
        const char* name;
        // A plain function pointer takes only lambdas without captures, so the fixture and the
        // window come in as arguments.
        void (*disturb)(DraftsWindow&, TMainForm&);
    } rows[] = {
        {"a repaint", [](DraftsWindow&, TMainForm& f) { f.CalendarPaintBox->repaint(); }},
        {"maximised and restored",
         [](DraftsWindow&, TMainForm& f) {
             f.showMaximized();
             // Lets the change of window size arrive before the repaint and the check.
             QApplication::processEvents();
             f.CalendarPaintBox->repaint();
             EXPECT_EQ(f.MessageEdit->text(), QStringLiteral("stored and typed")) << "while maximised";
             f.showNormal();
             QApplication::processEvents();
             f.CalendarPaintBox->repaint();
         }},
        {"a click away and back",
         [](DraftsWindow& t, TMainForm& f) {
             t.click_on(wednesday);
             EXPECT_EQ(f.DayLabel->text(), QStringLiteral("Wed 16"));
             EXPECT_EQ(f.MessageEdit->text(), QStringLiteral("wednesday's")) << "the other block's own text";
             t.click_on(tuesday);
         }},
        {"a zoom away and back",
         [](DraftsWindow&, TMainForm& f) {
             f.MthhItm->trigger();
             f.CalendarPaintBox->repaint();
             EXPECT_EQ(f.DayLabel->text(), QString()) << "months at the middle";
             f.DayItm->trigger();
             f.CalendarPaintBox->repaint();
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        show_tuesday();
        form_->MessageEdit->setFocus();
        // Puts the cursor at the end without selecting, so the typing adds to the message:
        // "stored" becomes "stored and typed".
        form_->MessageEdit->end(false);
        type(QStringLiteral(" and typed"));
        r.disturb(*this, *form_);
        EXPECT_EQ(form_->DayLabel->text(), QStringLiteral("Tue 15"));
        EXPECT_EQ(edit(), QStringLiteral("stored and typed"));
        // Enter stores it: no draft any more, nothing asked at the close.
        QTest::keyClick(form_->MessageEdit, Qt::Key_Return);
        // Leaving the block and coming back makes the line show the block's text afresh, not
        // merely what Enter left standing in it.
        click_on(wednesday);
        click_on(tuesday);
        EXPECT_EQ(edit(), QStringLiteral("stored and typed"));
        typed_text_questions_.clear();
        form_->close();
        EXPECT_TRUE(typed_text_questions_.empty());
        form_.reset();
        // Enter has changed Tuesday's message, and the next row must start from "stored" again.
        // The file is put back only once the old window is gone.
        write_file("quillmer.dat", "  2027   6  15  -1  -1 stored\r\n  2027   6  16  -1  -1 wednesday's\r\n");
    }
}

TEST_F(DraftsWindow, AnEmptiedLineOrTheStoredTextAgainIsNoDraft)
{
    write_file("quillmer.dat", "  2027   6  15  -1  -1 stored\r\n");
    show_tuesday();
    form_->MessageEdit->selectAll();
    type(QStringLiteral("other"));
    form_->MessageEdit->selectAll();
    // The line is emptied after "other" was typed, so that earlier draft must not come back
    // either.
    QTest::keyClick(form_->MessageEdit, Qt::Key_Backspace);
    click_on(wednesday);
    click_on(tuesday);
    EXPECT_EQ(edit(), QStringLiteral("stored")) << "an empty line leaves the block its message";

    form_->MessageEdit->end(false);
    type(QStringLiteral("x"));
    QTest::keyClick(form_->MessageEdit, Qt::Key_Backspace);
    form_->close();
    EXPECT_TRUE(typed_text_questions_.empty()) << "typed back to the stored text: nothing to ask";
}

TEST_F(DraftsWindow, AtACloseEveryDraftIsAskedAboutAtOnce)
{
    using widgets::t_answer;
    const struct {
        const char* name;
        t_answer answer;
        bool closes;
        const char* dat;
    } rows[] = {
        {"Yes stores them all", t_answer::yes, true,
         "  2027   6  15  -1  -1 Dentist at nine\r\n  2027   6  16  -1  -1 Lunch with Ana\r\n"},
        {"No stores none", t_answer::no, true, ""},
        {"Cancel keeps the window and the drafts", t_answer::cancel, false, nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // The Yes row leaves both texts stored. Without the removal the next row would open on
        // "Dentist at nine" and type after or into it.
        fs::remove(folder_ / "quillmer.dat");
        fs::remove(folder_ / "quillmer.log");
        typed_text_questions_.clear();
        typed_text_answer_ = r.answer;
        show_tuesday();
        type(QStringLiteral("Dentist at nine"));
        click_on(wednesday);
        type(QStringLiteral("Lunch with Ana"));
        form_->close();
        ASSERT_EQ(typed_text_questions_.size(), 1u);
        // One question lists both blocks, in the order of their dates.
        EXPECT_EQ(typed_text_questions_[0], "Store the texts you typed for 2 blocks?\n\n"
                                            "Tue 15 Jun 2027: Dentist at nine\n"
                                            "Wed 16 Jun 2027: Lunch with Ana");
        EXPECT_EQ(form_->isVisible(), !r.closes);
        // A null dat marks the Cancel row: the window is still open, so the draft is looked up in
        // it.
        if (r.dat) {
            EXPECT_EQ(read("quillmer.dat"), r.dat);
        } else {
            click_on(tuesday);
            EXPECT_EQ(edit(), QStringLiteral("Dentist at nine"));
            // Another Cancel would keep the window open, so the answer changes before the second
            // close.
            typed_text_answer_ = t_answer::no;
            form_->close();
            EXPECT_FALSE(form_->isVisible());
        }
        EXPECT_FALSE(fs::exists(folder_ / "quillmer.drf")) << "a close keeps no drafts file";
        form_.reset();
    }
}

TEST_F(DraftsWindow, AQuietEndKeepsTheDraftsApartAndTheNextStartOffersThemAgain)
{
    write_file("quillmer.dat", "  2027   6  16  -1  -1 wednesday's\r\n");
    show_tuesday();
    type(QStringLiteral("Dentist at nine"));
    click_on(wednesday);
    form_->MessageEdit->end(false);
    type(QStringLiteral(" and more"));
    // Ends the session without a close, so the drafts go to their own file and no question is put.
    EXPECT_EQ(form_->end_session_quietly(), 0);
    EXPECT_TRUE(typed_text_questions_.empty());
    EXPECT_EQ(read("quillmer.dat"), "  2027   6  16  -1  -1 wednesday's\r\n") << "no draft in the message file";
    EXPECT_EQ(read("quillmer.drf"),
              "  2027   6  15  -1  -1 Dentist at nine\r\n  2027   6  16  -1  -1 wednesday's and more\r\n");
    form_.reset();

    // Only quillmer.ini is written anew here; the messages and drafts are those the first window
    // left.
    show_tuesday();
    EXPECT_FALSE(fs::exists(folder_ / "quillmer.drf")) << "taken in, the file goes";
    EXPECT_EQ(edit(), QStringLiteral("Dentist at nine"));
    click_on(wednesday);
    EXPECT_EQ(edit(), QStringLiteral("wednesday's and more"));
    typed_text_answer_ = widgets::t_answer::yes;
    form_->close();
    ASSERT_EQ(typed_text_questions_.size(), 1u);
    // rfind from position 0 can match only at the start, so this checks how the question begins.
    EXPECT_EQ(typed_text_questions_[0].rfind("Store the texts you typed for 2 blocks?", 0), 0u);
    // Stored drafts are added after the old records, and 16 June keeps its earlier line beside the
    // new one.
    EXPECT_EQ(read("quillmer.dat"), "  2027   6  16  -1  -1 wednesday's\r\n  2027   6  15  -1  -1 Dentist at nine\r\n"
                                    "  2027   6  16  -1  -1 wednesday's and more\r\n");
}

TEST_F(DraftsWindow, ADamagedDraftsFileIsReportedAndKept)
{
    // The x6 in the month's place spoils the second record only; the first can still be read.
    const std::string damaged = "  2027   6  15  -1  -1 first\r\n  2027  x6  16  -1  -1 second\r\n";
    write_file("quillmer.drf", damaged);
    show_tuesday();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("quillmer.drf"), std::string::npos) << errors_[0];
    // Unlike a file read in full, which is removed once taken in, this one stays byte for byte.
    EXPECT_EQ(read("quillmer.drf"), damaged) << "nothing typed is lost";
    EXPECT_EQ(edit(), QStringLiteral("first")) << "what was read before the damage is offered";
}

}  // namespace
