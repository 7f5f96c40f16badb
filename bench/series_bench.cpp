// Rebuilding the lookup of the repeating messages' occurrences over the four
// years the view shows, as the window does at its start, after each change
// of a series and when a new year moves the span: every series expanded by
// the iCalendar engine's recurrence and its occurrences kept by block.
// 50 weekly and 20 daily series for ever (about 40,000 occurrences), and four
// times as many; the same with a tenth of the occurrences given texts of
// their own or left out, as a year of changes leaves them.
#include <string>

#include "bench_series.h"
#include "bench_support.h"
#include "series/series_expand.h"

namespace {

series::t_series_book changed(series::t_series_book book)
{
    const series::t_span span = series::view_span(platform::now());
    int n = 0;
    for (series::t_series& s : book.series)
        for (const series::t_occurrence& o : series::occurrences_in(s, span.from, span.to))
            if (++n % 20 == 0)
                s.own_texts[o.key] = o.text + " (moved to room 2)";
            else if (n % 20 == 10)
                s.left_out.push_back(o.key);
    return book;
}

void rebuild(benchmark::State& state, int weekly, int daily, bool with_changes)
{
    const series::t_series_book plain = bench::spread_series(weekly, daily);
    const series::t_series_book book = with_changes ? changed(plain) : plain;
    const series::t_span span = series::view_span(platform::now());
    series::t_occurrence_index index;
    for (auto _ : state) {
        index.rebuild(book, span.from, span.to);
        benchmark::DoNotOptimize(index.texts().count());
    }
    state.counters["blocks"] = index.texts().count();
}

void register_all()
{
    bench::register_fill();
    for (const auto& [weekly, daily] : {std::pair{50, 20}, std::pair{200, 80}})
        for (bool with_changes : {false, true}) {
            const std::string name = "occurrences/rebuild/series:" + std::to_string(weekly) + "w+" +
                                     std::to_string(daily) + "d" + (with_changes ? "/a_tenth_changed" : "");
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                rebuild(st, weekly, daily, with_changes);
            })->Unit(benchmark::kMillisecond);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    bench::start_gui(argc, argv);
    register_all();
    return bench::run_with_ratios(argc, argv);
}
