#include "canvas/band_workers.h"

#include <algorithm>
#include <utility>

#include <sched.h>

namespace canvas {

t_band_workers::t_band_workers(int bands) : claimed_(std::size_t(std::clamp(bands, 1, int(max_bands) - 1)))
{
    bands = int(claimed_.size());
    for (int band = 1; band < bands; ++band)
        wakes_.push_back(std::make_unique<t_wake>());
    for (int band = 1; band < bands; ++band)
        threads_.emplace_back([this, band] { serve(band); });
}

t_band_workers::~t_band_workers()
{
    stopping_.store(true);
    for (auto& wake : wakes_)
        wake->go.release();
    for (std::thread& t : threads_)
        t.join();
}

int t_band_workers::default_bands()
{
    // Beyond six the bands get so thin that the work every band repeats
    // (looking at each operation, a text crossing two bands) and the cores
    // slowing one another (measured on 15 cores: the busiest views in eight
    // bands took a sixth more CPU time than in six, and no less time) eat
    // the gain.
    return std::clamp(usable_cpus(), 1, 6);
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

void t_band_workers::run_band(int band)
{
    // Claimed, the band holds its round open: the job stays until it ends.
    std::exception_ptr failure;
    try {
        (*job_.load(std::memory_order_acquire))(band);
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
    const uint64_t round = round_and_bands_.load() / max_bands + 1;
    job_.store(&job);
    pending_.store(n);
    round_and_bands_.store(round * max_bands + uint64_t(n));
    // The threads of the bands of this round only.
    for (int band = 1; band < n; ++band)
        wakes_[std::size_t(band) - 1]->go.release();
    claim(0, round);
    run_band(0);
    // The last bands first: their threads were woken last.
    for (int band = n - 1; band > 0; --band)
        if (claim(band, round))
            run_band(band);
    for (int left = pending_.load(); left != 0; left = pending_.load())
        pending_.wait(left);
    job_.store(nullptr);
    std::exception_ptr failure;
    {
        std::lock_guard lock(failure_mutex_);
        failure = std::exchange(failure_, nullptr);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void t_band_workers::finish_one(std::exception_ptr failure)
{
    if (failure) {
        std::lock_guard lock(failure_mutex_);
        if (!failure_)
            failure_ = failure;
    }
    if (pending_.fetch_sub(1) == 1)
        pending_.notify_one();
}

void t_band_workers::serve(int band)
{
    t_wake& wake = *wakes_[std::size_t(band) - 1];
    for (;;) {
        wake.go.acquire();
        if (stopping_.load())
            return;
        const uint64_t now = round_and_bands_.load();
        // A wake left from a round whose band the caller took may come in
        // a round without this band, or find the round over: the claim
        // then fails, as the band was claimed for it.
        if (uint64_t(band) < now % max_bands && claim(band, now / max_bands))
            run_band(band);
    }
}

}  // namespace canvas
