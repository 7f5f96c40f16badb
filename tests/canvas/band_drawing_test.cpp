// Drawing a pass in bands of rows on several threads: the threads, where the
// bands are cut, and that a pass written down and drawn in bands gives the
// pixels one canvas gives.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <cmath>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "canvas/band_cuts.h"
#include "canvas/band_workers.h"
#include "canvas/drawing_list.h"
#include "canvas/qt_canvas.h"
#include "canvas/text_mask_store.h"
#include "support/image_difference.h"

namespace {

using canvas::rgb;
using canvas::t_brush_style;
using canvas::t_canvas;
using canvas::t_point;

// Every band runs once per round, band 0 on the caller's thread, and each
// other band on its own thread, the same in every round, or on the caller's
// when its thread has not started it by then; the caller gets the round
// back only when all its bands are done.
TEST(band_workers, every_band_runs_once_on_its_own_thread_or_the_callers)
{
    canvas::t_band_workers workers(4);
    ASSERT_EQ(workers.bands(), 4);
    std::vector<std::thread::id> own(4);
    int on_own_threads = 0;
    for (int round = 0; round < 50; ++round) {
        std::vector<std::atomic<int>> runs(4);
        std::vector<std::thread::id> ids(4);
        const int n = round % 2 ? 4 : 1 + round % 4;
        workers.run(n, [&](int band) {
            ids[std::size_t(band)] = std::this_thread::get_id();
            ++runs[std::size_t(band)];
            // Long enough for the other threads to wake, mostly.
            if (band == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        ASSERT_EQ(ids[0], std::this_thread::get_id());
        for (int band = 0; band < 4; ++band) {
            ASSERT_EQ(runs[std::size_t(band)], band < n ? 1 : 0) << "round " << round << ", band " << band;
            const std::thread::id id = ids[std::size_t(band)];
            if (band == 0 || band >= n || id == std::this_thread::get_id())
                continue;
            if (own[std::size_t(band)] == std::thread::id())
                own[std::size_t(band)] = id;
            ASSERT_EQ(id, own[std::size_t(band)]) << "round " << round << ", band " << band;
            ++on_own_threads;
        }
    }
    // The threads do take their bands.
    EXPECT_GT(on_own_threads, 0);
    // No band beyond the threads there are.
    int most = 0;
    workers.run(9, [&](int band) {
        static std::mutex m;
        std::lock_guard lock(m);
        most = std::max(most, band);
    });
    EXPECT_EQ(most, 3);
}

// A round whose other threads the system does not wake in time is done by
// the caller alone: nothing waits for them.
TEST(band_workers, the_caller_takes_the_bands_not_yet_started)
{
    canvas::t_band_workers workers(3);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::atomic<int>> runs(3);
        workers.run(3, [&](int band) { ++runs[std::size_t(band)]; });
        for (int band = 0; band < 3; ++band)
            ASSERT_EQ(runs[std::size_t(band)], 1);
    }
}

// Many rounds of changing sizes, with jobs so short that the caller takes
// most bands itself: a thread woken for a round whose band was taken wakes
// later, into a round that may have fewer bands or none of its own, and must
// run nothing then; every band of every round still runs exactly once, and
// a failure on any thread reaches its own round only.
TEST(band_workers, a_late_wake_runs_no_band_of_another_round)
{
    canvas::t_band_workers workers(5);
    std::vector<std::atomic<int>> runs(5);
    for (int round = 0; round < 4000; ++round) {
        const int n = 1 + (round * 7 + round / 5) % 5;
        const int failing = round % 13 == 0 ? round % n : -1;
        for (auto& r : runs)
            r = 0;
        const auto job = [&](int band) {
            ++runs[std::size_t(band)];
            if (band == failing)
                throw std::runtime_error("band failed");
        };
        if (failing >= 0)
            EXPECT_THROW(workers.run(n, job), std::runtime_error) << "round " << round;
        else
            workers.run(n, job);
        for (int band = 0; band < 5; ++band)
            ASSERT_EQ(runs[std::size_t(band)], band < n ? 1 : 0) << "round " << round << ", band " << band;
    }
}

// Threads that never get a round (a pass that threw while it was written
// down) still stop when their owner goes, and a round runs as usual.
TEST(band_workers, threads_without_a_round_stop_with_their_owner)
{
    for (int i = 0; i < 3; ++i) {
        canvas::t_band_workers workers(3);
        if (i == 1) {
            std::atomic<int> ran = 0;
            workers.run(3, [&](int) { ++ran; });
            EXPECT_EQ(ran, 3);
        }
    }
}

// A band that throws, on the caller's thread or another, does not cut the
// other bands short; the exception reaches the caller once all are done,
// and the next round runs as usual.
TEST(band_workers, a_band_that_throws_reaches_the_caller_after_the_others)
{
    canvas::t_band_workers workers(3);
    for (const int failing : {0, 2}) {
        std::atomic<int> finished = 0;
        EXPECT_THROW(workers.run(3,
                                 [&](int band) {
                                     if (band == failing)
                                         throw std::runtime_error("band failed");
                                     std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                     ++finished;
                                 }),
                     std::runtime_error);
        EXPECT_EQ(finished, 2);
    }
    std::atomic<int> ran = 0;
    workers.run(3, [&](int) { ++ran; });
    EXPECT_EQ(ran, 3);
}

// The cuts cover every row once, rising, with the last at the height.
void expect_cover(const std::vector<int>& cuts, int n, int height)
{
    ASSERT_EQ(cuts.size(), std::size_t(n) + 1);
    EXPECT_EQ(cuts.front(), 0);
    EXPECT_EQ(cuts.back(), height);
    EXPECT_TRUE(std::is_sorted(cuts.begin(), cuts.end()));
}

// What each band costs for a view whose cost per row is given.
std::vector<double> times_of(const std::vector<int>& cuts, const std::function<double(int)>& row_cost)
{
    std::vector<double> times;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        double t = 0;
        for (int row = cuts[i]; row < cuts[i + 1]; ++row)
            t += row_cost(row);
        times.push_back(t);
    }
    return times;
}

// Bands start even; after passes of a view whose rows cost very unevenly
// the slowest band takes little longer than the average, and every band
// keeps some rows. A change in the number of bands starts even again.
TEST(band_cuts, cuts_move_until_the_bands_take_about_as_long)
{
    struct t_case {
        const char* name;
        std::function<double(int)> row_cost;
    };
    const std::vector<t_case> cases = {
        {"busy top", [](int row) { return row < 100 ? 20.0 : 1.0; }},
        {"busy middle", [](int row) { return row >= 500 && row < 560 ? 50.0 : 1.0; }},
        {"rising", [](int row) { return 1.0 + row / 100.0; }},
        {"one busy row", [](int row) { return row == 700 ? 5000.0 : 1.0; }},
    };
    constexpr int height = 1080, n = 8;
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.name);
        canvas::t_band_cuts cuts;
        std::vector<int> at = cuts.cuts(n, height);
        expect_cover(at, n, height);
        for (int i = 0; i <= n; ++i)
            EXPECT_EQ(at[std::size_t(i)], height * i / n);
        for (int pass = 0; pass < 30; ++pass) {
            cuts.took(times_of(at, c.row_cost));
            at = cuts.cuts(n, height);
            expect_cover(at, n, height);
        }
        const std::vector<double> times = times_of(at, c.row_cost);
        const double total = std::accumulate(times.begin(), times.end(), 0.0);
        const double slowest = *std::max_element(times.begin(), times.end());
        // One row that costs more than a band's share can only be split so far.
        const double single_row = c.row_cost(700) > total / n ? c.row_cost(700) : 0;
        EXPECT_LT(slowest, std::max(1.25 * total / n, single_row + 0.25 * total / n));
        for (int i = 0; i < n; ++i)
            EXPECT_GT(at[std::size_t(i) + 1], at[std::size_t(i)]) << "band " << i;
    }
    canvas::t_band_cuts cuts;
    cuts.cuts(4, 400);
    cuts.took({100, 1, 1, 1});
    const std::vector<int> moved = cuts.cuts(4, 400);
    EXPECT_LT(moved[1], 100);
    expect_cover(cuts.cuts(5, 500), 5, 500);
    EXPECT_EQ(cuts.cuts(5, 500)[1], 100);
    // Times that say nothing (none, or the wrong number) leave the cuts.
    cuts.took({0, 0, 0, 0, 0});
    cuts.took({1, 2});
    EXPECT_EQ(cuts.cuts(5, 500)[1], 100);
}

