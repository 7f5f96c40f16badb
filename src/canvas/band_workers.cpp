#include "canvas/band_workers.h"

#include <algorithm>
#include <chrono>

namespace platform {

t_band_workers::t_band_workers(int bands)
{
    for (int band = 1; band < bands; ++band)
        threads_.emplace_back([this, band] { serve(band); });
}

t_band_workers::~t_band_workers()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

int t_band_workers::default_bands()
{
    // Beyond eight the bands get so thin that the work every band repeats
    // (looking at each operation, a text crossing two bands) eats the gain.
    const unsigned cores = std::thread::hardware_concurrency();
    return int(std::clamp(cores, 1u, 8u));
}

void t_band_workers::run(int n, const std::function<void(int)>& job)
{
    n = std::clamp(n, 0, bands());
    if (n == 0)
        return;
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        bands_in_round_ = n;
        pending_ = n;
        failure_ = nullptr;
        ++round_;
    }
    if (n > 1)
        wake_.notify_all();
    std::exception_ptr mine;
    try {
        job(0);
    } catch (...) {
        mine = std::current_exception();
    }
    finish_one(mine);
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
        job_ = nullptr;
        failure = failure_;
        failure_ = nullptr;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void t_band_workers::finish_one(std::exception_ptr failure)
{
    std::lock_guard lock(mutex_);
    if (failure && !failure_)
        failure_ = failure;
    if (--pending_ == 0)
        done_.notify_one();
}

void t_band_workers::wake()
{
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    wake_.notify_all();
}

void t_band_workers::serve(int band)
{
    // How long a woken thread waits awake for its round: about as long as
    // writing a pass down takes; a longer wait would only burn the time of
    // other programs.
    constexpr auto awake_for = std::chrono::milliseconds(3);
    uint64_t seen = 0, wakes_seen = 0;
    for (;;) {
        const std::function<void(int)>* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || round_ != seen || wakes_ != wakes_seen; });
            if (stopping_)
                return;
            wakes_seen = wakes_;
            if (round_ == seen) {
                // Woken ahead of a round: wait for it without sleeping.
                lock.unlock();
                const auto until = std::chrono::steady_clock::now() + awake_for;
                while (round_ == seen && !stopping_ && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                continue;
            }
            seen = round_;
            if (band >= bands_in_round_)
                continue;
            job = job_;
        }
        std::exception_ptr failure;
        try {
            (*job)(band);
        } catch (...) {
            failure = std::current_exception();
        }
        finish_one(failure);
    }
}

}  // namespace platform
