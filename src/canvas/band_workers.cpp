#include "canvas/band_workers.h"

#include <algorithm>

#include <sched.h>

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
