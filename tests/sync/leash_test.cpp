// vdirsyncer and the password command on their leash, against HTTP servers
// of the test's own on 127.0.0.1 (hostile_server.py): one whose answer never
// ends, one that never answers, one that answers with an error status. Each
// run ends within its limits, says why in words of its own, and the memory
// of the children stays under the bound. The limits of time are made short
// here; the memory bound is the real one.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <sys/resource.h>

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include "platform/text_file.h"
#include "sync/child_leash.h"
#include "sync/server_probe.h"
#include "sync/sync_paths.h"
#include "sync/vdirsyncer_setup.h"

namespace fs = std::filesystem;
using caldav_sync::t_run_end;
using t_how = t_run_end::t_how;
using t_clock = std::chrono::steady_clock;

namespace {

// Memory in bytes, then two times in milliseconds: 3'000 without progress and 60'000 for a whole
// run. The expected text "for 3 seconds" below follows from the second value, so the two change
// together.
constexpr caldav_sync::t_leash short_leash{caldav_sync::one_gigabyte, 3'000, 60'000};
// The inner leash is the password command's, with 2'000 ms as its time; then come 3'000 ms for the
// server's answer and 4 MB for its size. The expected messages below quote all three.
const caldav_sync::t_probe_limits short_probe{{0, 0, 2'000}, 3'000, 4 * 1024 * 1024};

// The server, started on a free port and stopped with the object.
class t_hostile_server {
public:
    // The script gets the name of a file to write its port into. Mode and status are part of that
    // name because files of earlier servers stay in root until TearDown: without the status, the
    // server for 403 would be taken to listen on the port left by the one for 401.
    t_hostile_server(const fs::path& root, const std::string& mode, int status = 400)
    {
        const fs::path port_file = root / ("port-" + mode + std::to_string(status));
        process_.start(QStringLiteral("python3"), {QString::fromStdString(QUILL_HOSTILE_SERVER),
                                                    QString::fromStdString(port_file.string()),
                                                    QString::fromStdString(mode), QString::number(status)});
        // The file's appearance is the sign that the server is up; the wait is at most 100 x 50 ms
        // = 5 s.
        for (int i = 0; i < 100 && !fs::exists(port_file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Without a port file the port becomes 0, and the test then fails at its own expectations.
        port_ = std::stoi(platform::read_file_if_exists(port_file.string()).value_or("0"));
    }
    ~t_hostile_server()
    {
        process_.kill();
        // Waiting after the kill reaps the process before the member is destroyed.
        process_.waitForFinished(5'000);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/u/calendar/"; }

private:
    QProcess process_;
    int port_ = 0;
};

class Leash : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name keep tests that run side by side out of each other's folders.
        root_ = fs::temp_directory_path() / ("quill_leash_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Writes a configuration for the given server and returns its paths. It may be called again
    // within a test: existing folders are kept and the configuration is overwritten. The default
    // command simply prints "pw" as the password.
    caldav_sync::t_sync_paths set_up(const std::string& url, const std::vector<std::string>& password = {"echo", "pw"})
    {
        const caldav_sync::t_sync_paths paths{root_.string() + "/"};
        fs::create_directories(paths.items());
        fs::create_directories(paths.status());
        // The stream is a temporary, so the file is closed and complete before any child reads it.
        std::ofstream(paths.config()) << caldav_sync::vdirsyncer_config(url, "u", password);
        return paths;
    }

    fs::path root_;
};

// The largest resident size of any one child that has ended and been waited for, not a sum; Linux
// gives it in kilobytes. The figure never falls while the test program lives, so children of
// earlier tests in the same process count too.
long long children_peak_kb()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

TEST_F(Leash, AServerWhoseAnswerNeverEndsStopsVdirsyncerWithinItsMemory)
{
    if (!caldav_sync::find_vdirsyncer())
        GTEST_SKIP() << "vdirsyncer is not installed";
    const t_hostile_server server(root_, "stream");
    const caldav_sync::t_sync_paths paths = set_up(server.url());
    const auto began = t_clock::now();
    // vdirsyncer's discover meets the answer, runs out of memory and says only a warning.
    caldav_sync::run_vdirsyncer(paths, "discover", short_leash, short_probe);
    const caldav_sync::t_run sync = caldav_sync::run_vdirsyncer(paths, "sync", short_leash, short_probe);
    const double seconds = std::chrono::duration<double>(t_clock::now() - began).count();
    // Less than the 60 s allowed to a single run, so a run that lasted until that limit would fail
    // here.
    EXPECT_LT(seconds, 30) << "the runs end once their memory is spent";
    // Kilobytes become bytes for the comparison. The Python server is still running at this point
    // and so is not part of the figure.
    EXPECT_LT(children_peak_kb() * 1024, caldav_sync::one_gigabyte) << "vdirsyncer stays under its bound";
    EXPECT_FALSE(sync.ok);
    EXPECT_EQ(sync.failure, "the server's answer does not end (more than 4 MB to one question)");
}

TEST_F(Leash, AServerThatNeverAnswersEndsTheRunAfterTheQuietLimit)
{
    if (!caldav_sync::find_vdirsyncer())
        GTEST_SKIP() << "vdirsyncer is not installed";
    const t_hostile_server server(root_, "stall");
    const caldav_sync::t_sync_paths paths = set_up(server.url());
    const auto began = t_clock::now();
    // Run directly first, to see how the run ended and what failure_text says with no finding from
    // a probe. The second run goes through run_vdirsyncer, where the probe's finding is the
    // failure told.
    const t_run_end end = caldav_sync::run_leashed(*caldav_sync::find_vdirsyncer(),
                                                   caldav_sync::vdirsyncer_arguments(paths, "discover"),
                                                   paths.sync_folder(), short_leash);
    EXPECT_EQ(end.how, t_how::quiet_too_long);
    EXPECT_EQ(caldav_sync::failure_text(end, std::nullopt, short_leash),
              "vdirsyncer made no progress for 3 seconds and was stopped");
    const caldav_sync::t_run run = caldav_sync::run_vdirsyncer(paths, "discover", short_leash, short_probe);
    const double seconds = std::chrono::duration<double>(t_clock::now() - began).count();
    // The waits add up to 3 + 3 + 3 = 9 s; the rest is slack for starting the programs.
    EXPECT_LT(seconds, 20) << "twice a quiet limit of 3 s and a probe of 3 s";
    EXPECT_EQ(run.failure, "the server does not answer (nothing whole within 3 seconds)");
}

TEST_F(Leash, TheProbeTellsTheServersStatusInWords)
{
    const struct {
        int status;
        const char* told;
    } cases[] = {
        {401, "the server refused the password"},
        {403, "the server refused the password"},
        {404, "no such calendar on the server"},
        {400, "the server answered with an error (HTTP status 400 Test)"},
        {207, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const t_hostile_server server(root_, "status", c.status);
        const std::optional<std::string> found = caldav_sync::probe_server(set_up(server.url()), short_probe);
        EXPECT_EQ(found, c.told ? std::optional<std::string>(c.told) : std::nullopt);
    }
    // Nothing listens on the port: the server cannot be reached.
    const std::optional<std::string> found = caldav_sync::probe_server(set_up("http://127.0.0.1:9/u/"), short_probe);
    ASSERT_TRUE(found);
    // Only the beginning is compared, since the reason in the brackets may differ between systems;
    // rfind from position 0 gives 0 just when the text starts with these words.
    EXPECT_EQ(found->rfind("the server cannot be reached (", 0), 0u) << *found;
}

TEST_F(Leash, ThePasswordCommandHasATimeLimitAndNoMemoryBound)
{
    // The server answers with success, so whatever the probe reports must come from the password
    // command.
    const t_hostile_server server(root_, "status", 207);
    const struct {
        std::vector<std::string> command;
        const char* told;
    } cases[] = {
        {{"sleep", "30"}, "the password command did not finish within 2 seconds and was stopped"},
        {{"false"}, "the password command failed (exit status 1)"},
        {{"/nonexistent/pass"}, "the password command could not be started"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command[0]);
        const auto began = t_clock::now();
        EXPECT_EQ(caldav_sync::probe_server(set_up(server.url(), c.command), short_probe), c.told);
        // Well under the 30 s of the sleep, which shows that the command was stopped at its 2 s
        // and not waited for.
        EXPECT_LT(std::chrono::duration<double>(t_clock::now() - began).count(), 6);
    }
    // As vdirsyncer runs it: the wrapper lifts the bound vdirsyncer has.
    std::vector<std::string> args = caldav_sync::password_wrapper();
    // The wrapper's first word gives way to the /bin/sh named as the program below; its other
    // words stay as arguments, followed by the command to be wrapped.
    args.erase(args.begin());
    args.insert(args.end(), {"/bin/sh", "-c", "ulimit -v"});
    const t_run_end end = caldav_sync::run_leashed("/bin/sh", args, "", short_leash);
    // An ordinary user can raise a soft limit only as far as the hard one, so this holds only
    // while run_leashed leaves the hard limit unbounded.
    EXPECT_EQ(end.output, "unlimited\n");
    const t_run_end bounded = caldav_sync::run_leashed("/bin/sh", {"-c", "ulimit -v"}, "", short_leash);
    // The shell reports this limit in kilobytes, hence the division by 1024.
    EXPECT_EQ(bounded.output, std::to_string(caldav_sync::one_gigabyte / 1024) + "\n") << "vdirsyncer's own bound";
}

TEST(LeashWords, FailuresComeFromHowTheRunEndedNeverFromDigitsInItsText)
{
    t_run_end exited;
    exited.how = t_how::exited;
    exited.exit_code = 1;
    // A 400 from a server on port 52401: the digits say nothing.
    exited.output = "error: Unknown error occurred: 400, message='Bad Request', url='http://127.0.0.1:52401/'\n"
                    "error: Use `vdirsyncer -vdebug sync` to see the full traceback.\n";
    t_run_end silent = exited;
    // No line here begins with "error:", so only the exit status is told, and the 404 is not taken
    // for an HTTP status.
    silent.output = "404 items\n";
    t_run_end crashed;
    crashed.how = t_how::crashed;
    t_run_end too_long;
    too_long.how = t_how::too_long;
    // The real leash, not the short one: the "1 GB" and "10 minutes" expected below come from its
    // values.
    const caldav_sync::t_leash leash = caldav_sync::vdirsyncer_leash;
    const struct {
        // A reference is enough: the named ends outlive the table, and the braces extend the life
        // of the temporary t_run_end{} to that of the array.
        const t_run_end& end;
        std::optional<std::string> found;
        const char* told;
    } cases[] = {
        {exited, std::nullopt,
         "vdirsyncer: error: Unknown error occurred: 400, message='Bad Request', url='http://127.0.0.1:52401/'"},
        {exited, "the server answered with an error (HTTP status 400 Bad Request)",
         "the server answered with an error (HTTP status 400 Bad Request)"},
        {silent, std::nullopt, "vdirsyncer failed (exit status 1)"},
        {crashed, std::nullopt, "vdirsyncer ended abnormally (it may use at most 1 GB of memory)"},
        {too_long, std::nullopt, "vdirsyncer took more than 10 minutes and was stopped"},
        {t_run_end{}, "ignored", "vdirsyncer could not be started"},
    };
    // A finding of the probe goes before vdirsyncer's own first error line, but not before a
    // failure to start: the last case drops "ignored".
    for (const auto& c : cases)
        EXPECT_EQ(caldav_sync::failure_text(c.end, c.found, leash), c.told);
}

TEST(LeashWords, TheAccountIsReadBackFromTheConfiguration)
{
    // A space, quotes and a backslash inside the words check that what vdirsyncer_config escapes,
    // read_account turns back unchanged, with the wrapper's words taken off again.
    const std::vector<std::string> command{"pass", "show", "cal \"home\"", "back\\slash"};
    const auto account =
        caldav_sync::read_account(caldav_sync::vdirsyncer_config("https://h.example/dav/c/", "phoebe", command));
    ASSERT_TRUE(account);
    EXPECT_EQ(account->url, "https://h.example/dav/c/");
    EXPECT_EQ(account->user, "phoebe");
    EXPECT_EQ(account->password_command, command);
    // A configuration written before the wrapper: the words as they stand.
    const auto older = caldav_sync::read_account(
        "[storage quillmere_server]\ntype = \"caldav\"\nurl = \"http://h/\"\nusername = \"u\"\n"
        "password.fetch = [\"command\", \"cat\", \"/s\"]\n");
    ASSERT_TRUE(older);
    // The leading "command" names the fetch method and is no part of the command itself.
    EXPECT_EQ(older->password_command, (std::vector<std::string>{"cat", "/s"}));
    // With no server section in the text there is no account, and the result is empty.
    EXPECT_FALSE(caldav_sync::read_account("# set up\n"));
}

}  // namespace