// A canvas that notes what it is asked to draw, one word an operation.
struct t_noting_canvas : t_canvas {
    std::vector<std::string> drawn;
    int text_height(const std::string&) override { return 10; }
    int text_width(const std::string& text) override { return 6 * int(text.size()); }
    void polyline(std::span<const t_point>) override { drawn.push_back("polyline"); }
    void polygon(std::span<const t_point>) override { drawn.push_back("polygon"); }
    void rectangle(int, int y1, int, int) override { drawn.push_back("rectangle " + std::to_string(y1)); }
    void round_rect(int, int, int, int, int, int) override { drawn.push_back("round_rect"); }
    void ellipse(int, int, int, int) override { drawn.push_back("ellipse"); }
    void move_to(int, int) override {}
    void line_to(int, int y) override { drawn.push_back("line " + std::to_string(y)); }
    void set_pixel(int, int y, canvas::t_colour) override { drawn.push_back("pixel " + std::to_string(y)); }
    void fill_rect(const canvas::t_rect& r) override { drawn.push_back("fill " + std::to_string(r.top)); }
    void text_rect(const canvas::t_rect&, int, int, const std::string& text) override { drawn.push_back(text); }
    void text_out(int, int, const std::string& text) override { drawn.push_back(text); }
    void draw(int, int y, const QImage&) override { drawn.push_back("picture " + std::to_string(y)); }
};

