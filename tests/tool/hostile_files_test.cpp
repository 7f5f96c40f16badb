// Hostile calendar files, each with the time the tool may take on it.
#include <chrono>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "messages/temp_folder.h"
#include "tool_world.h"

namespace {

using test_support::run;
using test_support::t_run;

// Runs the import command on calendars built to cost it time or memory, and checks the exit status
// and the time taken. Text is wrapped from the inside out: property lines become an event, events
// become a calendar, and that is written to a file for a dry run. The timed runs go through a
// child process, so a run that hangs cannot hang the tests.
std::string calendar_of(const std::string& body)
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//other//EN\r\n" + body + "END:VCALENDAR\r\n";
}

std::string event_of(const std::string& lines, const std::string& uid = "e1")
{
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20261201T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

// The command on a file, in a child process that must end within the bound.
int run_bounded(const std::vector<std::string>& args, int seconds)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const t_run r = run(args);
        ::_exit(r.status);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    // WNOHANG gives 0 while the child still runs, so the loop ends on its exit or at the deadline.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // Like -2 for a child ended by a signal, this matches no expected status, so either
            // outcome fails the test.
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

TEST(other_programs, hostile_files_end_within_their_bound)
{
    test_support::t_tool_world world;
    test_support::t_temp_folder folder, outside;
    // No VALARM and not even this VEVENT is closed; calendar_of adds just END:VCALENDAR, and
    // status 1 is expected.
    std::string nested = "BEGIN:VEVENT\r\nUID:n\r\nDTSTART:20270301T100000\r\nSUMMARY:n\r\n";
    for (int i = 0; i < 400000; ++i)
        nested += "BEGIN:VALARM\r\n";
    std::string hourly;
    for (int i = 0; i < 1000; ++i)
        hourly += event_of("DTSTART:20270201T100000\r\nRRULE:FREQ=HOURLY\r\nSUMMARY:h" + std::to_string(i) + "\r\n",
                           "h" + std::to_string(i));
    struct t_hostile {
        const char* name;
        std::string file;
        int seconds;
        int status;
    };
    const std::vector<t_hostile> hostile = {
        {"seconds of a 30 February", calendar_of(event_of("DTSTART:20270101T000000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\nSUMMARY:s\r\n")), 20, 0},
        {"minutes of a day 366 in January", calendar_of(event_of("DTSTART:20270101T000000\r\nRRULE:FREQ=MINUTELY;BYYEARDAY=366;BYMONTH=1\r\nSUMMARY:m\r\n")), 20, 0},
        {"400,000 nested VALARMs", calendar_of(nested), 20, 1},
        {"1,000 hourly events without end", calendar_of(hourly), 60, 0},
        {"a 31 MB SUMMARY", calendar_of(event_of("DTSTART:20270301T100000\r\nSUMMARY:" + std::string(31 << 20, 'a') + "\r\n")), 20, 0},
    };
    for (const t_hostile& h : hostile) {
        SCOPED_TRACE(h.name);
        const std::string path = outside.file("hostile.ics");
        test_support::write_bytes(path, h.file);
        EXPECT_EQ(run_bounded({"--folder", folder.path(), "import", path, "--dry-run"}, h.seconds), h.status);
    }
    // Of the hourly events, the import stops at its limit and says so.
    test_support::write_bytes(outside.file("hourly.ics"), calendar_of(hourly));
    // 1,000 events less the 980 unread leaves 20 for 200,000 messages, 10,000 apiece on average.
    // The child hands back just a status, so this run is made in the test's own process to read
    // its text.
    const t_run r = run({"--folder", folder.path(), "import", outside.file("hourly.ics"), "--dry-run"});
    EXPECT_NE(r.out.find("Stopped at 200000 messages, the most one import adds: 980 events were not read."),
              std::string::npos);
}

}  // namespace
