#pragma once
// A few threads kept for the life of their owner, each taking one band of a
// pass's drawing when asked, so that one drawing is shared among the cores.
// Band i always goes to the same thread (the caller's own thread takes band
// 0), so that whatever a band keeps between passes (its canvas's fonts and
// masks) stays with one thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class t_band_workers {
public:
    // bands: how many bands may run at once, the caller's thread included.
    explicit t_band_workers(int bands);
    ~t_band_workers();
    t_band_workers(const t_band_workers&) = delete;
    t_band_workers& operator=(const t_band_workers&) = delete;

    int bands() const { return int(threads_.size()) + 1; }

    // Wakes the threads ahead of a run() that is coming soon: they wait for
    // it awake for a few milliseconds, so that the run does not wait for the system to
    // schedule sleeping threads (which on a virtual machine can take
    // milliseconds).
    void wake();

    // Runs job(i) for every i in [0, n), n at most bands(), and returns when
    // all have returned. If jobs throw, the first exception goes on from
    // here once every job has finished.
    void run(int n, const std::function<void(int)>& job);

    // As many bands as are worth starting on this machine.
    static int default_bands();

private:
    void serve(int band);
    void finish_one(std::exception_ptr failure);

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::atomic<uint64_t> round_ = 0;
    uint64_t wakes_ = 0;
    int bands_in_round_ = 0;
    int pending_ = 0;
    std::atomic<bool> stopping_ = false;
    const std::function<void(int)>* job_ = nullptr;
    std::exception_ptr failure_;
};

}  // namespace platform