int line_bound_of_ten(const canvas::t_font&) { return 10; }

// A band gets exactly the operations that may reach its rows, in the order
// they were written down, and the texts asked about are the non-empty ones
// among them; the same after the list is cleared and written anew.
TEST(drawing_list, a_band_gets_exactly_the_operations_reaching_its_rows)
{
    t_noting_canvas metrics;
    canvas::t_drawing_list list(metrics, &line_bound_of_ten);
    const QImage picture(4, 30, QImage::Format_RGB32);
    for (int pass = 0; pass < 2; ++pass) {
        list.clear();
        list.fill_rect({0, 100, 50, 120});           // rows 100 to 119
        list.text_out(0, 200, "at 200");            // rows 190 to 219
        list.text_out(0, 400, "");                  // drawn, never asked about
        list.set_pixel(3, 300, rgb(1, 2, 3));       // row 300
        list.draw(0, 500, picture);                 // rows 500 to 529
        list.text_rect({0, 600, 40, 610}, 0, 600, "in 600"); // rows 590 to 619
        list.move_to(0, 700);
        list.line_to(9, 700);                       // rows 700 less and more the pen's reach
        ASSERT_EQ(list.operations(), 7u);
        struct t_case {
            int64_t top, bottom;
            std::vector<std::string> drawn, texts;
        };
        const std::vector<t_case> cases = {
            {0, 100, {}, {}},
            {119, 120, {"fill 100"}, {}},
            {120, 190, {}, {}},
            {100, 301, {"fill 100", "at 200", "pixel 300"}, {"at 200"}},
            {301, 500, {""}, {}},
            {529, 591, {"picture 500", "in 600"}, {"in 600"}},
            {692, 693, {"line 700"}, {}},
            {-1000000, 1000000, {"fill 100", "at 200", "", "pixel 300", "picture 500", "in 600", "line 700"},
             {"at 200", "in 600"}},
        };
        for (const t_case& c : cases) {
            SCOPED_TRACE(std::to_string(c.top) + " to " + std::to_string(c.bottom));
            t_noting_canvas band;
            list.draw_onto(band, c.top, c.bottom);
            EXPECT_EQ(band.drawn, c.drawn);
            std::vector<std::string> texts;
            list.for_each_text(c.top, c.bottom, [&](const canvas::t_font&, const std::string& t) { texts.push_back(t); });
            EXPECT_EQ(texts, c.texts);
        }
    }
}

