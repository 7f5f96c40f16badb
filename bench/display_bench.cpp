// One display pass into a 1920 x 1080 image through the QPainter canvas,
// centred on 15 June of next year, at the sizes where each level shows the
// most of its blocks, at every graphics level, without messages and with
// 2,000 of them; next to the baseline of one fill of the whole image.
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QDate>
#include <QImage>
#include <QPainter>

#include "bench_support.h"
#include "calendar/paint.h"
#include "messages/mess_list.h"
#include "navigation/block_mover.h"
#include "platform/qt_canvas.h"
#include "settings/settings.h"

namespace {

constexpr int paint_w = 1920, paint_h = 1080;
// The panel holds the paint box inside a one-pixel bevel.
constexpr int panel_w = paint_w + 2, panel_h = paint_h + 2;

struct t_cell {
    double x, y, w, h;
};

// Where child i of a parent with a cols x rows grid lies: a title band of a
// fifth of the height, margins of 1.6 % around and between the cells.
t_cell child(const t_cell& p, int i, int cols, int rows)
{
    const double band = p.h * 0.2, mx = p.w * 0.016, my = p.h * 0.016;
    const double w = (p.w - mx * (cols + 1)) / cols;
    const double h = ((p.h - band) - my * (rows + 2)) / rows;
    return {p.x + mx + (w + mx) * (i % cols), p.y + my + my + band + (h + my) * (i / cols), w, h};
}

// The mover that puts the centre of the day block of the date into the
// middle of the paint box, at a top-level size of size pixels.
std::unique_ptr<navigation::t_block_mover> mover_on(const settings::t_settings& s, QDate date, double size)
{
    const int first_year = QDate::currentDate().year();
    const t_cell unit{0, 0, 1, 1};
    const t_cell year = child(unit, date.year() - first_year, 2, 2);
    const t_cell month = child(year, date.month() - 1, 4, 3);
    const int first_cell = QDate(date.year(), date.month(), 1).dayOfWeek() % 7;  // 0 = Sunday
    const t_cell day = child(month, first_cell + date.day() - 1, 7, 6);
    const double cx = paint_w / 2, cy = paint_h / 2;
    const double pos_x = cx - (day.x + day.w * 0.5) * size;
    const double pos_y = cy - (day.y + day.h * 0.5) * size;
    return std::make_unique<navigation::t_block_mover>(s, pos_x, pos_y, size, size, cx, cy);
}

// 2,000 messages over the four years shown, most on days, some on years,
// months, hours and quarter-hours, with texts of ordinary length.
const messages::t_mess_list& spread_messages()
{
    static messages::t_mess_list list;
    if (list.count() > 0)
        return list;
    const QDate first(QDate::currentDate().year(), 1, 1);
    const int span = int(first.daysTo(first.addYears(4)));
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 2000; ++i) {
        const QDate d = first.addDays(i * span / 2000);
        const int kind = i % 20;
        const int hr = int(next() % 24), qtr = int(next() % 4) * 15;
        std::string text = "Message " + std::to_string(i) + ": dentist at the corner surgery";
        using messages::t_list_itm;
        if (kind == 0)
            list.add(std::make_unique<t_list_itm>(text, d.year(), -1, -1, -1, -1));
        else if (kind == 1)
            list.add(std::make_unique<t_list_itm>(text, d.year(), d.month(), -1, -1, -1));
        else if (kind < 12)
            list.add(std::make_unique<t_list_itm>(text, d.year(), d.month(), d.day(), -1, -1));
        else if (kind < 17)
            list.add(std::make_unique<t_list_itm>(text, d.year(), d.month(), d.day(), hr, -1));
        else
            list.add(std::make_unique<t_list_itm>(text, d.year(), d.month(), d.day(), hr, qtr));
    }
    return list;
}

const messages::t_mess_list& no_messages()
{
    static messages::t_mess_list list;
    return list;
}

void BM_fill(benchmark::State& state)
{
    QImage image(paint_w, paint_h, QImage::Format_ARGB32_Premultiplied);
    bench::fill_baseline(state, image);
}

