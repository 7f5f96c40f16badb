#include "bench_support.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace bench {

namespace {

std::unique_ptr<QGuiApplication> app;

// Collects the median aggregates (or, without repetitions, the single runs)
// while the console reporter prints as usual.
class t_ratio_reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (!median && !single)
                continue;
            const std::string name = r.run_name.str();
            if (times_.find(name) == times_.end())
                order_.push_back(name);
            times_[name] = r.GetAdjustedRealTime() * to_microseconds(r.time_unit);
            const auto local = r.counters.find("x_fill");
            if (local != r.counters.end())
                local_[name] = local->second.value;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        double fill = 0;
        for (const auto& [name, t] : times_)
            if (name.find("fill") != std::string::npos)
                fill = t;
        // "x fill" divides by the fill benchmark of this run; "x local fill"
        // by fills timed within the view's own benchmark, under its load.
        std::printf("\n%-62s %10s %8s %14s\n", "benchmark (median)", "us", "x fill", "x local fill");
        for (const std::string& name : order_) {
            const double t = times_[name];
            char ratio[32] = "-", local[32] = "-";
            if (fill > 0)
                std::snprintf(ratio, sizeof ratio, "%.1f", t / fill);
            if (local_.count(name))
                std::snprintf(local, sizeof local, "%.1f", local_[name]);
            std::printf("%-62s %10.1f %8s %14s\n", name.c_str(), t, ratio, local);
        }
        std::fflush(stdout);
    }

private:
    static double to_microseconds(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond: return 1e-3;
        case benchmark::kMicrosecond: return 1;
        case benchmark::kMillisecond: return 1e3;
        case benchmark::kSecond: return 1e6;
        }
        return 1;
    }

    std::map<std::string, double> times_;
    std::map<std::string, double> local_;
    std::vector<std::string> order_;
};

}  // namespace

void start_gui(int& argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
}

void fill_baseline(benchmark::State& state, QImage& image)
{
    QPainter painter(&image);
    int shade = 0;
    for (auto _ : state) {
        painter.fillRect(image.rect(), QColor(shade, 200, 255 - shade));
        shade = (shade + 1) & 0xFF;
        benchmark::ClobberMemory();
    }
}

double local_fill_seconds(QImage& image)
{
    QPainter painter(&image);
    std::vector<double> times;
    for (int i = 0; i < 31; ++i) {
        const auto start = std::chrono::steady_clock::now();
        painter.fillRect(image.rect(), QColor(i * 8, 200, 255 - i * 8));
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    return times[times.size() / 2];
}

int run_with_ratios(int argc, char** argv)
{
    // Medians of five runs unless told otherwise: single runs of a pass of a
    // few milliseconds scatter too much to compare.
    std::vector<char*> args(argv, argv + argc);
    bool repetitions_given = false;
    for (int i = 1; i < argc; ++i)
        repetitions_given |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
    static char repetitions[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!repetitions_given) {
        args.push_back(repetitions);
        args.push_back(aggregates);
    }
    args.push_back(nullptr);
    argc = int(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    t_ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Qt's fonts must go before the statics they use are destroyed.
    app.reset();
    return 0;
}

}  // namespace bench