// Two passes of the same layout (the same view again, with other colours
// or texts, as when the present moment's blocks change) digest alike; a
// view moved by one row, with one operation more or of another kind, does
// not.
TEST(drawing_list, the_layout_digest_tells_the_same_view_from_a_moved_one)
{
    t_noting_canvas metrics;
    struct t_variant {
        const char* name;
        int dy;
        canvas::t_colour colour;
        const char* text;
        bool extra, ellipse;
    };
    const auto digest = [&](const t_variant& v) {
        canvas::t_drawing_list list(metrics, &line_bound_of_ten);
        list.brush = {v.colour, t_brush_style::solid};
        list.fill_rect({0, 10 + v.dy, 50, 40 + v.dy});
        if (v.ellipse)
            list.ellipse(0, 60 + v.dy, 30, 90 + v.dy);
        else
            list.rectangle(0, 60 + v.dy, 30, 90 + v.dy);
        list.text_out(5, 100 + v.dy, v.text);
        if (v.extra)
            list.set_pixel(1, 1, v.colour);
        return list.layout_digest();
    };
    const uint64_t base = digest({"base", 0, rgb(1, 2, 3), "Monday", false, false});
    EXPECT_EQ(digest({"other colour and text", 0, rgb(200, 0, 0), "Tuesday", false, false}), base);
    for (const t_variant& v : {t_variant{"a row lower", 1, rgb(1, 2, 3), "Monday", false, false},
                               t_variant{"a row higher", -1, rgb(1, 2, 3), "Monday", false, false},
                               t_variant{"one operation more", 0, rgb(1, 2, 3), "Monday", true, false},
                               t_variant{"another kind", 0, rgb(1, 2, 3), "Monday", false, true}})
        EXPECT_NE(digest(v), base) << v.name;
}

// A small picture with something in every pixel, for the tiled background.
QImage tile_picture()
{
    QImage picture(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, (x + y) * 5 % 256));
    return picture;
}

// A scene with every operation of the canvas, many of them across the
// rows where bands are cut: a background of tiles, nested bodies, rounded
// and square frames with wide pens, lines, a polygon, ellipses, pixels, and
// texts with and without background, whole and clipped to a rectangle, in
// several sizes and styles, some with their cells just outside the box.
void scene(t_canvas& c, int w, int h, const QImage& picture)
{
    for (int y = -5; y < h; y += picture.height())
        for (int x = -9; x < w; x += picture.width())
            c.draw(x, y, picture);
    c.brush = {rgb(230, 240, 250), t_brush_style::solid};
    c.fill_rect({40, 40, w - 40, h - 40});
    for (int i = 0; i < 12; ++i) {
        const int top = 20 + i * 67, left = 30 + (i % 3) * 200;
        c.pen = {rgb(20 * i, 90, 200 - 10 * i), 1 + i % 4};
        c.brush = {rgb(250 - 9 * i, 200, 120 + 7 * i), i % 5 == 4 ? t_brush_style::clear : t_brush_style::solid};
        if (i % 2)
            c.round_rect(left, top, left + 180, top + 90, 16 + i, 12 + i);
        else
            c.rectangle(left, top, left + 180, top + 90);
        c.font = {"Sans Serif", 7 + i * 3,
                  canvas::t_font_style(i % 4 == 1 ? canvas::fs_bold : i % 4 == 2 ? canvas::fs_italic : 0),
                  rgb(10, 20 + 15 * i, 40)};
        c.brush.style = i % 3 ? t_brush_style::clear : t_brush_style::solid;
        c.text_out(left + 6, top + 30 + i, "Quarter to " + std::to_string(i) + " gjpqy ÅÉ");
        c.text_rect({left + 4, top + 60, left + 120, top + 88}, left + 2, top + 58, "clipped text " + std::to_string(i));
    }
    c.pen = {rgb(200, 30, 30), 3};
    c.move_to(5, 5);
    c.line_to(w - 7, h - 3);
    c.line_to(w - 7, 10);
    c.pen = {rgb(30, 30, 30), 1};
    c.move_to(w / 2, 0);
    c.line_to(w / 2 - 150, h);
    const std::vector<t_point> zigzag = {{10, 90}, {200, 410}, {20, 410}, {300, 800}, {620, 130}};
    c.polyline(zigzag);
    const std::vector<t_point> arrow = {{400, 180}, {600, 230}, {430, 430}, {470, 260}};
    c.brush = {rgb(90, 160, 90), t_brush_style::solid};
    c.polygon(arrow);
    c.pen = {rgb(0, 0, 128), 2};
    c.ellipse(300, 250, 520, 560);
    c.brush.style = t_brush_style::clear;
    c.ellipse(100, 420, 250, 700);
    for (int i = 0; i < 200; ++i)
        c.set_pixel(i * 3 % w, i * 17 % h, rgb(i, 255 - i, 128));
    // Texts whose cells lie just above and below the box.
    c.font = {"Sans Serif", 30, 0, rgb(0, 0, 0)};
    c.text_out(100, -c.text_height("Above") + 2, "Above gjpqy");
    c.text_out(100, h - 3, "Below ÅÉ");
}

