#pragma once
// What the benchmark programs share: a QGuiApplication on the offscreen
// platform, and the baseline every view is compared with, one fill of the
// whole image.
#include <benchmark/benchmark.h>

class QImage;

namespace bench {

// Starts the application once; call from main before running benchmarks.
void start_gui(int& argc, char** argv);

// The baseline: fills the whole image once per iteration.
void fill_baseline(benchmark::State& state, QImage& image);

// The median time of one fill of the whole image, in seconds, measured on
// the spot: a view's multiple of it is kept as the counter "x_fill", which
// stays meaningful when the machine's load changes during the run.
double local_fill_seconds(QImage& image);

// Runs the registered benchmarks and prints, after Google Benchmark's own
// report, each benchmark's median next to its multiple of the median of the
// benchmark whose name contains "fill".
int run_with_ratios(int argc, char** argv);

}  // namespace bench
