#pragma once
// A few threads kept for the life of their owner, each taking one band of a
// pass's drawing when asked, so that one drawing is shared among the cores.
// Band i goes to the same thread (the caller's own thread takes band 0), so
// that whatever a band keeps between passes (its canvas's fonts and masks)
// stays with one thread; but a band whose thread has not started it by the
// time the caller is done with its own is taken by the caller: a thread the
// system is slow to wake (a busy machine, fewer CPUs than threads) then
// costs the round nothing. Between rounds each thread sleeps on a semaphore
// of its own, and a round wakes only the threads of its bands: one
// condition for all would wake every thread at every round, each to take
// the lock in turn, and a round of two bands would wake them all. A thread that waited awake would take a core from the caller
// and from other programs for every round.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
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
    // its own thread or the caller's, and returns when all have returned.
    // If jobs throw, the first exception goes on from here once every job
    // has finished.
    void run(int n, const std::function<void(int)>& job);

    // As many bands as are worth starting for this process: one per CPU it
    // may run on, at most six.
    static int default_bands();
    // How many CPUs this process may run on (its affinity), at least one.
    static int usable_cpus();

private:
    void serve(int band);
    // Whether band is this round's to run, for whoever asks first.
    bool claim(int band, uint64_t round);
    void run_band(int band);
    void finish_one(std::exception_ptr failure);

    // One a thread: released once for every round that has the thread's
    // band. A thread woken for a round whose band the caller took finds
    // its band claimed, or the next round's, when it wakes.
    struct t_wake {
        std::counting_semaphore<> go{0};
    };
    std::vector<std::unique_ptr<t_wake>> wakes_;
    std::vector<std::thread> threads_;
    // The last round each band was claimed in.
    std::vector<std::atomic<uint64_t>> claimed_;
    // The round under way and its bands, as round * max_bands + bands, in
    // one word so that a thread reads both of the same round.
    static constexpr uint64_t max_bands = 256;
    std::atomic<uint64_t> round_and_bands_ = 0;
    std::atomic<const std::function<void(int)>*> job_ = nullptr;
    // Bands of the round not yet finished; the caller sleeps on it.
    std::atomic<int> pending_ = 0;
    std::atomic<bool> stopping_ = false;
    std::mutex failure_mutex_;
    std::exception_ptr failure_;
};

}  // namespace canvas