// The scene drawn in bands of every count, cut at rows that move from pass
// to pass (the cuts follow each pass's times), straight onto a surface
// with the box at an offset in it, gives the pixels of one canvas drawing
// it on an image of its own, and leaves everything round the box alone.
// A band's canvas draws a text it meets for the first time (the cuts having
// moved it into that band) from its mask, as the warm canvas does; but a
// mask made by another canvas, on another thread, was seen to differ by one
// level in a few pixels of its glyphs' edges, which is allowed.
TEST(banded_drawing, every_operation_gives_the_pixels_of_one_canvas)
{
    constexpr int w = 640, h = 800, box_x = 13, box_y = 29;
    const QImage picture = tile_picture();
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        // One canvas draws the reference: a canvas's first pass draws a text
        // the first time through QPainter and then from its mask, which
        // differ by a level in a few pixels, so both are warmed first.
        canvas::t_qt_canvas canvas;
        QImage alone(w, h, format);
        for (int pass = 0; pass < 2; ++pass) {
            alone.fill(Qt::white);
            QPainter painter(&alone);
            canvas.begin(painter);
            scene(canvas, w, h, picture);
            canvas.end();
        }
        for (const int bands : {2, 3, 5, 8}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << ", " << bands << " bands");
            canvas::t_qt_buffered_canvas box;
            box.set_bands(bands);
            for (int pass = 0; pass < 4; ++pass) {
                QImage window(w + box_x + 7, h + box_y + 5, format);
                window.fill(Qt::white);
                {
                    QPainter target(&window);
                    target.translate(box_x, box_y);
                    target.setClipRect(0, 0, w, h);
                    box.paint(target, w, h, 1.0, [&](t_canvas& c) { scene(c, w, h, picture); });
                }
                ASSERT_EQ(box.bands_drawn(), bands);
                const test_support::t_difference d = test_support::difference(window.copy(box_x, box_y, w, h), alone);
                EXPECT_LE(d.most, 1) << "pass " << pass;
                EXPECT_LE(d.pixels, 40) << "pass " << pass;
                QImage outside = window.copy();
                {
                    QPainter blank(&outside);
                    blank.fillRect(box_x, box_y, w, h, Qt::white);
                }
                QImage white(outside.size(), format);
                white.fill(Qt::white);
                ASSERT_TRUE(outside == white);
            }
        }
    }
}

