#include "canvas/band_workers.h"

#include <algorithm>

#include <sched.h>

namespace canvas {

t_band_workers::t_band_workers(int bands) : claimed_(std::size_t(std::max(bands, 1)))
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
    return std::clamp(usable_cpus(), 1, 8);
}

int t_band_workers::usable_cpus()
{
    // The machine's core count ignores what the process was restricted to
    // (taskset, a container's CPU set): more bands than CPUs only take turns.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return std::max(1, int(std::thread::hardware_concurrency()));
    return std::max(1, CPU_COUNT(&set));
}

bool t_band_workers::claim(int band, uint64_t round)
{
    std::atomic<uint64_t>& last = claimed_[std::size_t(band)];
    uint64_t seen = last.load();
    while (seen < round)
        if (last.compare_exchange_weak(seen, round))
            return true;
    return false;
}

void t_band_workers::run_band(int band, const std::function<void(int)>& job)
{
    std::exception_ptr failure;
    try {
        job(band);
    } catch (...) {
        failure = std::current_exception();
    }
    finish_one(failure);
}

void t_band_workers::run(int n, const std::function<void(int)>& job)
{
    n = std::clamp(n, 0, bands());
    if (n == 0)
        return;
    uint64_t round = 0;
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        bands_in_round_ = n;
        pending_ = n;
        failure_ = nullptr;
        round = ++round_;
    }
    if (n > 1)
        wake_.notify_all();
    claim(0, round);
    run_band(0, job);
    // The last bands first: their threads were woken last.
    for (int band = n - 1; band > 0; --band)
        if (claim(band, round))
            run_band(band, job);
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

void t_band_workers::serve(int band)
{
    uint64_t seen = 0;
    for (;;) {
        const std::function<void(int)>* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_)
                return;
            seen = round_;
            if (band >= bands_in_round_)
                continue;
            job = job_;
        }
        // Unless the caller has taken the band already: then the round may
        // be over and job gone.
        if (claim(band, seen))
            run_band(band, *job);
    }
}

}  // namespace canvas
