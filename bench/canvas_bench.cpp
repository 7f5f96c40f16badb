// The canvas on its own: a month-like view of 384 blocks, each two rounded
// rectangles, two texts and a title measurement, as the display pass makes
// them, against one fill of the same image.
#include <array>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include "bench_support.h"
#include "canvas/qt_canvas.h"

namespace {

using canvas::rgb;
using canvas::t_brush_style;
using canvas::t_qt_canvas;

constexpr int image_w = 1920, image_h = 1080;

QImage make_image() { return QImage(image_w, image_h, QImage::Format_ARGB32_Premultiplied); }

// 384 blocks in a 24 x 16 grid, titles at five sizes.
void month_like(benchmark::State& state, bool with_text, bool with_shapes)
{
    QImage image = make_image();
    image.fill(Qt::white);
    QPainter painter(&image);
    t_qt_canvas canvas(painter);
    std::vector<std::string> titles;
    for (int i = 0; i < 384; ++i)
        titles.push_back("Wed " + std::to_string(i % 31 + 1));
    const std::array sizes = {9, 10, 11, 12, 14};
    const int bw = image_w / 24, bh = image_h / 16;
    for (auto _ : state) {
        for (int i = 0; i < 384; ++i) {
            const int x = (i % 24) * bw, y = (i / 24) * bh;
            canvas.font.name = "Times New Roman";
            canvas.font.size = sizes[i % sizes.size()];
            const int th = canvas.text_height("X");
            const int tw = canvas.text_width(titles[i]);
            if (with_shapes) {
                canvas.pen = {rgb(128, 128, 128), 1};
                canvas.brush = {rgb(255, 255, 0), t_brush_style::solid};
                canvas.round_rect(x, y, x + bw - 4, y + bh - 4, 18, 18);
                canvas.brush.color = rgb(192, 192, 192);
                canvas.round_rect(x, y, x + bw - 4, y + th + 8, 18, 18);
            }
            if (with_text) {
                canvas.font.name = "Arial";
                canvas.font.size = 9;
                canvas.font.color = rgb(0, 0, 255);
                canvas.text_rect({x + 1, y + th + 2, x + bw - 5, y + th + 16}, x + 5, y + th + 3,
                                 (i % 3) ? "" : "Dentist 10:30");
                canvas.font.size = sizes[i % sizes.size()];
                canvas.font.style = canvas::fs_bold;
                canvas.brush.style = t_brush_style::clear;
                canvas.text_out(x + bw / 2 - tw / 2, y + 2, titles[i]);
                canvas.font.style = 0;
            }
        }
        canvas.flush();  // every pixel of the iteration written
        benchmark::ClobberMemory();
    }
    canvas.end();
}

void BM_canvas_month(benchmark::State& state) { month_like(state, true, true); }
void BM_canvas_month_shapes(benchmark::State& state) { month_like(state, false, true); }
void BM_canvas_month_texts(benchmark::State& state) { month_like(state, true, false); }
BENCHMARK(BM_canvas_month);
BENCHMARK(BM_canvas_month_shapes);
BENCHMARK(BM_canvas_month_texts);

// Twenty blocks of a deeply zoomed calendar, 700,000 pixels wide around the
// image: only their visible edges and fill may cost anything.
void BM_canvas_far_round_rects(benchmark::State& state)
{
    QImage image = make_image();
    QPainter painter(&image);
    t_qt_canvas canvas(painter);
    for (auto _ : state) {
        for (int i = 0; i < 20; ++i) {
            canvas.pen = {rgb(128, 128, 128), 1 + i % 2};
            canvas.brush = {rgb(255, 255, 0), i % 2 ? t_brush_style::clear : t_brush_style::solid};
            const int off = (i % 5) * 100000;
            canvas.round_rect(-300000 + off, -300000 - off, 400000 + off, 400000 - off, 18, 18);
        }
        canvas.flush();  // every pixel of the iteration written
        benchmark::ClobberMemory();
    }
    canvas.end();
}
BENCHMARK(BM_canvas_far_round_rects);

// The tiled background: a 24-bit picture as read from its file.
void BM_canvas_tiled_picture(benchmark::State& state)
{
    QImage image = make_image();
    QImage tile(128, 128, QImage::Format_RGB888);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            tile.setPixel(x, y, qRgb(x * 2, y * 2, 100));
    QPainter painter(&image);
    t_qt_canvas canvas(painter);
    for (auto _ : state) {
        for (int i = 0; i <= image_w / 128; ++i)
            for (int j = 0; j <= image_h / 128; ++j)
                canvas.draw(i * 128, j * 128, tile);
        canvas.flush();  // every pixel of the iteration written
        benchmark::ClobberMemory();
    }
    canvas.end();
}
BENCHMARK(BM_canvas_tiled_picture);


// A month title of a block about 200,000 pixels tall, as at the deepest
// zoom onto a month's top edge: the shadow on its silver band and the title
// over it, far taller than the image, only their upper part on screen.
void BM_canvas_giant_title(benchmark::State& state)
{
    QImage image = make_image();
    image.fill(Qt::white);
    QPainter painter(&image);
    t_qt_canvas canvas(painter);
    constexpr int title_points = 1100;
    for (auto _ : state) {
        canvas.font = {"Times New Roman", title_points, canvas::fs_bold, rgb(128, 128, 128)};
        const int tw = canvas.text_width("Sep");
        const int x = image_w / 2 - tw / 2, y = -300;
        canvas.brush = {rgb(192, 192, 192), t_brush_style::solid};
        canvas.text_out(x + 80, y + 80, "Sep");
        canvas.font.color = rgb(128, 0, 128);
        canvas.brush.style = t_brush_style::clear;
        canvas.text_out(x, y, "Sep");
        canvas.flush();  // every pixel of the iteration written
        benchmark::ClobberMemory();
    }
    canvas.end();
}
BENCHMARK(BM_canvas_giant_title);

// The sunken edges of 384 message lines at 3D: a dark polygon down the left
// and along the top, a light one down the right, as the block drawing makes
// them.
void BM_canvas_sunken_edges(benchmark::State& state)
{
    QImage image = make_image();
    image.fill(Qt::white);
    QPainter painter(&image);
    t_qt_canvas canvas(painter);
    const int bw = image_w / 24, bh = image_h / 16;
    for (auto _ : state) {
        for (int i = 0; i < 384; ++i) {
            const int x = (i % 24) * bw, m = (i / 24) * bh + 20, w = bw - 4, lh = 16;
            canvas.pen = {rgb(128, 128, 128), 1};
            canvas.brush = {rgb(128, 128, 128), t_brush_style::solid};
            const canvas::t_point dark[] = {{x + 1, m + lh - 1}, {x + 1, m},         {x + w - 2, m},
                                              {x + w - 4, m + 2},  {x + 3, m + 2},     {x + 3, m + lh - 1}};
            canvas.polygon(dark);
            canvas.pen.color = rgb(255, 255, 255);
            canvas.brush.color = rgb(255, 255, 255);
            const canvas::t_point light[] = {{x + w - 2, m + 1}, {x + w - 2, m + lh - 1},
                                               {x + w - 4, m + lh - 1}, {x + w - 4, m + 3}};
            canvas.polygon(light);
        }
        canvas.flush();  // every pixel of the iteration written
        benchmark::ClobberMemory();
    }
    canvas.end();
}
BENCHMARK(BM_canvas_sunken_edges);

}  // namespace

int main(int argc, char** argv)
{
    bench::start_gui(argc, argv);
    bench::register_fill();
    return bench::run_with_ratios(argc, argv);
}
