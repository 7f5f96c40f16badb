#pragma once
// Work that a library may turn endless, done where it cannot hold the tool
// up: the jobs run one after another in a child process, and a job that has
// not answered within its bound of time (or that ends the child) is given up
// and the rest go on in a fresh child.
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace ical {

// Runs job(i) for i from 0 to count - 1 and hands take(i, answer) each
// answer in order: the job's bytes, or nothing when it was given up after
// seconds_per_job seconds or its child ended without answering. take
// returns false to stop: no further job is run. With a deadline, no job is
// waited for past it: the job running then is given up as well.
void run_bounded_jobs(size_t count, const std::function<std::string(size_t)>& job, int seconds_per_job,
                      const std::function<bool(size_t, std::optional<std::string>)>& take,
                      std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);

}  // namespace ical
