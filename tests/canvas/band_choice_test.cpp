// Which passes the window's paint box draws in bands when left to choose:
// a pass that meets texts it has not drawn before (every step of a zoom)
// on one thread, the same view again in bands, and the pixels alike either
// way.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <functional>
#include <string>

#include "canvas/band_workers.h"
#include "canvas/qt_canvas.h"
#include "support/image_difference.h"

namespace {

using canvas::rgb;
using canvas::t_brush_style;
using canvas::t_canvas;

constexpr int w = 640, h = 800;

// Enough drawing for several bands: frames with a title and a line of text
// each, the titles at size title_size.
void frames(t_canvas& c, int title_size)
{
    c.brush = {rgb(240, 240, 230), t_brush_style::solid};
    c.fill_rect({0, 0, w, h});
    for (int i = 0; i < 40; ++i) {
        const int top = 10 + (i / 4) * 78, left = 10 + (i % 4) * 155;
        c.pen = {rgb(40, 60, 90), 1};
        c.brush = {rgb(200 + i, 220, 250 - i), t_brush_style::solid};
        c.round_rect(left, top, left + 145, top + 70, 14, 10);
        c.brush.style = t_brush_style::clear;
        c.font = {"Sans Serif", title_size, canvas::fs_bold, rgb(10, 10, 60)};
        c.text_out(left + 5, top + 4, "Day " + std::to_string(i + 1));
        c.font = {"Sans Serif", 8, 0, rgb(60, 20, 20)};
        c.text_rect({left + 4, top + 40, left + 140, top + 66}, left + 5, top + 44, "Dentist at " + std::to_string(i % 12) + " o'clock");
    }
}

QImage drawn(canvas::t_qt_buffered_canvas& box, const std::function<void(t_canvas&)>& scene)
{
    QImage window(w, h, QImage::Format_RGB32);
    window.fill(Qt::white);
    QPainter target(&window);
    box.paint(target, w, h, 1.0, scene);
    return window;
}

// One canvas's drawing of the scene, warmed by a first pass as the boxes are.
QImage one_canvas(const std::function<void(t_canvas&)>& scene)
{
    canvas::t_qt_buffered_canvas box;
    box.set_bands(1);
    drawn(box, scene);
    return drawn(box, scene);
}

bool bands_available()
{
    return canvas::t_band_workers::default_bands() >= 2;
}

// A text drawn through QPainter and the same text from its mask differ by a
// level in a few pixels of its glyphs' edges, which is allowed.
void expect_alike(const QImage& a, const QImage& b)
{
    const test_support::t_difference d = test_support::difference(a, b);
    EXPECT_LE(d.most, 1);
    EXPECT_LE(d.pixels, 60);
}

// A zoom's steps, each with titles at a size of its own, are drawn on one
// thread; the view standing still is drawn in bands at once, its texts
// having been drawn once, and so is a step back to a size drawn before.
// Every pass gives the pixels of one canvas.
TEST(band_choice, a_pass_meeting_new_texts_is_drawn_on_one_thread_and_the_same_view_again_in_bands)
{
    if (!bands_available())
        GTEST_SKIP() << "one CPU: every pass is drawn on one thread";
    canvas::t_qt_buffered_canvas box;
    box.set_band_work_us(0);  // the scene is light: bands by its operations
    for (const int size : {9, 10, 11, 12}) {
        const auto scene = [size](t_canvas& c) { frames(c, size); };
        const QImage reference = one_canvas(scene);
        expect_alike(drawn(box, scene), reference);
        EXPECT_EQ(box.bands_drawn(), 1) << "titles at " << size;
    }
    const auto still = [](t_canvas& c) { frames(c, 12); };
    const QImage reference = one_canvas(still);
    for (int pass = 0; pass < 4; ++pass) {
        SCOPED_TRACE(pass);
        expect_alike(drawn(box, still), reference);
        EXPECT_GT(box.bands_drawn(), 1);
    }
    const auto back = [](t_canvas& c) { frames(c, 10); };
    expect_alike(drawn(box, back), one_canvas(back));
    EXPECT_GT(box.bands_drawn(), 1);
}

// A zoom's next step prepared in the idle time before it (its fonts loaded,
// its texts measured and their masks made ahead) is drawn in bands at once,
// though its titles are at a size the box has never drawn; on a box of one
// band the step's texts come from the masks made ahead. Either way the
// pixels are those of one canvas, and preparing draws nothing.
TEST(band_choice, a_step_prepared_ahead_draws_its_new_texts_from_the_masks_made_for_it)
{
    for (const int bands : {0, 1}) {
        if (bands == 0 && !bands_available())
            continue;
        SCOPED_TRACE(bands == 0 ? "bands as the box chooses" : "one band");
        canvas::t_qt_buffered_canvas box;
        box.set_band_work_us(0);
        if (bands > 0)
            box.set_bands(bands);
        for (const int size : {9, 10, 11, 12, 30}) {
            SCOPED_TRACE(size);
            const auto scene = [size](t_canvas& c) { frames(c, size); };
            const QImage before = box.image();
            box.prepare(h, scene);
            EXPECT_TRUE(box.image() == before);
            expect_alike(drawn(box, scene), one_canvas(scene));
            if (bands == 0) {
                EXPECT_GT(box.bands_drawn(), 1);
            }
        }
    }
}

// A box left to choose gives each band a share of drawing worth its own
// cost, by the last pass's time: a view whose drawing is all but nothing is
// drawn on one thread from its second pass on (at once, without being
// written down: bands_drawn() 0), where bands by its operations alone
// would have taken them all.
TEST(band_choice, a_light_view_is_not_drawn_in_bands_that_cost_more_than_they_draw)
{
    if (!bands_available())
        GTEST_SKIP() << "one CPU: every pass is drawn on one thread";
    const auto scene = [](t_canvas& c) { frames(c, 12); };
    for (const double work_us : {0.0, 1e9}) {
        SCOPED_TRACE(work_us);
        canvas::t_qt_buffered_canvas box;
        box.set_band_work_us(work_us);
        const QImage reference = one_canvas(scene);
        drawn(box, scene);
        expect_alike(drawn(box, scene), reference);
        if (work_us > 0)
            EXPECT_LE(box.bands_drawn(), 1);
        else
            EXPECT_GT(box.bands_drawn(), 1);
    }
}

// Texts in the rows of the box but beside it are never drawn, so they never
// get a mask by being drawn: they must not keep the view from the bands.
TEST(band_choice, texts_beside_the_box_keep_no_pass_from_the_bands)
{
    if (!bands_available())
        GTEST_SKIP() << "one CPU: every pass is drawn on one thread";
    const auto scene = [](t_canvas& c) {
        frames(c, 12);
        c.font = {"Sans Serif", 11, 0, rgb(0, 0, 0)};
        for (int i = 0; i < 30; ++i) {
            c.text_out(w + 40, 20 * i, "Beside on the right " + std::to_string(i));
            c.text_out(-900, 20 * i + 7, "Beside on the left " + std::to_string(i));
        }
    };
    canvas::t_qt_buffered_canvas box;
    box.set_band_work_us(0);
    const QImage reference = one_canvas(scene);
    for (int pass = 0; pass < 5; ++pass) {
        SCOPED_TRACE(pass);
        expect_alike(drawn(box, scene), reference);
        if (pass >= 1) {
            EXPECT_GT(box.bands_drawn(), 1);
        }
    }
}

// A title too tall for a mask is filled from its glyph outlines, which the
// box's canvas makes once for every band: in bands it gives exactly the
// pixels one canvas gives, wherever the bands cut it.
TEST(band_choice, a_text_too_tall_for_a_mask_is_filled_in_bands_from_one_outline)
{
    if (!bands_available())
        GTEST_SKIP() << "one CPU: every pass is drawn on one thread";
    for (const int size : {150, 400}) {
        SCOPED_TRACE(size);
        const auto scene = [size](t_canvas& c) {
            c.brush = {rgb(250, 250, 250), t_brush_style::solid};
            c.fill_rect({0, 0, w, h});
            for (int i = 0; i < 70; ++i) {
                c.brush = {rgb(3 * i, 200, 100), t_brush_style::solid};
                c.fill_rect({(i % 7) * 90, (i / 7) * 80, (i % 7) * 90 + 60, (i / 7) * 80 + 50});
            }
            c.brush.style = t_brush_style::clear;
            c.font = {"Serif", size, canvas::fs_underline, rgb(20, 40, 120)};
            c.text_out(-150, 120, "June 2027");
        };
        canvas::t_qt_buffered_canvas box;
        box.set_band_work_us(0);
        const QImage reference = one_canvas(scene);
        for (int pass = 0; pass < 3; ++pass) {
            const test_support::t_difference d = test_support::difference(drawn(box, scene), reference);
            EXPECT_EQ(d.pixels, 0) << "pass " << pass << ", by at most " << d.most;
        }
        EXPECT_GT(box.bands_drawn(), 1);
    }
}

}  // namespace
