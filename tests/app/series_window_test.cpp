// Repeating messages on the real main window, offscreen: a weekly series made
// with the Repeat dialog shows on its Mondays; one occurrence changed, one
// deleted, this and the later ones deleted; a restart keeps all of it, and
// the message file holds the plain messages as an older version reads them.
#include <deque>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/repeat_dialog.h"
#include "app/window_fixture.h"
#include "calendar/level.h"
#include "navigation/block_place.h"
#include "platform/datetime.h"
#include "widgets/choice_question.h"

namespace {

constexpr int U = calendar::unset;
using calendar::t_block_key;

class SeriesWindow : public test_support::t_window_test {
protected:
    SeriesWindow() : t_window_test("quill_series_") {}

    void SetUp() override
    {
        t_window_test::SetUp();
        // Sunday 3 January 2027, 10:07.
        platform::set_test_clock(platform::encode_date(2027, 1, 3) + platform::encode_time(10, 7, 0, 0));
        widgets::set_test_choice_hook([this](const std::string& text) {
            questions_.push_back(text);
            const int answer = answers_.empty() ? -1 : answers_.front();
            if (!answers_.empty())
                answers_.pop_front();
            return answer;
        });
    }

    void TearDown() override
    {
        widgets::set_test_choice_hook(nullptr);
        app::set_test_repeat_hook(nullptr);
        t_window_test::TearDown();
    }

    TMainForm& show()
    {
        t_window_test::show();
        form_->LevelItmClick(calendar::level_hour);
        form_->CalendarPaintBox->repaint();
        return *form_;
    }

    // The edit line's text with the block of key at the middle.
    std::string text_at(const t_block_key& key)
    {
        EXPECT_TRUE(navigation::centre_block(*form_->block_mover(), key, 2027));
        form_->CalendarPaintBox->repaint();
        return form_->MessageEdit->text().toStdString();
    }

    void enter_at(const t_block_key& key, const std::string& text)
    {
        text_at(key);
        form_->MessageEdit->setText(QString::fromStdString(text));
        form_->MessageEditKeyDown(Qt::Key_Return);
        form_->CalendarPaintBox->repaint();
    }

