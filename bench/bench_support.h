#pragma once
// What the benchmark programs share: a QGuiApplication on the offscreen
// platform, the baseline every figure is compared with, and the table that
// gives each benchmark as a multiple of that baseline. README.md beside this
// file defines the baseline and the figures.
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

class QImage;

namespace bench {

// The name of the baseline entry. Every program registers it once, through
// register_fill, so that all of them measure the same thing.
inline constexpr const char* fill_name = "fill";
inline constexpr int fill_w = 1920, fill_h = 1080;

// Starts the application once; call from main before running benchmarks.
void start_gui(int& argc, char** argv);

// Fills the whole image once per iteration: the body of the baseline (and of
// fills of other image sizes, which are ordinary entries of the table).
void fill_baseline(benchmark::State& state, QImage& image);

// Registers the baseline entry "fill": one fill of a 1920 x 1080 image.
void register_fill();

// Runs the registered benchmarks, with five repetitions interleaved at
// random unless the command line says otherwise, and prints after Google
// Benchmark's own report the table of every entry as a multiple of the
// "fill" entry of this run. A --benchmark_filter keeps the fill entry.
// Counters whose name ends in "_us" are times (a frame of a sequence, say)
// and get rows of their own in the table.
int run_with_ratios(int argc, char** argv);

// A second yardstick beside the fill: of names the entry (or counter row)
// that an entry is also divided by, or "" for none; column heads the
// column of those multiples.
struct t_reference {
    std::function<std::string(const std::string&)> of;
    const char* column = "x ref";
};
int run_with_ratios(int argc, char** argv, const t_reference& reference);

}  // namespace bench