// On a scaled surface every band is drawn by QPainter, over rows cut where
// a row of the surface's pixels begins: the scene written down once and
// drawn in two bands gives the pixels of one canvas over the whole surface,
// wherever the cut lies among the rows of the rounded frames' corners (a
// corner cut by the band's edge was drawn from the cut down, which a
// scaled painter samples differently).
TEST(banded_drawing, a_scaled_surface_cut_at_any_whole_pixel_row_gives_the_pixels_of_one_canvas)
{
    constexpr int w = 640, h = 800;
    const QImage picture = tile_picture();
    for (const auto& [ratio, rows] : {std::pair{1.25, 4}, {1.5, 2}, {1.75, 4}, {2.0, 1}}) {
        SCOPED_TRACE(ratio);
        const auto surface = [&] {
            QImage image(int(std::ceil(w * ratio)), int(std::ceil(h * ratio)), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::white);
            return image;
        };
        canvas::t_qt_canvas canvas, upper, lower;
        QImage alone = surface();
        {
            QPainter painter(&alone);
            canvas.begin(painter);
            scene(canvas, w, h, picture);
            canvas.end();
        }
        canvas::t_drawing_list list(canvas, &canvas::t_qt_canvas::line_bound);
        scene(list, w, h, picture);
        // The second frame's corners lie in rows 87 to 100 and 164 to 177.
        std::vector<int> cuts;
        for (const int first : {84, 160})
            for (int cut = first; cut < first + 20; cut += rows)
                cuts.push_back(cut);
        for (const int cut : cuts) {
            QImage banded = surface();
            for (const auto& [band, top, bottom] : {std::tuple{&upper, 0, cut}, {&lower, cut, h}}) {
                QPainter painter(&banded);
                painter.setClipRect(QRect(0, top, w, bottom - top));
                band->begin(painter);
                list.draw_onto(*band, top, bottom);
                band->end();
            }
            const test_support::t_difference d = test_support::difference(banded, alone);
            EXPECT_EQ(d.pixels, 0) << "cut at row " << cut << ", by at most " << d.most;
        }
    }
}

// A pass that throws while it is written down draws nothing of it, on the
// surface or through the image; the next pass draws in bands as usual.
TEST(banded_drawing, a_pass_that_throws_draws_nothing)
{
    constexpr int w = 400, h = 600;
    for (const bool onto_target : {true, false}) {
        SCOPED_TRACE(onto_target);
        canvas::t_qt_buffered_canvas box;
        box.set_bands(4);
        box.set_direct_onto_target(onto_target);
        QImage window(w, h, QImage::Format_RGB32);
        window.fill(Qt::white);
        {
            QPainter target(&window);
            EXPECT_THROW(box.paint(target, w, h, 1.0,
                                   [&](t_canvas& c) {
                                       c.brush = {rgb(255, 255, 0), t_brush_style::solid};
                                       c.fill_rect({0, 0, w, h});
                                       throw std::runtime_error("cut short");
                                   }),
                         std::runtime_error);
        }
        EXPECT_EQ(window.pixel(200, 300), qRgb(255, 255, 255));
        {
            QPainter target(&window);
            box.paint(target, w, h, 1.0, [&](t_canvas& c) {
                c.brush = {rgb(128, 128, 128), t_brush_style::solid};
                c.fill_rect({0, 0, w, h});
            });
        }
        EXPECT_EQ(box.bands_drawn(), 4);
        EXPECT_EQ(box.buffered(), !onto_target);
        for (const int y : {0, 150, 300, 599})
            EXPECT_EQ(window.pixel(200, y), qRgb(128, 128, 128)) << y;
    }
}

}  // namespace

namespace {

using canvas::t_font;
using canvas::t_text_mask;
using canvas::t_text_mask_store;

std::string key(const t_font& font, const std::string& text)
{
    std::string k;
    t_text_mask_store::key_of(font, text, k);
    return k;
}

// A mask unlike any glyph: a solid block of 5 x 3 pixels at the text's
// top-left corner.
t_text_mask block_mask()
{
    t_text_mask m;
    m.width = 40;
    m.height = 15;
    m.overhang = 2;
    for (uint16_t row = 0; row < 3; ++row) {
        m.runs.push_back({row, 0, 5, uint32_t(m.coverage.size())});
        m.coverage.insert(m.coverage.end(), 5, 255);
    }
    return m;
}

QImage drawn_text(canvas::t_qt_canvas& canvas, const t_font& font, const std::string& text)
{
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    canvas.begin(painter);
    canvas.font = font;
    canvas.text_out(10, 10, text);
    canvas.end();
    return image;
}

}  // namespace

