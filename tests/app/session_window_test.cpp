// The session on the real main window, offscreen: saving while it runs, the
// question after closes that keep failing, and expiry under a clock running
// ahead. Boxes and the question are answered by the test seams.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "app/window_fixture.h"
#include "session/save_schedule.h"
#include "calendar/level.h"
#include "platform/datetime.h"
#include "platform/locale_names.h"
#include "platform/program_folder.h"
#include "widgets/dialogs.h"
#include "widgets/question.h"
#include "widgets/top_level.h"

namespace fs = std::filesystem;

namespace {

// A function, not a constant: the date functions' own tables may not be set
// up yet while this file's constants are.
platform::t_date_time test_now() { return platform::encode_date(2026, 12, 22) + platform::encode_time(10, 7, 0, 0); }

class SessionWindow : public test_support::t_window_test {
protected:
    SessionWindow() : t_window_test("quill_session_") {}

    void SetUp() override
    {
        t_window_test::SetUp();
        ::setenv("XDG_STATE_HOME", (folder_ / "state").c_str(), 1);
        platform::set_test_clock(test_now());
        widgets::set_test_question_hook([this](const std::string& text) {
            questions_.push_back(text);
            return answer_;
        });
    }

    void TearDown() override
    {
        t_window_test::TearDown();
        widgets::set_test_question_hook(nullptr);
        ::unsetenv("XDG_STATE_HOME");
    }

    std::string read_file(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    // Days at the middle: the first start's view has no block there to take
    // an entry.
    TMainForm& show()
    {
        t_window_test::show();
        form_->LevelItmClick(calendar::level_day);
        form_->CalendarPaintBox->repaint();
        return *form_;
    }

    // Enter on the edit line with this text, at whatever block is in the middle.
    void enter(const std::string& text)
    {
        form_->MessageEdit->setText(QString::fromStdString(text));
        form_->MessageEditKeyDown(Qt::Key_Return);
    }

    std::vector<fs::path> rescue_copies()
    {
        std::vector<fs::path> out;
        if (fs::exists(folder_ / "state" / "quillmere"))
            for (const auto& e : fs::directory_iterator(folder_ / "state" / "quillmere"))
                out.push_back(e.path());
        return out;
    }

    std::vector<std::string> questions_;
    bool answer_ = false;
};

TEST_F(SessionWindow, AnEntryIsSavedAfterThePauseAndAFailureIsReportedOnce)
{
    show();
    enter("saved while running");
    ASSERT_TRUE(form_->save_timer()->isActive());
    EXPECT_LE(form_->save_timer()->interval(), session::save_pause_ms);
    EXPECT_GE(form_->save_timer()->interval(), session::save_pause_ms - 100);
    form_->SaveTimerTimer();
    EXPECT_NE(read_file(folder_ / "quillmer.dat").find(" saved while running\r\n"), std::string::npos);
    EXPECT_FALSE(form_->save_schedule().unsaved());

    fs::remove(folder_ / "quillmer.dat");
    fs::create_directory(folder_ / "quillmer.dat");
    enter("first failing");
    form_->SaveTimerTimer();
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("could not be saved to " + (folder_ / "quillmer.dat").string()), std::string::npos);
    EXPECT_FALSE(form_->save_timer()->isActive()) << "no retry until the next change";
    enter("second failing");
    EXPECT_TRUE(form_->save_timer()->isActive()) << "the next change tries again";
    form_->SaveTimerTimer();
    EXPECT_EQ(errors_.size(), 1u) << "reported once per run";