// How the pass reaches the pixels: the canvas writing the image directly
// and keeping its caches, everything through QPainter (as on a widget), or
// a canvas made afresh for every pass (caches always empty).
// Or, as a window would: through t_qt_buffered_canvas, whose image is
// then copied onto the widget's surface (here another image).
enum class t_way { direct, qpainter, fresh_canvas, buffered };

void display(benchmark::State& state, double size, int graphics_level, bool with_messages,
             t_way way = t_way::direct)
{
    settings::t_settings s = settings::default_settings(QUILL_PROGRAM_DIR);
    if (QImage(QString::fromStdString(s.background_bitmap_file)).isNull()) {
        state.SkipWithError("no default background bitmap in the program folder");
        return;
    }
    s.graphics_level = uint8_t(graphics_level);
    const messages::t_mess_list& list = with_messages ? spread_messages() : no_messages();
    const QDate centre(QDate::currentDate().year() + 1, 6, 15);
    auto mover = mover_on(s, centre, size);

    QImage image(paint_w, paint_h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    platform::t_qt_canvas canvas;
    canvas.set_direct_pixels(way != t_way::qpainter);
    canvas.begin(painter);
    const calendar::t_paint_inputs in{canvas, s, list, paint_w, paint_h, panel_w, panel_h, true, false, nullptr};
    int blocks = 0;
    std::vector<double> pass_times;
    pass_times.reserve(1 << 16);
    platform::t_qt_buffered_canvas box;
    QImage widget(paint_w, paint_h, QImage::Format_RGB32);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (way == t_way::buffered) {
            const calendar::t_paint_inputs box_in{box.begin(paint_w, paint_h), s, list, paint_w, paint_h,
                                                  panel_w, panel_h, true, false, nullptr};
            blocks = calendar::paint_calendar(box_in, *mover).blocks_built;
            QPainter target(&widget);
            box.end_onto(target);
        } else if (way == t_way::fresh_canvas) {
            platform::t_qt_canvas fresh(painter);
            const calendar::t_paint_inputs fresh_in{fresh, s, list, paint_w, paint_h, panel_w, panel_h,
                                                    true, false, nullptr};
            blocks = calendar::paint_calendar(fresh_in, *mover).blocks_built;
        } else {
            blocks = calendar::paint_calendar(in, *mover).blocks_built;
        }
        benchmark::ClobberMemory();
        if (pass_times.size() < pass_times.capacity())
            pass_times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    canvas.end();
    painter.end();
    state.counters["blocks_built"] = blocks;
    if (!pass_times.empty()) {
        std::nth_element(pass_times.begin(), pass_times.begin() + pass_times.size() / 2, pass_times.end());
        state.counters["x_fill"] = pass_times[pass_times.size() / 2] / bench::local_fill_seconds(image);
    }
}

void register_all()
{
    benchmark::RegisterBenchmark("fill", BM_fill)->Unit(benchmark::kMicrosecond);
    const std::array sizes = {175.0, 500.0, 4800.0, 26600.0, 95000.0, 190000.0};
    const std::array<const char*, 3> levels = {"minimal", "2D", "3D"};
    for (double size : sizes)
        for (int g = 0; g < 3; ++g)
            for (bool with_messages : {false, true}) {
                const std::string name = "display/size:" + std::to_string(int(size)) + "/" + levels[g] +
                                         "/messages:" + (with_messages ? "2000" : "0");
                benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                    display(st, size, g, with_messages);
                })->Unit(benchmark::kMicrosecond);
            }
    // The slowest views the other ways, to show what the direct path and
    // the caches are worth.
    for (double size : {4800.0, 26600.0})
        for (t_way way : {t_way::qpainter, t_way::fresh_canvas, t_way::buffered}) {
            const char* how = way == t_way::qpainter       ? "through_qpainter"
                              : way == t_way::fresh_canvas ? "fresh_canvas_per_pass"
                                                           : "buffered_then_copied";
            const std::string name = "display/size:" + std::to_string(int(size)) + "/3D/messages:2000/" + how;
            benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& st) {
                display(st, size, 2, true, way);
            })->Unit(benchmark::kMicrosecond);
        }
}

}  // namespace

int main(int argc, char** argv)
{
    bench::start_gui(argc, argv);
    register_all();
    return bench::run_with_ratios(argc, argv);
}
