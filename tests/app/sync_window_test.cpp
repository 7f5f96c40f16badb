// Window tests of the sync's failure notice: a failed sync is told once in
// the hint line's place, not again while syncs go on failing, and told again
// when a sync fails after one that succeeded. vdirsyncer is a script of the
// test's own, found first in PATH, that answers as the test tells it; why a
// run failed is found by asking the server the configuration names (nothing
// listening, or the test's own server refusing the password), not from the
// digits in vdirsyncer's text. A vdirsyncer that says nothing is stopped
// after the quiet limit, and the window never waits for it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/Main.h"
#include "session/sync_runner.h"
#include "app/window_fixture.h"
#include "sync/sync_paths.h"
#include "sync/vdirsyncer_setup.h"

namespace fs = std::filesystem;

namespace {

// What the fake vdirsyncer prints and its exit status, as vdirsyncer gives them.
struct t_answer {
    const char* output;
    int status;
    bool refusing_server = false;  // the configuration names the server that refuses; else a closed port
};
// The text says 401, but the server is not there: what counts is the server.
const t_answer unreachable{"error: Unknown error occurred: 401 Cannot connect to host 127.0.0.1:9\n"
                           "error: Use `vdirsyncer -vdebug sync` to see the full traceback.\n",
                           1};
const t_answer refused{"error: Unknown error occurred: something\n", 1, true};
const t_answer synced{"Syncing quillmere\n", 0};

const std::string told_unreachable =
    "Sync failed: the server cannot be reached (Connection refused) (tried again later; nothing is lost)";
const std::string told_refused =
    "Sync failed: the server refused the password (tried again later; nothing is lost)";

class SyncWindow : public test_support::t_window_test {
protected:
    SyncWindow() : t_window_test("quill_syncwin_") {}

    void SetUp() override
    {
        t_window_test::SetUp();
        const fs::path sync = folder_ / caldav_sync::sync_folder_name;
        fs::create_directories(sync);
        refusing_.start(QStringLiteral("python3"), {QStringLiteral(QUILL_HOSTILE_SERVER),
                                                     QString::fromStdString((folder_ / "port").string()),
                                                     QStringLiteral("status"), QStringLiteral("401")});
        QTest::qWaitFor([&] { return fs::exists(folder_ / "port"); }, 5'000);
        std::ifstream(folder_ / "port") >> refusing_port_;
        bin_ = folder_ / "bin";
        fs::create_directories(bin_);
        const fs::path script = bin_ / "vdirsyncer";
        std::ofstream(script) << "#!/bin/sh\n"
                                 "here=$(dirname \"$0\")\n"
                                 "echo \"$*\" >> \"$here/runs\"\n"
                                 "cat \"$here/output\"\n"
                                 "exit $(cat \"$here/status\")\n";
        fs::permissions(script, fs::perms::owner_all);
        if (const char* path = std::getenv("PATH"))
            path_ = path;
        ::setenv("PATH", (bin_.string() + ":" + path_.value_or("/usr/bin:/bin")).c_str(), 1);
        answer(unreachable);
    }

    void TearDown() override
    {
        refusing_.kill();
        refusing_.waitForFinished(5'000);
        if (path_)
            ::setenv("PATH", path_->c_str(), 1);
        else
            ::unsetenv("PATH");
        t_window_test::TearDown();
        EXPECT_TRUE(errors_.empty()) << errors_.front();
    }

    void answer(const t_answer& a)
    {
        std::ofstream(bin_ / "output") << a.output;
        std::ofstream(bin_ / "status") << a.status << "\n";
        const int port = a.refusing_server ? refusing_port_ : 9;
        std::ofstream(folder_ / caldav_sync::sync_folder_name / "vdirsyncer.conf")
            << caldav_sync::vdirsyncer_config("http://127.0.0.1:" + std::to_string(port) + "/u/c/", "u", {"echo", "pw"});
    }

    int runs() const
    {
        std::ifstream in(bin_ / "runs");
        int n = 0;
        for (std::string line; std::getline(in, line);)
            ++n;
        return n;
    }

    // Waits (bounded) until vdirsyncer has run that many times and the sync has ended.
    void wait_for_runs(int n)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return runs() >= n && !form_->sync_runner().running(); }, 20'000))
            << "runs: " << runs();
        EXPECT_EQ(runs(), n);
    }

