/*
 * Forks a child that works through the jobs and sends each answer back over a pipe, while the
 * parent reads them against a deadline. An answer travels as its length in a uint64_t, then its
 * bytes, so both ends must keep to that order. Finished answers reach take as they come, and a
 * given-up job costs only itself, because the next child starts at the index after it. Since the
 * job runs in a forked copy of the process, its changes to memory never reach the parent.
 */
#include "ical/bounded_jobs.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/error.h"

namespace ical {

namespace {

using t_clock = std::chrono::steady_clock;

bool write_whole(int fd, const char* data, size_t size)
{
    // A pipe may accept only part of the data, so the loop goes on from where the last write
    // stopped.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly size bytes before the deadline; false on timeout or end.
bool read_whole(int fd, char* data, size_t size, t_clock::time_point deadline)
{
    while (size > 0) {
        // Measured again on each pass, so interrupted calls and partial reads do not extend the
        // bound. Less than a millisecond left rounds down to 0 and counts as a timeout.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - t_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void serve(int fd, size_t first, size_t count, const std::function<std::string(size_t)>& job)
{
    ::signal(SIGPIPE, SIG_DFL);
    for (size_t i = first; i < count; ++i) {
        std::string answer;
        try {
            answer = job(i);
        } catch (...) {
            ::_exit(1);  // the parent counts the job as given up
        }
        // The length goes even for an empty answer, which therefore arrives as an empty string and
        // not as a job given up.
        const uint64_t size = answer.size();
        if (!write_whole(fd, reinterpret_cast<const char*>(&size), sizeof size) ||
            !write_whole(fd, answer.data(), answer.size()))
            ::_exit(1);
    }
    ::_exit(0);
}

// Reaps the child so that it does not remain a zombie.
void end_child(pid_t child, bool kill)
{
    if (kill)
        ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

void run_bounded_jobs(size_t count, const std::function<std::string(size_t)>& job, int seconds_per_job,
                      const std::function<bool(size_t, std::optional<std::string>)>& take,
                      std::optional<t_clock::time_point> overall)
{
    size_t next = 0;
    while (next < count) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw platform::t_error(std::string("cannot start the reading of recurrences (") + std::strerror(errno) +
                                    ")");
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(ends[0]);
            ::close(ends[1]);
            throw platform::t_error(std::string("cannot start the reading of recurrences (") + std::strerror(errno) +
                                    ")");
        }
        if (child == 0) {
            // Ended with the thread that waits for it, should that thread's
            // program end first (a sync's expansion runs beside the window).
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ends[0]);
            serve(ends[1], next, count, job);
        }
        ::close(ends[1]);
        bool child_alive = true;
        while (next < count) {
            // One deadline covers both the length and the bytes. It starts when the parent begins
            // to wait, so time spent in take is not charged to the next job.
            const auto deadline = std::min(t_clock::now() + std::chrono::seconds(seconds_per_job),
                                           overall.value_or(t_clock::time_point::max()));
            uint64_t size = 0;
            std::string answer;
            bool answered = read_whole(ends[0], reinterpret_cast<char*>(&size), sizeof size, deadline);
            if (answered) {
                answer.resize(size);
                answered = read_whole(ends[0], answer.data(), answer.size(), deadline);
            }
            // Advanced before the outcome is checked: if job 2 of 5 hangs, take gets index 2 with
            // nothing and the fresh child starts at 3.
            const size_t index = next++;
            if (!answered) {
                end_child(child, true);
                child_alive = false;
                if (!take(index, std::nullopt))
                    next = count;
                break;
            }
            if (!take(index, std::move(answer))) {
                next = count;
                break;
            }
        }
        ::close(ends[0]);
        // Skipped when the child was reaped above, as its process id may by then belong to another
        // process.
        if (child_alive)
            end_child(child, true);
    }
}

}  // namespace ical
