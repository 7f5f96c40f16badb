// The running copy's listener under a flood of idle connections: it never
// takes more descriptors than its limits, drops idle peers after its read
// time, keeps its socket and still answers a second start afterwards.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <chrono>
#include <unistd.h>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "session/add_request.h"
#include "session/instance_listener.h"
#include "session/instance_socket.h"

namespace fs = std::filesystem;

namespace {

// Lets the listener run until done() or the time is up.
template <class F>
bool spin_until(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// An idle connection: connected (or queued) and never a byte sent. -1 when refused.
int idle_connection(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(InstanceListener, SurvivesAFloodOfIdleConnections)
{
    const fs::path run = fs::temp_directory_path() / ("ql" + std::to_string(::getpid()));
    fs::remove_all(run);
    fs::create_directories(run);
    ::chmod(run.c_str(), 0700);
    const std::string path = (run / "quillmere-test.socket").string();
    // Fewer descriptors than the flood has connections: a listener that
    // accepted them all would run out and close.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const rlimit old = files;
    constexpr int flood = 400;
    const session::t_instance_listener::t_limits limits{4, 4, 8, 300};
    session::t_instance_listener listener(limits);
    std::vector<std::string> tokens;
    ASSERT_TRUE(listener.listen(path, [&](const std::string& token) { tokens.push_back(token); }));
    files.rlim_cur = 256;
    ::setrlimit(RLIMIT_NOFILE, &files);
    // Another process of the user's floods for a second and holds what it
    // got until the test ends.
    int hold[2];
    ASSERT_EQ(::pipe(hold), 0);
    const pid_t flooder = ::fork();
    if (flooder == 0) {
        ::close(hold[1]);
        ::setrlimit(RLIMIT_NOFILE, &old);
        std::vector<int> idle;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (static_cast<int>(idle.size()) < flood && std::chrono::steady_clock::now() < until) {
            if (const int fd = idle_connection(path); fd >= 0)
                idle.push_back(fd);
            else
                ::usleep(1'000);
        }
        char c;
        (void)::read(hold[0], &c, 1);
        ::_exit(0);
    }
    ::close(hold[0]);
    int most_peers = 0;
    spin_until([&] {
        most_peers = std::max(most_peers, listener.peers());
        return false;
    }, 1'500);
    EXPECT_LE(most_peers, limits.peers);
    EXPECT_TRUE(listener.listening());
    EXPECT_TRUE(session::is_own_socket(path)) << "the socket stays while its copy runs";

    // The idle peers are dropped after their read time, and a second start is answered.
    auto asked = std::async(std::launch::async, [&] {
        for (int attempt = 0; attempt < 20; ++attempt)
            if (session::ask_running_copy(path, "tok", 1'000))
                return true;
        return false;
    });
    EXPECT_TRUE(spin_until([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 25'000));
    EXPECT_TRUE(asked.get());
    EXPECT_EQ(tokens, std::vector<std::string>{"tok"});
    ::close(hold[1]);
    ::waitpid(flooder, nullptr, 0);
    ::setrlimit(RLIMIT_NOFILE, &old);
    fs::remove_all(run);
}

// An add is answered once the window has done it, with what it said; a
// listener that takes no adds drops the request unanswered.
TEST(InstanceListener, AnswersAnAddWithWhatTheWindowDid)
{
    const fs::path run = fs::temp_directory_path() / ("qa" + std::to_string(::getpid()));
    fs::remove_all(run);
    fs::create_directories(run);
    ::chmod(run.c_str(), 0700);
    const std::string path = (run / "quillmere-test.socket").string();
    std::vector<std::string> lines;
    {
        session::t_instance_listener listener;
        ASSERT_TRUE(listener.listen(path, [](const std::string&) {}, {}, [&](const std::string& line) {
            lines.push_back(line);
            return lines.size() == 1 ? std::string(session::forward_reply) : session::refused_reply("has begun");
        }));
        const session::t_add_request request{{2027, 3, 23, 10, -1}, "", "Dentist at 10"};
        for (const bool added : {true, false}) {
            auto asked = std::async(std::launch::async, [&] { return session::ask_window_to_add(path, request); });
            ASSERT_TRUE(spin_until([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                   10'000));
            const session::t_add_answer answer = asked.get();
            EXPECT_TRUE(answer.answered);
            EXPECT_EQ(answer.added, added);
            EXPECT_EQ(answer.reason, added ? "" : "has begun");
        }
        EXPECT_EQ(lines, std::vector<std::string>(2, session::add_request_line({{2027, 3, 23, 10, -1}, "", "Dentist at 10"})));
    }
    {
        session::t_instance_listener listener;
        ASSERT_TRUE(listener.listen(path, [](const std::string&) {}));
        auto asked = std::async(std::launch::async, [&] {
            return session::ask_window_to_add(path, {{2027, 3, 23, 10, -1}, "", "x"});
        });
        ASSERT_TRUE(spin_until([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                               15'000));
        EXPECT_FALSE(asked.get().answered);
    }
    fs::remove_all(run);
}

}  // namespace

// An .ics file opened on a second start reaches the running copy as its
// absolute path, spaces and all; a listener that takes no import closes the
// connection unanswered, and the sender says so.
TEST(InstanceListener, HandsAnImportsPathOn)
{
    const fs::path run = fs::temp_directory_path() / ("qi" + std::to_string(::getpid()));
    fs::remove_all(run);
    fs::create_directories(run);
    ::chmod(run.c_str(), 0700);
    const std::string path = (run / "quillmere-test.socket").string();
    const std::string file = "/tmp/a folder/Party \xC3\xA9t\xC3\xA9.ics";
    for (const bool takes_import : {true, false}) {
        SCOPED_TRACE(takes_import);
        session::t_instance_listener listener;
        std::string got;
        ASSERT_TRUE(listener.listen(
            path, [](const std::string&) {}, [] {}, {},
            takes_import ? session::t_instance_listener::t_import_request([&](const std::string& p) { got = p; })
                         : session::t_instance_listener::t_import_request()));
        auto sent = std::async(std::launch::async, [&] {
            return session::send_request(path, *session::import_request(file), 5000);
        });
        ASSERT_TRUE(spin_until([&] { return sent.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
                               5000));
        EXPECT_EQ(sent.get(), takes_import);
        spin_until([&] { return !got.empty() || !takes_import; }, 1000);
        EXPECT_EQ(got, takes_import ? file : "");
    }
    fs::remove_all(run);
}
