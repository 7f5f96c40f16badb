// A feed whose server stalls: the fetch is stopped on its leash and the
// copy there was stays. (The other feeds are tested through the command.)
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "calendars/calendar_copy.h"
#include "messages/temp_folder.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "tool/feed_fetch.h"

namespace {

// The feed server of the calendars' tests, in a child process of its own.
class t_feed_server {
public:
    explicit t_feed_server(const std::string& folder)
    {
        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("no pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(ends[1], 1);
            ::execl("/usr/bin/python3", "python3", QUILL_FEED_SERVER, folder.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ends[1]);
        char line[32] = {};
        FILE* in = ::fdopen(ends[0], "r");
        if (in == nullptr || std::fgets(line, sizeof line, in) == nullptr)
            throw std::runtime_error("the feed server did not start");
        port_ = std::atoi(line);
        in_ = in;
    }
    ~t_feed_server()
    {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        std::fclose(in_);
    }
    std::string url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + name; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    FILE* in_ = nullptr;
};

TEST(feed_fetch, a_stalling_server_is_left_on_the_leash_and_the_copy_stays)
{
    test_support::t_temp_folder served, folder;
    const t_feed_server server(served.path());
    const calendars::t_calendar_paths paths{folder.path()};
    calendars::t_calendar_entry entry;
    entry.name = "Stalls";
    entry.folder = "stalls";
    entry.url = server.url("stall.ics");
    std::filesystem::create_directories(paths.copy(entry));
    const std::string item = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n";
    platform::write_file_atomically(paths.copy(entry) + "last.ics", item);

    const caldav_sync::t_leash short_leash{caldav_sync::one_gigabyte, 3'000, 20'000};
    const auto started = std::chrono::steady_clock::now();
    const tool::t_fetch fetch = tool::fetch_feed(paths, entry, short_leash);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
    EXPECT_FALSE(fetch.ok);
    EXPECT_NE(fetch.failure.find("no progress"), std::string::npos) << fetch.failure;
    EXPECT_EQ(platform::read_whole_file(paths.copy(entry) + "last.ics"), item);
}

TEST(feed_fetch, addresses)
{
    EXPECT_EQ(tool::feed_address("webcal://example.org/h.ics"), "https://example.org/h.ics");
    EXPECT_EQ(tool::feed_address("WEBCAL://example.org/h.ics"), "https://example.org/h.ics");
    EXPECT_EQ(tool::feed_address("http://example.org/h.ics"), "http://example.org/h.ics");
    for (const char* bad : {"ftp://example.org/h.ics", "example.org/h.ics", "https://a b", "https://a\n[x]", "webcal://"})
        EXPECT_THROW(tool::feed_address(bad), platform::t_error) << bad;
}

}  // namespace