    fs::remove(folder_ / "quillmer.dat");
    form_->close();
    EXPECT_FALSE(form_->isVisible());
    EXPECT_NE(read_file(folder_ / "quillmer.dat").find(" second failing\r\n"), std::string::npos);
}

TEST_F(SessionWindow, ClosesThatKeepFailingAskWhetherToEndWithoutSaving)
{
    show();
    fs::create_directory(folder_ / "quillmer.dat");
    enter("only in the rescue copy");
    enter("");
    form_->close();
    ASSERT_EQ(errors_.size(), 1u) << "the first failed close shows its error";
    EXPECT_TRUE(questions_.empty());
    EXPECT_TRUE(rescue_copies().empty());

    answer_ = false;
    form_->close();
    ASSERT_EQ(questions_.size(), 1u);
    EXPECT_TRUE(form_->isVisible()) << "No keeps the window";
    ASSERT_EQ(rescue_copies().size(), 1u) << "the copy is written before the question";
    const std::string question = questions_[0];
    EXPECT_NE(question.find((folder_ / "quillmer.dat").string()), std::string::npos) << question;
    EXPECT_NE(question.find(errors_[0]), std::string::npos) << question;
    EXPECT_NE(question.find("1 entry and 1 deletion "), std::string::npos) << question;
    EXPECT_NE(question.find(rescue_copies()[0].string()), std::string::npos) << question;
    EXPECT_EQ(errors_.size(), 1u) << "the question carries the error; no box besides it";

    answer_ = true;
    form_->close();
    EXPECT_EQ(questions_.size(), 2u);
    EXPECT_FALSE(form_->isVisible()) << "Yes ends the program";
    EXPECT_TRUE(fs::is_directory(folder_ / "quillmer.dat") && fs::is_empty(folder_ / "quillmer.dat"));
    EXPECT_TRUE(fs::exists(folder_ / "quillmer.ini")) << "the settings are still written";
}

TEST_F(SessionWindow, AnotherWritersRecordsAreKeptAndTheNoticeSaysSo)
{
    show();
    enter("typed here");
    // An editor or a script rewrites the file meanwhile.
    const std::string theirs = "  2031   1   1  -1  -1 written elsewhere\r\n";
    {
        std::ofstream out(folder_ / "quillmer.dat", std::ios::binary | std::ios::app);
        out << theirs;
    }
    // Its write ended a while ago: a file changed within the last second is
    // left for a later save.
    fs::last_write_time(folder_ / "quillmer.dat", fs::last_write_time(folder_ / "quillmer.dat") - std::chrono::seconds(2));
    form_->SaveTimerTimer();
    const std::string saved = read_file(folder_ / "quillmer.dat");
    EXPECT_NE(saved.find(theirs), std::string::npos) << saved;
    EXPECT_NE(saved.find(" typed here\r\n"), std::string::npos) << saved;
    EXPECT_NE(form_->notice().find("Another program changed"), std::string::npos) << form_->notice();
    EXPECT_TRUE(errors_.empty());

    // The next save finds the file as this run wrote it: no notice again.
    form_->show_notice("");
    enter("again");
    form_->SaveTimerTimer();
    EXPECT_EQ(form_->notice(), "");
    form_->close();
    EXPECT_NE(read_file(folder_ / "quillmer.dat").find(theirs), std::string::npos);
}

TEST_F(SessionWindow, ACloseWaitsForAFileBeingWrittenThenKeepsBoth)
{
    std::vector<std::string> boxes;
    widgets::set_test_message_hook([&](const std::string& text) { boxes.push_back(text); });
    show();
    enter("typed here");
    const fs::path dat = folder_ / "quillmer.dat";
    const std::string theirs = "  2031   1   1  -1  -1 written elsewhere\r\n";

    // Written just now: the window's save is put off, not waited for.
    { std::ofstream(dat, std::ios::binary) << theirs; }
    form_->SaveTimerTimer();
    EXPECT_EQ(read_file(dat), theirs);
    EXPECT_TRUE(form_->save_schedule().unsaved());
    EXPECT_TRUE(form_->save_timer()->isActive()) << "tried again shortly";

    // Another program that goes on writing for longer than a close waits.
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; !stop && i < 100; ++i) {
            { std::ofstream(dat, std::ios::binary | std::ios::app) << "  2031   1   2  -1  -1 more " << i << "\r\n"; }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const auto started = std::chrono::steady_clock::now();
    form_->close();
    const auto waited = std::chrono::steady_clock::now() - started;
    stop = true;
    writer.join();
    widgets::set_test_message_hook(nullptr);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_GE(waited, std::chrono::milliseconds(2500));
    EXPECT_LT(waited, std::chrono::seconds(6));
    EXPECT_EQ(read_file(dat).find("written elsewhere"), std::string::npos) << "its file was not merged";
    EXPECT_NE(read_file(dat).find(" typed here\r\n"), std::string::npos);
    std::vector<fs::path> kept;
    for (const auto& e : fs::directory_iterator(folder_))
        if (e.path().filename().string().rfind("quillmer.outside-", 0) == 0)
            kept.push_back(e.path());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]).rfind(theirs, 0), 0u) << "the other program's file, all it wrote";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(kept[0].string()), std::string::npos) << boxes[0];
}

TEST_F(SessionWindow, ASaveWhoseTimeHasComeHappensBeforeTheNextPass)
{
    show();
    enter("saved before drawing");
    // The timer's event is not served while the window is busy; the next
    // pass finds the save overdue and saves first.
    std::this_thread::sleep_for(std::chrono::milliseconds(session::save_pause_ms + 200));
    form_->CalendarPaintBox->repaint();
    EXPECT_NE(read_file(folder_ / "quillmer.dat").find(" saved before drawing\r\n"), std::string::npos);
    EXPECT_FALSE(form_->save_schedule().unsaved());
}

TEST_F(SessionWindow, AClockThreeYearsAheadLosesNothingOnceItIsRight)
{
    std::string twelve;
    for (int month = 1; month <= 12; ++month) {
        char line[64];
        std::snprintf(line, sizeof line, "%6d%4d%4d%4d%4d record %d\r\n", 2027, month, 15, 9, 0, month);
        twelve += line;
    }
    write_file("quillmer.dat", twelve);
    platform::set_test_clock(test_now() + 3 * 365);
    show();
    form_->close();
    EXPECT_TRUE(errors_.empty()) << errors_[0];
    EXPECT_EQ(read_file(folder_ / "quillmer.dat"), "");
    EXPECT_EQ(read_file(folder_ / "quillmer.old"), twelve);

    // The clock put right: the start backs up the emptied file, and the
    // records that have not expired by this clock leave the archive for the
    // message file.
    platform::set_test_clock(test_now());
    show();
    EXPECT_EQ(read_file(folder_ / "quillmer.dat"), twelve);
    EXPECT_EQ(read_file(folder_ / "quillmer.old"), "");
    form_->close();
    EXPECT_EQ(read_file(folder_ / "quillmer.bak"), "");
    EXPECT_EQ(read_file(folder_ / "quillmer.dat"), twelve);
    EXPECT_EQ(read_file(folder_ / "quillmer.old"), "");
    EXPECT_TRUE(errors_.empty());
}

}  // namespace