    fs::path bin_;
    std::optional<std::string> path_;
    QProcess refusing_;
    int refusing_port_ = 0;
};

TEST_F(SyncWindow, AFailureIsToldOnceUntilASyncSucceeds)
{
    struct step {
        const char* name;
        const t_answer& answer;
        const std::string& notice;  // the hint line's notice after the sync
    };
    const step steps[] = {
        {"a second failure, another reason: not told", refused, told_unreachable},
        {"a third failure: not told", unreachable, told_unreachable},
        {"a success tells nothing", synced, told_unreachable},
        {"a failure after a success: told", refused, told_refused},
        {"and not again", unreachable, told_refused},
        {"a success", synced, told_refused},
        {"a failure after it: told again", unreachable, told_unreachable},
    };
    show();
    wait_for_runs(1);
    EXPECT_EQ(form_->notice(), told_unreachable) << "the sync after the window is shown fails";
    int n = 1;
    for (const step& s : steps) {
        SCOPED_TRACE(s.name);
        answer(s.answer);
        form_->sync_runner().sync_now();
        wait_for_runs(++n);
        EXPECT_EQ(form_->notice(), s.notice);
    }
    EXPECT_TRUE(errors_.empty()) << "no message box";
}

// A changed password (or configuration) makes vdirsyncer ask for discovery:
// the window runs it and syncs again, and the user is asked for nothing.
TEST_F(SyncWindow, DiscoveryThatVdirsyncerAsksForIsRunBySyncItself)
{
    std::ofstream(bin_ / "vdirsyncer") << "#!/bin/sh\n"
                                          "here=$(dirname \"$0\")\n"
                                          "echo \"$*\" >> \"$here/runs\"\n"
                                          "case \"$*\" in *discover*) touch \"$here/discovered\"; exit 0;; esac\n"
                                          "[ -e \"$here/discovered\" ] && exit 0\n"
                                          "echo 'critical: Detected change in config file, please run `vdirsyncer "
                                          "discover quillmere`.'\n"
                                          "exit 1\n";
    show();
    wait_for_runs(3);
    std::ifstream in(bin_ / "runs");
    std::string first, second, third;
    std::getline(in, first);
    std::getline(in, second);
    std::getline(in, third);
    EXPECT_NE(first.find(" sync "), std::string::npos) << first;
    EXPECT_NE(second.find(" discover "), std::string::npos) << second;
    EXPECT_NE(third.find(" sync "), std::string::npos) << third;
    EXPECT_EQ(form_->notice(), "") << "nothing to tell";
}

// While the machines do not agree a mark stands beside the date and time
// panel, saying since when in its tooltip and to a screen reader; the caption
// stays. File > Sync Now syncs at once.
TEST_F(SyncWindow, AMarkStandsWhileTheMachinesDoNotAgree)
{
    show();
    wait_for_runs(1);
    ASSERT_NE(form_->SyncMark, nullptr);
    EXPECT_TRUE(form_->SyncMark->isVisible()) << "the first sync failed";
    EXPECT_EQ(form_->SyncMark->toolTip().toStdString(), "not synced yet");
    EXPECT_EQ(form_->SyncMark->accessibleDescription(), form_->SyncMark->toolTip());
    EXPECT_EQ(form_->windowTitle().toStdString(), "Quillmere");
    EXPECT_GT(form_->SyncMark->x(), form_->DateTimePanel->geometry().right());
    ASSERT_TRUE(form_->SyncNowItm->isEnabled());
    answer(synced);
    form_->SyncNowItm->trigger();
    wait_for_runs(2);
    EXPECT_FALSE(form_->SyncMark->isVisible()) << "in step again";
    answer(unreachable);
    form_->sync_now_asked();
    wait_for_runs(3);
    EXPECT_TRUE(form_->SyncMark->isVisible());
    EXPECT_EQ(form_->SyncMark->toolTip().toStdString().rfind("not synced since ", 0), 0u)
        << form_->SyncMark->toolTip().toStdString();
    EXPECT_EQ(form_->windowTitle().toStdString(), "Quillmere");
}

TEST_F(SyncWindow, AVdirsyncerThatSaysNothingIsStoppedAfterTheQuietLimit)
{
    std::ofstream(bin_ / "vdirsyncer") << "#!/bin/sh\n"
                                          "echo \"$*\" >> \"$(dirname \"$0\")/runs\"\n"
                                          "exec sleep 60\n";
    answer({"", 0, true});
    show();
    // Before the first sync, half a second after the window shows.
    form_->sync_runner().set_leash({caldav_sync::one_gigabyte, 1'000, 60'000}, {{0, 0, 2'000}, 2'000, 1024 * 1024});
    // The window answers while vdirsyncer and then the probe run.
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs() >= 1; }, 5'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form_->sync_runner().running(); }, 10'000));
    EXPECT_LT(clock.elapsed(), 8'000);
    // The server answered the probe: it refuses the password.
    EXPECT_EQ(form_->notice(),
              "Sync failed: the server refused the password (tried again later; nothing is lost)");
}

TEST_F(SyncWindow, WithoutVdirsyncerTheNoticeNamesThePackage)
{
    fs::remove(bin_ / "vdirsyncer");
    ::setenv("PATH", bin_.c_str(), 1);
    show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form_->notice().empty(); }, 20'000));
    EXPECT_EQ(form_->notice(), "Sync failed: " + std::string(caldav_sync::vdirsyncer_missing) +
                                   " (tried again later; nothing is lost)");
}


// A server event whose rule libical follows for ever costs its whole limit
// of time to expand: the merge does it on a thread of its own, and the
// window goes on answering while it runs.
TEST_F(SyncWindow, AHostileRecurrenceDoesNotHoldTheWindow)
{
    answer(synced);
    const fs::path items = folder_ / caldav_sync::sync_folder_name / "items";
    fs::create_directories(items);
    std::ofstream(items / "hostile.ics")
        << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\nUID:h\r\n"
           "DTSTAMP:20300101T000000Z\r\nDTSTART:20310101T000000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n"
           "SUMMARY:never\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    std::ofstream(items / "fine.ics") << "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VEVENT\r\n"
                                         "UID:f\r\nDTSTAMP:20300101T000000Z\r\nDTSTART;VALUE=DATE:20990304\r\n"
                                         "SUMMARY:from the server\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    show();
    QElapsedTimer since_tick, clock;
    qint64 longest_gap = 0;
    QTimer tick;
    since_tick.start();
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longest_gap = std::max(longest_gap, since_tick.restart());
    });
    tick.start(20);
    clock.start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs() >= 1; }, 20'000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form_->sync_runner().running(); }, 20'000));
    tick.stop();
    EXPECT_GT(clock.elapsed(), 2'500) << "the rule took its time to expand";
    EXPECT_LT(longest_gap, 1'000) << "the window's thread was held";
    std::ifstream saved(folder_ / "quillmer.dat");
    const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("from the server"), std::string::npos) << text;
}

}  // namespace
