/*
 * Runs a program's registered benchmarks on an offscreen Qt application and prints each timing as
 * a multiple of one image fill measured in the same run. A program calls start_gui first,
 * registers its entries and the fill, then hands over to run_with_ratios, which adjusts the
 * command line and runs Google Benchmark with a reporter of its own. The reporter gathers raw
 * times by entry name while the repetitions finish, and works out ratios only at the end, because
 * in random order the fill may finish after the entries that are divided by it.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace bench {

namespace {

// Held here rather than in start_gui so that it outlives that call; run_with_ratios destroys it
// once the benchmarks have run, so nothing may use Qt's GUI classes after that.
std::unique_ptr<QGuiApplication> app;

constexpr int default_repetitions = 5;
constexpr const char* time_counter_suffix = "_us";

std::string load_average()
{
    // The first three fields are the averages over 1, 5 and 15 minutes. Where the file does not
    // exist the read fails and the result is "unknown".
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen))
        return "unknown";
    return one + " " + five + " " + fifteen;
}

// Takes a copy, so sorting leaves the caller's order alone. The list must not be empty: for n = 0
// the even branch would index before its start. {4, 1, 3} gives 3 and {4, 1, 3, 2} gives 2.5.
double median_of(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) * 0.5;
}

// The times of every repetition of every entry (and of its time counters),
// in microseconds; Google Benchmark's console report goes on as usual, with
// the aggregates only.
class t_ratio_reporter : public benchmark::ConsoleReporter {
public:
    explicit t_ratio_reporter(const t_reference& reference) : reference_(reference) {}

    bool ReportContext(const Context& context) override
    {
        load_at_start_ = load_average();
        return ConsoleReporter::ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> aggregates;
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Aggregate) {
                aggregates.push_back(r);
                continue;
            }
            // The key must be the same for every repetition and must equal fill_name for the
            // baseline, so the parts that only describe how an entry is run are removed from a
            // copy of the name.
            benchmark::BenchmarkName plain = r.run_name;
            plain.repetitions.clear();
            // Whether an entry measures the process's CPU time and stops at
            // wall time is the CPU column's business, not its name's.
            plain.time_type.clear();
            const std::string name = plain.str();
            const t_place place{r.family_index, r.per_family_instance_index, 0};
            // Noted before the error check, so that an entry that only fails still gets a row,
            // with its message in place of figures.
            note(name, place);
            if (r.error_occurred) {
                errors_[name] = r.error_message;
                continue;
            }
            // The adjusted time is per iteration in the entry's own unit: 2 ms becomes 2 * 1e3 =
            // 2000 us, so entries with different units can be divided by each other.
            times_[name].push_back(r.GetAdjustedRealTime() * to_microseconds(r.time_unit));
            cpu_times_[name].push_back(r.GetAdjustedCPUTime() * to_microseconds(r.time_unit));
            for (const auto& [counter, value] : r.counters) {
                // The value is taken as microseconds already, without conversion. A counter
                // "frame_us" of entry "view" becomes the row "view [frame]"; its 1 in the place
                // sorts it directly after its entry.
                if (counter.size() > 3 && counter.ends_with(time_counter_suffix)) {
                    const std::string row = name + " [" + counter.substr(0, counter.size() - 3) + "]";
                    note(row, {place.family, place.instance, 1});
                    times_[row].push_back(value.value);
                }
            }
        }
        // Single runs have no aggregates: they are reported as they are.
        if (!aggregates.empty())
            ConsoleReporter::ReportRuns(aggregates);
        else
            ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto fill_runs = times_.find(fill_name);
        // 0 stands for "no baseline measured"; the ratios below are then left out instead of
        // dividing by it.
        const double fill = fill_runs == times_.end() ? 0 : median_of(fill_runs->second);
        std::printf("\nEvery figure: the median of the entry's repetitions divided by the median of\n"
                    "the \"%s\" entry of this run (one fill of a %d x %d image); spread: the\n"
                    "fastest and slowest repetition divided by the same fill median.\n",
                    fill_name, fill_w, fill_h);
        std::printf("load average at start: %s, at end: %s\n", load_at_start_.c_str(), load_average().c_str());
        if (fill <= 0) {
            std::printf("NO \"%s\" ENTRY IN THIS RUN: no multiples can be given.\n", fill_name);
        } else {
            // The fill writes the whole image once: whether that ran from the
            // cache or from memory changes every multiple several times over.
            const double bytes = double(fill_w) * fill_h * 4;
            // Bytes per microsecond divided by 1000 are GB/s: 1920 * 1080 * 4 = 8,294,400 bytes in
            // 1000 us print as 8.3 GB/s.
            std::printf("fill: %.1f us, %.1f GB/s written\n", fill, bytes / (fill * 1e3));
        }
        std::printf("CPU: the median CPU time of the entry's repetitions (of all the process's threads\n"
                    "where the entry measures them: the display passes), divided by the same fill median.\n");
        const bool referenced = bool(reference_.of);
        if (referenced)
            std::printf("%s: the median divided by the median of the same view drawn through QPainter on one\n"
                        "thread in this run (the entry named with through_qpainter for its way).\n",
                        reference_.column);
        std::printf("\n%-72s %5s %10s %8s %15s %8s %10s\n", "entry", "reps", "median us", "x fill", "spread x fill",
                    "CPU x", referenced ? reference_.column : "");
        // In the order of registration, whatever order the repetitions ran in.
        std::vector<std::pair<t_place, std::string>> rows;
        for (const auto& [name, place] : places_)
            rows.emplace_back(place, name);
        // Pairs compare the place first and then the name, so several counter rows of one entry
        // come out alphabetically.
        std::sort(rows.begin(), rows.end());
        for (const auto& [place, name] : rows) {
            const auto t = times_.find(name);
            if (t == times_.end() || t->second.empty()) {
                std::printf("%-72s %s\n", name.c_str(), ("error: " + errors_[name]).c_str());
                continue;
            }
            const std::vector<double>& v = t->second;
            const double median = median_of(v);
            const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
            char ratio[32] = "-", spread[48] = "-", cpu[32] = "";
            // With a fill of 1000 us, a median of 300 prints as 0.30 and one of 2500 as 2.5. The
            // spread follows the median's format, while the CPU figure chooses by its own median.
            // Counter rows have no CPU times and leave that column blank.
            if (fill > 0) {
                // Two decimals below one fill, so that small entries do not read as nothing.
                const char* format = median < fill ? "%.2f" : "%.1f";
                const char* spread_format = median < fill ? "%.2f - %.2f" : "%.1f - %.1f";
                std::snprintf(ratio, sizeof ratio, format, median / fill);
                std::snprintf(spread, sizeof spread, spread_format, *lo / fill, *hi / fill);
                const auto c = cpu_times_.find(name);
                if (c != cpu_times_.end() && !c->second.empty()) {
                    const double cpu_median = median_of(c->second);
                    std::snprintf(cpu, sizeof cpu, cpu_median < fill ? "%.2f" : "%.1f", cpu_median / fill);
                }
            }
            char by_reference[32] = "";
            if (reference_.of) {
                const std::string other = reference_.of(name);
                // No reference, the entry itself or a name without times leaves the column blank.
                // This ratio does not need the fill: 500 us against 2000 us gives 0.250 even when
                // the fill is missing.
                const auto r = other.empty() || other == name ? times_.end() : times_.find(other);
                if (r != times_.end() && !r->second.empty())
                    std::snprintf(by_reference, sizeof by_reference, "%.3f", median / median_of(r->second));
            }
            std::printf("%-72s %5zu %10.1f %8s %15s %8s %10s\n", name.c_str(), v.size(), median, ratio, spread, cpu,
                        by_reference);
        }
        std::fflush(stdout);
    }

private:
    struct t_place {
        int64_t family, instance;
        int counter_row;
        // The defaulted comparison goes through the members in the order of declaration, so
        // reordering them reorders the table.
        auto operator<=>(const t_place&) const = default;
    };

    // Called for every repetition; emplace keeps the first place and ignores the rest.
    void note(const std::string& name, const t_place& place) { places_.emplace(name, place); }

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

    t_reference reference_;
    std::string load_at_start_;
    // Filled by ReportRuns and read by Finalize, under the same row names as places_. A list is
    // created only together with its first value.
    std::map<std::string, std::vector<double>> times_, cpu_times_;
    std::map<std::string, std::string> errors_;
    std::map<std::string, t_place> places_;
};

bool starts_with(const char* arg, const char* prefix) { return std::string(arg).rfind(prefix, 0) == 0; }

}  // namespace

void start_gui(int& argc, char** argv)
{
    // Qt picks its platform when the application is constructed, so the variable must be set
    // before that. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(argc, argv);
}

void fill_baseline(benchmark::State& state, QImage& image)
{
    // The painter is opened outside the loop, so its setup is not timed. The shade changes with
    // each iteration and wraps from 255 to 0, which keeps both colour parts within 0 to 255.
    QPainter painter(&image);
    int shade = 0;
    for (auto _ : state) {
        painter.fillRect(image.rect(), QColor(shade, 200, 255 - shade));
        shade = (shade + 1) & 0xFF;
        benchmark::ClobberMemory();
    }
}

void register_fill()
{
    benchmark::RegisterBenchmark(fill_name, [](benchmark::State& state) {
        QImage image(fill_w, fill_h, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);  // the pages are touched before the timing
        fill_baseline(state, image);
    })->Unit(benchmark::kMicrosecond);
}

// An empty reference leaves the last column without heading or figures.
int run_with_ratios(int argc, char** argv) { return run_with_ratios(argc, argv, {}); }

int run_with_ratios(int argc, char** argv, const t_reference& reference)
{
    // Repetitions in random order, so that a change of the machine's load
    // during the run falls on the baseline as on the views.
    bool repetitions_given = false, interleaving_given = false;
    for (int i = 1; i < argc; ++i) {
        repetitions_given |= starts_with(argv[i], "--benchmark_repetitions");
        interleaving_given |= starts_with(argv[i], "--benchmark_enable_random_interleaving");
    }
    std::vector<std::string> args(argv, argv + argc);
    // "--benchmark_filter=" is 19 characters long, so "month" becomes "(month)|^(BM_)?fill$". The
    // brackets keep alternatives in the given pattern together, and the anchors admit the baseline
    // without other names that merely contain "fill".
    for (std::string& a : args)
        if (a.rfind("--benchmark_filter=", 0) == 0)
            a = "--benchmark_filter=(" + a.substr(19) + ")|^(BM_)?" + fill_name + "$";
    if (!repetitions_given)
        args.push_back("--benchmark_repetitions=" + std::to_string(default_repetitions));
    if (!interleaving_given)
        args.push_back("--benchmark_enable_random_interleaving=true");
    // These point into the strings of args, which must not be added to or changed from here on.
    // The closing null follows the convention for argv and is not counted.
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    int count = int(pointers.size()) - 1;
    benchmark::Initialize(&count, pointers.data());
    // Initialize has taken out the options it knows, so whatever remains besides the program name
    // is a mistake and ends the program before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(count, pointers.data()))
        return 1;
    t_ratio_reporter reporter(reference);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Qt's fonts must go before the statics they use are destroyed.
    app.reset();
    return 0;
}

}  // namespace bench
