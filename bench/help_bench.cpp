// Reading the help document at F1: the parse of documents of 5,000, 10,000
// and 20,000 topics, well formed and nested into one another (a damaged
// document, refused as such), against one fill of the calendar's image. The
// topics per second should stay flat as the document grows, and "copied" (the
// bytes of the topics' bodies over the document's size) stays at most 1.
#include <string>


#include "bench_support.h"
#include "widgets/help_viewer.h"

namespace {

std::string topic_open(int i)
{
    return "<div class=\"topic\" id=\"t" + std::to_string(i) + "\" data-keywords=\"Word " + std::to_string(i) +
           "\"><h1>Topic " + std::to_string(i) + "</h1><p>Some <b>text</b>.</p>\n";
}

std::string document(int topics, bool nested)
{
    std::string text = "<html><body>\n<div class=\"topic\" id=\"contents\"><h1>Contents</h1></div>\n";
    for (int i = 0; i < topics; ++i)
        text += topic_open(i) + (nested ? "" : "</div>\n");
    if (nested)
        for (int i = 0; i < topics; ++i)
            text += "</div>";
    return text + "</body></html>\n";
}

void parse(benchmark::State& state, bool nested)
{
    const std::string text = document(static_cast<int>(state.range(0)), nested);
    size_t copied = 0;
    for (auto _ : state) {
        const auto topics = widgets::parse_help(text);
        copied = 0;
        for (const auto& t : topics)
            copied += t.html.size();
        benchmark::DoNotOptimize(copied);
    }
    state.counters["copied"] = static_cast<double>(copied) / static_cast<double>(text.size());
    state.counters["topics_per_s"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_help_parse(benchmark::State& state) { parse(state, false); }
void BM_help_parse_nested(benchmark::State& state) { parse(state, true); }
BENCHMARK(BM_help_parse)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_help_parse_nested)->Arg(5'000)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    bench::start_gui(argc, argv);
    bench::register_fill();
    return bench::run_with_ratios(argc, argv);
}