    std::string read(const char* name)
    {
        std::ifstream in(folder_ / name, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    std::vector<std::string> mondays_in_january()
    {
        std::vector<std::string> texts;
        for (int day : {4, 11, 18, 25})
            texts.push_back(text_at({2027, 1, day, 9, U}));
        return texts;
    }

    std::vector<std::string> questions_;
    std::deque<int> answers_;
};

const std::string dentist_line = "  2027   1   5   9  -1 Dentist\r\n";

TEST_F(SeriesWindow, AWeeklySeriesChangedDeletedAndRestarted)
{
    show();
    enter_at({2027, 1, 5, 9, U}, "Dentist");  // a plain message on a Tuesday
    ASSERT_EQ(text_at({2027, 1, 4, 9, U}), "");

    // The dialog itself: the edit line's text, the rule in words as it is
    // built, the next five occurrences.
    app::set_test_repeat_hook([](const series::t_series& s) -> std::optional<series::t_series> {
        app::t_repeat_dialog dialog(nullptr, s);
        EXPECT_EQ(dialog.text_edit->text(), "Team");
        EXPECT_EQ(dialog.words->text(), "Every week on Monday");
        dialog.weekdays[3]->setChecked(true);
        EXPECT_EQ(dialog.words->text(), "Every week on Monday and Thursday");
        dialog.weekdays[3]->setChecked(false);
        EXPECT_EQ(dialog.next->text().count('\n'), 4);
        EXPECT_TRUE(dialog.next->text().startsWith("Mon 4 Jan 2027 09:00  Team\nMon 11 Jan 2027 09:00  Team"));
        return dialog.chosen();
    });
    text_at({2027, 1, 4, 9, U});
    form_->MessageEdit->setText("Team");
    form_->RepeatItm->trigger();
    EXPECT_TRUE(errors_.empty()) << errors_.front();
    EXPECT_EQ(mondays_in_january(), (std::vector<std::string>{"Team", "Team", "Team", "Team"}));
    EXPECT_EQ(text_at({2027, 1, 5, 9, U}), "Dentist");
    EXPECT_EQ(text_at({2027, 1, 6, 9, U}), "");

    // Change only this one.
    answers_ = {0};
    enter_at({2027, 1, 11, 9, U}, "Team, room 4");
    EXPECT_EQ(questions_.back(), "Change only this one, or every one?");
    // Delete only this one.
    answers_ = {0};
    enter_at({2027, 1, 18, 9, U}, "");
    EXPECT_EQ(questions_.back(), "Delete only this one, this and the later ones, or every one?");
    // Cancel changes nothing.
    answers_ = {-1};
    enter_at({2027, 1, 25, 9, U}, "");
    EXPECT_EQ(mondays_in_january(), (std::vector<std::string>{"Team", "Team, room 4", "", "Team"}));
    // This and the later ones, from 1 February.
    answers_ = {1};
    enter_at({2027, 2, 1, 9, U}, "");
    EXPECT_EQ(text_at({2027, 2, 1, 9, U}), "");
    EXPECT_EQ(text_at({2027, 2, 8, 9, U}), "");
    EXPECT_EQ(text_at({2027, 1, 25, 9, U}), "Team");
    EXPECT_TRUE(errors_.empty()) << errors_.front();

    // Every change is in the log, in its line form.
    const std::string log = read("quillmer.log");
    for (const char* line : {"  2027   1   4   9  -1  Team  [repeats: Every week on Monday]\r\n",
                             "  2027   1  11   9  -1  Team, room 4  [only this one of a repeating message]\r\n",
                             "  2027   1  18   9  -1    [deleted: only this one of a repeating message]\r\n",
                             "  2027   2   1   9  -1    [deleted: this and the later ones of a repeating message]\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << log;

    // A restart keeps all of it.
    form_->close();
    form_.reset();
    show();
    EXPECT_EQ(mondays_in_january(), (std::vector<std::string>{"Team", "Team, room 4", "", "Team"}));
    EXPECT_EQ(text_at({2027, 2, 1, 9, U}), "");
    EXPECT_EQ(text_at({2027, 1, 5, 9, U}), "Dentist");
    form_->close();

    // The message file holds the plain message alone, as an older version
    // reads it; the series are in their own file.
    EXPECT_EQ(read("quillmer.dat"), dentist_line);
    EXPECT_NE(read("quillmer.ser").find("RRULE:FREQ=WEEKLY;UNTIL=20270131T235959;BYDAY=MO"), std::string::npos);
    EXPECT_FALSE(read("quillmer.sbk").empty());
}

TEST_F(SeriesWindow, AMessageAndAnOccurrenceOnOneBlock)
{
    app::set_test_repeat_hook([](const series::t_series& s) -> std::optional<series::t_series> {
        series::t_series daily = s;
        daily.rule.frequency = series::t_frequency::daily;
        return daily;
    });
    show();
    enter_at({2027, 1, 5, 10, U}, "Dentist");
    text_at({2027, 1, 4, 10, U});
    form_->MessageEdit->setText("Walk");
    form_->RepeatItm->trigger();
    // The edit line holds the block's own message, and Enter there is a
    // plain entry that asks nothing.
    EXPECT_EQ(text_at({2027, 1, 5, 10, U}), "Dentist");
    enter_at({2027, 1, 5, 10, U}, "");
    EXPECT_TRUE(questions_.empty());
    EXPECT_EQ(text_at({2027, 1, 5, 10, U}), "Walk");

    // Repeat... on an occurrence edits its series.
    app::set_test_repeat_hook([](const series::t_series& s) -> std::optional<series::t_series> {
        EXPECT_EQ(s.first, (t_block_key{2027, 1, 4, 10, U}));
        series::t_series ended = s;
        ended.rule.end = series::t_end_kind::count;
        ended.rule.count = 3;
        return ended;
    });
    form_->RepeatItm->trigger();
    EXPECT_EQ(text_at({2027, 1, 6, 10, U}), "Walk");
    EXPECT_EQ(text_at({2027, 1, 7, 10, U}), "");
    EXPECT_TRUE(errors_.empty()) << errors_.front();
}

TEST_F(SeriesWindow, RepeatOnABlockThatHasBegunIsRefused)
{
    bool asked = false;
    app::set_test_repeat_hook([&](const series::t_series&) -> std::optional<series::t_series> {
        asked = true;
        return std::nullopt;
    });
    show();
    text_at({2027, 1, 3, 10, U});  // this hour
    form_->RepeatItm->trigger();
    EXPECT_FALSE(asked);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("has not begun"), std::string::npos);
}

}  // namespace
