#pragma once
// A few threads kept for the life of their owner, each taking one band of a
// pass's drawing when asked, so that one drawing is shared among the cores.
// Band i goes to the same thread (the caller's own thread takes band 0), so
// that whatever a band keeps between passes (its canvas's fonts and masks)
// stays with one thread; but a band whose thread has not started it by the
// time the caller is done with its own is taken by the caller: a thread the
// system is slow to wake (a busy machine, fewer CPUs than threads) then
// costs the round nothing. Between rounds the threads sleep on their
// condition: a thread that waited awake would take a core from the caller
// and from other programs for every round.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace canvas {

class t_band_workers {
public:
    // bands: how many bands may run at once, the caller's thread included.
    explicit t_band_workers(int bands);
    ~t_band_workers();
    t_band_workers(const t_band_workers&) = delete;
    t_band_workers& operator=(const t_band_workers&) = delete;

    int bands() const { return int(threads_.size()) + 1; }

    // Runs job(i) for every i in [0, n), n at most bands(), each once, on
    // its own thread or the caller's, and returns when all have returned. If jobs throw, the first exception goes on from
    // here once every job has finished.
    void run(int n, const std::function<void(int)>& job);

    // As many bands as are worth starting for this process: one per CPU it
    // may run on, at most eight.
    static int default_bands();
    // How many CPUs this process may run on (its affinity), at least one.
    static int usable_cpus();

private:
    void serve(int band);
    // Whether band is this round's to run, for whoever asks first.
    bool claim(int band, uint64_t round);
    void run_band(int band, const std::function<void(int)>& job);
    void finish_one(std::exception_ptr failure);

    std::vector<std::thread> threads_;
    // The last round each band was claimed in.
    std::vector<std::atomic<uint64_t>> claimed_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    uint64_t round_ = 0;
    int bands_in_round_ = 0;
    int pending_ = 0;
    bool stopping_ = false;
    const std::function<void(int)>* job_ = nullptr;
    std::exception_ptr failure_;
};

}  // namespace canvas
