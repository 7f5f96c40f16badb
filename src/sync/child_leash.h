#pragma once
// The limits a helper program runs under, so that a server or a command that
// misbehaves cannot hold the sync up or take the machine's memory: a bound on
// its address space (set in the child before it runs, inherited by what it
// starts unless that lifts it), an end after a time without output and an
// end after a total time.
#include <string>
#include <vector>

class QProcess;

namespace caldav_sync {

struct t_leash {
    long long memory_bytes = 0;  // the soft RLIMIT_AS; 0: none
    int quiet_ms = 0;            // ended after this long without output; 0: never
    int total_ms = 0;            // ended after this long in all; 0: never
};

inline constexpr long long one_gigabyte = 1024LL * 1024 * 1024;
// vdirsyncer prints a line for each item it carries: a minute without one is
// a server that stalls or drips. A gigabyte is many times what a first sync
// of thousands of events needs, and far below what an answer without end takes.
inline constexpr t_leash vdirsyncer_leash{one_gigabyte, 60'000, 10 * 60 * 1000};
// The password command may be a large runtime (its address space is not
// bounded), but it answers at once or not at all.
inline constexpr t_leash password_leash{0, 0, 30'000};

// Sets the memory bound for the process's next start.
void put_on_leash(QProcess& process, const t_leash& leash);

// How a leashed run ended.
struct t_run_end {
    enum class t_how { exited, crashed, quiet_too_long, too_long, not_started } how = t_how::not_started;
    int exit_code = -1;
    std::string output;  // stdout and stderr, merged unless asked apart (then stdout alone)
    bool ok() const { return how == t_how::exited && exit_code == 0; }
};

// Runs the program to its end or its limits, waiting for it; a program over
// a limit is killed. The working folder is cwd (empty: this process's).
t_run_end run_leashed(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      const t_leash& leash, bool merge_stderr = true);

// "30 seconds", "10 minutes": a limit in words.
std::string duration_words(int ms);

}  // namespace caldav_sync
