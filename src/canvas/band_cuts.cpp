#include "canvas/band_cuts.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace canvas {

namespace {

// No band gets less than this part of an even share: a band that costs
// next to nothing in one pass may not in the next.
constexpr double least_share = 0.02;
// How far the cuts move towards where they should be at once: all the way
// would swing back and forth when a pass's times are noisy.
constexpr double step = 0.5;
// How much longer than the average the slowest band may take before the
// cuts move.
constexpr double even_enough = 1.3;

}  // namespace

void t_band_cuts::start_even(int n) { shares_.assign(std::size_t(n), 1.0 / n); }

const std::vector<int>& t_band_cuts::cuts(int n, int height, int step)
{
    n = std::max(n, 1);
    step = std::max(step, 1);
    if (int(shares_.size()) != n)
        start_even(n);
    cuts_.assign(std::size_t(n) + 1, 0);
    double at = 0;
    for (int i = 0; i < n; ++i) {
        at += shares_[std::size_t(i)];
        cuts_[std::size_t(i) + 1] = i + 1 == n ? height : std::clamp(int(std::lround(at * height)) / step * step, 0, height);
    }
    for (int i = 1; i <= n; ++i)
        cuts_[std::size_t(i)] = std::max(cuts_[std::size_t(i)], cuts_[std::size_t(i) - 1]);
    return cuts_;
}

void t_band_cuts::took(const std::vector<double>& times)
{
    const std::size_t n = shares_.size();
    if (times.size() != n || n < 2)
        return;
    const double total = std::accumulate(times.begin(), times.end(), 0.0);
    if (!(total > 0) || !std::isfinite(total))
        return;
    // Bands about even stay where they are: a cut that moves hands the texts
    // it passes to another band's canvas, which has to draw them afresh.
    if (*std::max_element(times.begin(), times.end()) <= even_enough * total / double(n))
        return;
    // The time per part of the rows in each band, and new shares cut where
    // the running time reaches each n-th of the total.
    std::vector<double> wanted(n, 0.0);
    const double per_band = total / double(n);
    double goal = per_band, before = 0, start = 0;
    std::size_t band = 0;
    for (std::size_t i = 0; i < n && band + 1 < n; ++i) {
        const double t = std::max(times[i], 0.0), share = shares_[i];
        while (band + 1 < n && before + t >= goal) {
            const double cut = share > 0 && t > 0 ? start + share * (goal - before) / t : start;
            wanted[band] = cut;
            ++band;
            goal += per_band;
        }
        before += t;
        start += share;
    }
    // wanted holds the cuts; turn them into shares, with a floor for each.
    std::vector<double> shares(n);
    double last = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double cut = i + 1 < n ? std::max(wanted[i], last) : 1.0;
        shares[i] = cut - last;
        last = cut;
    }
    const double floor = least_share / double(n);
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        shares_[i] = (1 - step) * shares_[i] + step * std::max(shares[i], floor);
        sum += shares_[i];
    }
    for (double& s : shares_)
        s /= sum;
}

}  // namespace canvas