// A key names the face, size, style and text, and nothing else: the colour
// is given at drawing. No two of these may share a key, however the name's
// and the text's characters are divided between them.
TEST(shared_masks, a_key_names_face_size_style_and_text)
{
    const auto font = [](const char* name, int size, canvas::t_font_style style) {
        return t_font{name, size, style, rgb(0, 0, 0)};
    };
    const t_font base = font("Sans", 12, 0);
    struct t_case {
        const char* what;
        t_font font;
        const char* text;
    };
    const t_case cases[] = {
        {"base", base, "Noon"},
        {"another text", base, "Noon "},
        {"another size", font("Sans", 13, 0), "Noon"},
        {"bold", font("Sans", 12, canvas::fs_bold), "Noon"},
        {"underlined", font("Sans", 12, canvas::fs_underline), "Noon"},
        {"another face", font("Serif", 12, 0), "Noon"},
        {"a letter moved from the text to the name", font("SansN", 12, 0), "oon"},
        {"a letter moved from the name to the text", font("San", 12, 0), "sNoon"},
        {"no name", font("", 12, 0), "SansNoon"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        for (std::size_t j = i + 1; j < std::size(cases); ++j)
            EXPECT_NE(key(cases[i].font, cases[i].text), key(cases[j].font, cases[j].text))
                << cases[i].what << " / " << cases[j].what;
    EXPECT_EQ(key(base, "Noon"), key({"Sans", 12, 0, rgb(200, 0, 0)}, "Noon"));
}

// The first mask kept under a key stays; a store grown beyond its bound
// starts afresh and keeps the mask that did not fit.
TEST(shared_masks, the_store_keeps_the_first_mask_and_stays_within_its_bound)
{
    t_text_mask_store store;
    const t_font font{"Sans", 12, 0, rgb(0, 0, 0)};
    store.add(key(font, "a"), block_mask());
    t_text_mask other = block_mask();
    other.width = 99;
    store.add(key(font, "a"), other);
    ASSERT_NE(store.find(key(font, "a")), nullptr);
    EXPECT_EQ(store.find(key(font, "a"))->width, 40);
    EXPECT_EQ(store.find(key(font, "b")), nullptr);

    std::size_t most = 0;
    for (int i = 0; i < 80; ++i) {
        t_text_mask large;
        large.coverage.assign(1u << 20, 255);
        const std::string k = key(font, "large " + std::to_string(i));
        store.add(k, std::move(large));
        EXPECT_NE(store.find(k), nullptr) << i;
        most = std::max(most, store.bytes());
    }
    EXPECT_LT(store.size(), 80u);
    EXPECT_LE(most, std::size_t(32u << 20));
}

// A canvas with a shared store draws a text from the store's mask for
// exactly its face, size, style and text, in its own colour, and otherwise
// as it would without the store, handing over the mask it made then.
TEST(shared_masks, a_canvas_draws_the_stored_mask_of_exactly_its_text)
{
    const t_font font{"Sans Serif", 12, 0, rgb(200, 0, 0)};
    t_text_mask_store store;
    store.add(key(font, "Noon"), block_mask());

    canvas::t_qt_canvas canvas;
    canvas.set_masks_at_once(true);
    canvas.share_masks(&store);
    const QImage from_store = drawn_text(canvas, font, "Noon");
    QImage expected(from_store.size(), from_store.format());
    expected.fill(Qt::white);
    for (int y = 10; y < 13; ++y)
        for (int x = 10; x < 15; ++x)
            expected.setPixel(x, y, qRgb(200, 0, 0));
    EXPECT_TRUE(from_store == expected);
    EXPECT_TRUE(canvas.take_made_masks().empty());

    const std::vector<std::pair<t_font, std::string>> others = {
        {{"Sans Serif", 12, canvas::fs_bold, rgb(200, 0, 0)}, "Noon"},
        {{"Sans Serif", 13, 0, rgb(200, 0, 0)}, "Noon"},
        {font, "Noon!"},
    };
    for (const auto& [other_font, text] : others) {
        SCOPED_TRACE(text + " " + std::to_string(other_font.size) + " " + std::to_string(other_font.style));
        canvas::t_qt_canvas plain;
        plain.set_masks_at_once(true);
        const QImage own = drawn_text(plain, other_font, text);
        const test_support::t_difference d = test_support::difference(drawn_text(canvas, other_font, text), own);
        EXPECT_LE(d.most, 1);
        EXPECT_LE(d.pixels, 10);
        const std::vector<canvas::t_qt_canvas::t_made_mask> made = canvas.take_made_masks();
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].key, key(other_font, text));
        plain.font = other_font;
        EXPECT_EQ(made[0].mask.width, plain.text_width(text));
        EXPECT_FALSE(made[0].mask.runs.empty());
    }
}
