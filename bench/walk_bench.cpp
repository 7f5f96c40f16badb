// The calendar's own share of a display pass: the walk over the blocks, the
// lookups of their messages, their titles and what they ask of the canvas,
// through a canvas that answers every measurement at once and draws nothing.
// The views are those of display_bench (1920 x 1080 centred on 15 June next
// year, 3D) at the sizes where the months, the days and the hours show the
// most blocks, with 2,000 and 200,000 messages, and with the 50 weekly and
// 20 daily repeating messages. Compare 200,000 with 2,000: what grows is the
// calendar's, not the drawing's.
#include <map>
#include <memory>
#include <string>

#include <QDate>
#include <QImage>

#include "bench_cells.h"
#include "bench_messages.h"
#include "bench_series.h"
#include "bench_support.h"
#include "calendar/blocks.h"
#include "calendar/paint.h"
#include "canvas/canvas.h"
#include "messages/mess_list.h"
#include "navigation/block_mover.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace {

// Measures a text as a fixed-pitch face would and draws nothing.
class t_null_canvas final : public canvas::t_canvas {
public:
    int text_height(const std::string&) override { return font.size + font.size / 4 + 1; }
    int text_width(const std::string& text) override { return int(text.size()) * (font.size / 2 + 1); }
    void polyline(std::span<const canvas::t_point> points) override { sink(int(points.size())); }
    void polygon(std::span<const canvas::t_point> points) override { sink(int(points.size())); }
    void rectangle(int x1, int, int, int) override { sink(x1); }
    void round_rect(int x1, int, int, int, int, int) override { sink(x1); }
    void ellipse(int x1, int, int, int) override { sink(x1); }
    void move_to(int x, int) override { sink(x); }
    void line_to(int x, int) override { sink(x); }
    void set_pixel(int x, int, canvas::t_colour) override { sink(x); }
    void fill_rect(const canvas::t_rect& r) override { sink(r.left); }
    void text_rect(const canvas::t_rect&, int x, int, const std::string& text) override { sink(x + int(text.size())); }
    void text_out(int x, int, const std::string& text) override { sink(x + int(text.size())); }
    void draw(int x, int, const QImage&) override { sink(x); }

private:
    void sink(int v) { benchmark::DoNotOptimize(seen_ += v); }
    int seen_ = 0;
};

using bench::day_cell;
using bench::t_cell;

const messages::t_mess_list& spread_messages(int count)
{
    static std::map<int, messages::t_mess_list> lists;
    messages::t_mess_list& list = lists[count];
    if (list.count() == 0 && count > 0) {
        bench::add_spread_messages(list, count);
        list.make_index();
    }
    return list;
}

constexpr int screen_w = 1920, screen_h = 1080, bevel = 1;

void walk(benchmark::State& state, double size, int messages, bool series)
{
    settings::t_settings s = settings::default_settings(QUILL_PROGRAM_DIR);
    s.graphics_level = 2;
    const QDate date(QDate::currentDate().year() + 1, 6, 15);
    const t_cell day = day_cell(date);
    const double cx = screen_w / 2, cy = screen_h / 2;
    navigation::t_block_mover mover(s, cx - (day.x + day.w * 0.5) * size, cy - (day.y + day.h * 0.5) * size, size,
                                    size, cx, cy);
    const messages::t_mess_list* occurrences = series ? &bench::spread_occurrences(50, 20).texts() : nullptr;
    t_null_canvas canvas;
    const calendar::t_paint_inputs in{canvas, s, spread_messages(messages), screen_w, screen_h,
                                      screen_w + 2 * bevel, screen_h + 2 * bevel, true, false, nullptr, {}, nullptr,
                                      occurrences};
    int blocks = 0;
    for (auto _ : state) {
        blocks = calendar::paint_calendar(in, mover).blocks_built;
        benchmark::ClobberMemory();
    }
    state.counters["blocks_built"] = blocks;
}

void register_walks()
{
    for (const double size : {4800.0, 26600.0, 95000.0})
        for (const int messages : {2000, 200000}) {
            const std::string name =
                "walk/size:" + std::to_string(int(size)) + "/messages:" + std::to_string(messages);
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) { walk(st, size, messages, false); })
                ->Unit(benchmark::kMicrosecond);
        }
    benchmark::RegisterBenchmark("walk/size:26600/messages:2000/series:50w+20d",
                                 [](benchmark::State& st) { walk(st, 26600, 2000, true); })
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv)
{
    bench::start_gui(argc, argv);
    bench::register_fill();
    register_walks();
    return bench::run_with_ratios(argc, argv);
}
