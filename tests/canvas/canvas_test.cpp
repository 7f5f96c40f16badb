// The QPainter canvas on images: classic-canvas edges and end points, text
// backgrounds, far-away coordinates, and the fast rounded rectangle against
// QPainter's own drawing. Every shape test runs on a 32-bit image (drawn
// straight into its pixels) and on a 24-bit one (drawn through QPainter).
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "canvas/qt_canvas.h"
#include "canvas/qt_canvas_pixels.h"

namespace {

using canvas::rgb;
using canvas::t_brush_style;
using canvas::t_colour;
using canvas::t_point;
using canvas::t_qt_canvas;
using canvas::t_rect;

// Picked so that sums of red and green separate them: white and yellow give 510, grey 256, blue
// and black 0. dark_count() puts its threshold of 300 between those groups, so a new ink or
// background colour has to fit this split.
constexpr t_colour white = rgb(255, 255, 255);
constexpr t_colour grey = rgb(128, 128, 128);
constexpr t_colour yellow = rgb(255, 255, 0);
constexpr t_colour blue = rgb(0, 0, 255);
constexpr t_colour black = rgb(0, 0, 0);

QRgb qrgb(t_colour c) { return qRgb(canvas::red_of(c), canvas::green_of(c), canvas::blue_of(c)); }

// An image with a canvas painting on it; the painter ends before the
// pixels are read.
struct t_surface {
    // The order of these members matters: they are destroyed from last to first, so the canvas
    // goes before the painter it draws through, and the painter before the image it paints on. A
    // QPainter must not outlive its paint device.
    QImage image;
    std::unique_ptr<QPainter> painter;
    t_qt_canvas canvas;

    // Opens a pass at once: a new surface is ready for drawing, and the first read through at(),
    // count() or dark_count() closes it. A test therefore sets pen, brush and font and does all
    // its drawing before its first expectation on pixels.
    t_surface(int w, int h, QImage::Format format, t_colour background = white, bool direct = true)
        : image(w, h, format)
    {
        // Filled before the painter is opened, since the shape tests count background pixels
        // exactly and a new QImage holds uninitialised memory.
        image.fill(QColor(qrgb(background)));
        painter = std::make_unique<QPainter>(&image);
        // Chosen before begin(), so the whole pass runs in one mode.
        canvas.set_direct_pixels(direct);
        canvas.begin(*painter);
    }
    // The parameters of the shape tests.
    template <typename P>
    t_surface(int w, int h, const P& target, t_colour background = white)
        : t_surface(w, h, target.format, background, target.direct)
    {
    }
    // Reading ends the pass, so nothing can be drawn on this surface after the first call; a test
    // that needs another picture makes another t_surface. The alpha is forced to 0xFF so that RGB
    // and ARGB targets compare by colour alone.
    QRgb at(int x, int y)
    {
        finish();
        return image.pixel(x, y) | 0xFF000000u;
    }
    // Can be called repeatedly: the reset painter marks the pass as closed, and later calls do
    // nothing. Tests that read the image member directly must call this first, as only at(),
    // count() and dark_count() do it for them.
    void finish()
    {
        if (painter) {
            // The canvas ends first, while its painter is still active, because fills it holds
            // back are written out by end() at the latest.
            canvas.end();
            painter->end();
            painter.reset();
        }
    }
    // Pixels whose red and green lie well below the light backgrounds used
    // here: the ink of dark or blue text and outlines, antialiased or not.
    int dark_count()
    {
        finish();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // The comparison adds 0 or 1. Blue half blended into white has red and green near
                // 127 each, about 254 together, and counts as ink; a fainter blend with 160 each
                // gives 320 and does not.
                n += qRed(p) + qGreen(p) < 300;
            }
        return n;
    }
    // Counts exact matches, so antialiased blends are left out. Tests use this both ways: an
    // expected total proves that a shape has the right size, and also that none of its pixels was
    // blended.
    int count(t_colour c)
    {
        finish();
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) | 0xFF000000u) == qrgb(c);
        return n;
    }
};

struct t_target {
    // Becomes the suffix of the test's name through the generator below, so it must be unique in
    // the list and made of letters, digits and underscores, as GoogleTest demands.
    const char* name;
    QImage::Format format;
    bool direct;  // written straight into the pixels, or through QPainter
};

// Needs no state of its own: each test builds its surfaces from GetParam(), which hands over the
// format and the drawing path together.
class canvas_formats : public testing::TestWithParam<t_target> {};

// The premultiplied format appears twice, once per drawing path, so a failure in just one of the
// two points to the path and not to the pixel format.
INSTANTIATE_TEST_SUITE_P(targets, canvas_formats,
                         testing::Values(t_target{"argb32pm", QImage::Format_ARGB32_Premultiplied, true},
                                         t_target{"rgb32", QImage::Format_RGB32, true},
                                         t_target{"argb32pm_painter", QImage::Format_ARGB32_Premultiplied, false},
                                         t_target{"rgb888_painter", QImage::Format_RGB888, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The box is half open: rectangle(2, 3, 22, 13) covers columns 2 to 21 and rows 3 to 12, so column
// 22 and row 13 must still show the background. The wide pen checks that extra thickness grows
// inwards.
TEST_P(canvas_formats, rectangle_leaves_out_right_and_bottom_edges)
{
    struct t_case {
        const char* name;
        int pen_width;
        t_brush_style style;
    };
    for (const t_case& c : {t_case{"thin solid", 1, t_brush_style::solid}, t_case{"thin clear", 1, t_brush_style::clear},
                            t_case{"wide solid", 2, t_brush_style::solid}}) {
        SCOPED_TRACE(c.name);
        t_surface s(40, 30, GetParam());
        s.canvas.pen = {grey, c.pen_width};
        s.canvas.brush = {yellow, c.style};
        s.canvas.rectangle(2, 3, 22, 13);
        // With a clear brush the interior keeps the surface's white, although the brush still
        // carries yellow; a yellow pixel there would mean the style was ignored.
        const QRgb inside = c.style == t_brush_style::solid ? qrgb(yellow) : qrgb(white);
        EXPECT_EQ(s.at(2, 8), qrgb(grey));
        EXPECT_EQ(s.at(21, 8), qrgb(grey));
        EXPECT_EQ(s.at(22, 8), qrgb(white));
        EXPECT_EQ(s.at(10, 3), qrgb(grey));
        EXPECT_EQ(s.at(10, 12), qrgb(grey));
        EXPECT_EQ(s.at(10, 13), qrgb(white));
        // The first column inside the left edge: 3 for a pen of 1, 4 for a pen of 2.
        EXPECT_EQ(s.at(1 + c.pen_width + 1, 8), inside);
        // The last column inside the right edge: 20 for a pen of 1, 19 for a pen of 2. The next
        // line looks one column further in.
        EXPECT_EQ(s.at(20 - c.pen_width + 1, 8), inside);
        EXPECT_EQ(s.at(20 - c.pen_width, 8), inside);
        // The pen's width lies inside the box.
        EXPECT_EQ(s.at(1, 8), qrgb(white));
        EXPECT_EQ(s.at(2 + c.pen_width - 1, 8), qrgb(grey));
        // The innermost column of the right edge: 21 for a pen of 1, 20 for a pen of 2. Together
        // with the checks on the left it pins both sides of the stroke.
        EXPECT_EQ(s.at(22 - c.pen_width, 8), qrgb(grey));
    }
}

// The box covers columns 10 to 59 and rows 10 to 49. The corner size 18 is the full width and
// height of the corner's ellipse, so the radius is 9 and the middle of each side, where most of
// the checks lie, is straight.
TEST_P(canvas_formats, round_rect_leaves_out_right_and_bottom_edges_and_rounds_corners)
{
    for (t_brush_style style : {t_brush_style::solid, t_brush_style::clear}) {
        SCOPED_TRACE(style == t_brush_style::solid ? "solid" : "clear");
        t_surface s(80, 70, GetParam());
        s.canvas.pen = {grey, 1};
        s.canvas.brush = {yellow, style};
        s.canvas.round_rect(10, 10, 60, 50, 18, 18);
        EXPECT_EQ(s.at(10, 30), qrgb(grey));
        EXPECT_EQ(s.at(59, 30), qrgb(grey));
        EXPECT_EQ(s.at(60, 30), qrgb(white));
        EXPECT_EQ(s.at(35, 10), qrgb(grey));
        EXPECT_EQ(s.at(35, 49), qrgb(grey));
        EXPECT_EQ(s.at(35, 50), qrgb(white));
        EXPECT_EQ(s.at(9, 30), qrgb(white));
        EXPECT_EQ(s.at(35, 9), qrgb(white));
        // The corners are cut off.
        EXPECT_EQ(s.at(10, 10), qrgb(white));
        // The last pixel within the box at the lower right: its centre lies about 12 pixels from
        // the corner arc's centre, beyond the radius of 9, so it keeps the background.
        EXPECT_EQ(s.at(59, 49), qrgb(white));
        EXPECT_EQ(s.at(35, 30), style == t_brush_style::solid ? qrgb(yellow) : qrgb(white));
        // Two columns in from the left edge, so a pen that is too thick or a blurred inner side
        // would show here even if the centre is right.
        EXPECT_EQ(s.at(12, 30), style == t_brush_style::solid ? qrgb(yellow) : qrgb(white));
    }
}

// The reference: QPainter's antialiased rounded rectangle with the stroke
// inside the box, the same geometry the canvas promises.
QImage reference_round_rect(QImage::Format format, QSize size, QRect box, int pen_width, bool filled)
{
    // Drawn in the target's own format, so that a conversion between formats cannot add
    // differences to the comparison.
    QImage ref(size, format);
    ref.fill(QColor(qrgb(white)));
    QPainter p(&ref);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(qrgb(grey)), pen_width));
    // Without this call the painter keeps its initial state of no brush, which gives the plain
    // outline that a clear canvas brush must match.
    if (filled)
        p.setBrush(QColor(qrgb(yellow)));
    // QPainter centres a stroke on its path, so the path is moved in by half the pen. For a left
    // edge at 7 and a pen of 1 the path runs at 7.5 and the stroke fills column 7. The size
    // shrinks by a whole pen width, and the radius by half of one: 9 becomes 8.5.
    const double half = pen_width / 2.0;
    p.drawRoundedRect(QRectF(box.left() + half, box.top() + half, box.width() - pen_width, box.height() - pen_width),
                      (18 - pen_width) / 2.0, (18 - pen_width) / 2.0);
    return ref;
}

TEST_P(canvas_formats, fast_round_rect_matches_qpainter_reference)
{
    struct t_case {
        const char* name;
        QRect box;  // left, top, width, height
        int pen_width;
        bool filled;
    };
    // Beyond ordinary boxes the list holds the limits of the corner handling: 18 x 18 leaves no
    // straight part between the corners, 12 x 9 is too small for them, and the last two are cut by
    // the surface so that parts of the corners and edges are missing.
    const std::array cases = {
        t_case{"block", QRect(7, 5, 90, 60), 1, true},
        t_case{"shadow outline", QRect(9, 7, 90, 60), 2, false},
        t_case{"thin outline", QRect(3, 3, 40, 19), 1, false},
        t_case{"exactly two corners", QRect(20, 20, 18, 18), 1, true},
        t_case{"smaller than its corners", QRect(50, 30, 12, 9), 1, true},
        t_case{"cut by the left and top edges", QRect(-30, -12, 80, 50), 1, true},
        t_case{"cut by the right and bottom edges", QRect(70, 40, 60, 60), 2, true},
    };
    const QSize size(110, 80);
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built from the same box, pen and fill as the canvas drawing below; a case added to the
        // list needs no expected pixels of its own.
        const QImage ref = reference_round_rect(GetParam().format, size, c.box, c.pen_width, c.filled);
        t_surface s(size.width(), size.height(), GetParam());
        s.canvas.pen = {grey, c.pen_width};
        s.canvas.brush = {yellow, c.filled ? t_brush_style::solid : t_brush_style::clear};
        // The canvas wants the first column and row outside the box. QRect::right() and bottom()
        // name the last ones inside, one less, so the sums are written out: left 7 and width 90
        // give 97, where right() would give 96.
        s.canvas.round_rect(c.box.left(), c.box.top(), c.box.left() + c.box.width(), c.box.top() + c.box.height(),
                            18, 18);
        s.finish();
        int worst = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x) {
                const QRgb a = s.image.pixel(x, y), b = ref.pixel(x, y);
                // The largest difference of a single channel at a single pixel, not an average, so
                // one wrong pixel is enough to fail the case.
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b))});
            }
        // Three levels leave room for rounding in the coverage of the curved corners. An edge in
        // the wrong place would be far beyond that, as grey and white alone are 127 levels apart.
        EXPECT_LE(worst, 3);
    }
}

TEST_P(canvas_formats, straight_edges_of_round_rect_are_crisp)
{
    // The box covers columns 10 to 89 and rows 10 to 69. With a corner radius of 9 the straight
    // parts run from 19 to 80 across and 19 to 60 down, so the loops from 20 to 79 and from 20 to
    // 59 stay clear of the curves.
    t_surface s(100, 80, GetParam());
    s.canvas.pen = {grey, 1};
    s.canvas.brush = {yellow, t_brush_style::solid};
    s.canvas.round_rect(10, 10, 90, 70, 18, 18);
    // Along the straight parts the pixels are pen or brush or background,
    // never a blend.
    for (int x = 20; x < 80; ++x) {
        EXPECT_EQ(s.at(x, 9), qrgb(white));
        EXPECT_EQ(s.at(x, 10), qrgb(grey));
        EXPECT_EQ(s.at(x, 11), qrgb(yellow));
    }
    // The right side is checked from the inside out: brush at 88, pen at 89, background at 90.
    for (int y = 20; y < 60; ++y) {
        EXPECT_EQ(s.at(88, y), qrgb(yellow));
        EXPECT_EQ(s.at(89, y), qrgb(grey));
        EXPECT_EQ(s.at(90, y), qrgb(white));
    }
}

TEST_P(canvas_formats, line_to_leaves_out_its_end_point)
{
    struct t_case {
        const char* name;
        t_point from, to;
    };
    // Both directions along each axis are listed, because leaving out the end point must follow
    // the direction of drawing: the line from 25 to 5 omits column 5, not column 25.
    const std::array cases = {
        t_case{"right", {5, 10}, {25, 10}},     t_case{"left", {25, 10}, {5, 10}},
        t_case{"down", {10, 5}, {10, 25}},      t_case{"up", {10, 25}, {10, 5}},
        t_case{"diagonal", {3, 4}, {23, 14}},   t_case{"steep back", {20, 28}, {14, 2}},
    };
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.name);
        t_surface s(32, 32, GetParam());
        s.canvas.pen = {blue, 1};
        s.canvas.move_to(c.from.x, c.from.y);
        s.canvas.line_to(c.to.x, c.to.y);
        EXPECT_EQ(s.at(c.from.x, c.from.y), qrgb(blue));
        EXPECT_EQ(s.at(c.to.x, c.to.y), qrgb(white));
        // One pixel for each step along the longer axis, with the start counted and the end not.
        // The diagonal goes 20 across and 10 down and has 20 pixels; the steep line goes 6 across
        // and 26 up and has 26. A line with doubled or blended pixels would miss the number.
        EXPECT_EQ(s.count(blue), std::max(std::abs(c.to.x - c.from.x), std::abs(c.to.y - c.from.y)));
    }
}

TEST_P(canvas_formats, line_to_continues_from_the_end_point)
{
    t_surface s(32, 32, GetParam());
    s.canvas.pen = {blue, 1};
    s.canvas.move_to(2, 2);
    s.canvas.line_to(12, 2);
    s.canvas.line_to(12, 12);
    // The first line leaves this point out and the second draws it as its start. It is blue only
    // if line_to() moved the current position to the end point it did not paint.
    EXPECT_EQ(s.at(12, 2), qrgb(blue));
    EXPECT_EQ(s.at(12, 11), qrgb(blue));
    EXPECT_EQ(s.at(12, 12), qrgb(white));
}

TEST_P(canvas_formats, closed_polyline_outlines_all_four_sides)
{
    t_surface s(40, 40, GetParam());
    s.canvas.pen = {grey, 1};
    // Closed by repeating the first point. If the outline leaves out its very last point, that
    // pixel has still been drawn as the start of the first side.
    const std::array<t_point, 5> pts = {{{5, 5}, {30, 5}, {30, 20}, {5, 20}, {5, 5}}};
    s.canvas.polyline(pts);
    for (const t_point p : pts)
        EXPECT_EQ(s.at(p.x, p.y), qrgb(grey));
    EXPECT_EQ(s.at(17, 5), qrgb(grey));
    EXPECT_EQ(s.at(30, 12), qrgb(grey));
    EXPECT_EQ(s.at(17, 12), qrgb(white));
    // Corner to corner the sides are 25 and 15 steps long, which makes 80 pixels with each corner
    // counted once. A gap, a thicker side or a filled interior would change the total.
    EXPECT_EQ(s.count(grey), 2 * 25 + 2 * 15);
}

TEST_P(canvas_formats, polygon_is_filled_unless_the_brush_is_clear)
{
    for (t_brush_style style : {t_brush_style::solid, t_brush_style::clear}) {
        t_surface s(40, 40, GetParam());
        s.canvas.pen = {grey, 1};
        s.canvas.brush = {yellow, style};
        // Unlike the polyline above, the first point is not repeated. The check at (5, 17) lies on
        // the side from the last point back to the first, which the polygon has to close by
        // itself.
        const std::array<t_point, 4> pts = {{{5, 5}, {30, 5}, {30, 30}, {5, 30}}};
        s.canvas.polygon(pts);
        EXPECT_EQ(s.at(5, 17), qrgb(grey));
        EXPECT_EQ(s.at(17, 5), qrgb(grey));
        EXPECT_EQ(s.at(17, 17), style == t_brush_style::solid ? qrgb(yellow) : qrgb(white));
        EXPECT_EQ(s.at(35, 17), qrgb(white));
    }
}

TEST_P(canvas_formats, pixel_and_ellipse)
{
    t_surface s(50, 50, GetParam());
    s.canvas.set_pixel(3, 4, blue);
    s.canvas.set_pixel(-1, 4, blue);    // off the image: nothing
    // Column and row 50 are the first ones past a 50 x 50 surface, the closest miss at that end.
    s.canvas.set_pixel(50, 50, blue);
    s.canvas.pen = {grey, 1};
    s.canvas.brush = {yellow, t_brush_style::solid};
    // The box is half open here too: the curve touches columns 10 and 39 and rows 10 and 29.
    s.canvas.ellipse(10, 10, 40, 30);
    EXPECT_EQ(s.at(3, 4), qrgb(blue));
    // Still one blue pixel after three calls, so the two calls off the image neither wrapped into
    // another row nor were moved to the nearest edge.
    EXPECT_EQ(s.count(blue), 1);
    EXPECT_EQ(s.at(25, 20), qrgb(yellow));
    // The curve is antialiased: its extreme pixels are nearly the pen's.
    EXPECT_NEAR(qGreen(s.at(25, 10)), 128, 12);
    // Grey has a green value of 128. At the lowest row the curve covers its pixel almost
    // completely, hence a tolerance of 12 levels in place of an exact match.
    EXPECT_NEAR(qGreen(s.at(25, 29)), 128, 12);
    EXPECT_EQ(s.at(25, 30), qrgb(white));
    EXPECT_EQ(s.at(25, 9), qrgb(white));
    EXPECT_EQ(s.at(40, 20), qrgb(white));
    EXPECT_EQ(s.at(11, 11), qrgb(white));  // outside the curve
}

TEST_P(canvas_formats, clear_ellipse_is_an_outline)
{
    // On yellow, so that both an unwanted fill in the brush's white and a missing outline can be
    // told from the background.
    t_surface s(40, 40, GetParam(), yellow);
    s.canvas.pen = {black, 1};
    s.canvas.brush = {white, t_brush_style::clear};
    s.canvas.ellipse(10, 10, 30, 30);
    EXPECT_EQ(s.at(20, 20), qrgb(yellow));
    // The curve is about 60 pixels long, pi times a diameter of roughly 19. The limit of 40 leaves
    // room for faint antialiased pixels, while an outline drawn in part would fall below it.
    EXPECT_GT(s.dark_count(), 40);
}

TEST_P(canvas_formats, text_rect_fills_its_rectangle_also_for_empty_text)
{
    t_surface s(60, 40, GetParam());
    s.canvas.brush = {grey, t_brush_style::solid};
    // The rectangle is given as left, top, right and bottom with the last two outside, so it fills
    // 20 x 10 pixels. Pen and font stay at their initial values, and the count of grey would also
    // reveal an outline drawn over the fill.
    s.canvas.text_rect({5, 6, 25, 16}, 7, 7, "");
    EXPECT_EQ(s.count(grey), 20 * 10);
    EXPECT_EQ(s.at(5, 6), qrgb(grey));
    EXPECT_EQ(s.at(24, 15), qrgb(grey));
    EXPECT_EQ(s.at(25, 15), qrgb(white));
    EXPECT_EQ(s.at(24, 16), qrgb(white));
}

TEST_P(canvas_formats, text_rect_with_clear_brush_only_writes_text)
{
    t_surface s(60, 40, GetParam(), yellow);
    s.canvas.brush = {grey, t_brush_style::clear};
    s.canvas.font = {"DejaVu Sans", 10, 0, blue};
    s.canvas.text_rect({5, 5, 55, 35}, 6, 6, "");
    // The whole surface of 2400 pixels is still yellow: with a clear brush and an empty text there
    // is nothing to draw, not even the rectangle in the brush's grey.
    EXPECT_EQ(s.count(yellow), 60 * 40);
}

TEST_P(canvas_formats, text_rect_clips_text_to_its_rectangle)
{
    t_surface s(200, 40, GetParam());
    s.canvas.brush = {grey, t_brush_style::clear};
    s.canvas.font = {"DejaVu Sans", 12, canvas::fs_bold, black};
    const t_rect r{10, 5, 40, 30};
    s.canvas.text_rect(r, 12, 6, "WWWWWWWWWWWW");
    s.finish();
    int inside = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            const bool touched = (s.image.pixel(x, y) | 0xFF000000u) != qrgb(white);
            if (!in) {
                EXPECT_FALSE(touched) << x << "," << y;
            }
            inside += touched;
        }
    EXPECT_GT(inside, 20);
}

// Texts on 32-bit images are blended from cached masks, on other targets
// drawn by QPainter: both must give the same picture, clipped alike.
TEST(canvas_text, cached_text_masks_draw_like_qpainter)
{
    auto draw = [](bool direct) {
        t_surface s(220, 60, QImage::Format_ARGB32_Premultiplied, yellow, direct);
        // Masks are made from a text's second drawing on: the third pass
        // certainly draws from them.
        for (int pass = 0; pass < 3; ++pass) {
            s.canvas.brush = {yellow, t_brush_style::solid};
            s.canvas.fill_rect({0, 0, 220, 60});
            s.canvas.brush = {white, t_brush_style::clear};
            s.canvas.font = {"DejaVu Serif", 14, canvas::fs_bold | canvas::fs_italic | canvas::fs_underline,
                             rgb(128, 0, 128)};
            s.canvas.text_out(-3, 2, "Wed 23 \xE2\x80\x94 Mar");
            s.canvas.font = {"DejaVu Sans", 9, 0, blue};
            s.canvas.brush = {rgb(192, 192, 192), t_brush_style::solid};
            s.canvas.text_rect({10, 30, 120, 46}, 14, 31, "A message cut off at the line's right end");
        }
        s.finish();
        return s.image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage masked = draw(true);
    const QImage painted = draw(false);
    int worst = 0;
    for (int y = 0; y < masked.height(); ++y)
        for (int x = 0; x < masked.width(); ++x) {
            const QRgb a = masked.pixel(x, y), b = painted.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            worst = std::max(worst, d);
        }
    EXPECT_LE(worst, 4);
    // The clipped message leaves the rest of its row untouched.
    EXPECT_EQ(masked.pixel(125, 38) | 0xFF000000u, qrgb(yellow));
}

TEST_P(canvas_formats, text_out_background_follows_brush_style)
{
    for (t_brush_style style : {t_brush_style::solid, t_brush_style::clear}) {
        SCOPED_TRACE(style == t_brush_style::solid ? "solid" : "clear");
        t_surface s(120, 40, GetParam(), white);
        s.canvas.font = {"DejaVu Sans", 10, 0, blue};
        s.canvas.brush = {yellow, style};
        // Measured while the pass is still open and with the font already set, since the size of
        // the cell depends on the font.
        const int w = s.canvas.text_width("Hello");
        const int h = s.canvas.text_height("Hello");
        s.canvas.text_out(10, 8, "Hello");
        // With a solid brush the text stands on a cell of text_width() by text_height() pixels;
        // with a clear one the surface shows through.
        const QRgb cell = style == t_brush_style::solid ? qrgb(yellow) : qrgb(white);
        // The cell's corners carry no ink.
        EXPECT_EQ(s.at(10, 8), cell);
        EXPECT_EQ(s.at(10 + w - 1, 8), cell);
        EXPECT_EQ(s.at(10, 8 + h - 1), cell);
        // The cell is half open as well: column 10 + w and row 8 + h are the first ones outside
        // and must keep the background in both styles.
        EXPECT_EQ(s.at(10 + w, 8 + h / 2), qrgb(white));
        EXPECT_EQ(s.at(10, 8 + h), qrgb(white));
        EXPECT_GT(s.dark_count(), 20);
        // More than half of the cell must be pure yellow, which leaves the rest to the letters and
        // their blended edges. In the clear style not a single pixel may have the brush's colour.
        if (style == t_brush_style::solid)
            EXPECT_GT(s.count(yellow), w * h / 2);
        else
            EXPECT_EQ(s.count(yellow), 0);
    }
}

TEST_P(canvas_formats, far_off_shapes_draw_only_what_is_visible)
{
    t_surface s(64, 48, GetParam());
    s.canvas.pen = {grey, 1};
    s.canvas.brush = {yellow, t_brush_style::solid};
    // Wholly outside in every direction: nothing.
    s.canvas.round_rect(-700000, -700000, -600000, -600000, 18, 18);
    // Near in one direction and far in the other: rows 10 to 19 are on the surface while the
    // columns are not, so checking a single axis would not be enough to drop the shape.
    s.canvas.round_rect(700000, 10, 800000, 20, 18, 18);
    s.canvas.rectangle(10, 650000, 20, 700000);
    s.canvas.ellipse(-700000, 0, -699000, 40);
    s.canvas.text_out(-700000, 10, "far away");
    EXPECT_EQ(s.count(white), 64 * 48);

    // Enclosing the surface: only the fill is visible.
    t_surface e(64, 48, GetParam());
    e.canvas.pen = {grey, 2};
    e.canvas.brush = {yellow, t_brush_style::solid};
    // The pen's two pixels and the corners lie hundreds of thousands of pixels away, so what
    // remains on the surface is the body, exactly 64 x 48 pixels of the brush's colour.
    e.canvas.round_rect(-700000, -700000, 700000, 700000, 18, 18);
    EXPECT_EQ(e.count(yellow), 64 * 48);

    t_surface c(64, 48, GetParam());
    c.canvas.pen = {grey, 1};
    c.canvas.brush = {yellow, t_brush_style::solid};
    c.canvas.ellipse(-700000, -700000, 700000, 700000);
    EXPECT_EQ(c.count(yellow), 64 * 48);
    t_surface g(64, 48, GetParam());
    g.canvas.pen = {grey, 1};
    g.canvas.brush = {yellow, t_brush_style::solid};
    // The widest box 32-bit coordinates can name. Its width, INT32_MAX - INT32_MIN, does not fit
    // into an int, so a size worked out in 32 bits would overflow.
    g.canvas.ellipse(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    EXPECT_EQ(g.count(yellow), 64 * 48);

    // Saturated coordinates neither wrap nor crash.
    t_surface m(64, 48, GetParam());
    m.canvas.brush = {yellow, t_brush_style::solid};
    m.canvas.pen = {grey, 1};
    m.canvas.round_rect(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 18, 18);
    // Drawn over the rounded rectangle with its top edge at row -10, just off the surface. A grey
    // pixel in the count below would mean that the edge was moved into view.
    m.canvas.rectangle(INT32_MIN, -10, INT32_MAX, INT32_MAX);
    EXPECT_EQ(m.count(yellow), 64 * 48);
}

TEST_P(canvas_formats, huge_shapes_partly_visible_show_their_edges)
{
    t_surface s(64, 48, GetParam());
    s.canvas.pen = {grey, 1};
    s.canvas.brush = {yellow, t_brush_style::solid};
    // The left and bottom sides are far away, while the top edge at row 5 and the right edge at
    // column 29 are in view. Limiting the box to the surface must not bring a false edge to column
    // 0 or row 47: (0, 5) is the top edge, and (28, 20) is plain brush.
    s.canvas.rectangle(-700000, 5, 30, 700000);
    EXPECT_EQ(s.at(0, 4), qrgb(white));
    EXPECT_EQ(s.at(0, 5), qrgb(grey));
    EXPECT_EQ(s.at(29, 5), qrgb(grey));
    EXPECT_EQ(s.at(29, 47), qrgb(grey));
    EXPECT_EQ(s.at(28, 20), qrgb(yellow));
    EXPECT_EQ(s.at(30, 20), qrgb(white));

    t_surface r(64, 48, GetParam());
    r.canvas.pen = {grey, 1};
    r.canvas.brush = {yellow, t_brush_style::solid};
    // Here the left and bottom sides are in view, at column 40 and row 29, with one rounded corner
    // between them. The corner's radius of 9 ends at column 49, so column 55 meets the straight
    // bottom edge.
    r.canvas.round_rect(40, -700000, 700000, 30, 18, 18);
    EXPECT_EQ(r.at(40, 10), qrgb(grey));
    EXPECT_EQ(r.at(39, 10), qrgb(white));
    EXPECT_EQ(r.at(55, 29), qrgb(grey));
    EXPECT_EQ(r.at(55, 30), qrgb(white));
    EXPECT_EQ(r.at(55, 10), qrgb(yellow));
    EXPECT_EQ(r.at(40, 29), qrgb(white));  // the rounded lower-left corner

    t_surface l(64, 48, GetParam());
    l.canvas.pen = {blue, 1};
    l.canvas.move_to(-700000, 10);
    l.canvas.line_to(700000, 10);
    // Runs exactly along x = y, so after being cut to the surface it must still pass through (30,
    // 30) and (47, 47). A start point rounded while cutting would shift the whole line.
    l.canvas.move_to(-700000, -700000);
    l.canvas.line_to(700000, 700000);
    // 64 pixels of the horizontal line and 48 of the diagonal, less the one at (10, 10) that both
    // share.
    EXPECT_EQ(l.count(blue), 64 + 48 - 1);
    EXPECT_EQ(l.at(30, 30), qrgb(blue));
    EXPECT_EQ(l.at(47, 47), qrgb(blue));

    // An ellipse larger than QPainter's rasteriser holds, its top in view.
    t_surface o(64, 48, GetParam());
    o.canvas.pen = {grey, 1};
    o.canvas.brush = {yellow, t_brush_style::solid};
    // With a radius of 5000000 the curve falls by about x * x / 10000000 from its top: at column
    // 63 that is 0.0004 of a pixel. On this surface it looks like a straight edge at row 10.
    o.canvas.ellipse(-5000000, 10, 5000000, 10000010);
    EXPECT_EQ(o.at(32, 9), qrgb(white));
    EXPECT_EQ(o.at(32, 10), qrgb(grey));
    EXPECT_EQ(o.at(32, 20), qrgb(yellow));
    // Rows 0 to 9 stay white over the whole width and nothing below them does, so the top edge has
    // neither gaps nor steps.
    EXPECT_EQ(o.count(white), 64 * 10);

    // A far-reaching polygon such as a message line's sunken edge.
    t_surface p(64, 48, GetParam());
    p.canvas.pen = {grey, 1};
    p.canvas.brush = {grey, t_brush_style::solid};
    // A thin angle: a long strip along rows 10 to 12 and an arm down its left end. The arm is off
    // the surface, so just the strip may appear. The slanted right end is off the surface too.
    const std::array<t_point, 6> strip = {
        {{-699999, 30}, {-699999, 10}, {699998, 10}, {699996, 12}, {-699997, 12}, {-699997, 30}}};
    p.canvas.polygon(strip);
    EXPECT_EQ(p.at(0, 10), qrgb(grey));
    EXPECT_EQ(p.at(63, 11), qrgb(grey));
    EXPECT_EQ(p.at(30, 20), qrgb(white));
    EXPECT_EQ(p.at(30, 9), qrgb(white));
}

TEST_P(canvas_formats, picture_is_drawn_at_its_own_size_in_any_format)
{
    // In a format of 24 bits, so that on the 32-bit targets the picture has to be converted. The
    // one yellow pixel marks the top left corner of each copy, which makes the copies countable.
    QImage tile(10, 8, QImage::Format_RGB888);
    tile.fill(QColor(qrgb(blue)));
    tile.setPixel(0, 0, qrgb(yellow));
    t_surface s(40, 30, GetParam());
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 3; ++j)
            s.canvas.draw(i * 10, j * 8, tile);
    // Far to the left but at a visible row: it must add no yellow pixel to the count.
    s.canvas.draw(-1000000, 5, tile);
    EXPECT_EQ(s.at(0, 0), qrgb(yellow));
    EXPECT_EQ(s.at(30, 24), qrgb(yellow));
    EXPECT_EQ(s.at(39, 29), qrgb(blue));
    // Copies start at columns 0, 10, 20, 30 and 40 and at rows 0, 8, 16 and 24. Those at column 40
    // are just off the surface, which leaves 4 x 4 marks; the lowest row of copies is cut at row
    // 30 but keeps its marks.
    EXPECT_EQ(s.count(yellow), 4 * 4);
}

TEST_P(canvas_formats, caller_clip_is_respected)
{
    t_surface s(40, 40, GetParam());
    // The surface's constructor has already begun a pass. It is ended and begun again so that the
    // clip is in place on the painter before the pass starts.
    s.canvas.end();
    s.painter->setClipRect(QRect(10, 10, 10, 5));
    s.canvas.begin(*s.painter);
    s.canvas.brush = {yellow, t_brush_style::solid};
    s.canvas.fill_rect({0, 0, 40, 40});
    s.canvas.pen = {grey, 1};
    s.canvas.round_rect(0, 0, 40, 40, 18, 18);
    // The clip is 10 x 5 pixels. The rounded rectangle's outline and corners lie outside it, so
    // its body repaints those 50 pixels in yellow, and any further pixel would have escaped the
    // clip.
    EXPECT_EQ(s.count(yellow), 50);
}

TEST(canvas_state, a_translated_painter_keeps_what_lies_inside)
{
    // Clipping to the surface must happen in the painter's coordinates.
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The canvas position (100, 100) now lands on pixel (0, 0). A canvas that compared its
    // coordinates with the image's 40 x 40 pixels would take the rectangle below for invisible and
    // drop it.
    painter.translate(-100, -100);
    t_qt_canvas canvas(painter);
    canvas.brush = {yellow, t_brush_style::solid};
    canvas.pen = {grey, 1};
    // Covers pixels 0 to 19 of the image in both directions: the checks find the body at 10, the
    // left edge at column 0 and the background at column 20.
    canvas.rectangle(100, 100, 120, 120);
    canvas.end();
    painter.end();
    EXPECT_EQ(image.pixel(10, 10) | 0xFF000000u, qrgb(yellow));
    EXPECT_EQ(image.pixel(0, 10) | 0xFF000000u, qrgb(grey));
    EXPECT_EQ(image.pixel(20, 10) | 0xFF000000u, qrgb(white));
}

// Covers a w x h box with a rectangle of the colour, one pixel beyond every
// edge so that only the body shows, outlined in edge.
void cover(canvas::t_canvas& c, int w, int h, t_colour colour, t_colour edge)
{
    c.brush = {colour, t_brush_style::solid};
    c.pen = {edge, 1};
    c.rectangle(-1, -1, w + 1, h + 1);
}

TEST(canvas_state, buffered_canvas_paints_through_an_image_of_the_box)
{
    canvas::t_qt_buffered_canvas box;
    box.set_direct_onto_target(false);
    QImage widget(30, 20, QImage::Format_RGB32);
    widget.fill(Qt::white);
    {
        QPainter target(&widget);
        box.paint(target, 30, 20, 1.0, [](canvas::t_canvas& c) { cover(c, 30, 20, yellow, grey); });
    }
    EXPECT_EQ(widget.pixel(0, 0) | 0xFF000000u, qrgb(yellow));
    EXPECT_EQ(widget.pixel(29, 19) | 0xFF000000u, qrgb(yellow));

    // A new size gets a new image, black until drawn on (never what its
    // memory held); pen and brush are back to the initial ones.
    QImage small(12, 8, QImage::Format_RGB32);
    small.fill(Qt::white);
    {
        QPainter target(&small);
        box.paint(target, 12, 8, 1.0, [&](canvas::t_canvas& again) {
            EXPECT_EQ(box.image().size(), QSize(12, 8));
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 12; ++x)
                    ASSERT_EQ(box.image().pixel(x, y), qRgb(0, 0, 0)) << x << "," << y;
            again.rectangle(0, 0, 12, 8);
        });
    }
    EXPECT_EQ(small.pixel(0, 0) | 0xFF000000u, qrgb(canvas::t_pen{}.color));
    EXPECT_EQ(small.pixel(5, 4) | 0xFF000000u, qrgb(canvas::t_brush{}.color));
}

// A pass that throws ends without reaching the widget through the image,
// and the box's next pass starts clean; straight onto a surface, what was
// drawn before the throw stays, and the next pass draws over it.
TEST(canvas_state, a_pass_that_throws_ends_and_the_next_one_paints)
{
    for (const bool onto_target : {false, true}) {
        SCOPED_TRACE(onto_target);
        canvas::t_qt_buffered_canvas box;
        box.set_direct_onto_target(onto_target);
        QImage widget(64, 64, QImage::Format_RGB32);
        widget.fill(Qt::white);
        {
            QPainter target(&widget);
            EXPECT_THROW(box.paint(target, 64, 64, 1.0,
                                   [](canvas::t_canvas& c) {
                                       cover(c, 64, 64, yellow, yellow);
                                       throw std::runtime_error("cut short");
                                   }),
                         std::runtime_error);
        }
        EXPECT_EQ(widget.pixel(40, 40) | 0xFF000000u, onto_target ? qrgb(yellow) : qRgb(255, 255, 255));
        {
            QPainter target(&widget);
            box.paint(target, 64, 64, 1.0, [](canvas::t_canvas& c) { cover(c, 64, 64, grey, grey); });
        }
        EXPECT_EQ(widget.pixel(40, 40) | 0xFF000000u, qrgb(grey));
    }
}

// Boxes of every size, from one pixel wide to beyond a 4K image's edges,
// fill exactly what QPainter fills, up to the last pixel of every row, at
// any alignment of the row's start.
TEST(canvas_shapes, large_and_small_boxes_fill_exactly_their_pixels)
{
    struct t_case {
        int x1, y1, x2, y2;
    };
    const t_case cases[] = {
        {0, 0, 3840, 2160},        // the whole image
        {-5, -7, 4000, 2300},      // beyond every edge
        {1, 3, 3838, 2157},        // rows starting and ending off a 16-byte boundary
        {2, 0, 3, 2160},           // one column
        {0, 100, 3840, 101},       // one row
        {3, 5, 262, 260},          // a block's body
        {7, 9, 262, 258},
        {1917, 1, 3839, 1079},     // odd widths, odd starts
        {3000, 2000, 5000, 5000},  // the bottom right corner only
    };
    // Noise as a background makes both kinds of mistake visible: a pixel that was missed and one
    // that was touched by accident would hardly stand out on a plain colour if the colours
    // happened to agree.
    QImage noise(3840, 2160, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < noise.height(); ++y) {
        // One 32-bit value per pixel in this format, so writing whole rows is possible; the
        // unsigned products wrap around, which is well defined, and the top byte is forced to
        // opaque.
        auto* row = reinterpret_cast<uint32_t*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x)
            row[x] = 0xFF000000u | (uint32_t(x * 2654435761u + y * 40503u) & 0xFFFFFFu);
    }
    for (const t_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        // copy() gives each side its own pixels, so both start from the same noise and the
        // original stays unchanged for the next case.
        QImage drawn = noise.copy(), expected = noise.copy();
        // The inner rectangle takes 22 columns and 26 rows off the box. More than 24 by 28 leaves
        // at least 3 x 3 pixels: an edge on either side and one pixel of body. The one-column and
        // one-row cases skip it.
        const bool inner = c.x2 - c.x1 > 24 && c.y2 - c.y1 > 28;
        {
            QPainter painter(&drawn);
            t_qt_canvas canvas(painter);
            canvas.brush = {yellow, t_brush_style::solid};
            canvas.fill_rect({c.x1, c.y1, c.x2, c.y2});
            // A square rectangle inside it: pen edges around a body one pixel in.
            canvas.pen = {blue, 1};
            canvas.brush = {grey, t_brush_style::solid};
            if (inner)
                canvas.rectangle(c.x1 + 11, c.y1 + 13, c.x2 - 11, c.y2 - 13);
        }
        {
            QPainter painter(&expected);
            // A QRect made from two points includes both, hence the 1 taken off the right and
            // bottom.
            const QRect box = QRect(QPoint(c.x1, c.y1), QPoint(c.x2 - 1, c.y2 - 1));
            painter.fillRect(box, QColor(qrgb(yellow)));
            // The canvas rectangle ends before x2 - 11 and y2 - 13, so the last pixels inside are
            // x2 - 12 and y2 - 14.
            const QRect r = QRect(QPoint(c.x1 + 11, c.y1 + 13), QPoint(c.x2 - 12, c.y2 - 14));
            if (inner) {
                // A pen of 1 around a body is rebuilt as two fills: the whole box in blue, then
                // all but its outermost pixels in grey.
                painter.fillRect(r, QColor(qrgb(blue)));
                painter.fillRect(r.adjusted(1, 1, -1, -1), QColor(qrgb(grey)));
            }
        }
        ASSERT_TRUE(drawn == expected);
    }
}

TEST(canvas_fonts, size_in_points_gives_the_same_height_on_any_image_resolution)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Falls back to 96 dots per inch where there is no screen. The expected size of 12 points is
    // then 12 * 96 / 72 = 16 pixels.
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    EXPECT_EQ(t_qt_canvas::font_pixel_size(12), qRound(12 * dpi / 72));

    QFont screen_font("DejaVu Sans");
    screen_font.setPointSize(12);
    const int screen_height = QFontMetrics(screen_font).height();

    int heights[2] = {};
    int ink_rows[2] = {};
    // A font set in points would follow the image's resolution: 12 points are 12 pixels at 72 dpi
    // and 16 at 96 dpi. Equal heights for both images show that the canvas works from a pixel size
    // instead.
    const int dots_per_metre[2] = {2835 /* 72 dpi */, 3780 /* 96 dpi */};
    for (int i = 0; i < 2; ++i) {
        QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(dots_per_metre[i]);
        image.setDotsPerMeterY(dots_per_metre[i]);
        image.fill(Qt::white);
        QPainter painter(&image);
        t_qt_canvas canvas(painter);
        canvas.font = {"DejaVu Sans", 12, 0, black};
        canvas.brush.style = t_brush_style::clear;
        heights[i] = canvas.text_height("X");
        // The capital reaches up and the g reaches below the baseline, so the rows with ink cover
        // most of the font's height.
        canvas.text_out(2, 2, "Xg");
        canvas.end();
        painter.end();
        int top = -1, bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) | 0xFF000000u) != 0xFFFFFFFFu) {
                    // Set at the first row with ink and then left alone, while bottom is
                    // overwritten as the scan moves down. Both stay at -1 on a blank image.
                    if (top < 0)
                        top = y;
                    bottom = y;
                }
        ink_rows[i] = bottom - top;
    }
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_EQ(heights[0], screen_height);
    EXPECT_EQ(ink_rows[0], ink_rows[1]);
    // Two blank images would agree as well, each with a span of 0; this makes sure that text was
    // drawn.
    EXPECT_GT(ink_rows[0], 10);
}

TEST(canvas_fonts, texts_are_plain_utf8_and_measured_by_advance)
{
    // No painter is given and begin() is not called: texts can be measured outside a pass.
    t_qt_canvas canvas;
    canvas.font = {"DejaVu Sans", 10, 0, black};
    QFont f("DejaVu Sans");
    f.setPixelSize(t_qt_canvas::font_pixel_size(10));
    const QFontMetrics m(f);
    // The strings that look like markup or entities are compared with the width of their literal
    // characters; a canvas that interpreted them would give a narrower text. The one with escapes
    // checks that widths count characters and not bytes.
    for (const char* text : {"Wed 23", "<b>bold?</b>", "M\xC3\xA4r \xE2\x82\xAC", "a&amp;b"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(canvas.text_width(text), m.horizontalAdvance(QString::fromUtf8(text)));
    }
    EXPECT_EQ(canvas.text_width(""), 0);
    // An empty text has no width but still the height of a line in the current font.
    EXPECT_EQ(canvas.text_height(""), m.height());
}

TEST(canvas_fonts, style_bits_change_the_drawn_text)
{
    auto draw = [](canvas::t_font_style style) {
        QImage image(160, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        t_qt_canvas canvas(painter);
        canvas.font = {"DejaVu Sans", 12, style, black};
        canvas.brush.style = t_brush_style::clear;
        canvas.text_out(2, 2, "Title");
        canvas.end();
        painter.end();
        return image;
    };
    const QImage plain = draw(0);
    for (canvas::t_font_style style :
         {canvas::fs_bold, canvas::fs_italic, canvas::fs_underline, canvas::fs_strikeout}) {
        SCOPED_TRACE(int(style));
        EXPECT_NE(draw(style), plain);
    }
    // Font widths change with bold.
    t_qt_canvas canvas;
    canvas.font = {"DejaVu Sans", 12, 0, black};
    const int regular = canvas.text_width("Title");
    canvas.font.style = canvas::fs_bold;
    EXPECT_GT(canvas.text_width("Title"), regular);
}

// A pass that ends in a bold font with a solid brush must not change how
// the next pass measures its first title: every pass starts in the style
// a new canvas has.
TEST(canvas_state, every_pass_starts_in_the_initial_style)
{
    t_qt_canvas canvas;
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    int first_width = 0;
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass);
        QPainter p(&image);
        canvas.begin(p);
        EXPECT_EQ(canvas.font.style, canvas::t_font{}.style);
        EXPECT_EQ(canvas.font.name, canvas::t_font{}.name);
        EXPECT_EQ(canvas.font.size, canvas::t_font{}.size);
        EXPECT_EQ(canvas.brush.style, canvas::t_brush{}.style);
        EXPECT_EQ(canvas.brush.color, canvas::t_brush{}.color);
        EXPECT_EQ(canvas.pen.color, canvas::t_pen{}.color);
        // The first title of a pass, measured before its style is set.
        canvas.font.size = 14;
        const int width = canvas.text_width("Years");
        if (pass == 0)
            first_width = width;
        EXPECT_EQ(width, first_width);
        // What a pass ends with: a bold title, an italic hint, a solid brush.
        canvas.font.style = pass == 1 ? canvas::fs_italic : canvas::fs_bold;
        canvas.brush = {yellow, t_brush_style::solid};
        canvas.pen = {grey, 3};
        canvas.end();
    }
}

}  // namespace

namespace {

// The rows that hold ink (anything not white) in an image, top and bottom.
std::pair<int, int> ink_rows(const QImage& image)
{
    // An image without ink gives {-1, -1}, which callers have to rule out before they compare
    // rows.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000u) != 0xFFFFFFFFu) {
                if (top < 0)
                    top = y;
                bottom = y;
                // Leaves the current row only: one pixel is enough to mark it, and the scan goes
                // on with the next.
                break;
            }
    return {top, bottom};
}

}  // namespace

// On a high-resolution screen the paint box's image has more pixels than the
// box and the canvas draws through a scaled painter: underlines and
// strikeouts must lie where plain drawing of the same text puts them.
TEST(canvas_fonts, decorations_follow_the_text_at_any_device_pixel_ratio)
{
    constexpr int w = 120, h = 60;
    for (const double ratio : {1.0, 1.25, 1.5, 2.0})
        for (const canvas::t_font_style style : {canvas::fs_underline, canvas::fs_strikeout,
                                                   canvas::t_font_style(canvas::fs_underline | canvas::fs_bold)}) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << " style " << int(style));
            canvas::t_qt_buffered_canvas box;
            box.set_direct_onto_target(false);  // the image is what is compared
            for (int pass = 0; pass < 3; ++pass) {  // a text's later drawings take other paths
                QImage sink(1, 1, QImage::Format_RGB32);
                QPainter target(&sink);
                box.paint(target, w, h, ratio, [&](canvas::t_canvas& c) {
                    c.brush = {white, t_brush_style::solid};
                    c.pen = {white, 1};
                    c.rectangle(-1, -1, w + 1, h + 1);
                    c.font = {"DejaVu Sans", 12, style, black};
                    c.brush.style = t_brush_style::clear;
                    c.text_out(10, 10, "TITLE");
                });
                ASSERT_TRUE(box.buffered());
            }
            const QImage drawn = box.image();

            QImage plain(drawn.size(), QImage::Format_ARGB32_Premultiplied);
            plain.setDevicePixelRatio(ratio);
            plain.fill(Qt::white);
            {
                QPainter p(&plain);
                p.setRenderHint(QPainter::Antialiasing, true);
                QFont f("DejaVu Sans");
                f.setPixelSize(t_qt_canvas::font_pixel_size(12));
                f.setBold(style & canvas::fs_bold);
                f.setUnderline(style & canvas::fs_underline);
                f.setStrikeOut(style & canvas::fs_strikeout);
                p.setFont(f);
                p.setPen(Qt::black);
                p.drawText(QPointF(10, 10 + QFontMetricsF(f).ascent()), QStringLiteral("TITLE"));
            }
            const auto [top, bottom] = ink_rows(drawn);
            const auto [plain_top, plain_bottom] = ink_rows(plain);
            ASSERT_GE(top, 0);
            EXPECT_NEAR(top, plain_top, 1);
            EXPECT_NEAR(bottom, plain_bottom, 1);
        }
}

// Through a scaled painter a box's edges fall inside pixels wherever the
// ratio is fractional: boxes, frames, rounded frames and picture tiles laid
// side by side in one colour must leave no pixel of what lies below them
// showing, as a faint line between them would.
TEST(canvas_scaled, shapes_side_by_side_leave_nothing_below_showing_at_any_device_pixel_ratio)
{
    const canvas::t_colour grey = canvas::rgb(192, 192, 192);
    QImage tile(7, 9, QImage::Format_RGB32);
    tile.fill(QColor(192, 192, 192));
    struct t_area {
        const char* what;
        int left, top, right, bottom;
    };
    // Rows and columns wholly inside these areas must be grey; the rounded
    // frame's corners are left out.
    const t_area areas[] = {{"columns of boxes", 10, 10, 200, 60},  {"frame", 10, 70, 200, 120},
                            {"rounded frame, across", 10, 140, 200, 171}, {"rounded frame, down", 19, 130, 191, 181},
                            {"picture tiles", 10, 190, 200, 244}};
    for (const double ratio : {1.25, 1.5, 1.75, 2.0}) {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio);
        QImage image(int(std::ceil(210 * ratio)), int(std::ceil(250 * ratio)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::yellow);
        {
            QPainter painter(&image);
            canvas::t_qt_canvas c(painter);
            c.brush = {grey, t_brush_style::solid};
            c.pen = {grey, 1};
            for (int x = 10, w = 3; x < 200; x += w, w = 3 + (w + 1) % 5)
                c.fill_rect({x, 10, std::min(x + w, 200), 60});
            c.pen = {grey, 3};
            c.rectangle(10, 70, 200, 120);
            c.pen = {grey, 1};
            c.round_rect(10, 130, 200, 181, 17, 19);
            for (int y = 190; y < 244; y += tile.height())
                for (int x = 10; x < 200; x += tile.width())
                    c.draw(x, y, tile);
            c.end();
        }
        for (const t_area& a : areas) {
            int showing = 0;
            for (int y = int(std::ceil(a.top * ratio)); y < int(std::floor(a.bottom * ratio)); ++y)
                for (int x = int(std::ceil(a.left * ratio)); x < int(std::floor(a.right * ratio)); ++x)
                    showing += image.pixel(x, y) != qRgb(192, 192, 192);
            EXPECT_EQ(showing, 0) << a.what;
        }
    }
}

// A title far taller than the surface is filled from its glyph outlines,
// only where it is visible. Against QPainter's drawing of the same text:
// every pixel away from an edge (its 3 x 3 neighbourhood uniform in the
// reference) is the same, and edge pixels differ only a little in coverage.
TEST(canvas_text, large_titles_match_qpainter_except_for_edge_antialiasing)
{
    constexpr int w = 600, h = 400;
    struct t_case {
        const char* name;
        canvas::t_font_style style;
        int x, y;
        bool in_rect;  // through text_rect, clipped to a box inside the surface
    };
    const t_case cases[] = {
        {"bold, top part visible", canvas::fs_bold, -60, -250, false},
        {"italic underlined, bottom part visible", canvas::t_font_style(canvas::fs_italic | canvas::fs_underline),
         20, -520, false},
        {"bold struck out", canvas::t_font_style(canvas::fs_bold | canvas::fs_strikeout), -200, -300, false},
        {"clipped to a box", canvas::fs_bold, -60, -250, true},
    };
    for (const t_case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage drawn[2];
        for (int direct = 0; direct < 2; ++direct) {
            t_surface s(w, h, QImage::Format_ARGB32_Premultiplied, white, direct == 1);
            s.canvas.font = {"DejaVu Serif", 520, c.style, rgb(128, 0, 128)};
            ASSERT_GT(s.canvas.text_height("S"), 600);
            s.canvas.brush = {white, t_brush_style::clear};
            for (int pass = 0; pass < 2; ++pass) {
                if (c.in_rect)
                    s.canvas.text_rect({50, 40, 550, 360}, c.x, c.y, "Sep");
                else
                    s.canvas.text_out(c.x, c.y, "Sep");
            }
            s.finish();
            drawn[direct] = s.image;
        }
        const QImage& reference = drawn[0];
        const QImage& ours = drawn[1];

        int inside_differs = 0, edge_differs = 0, max_edge_difference = 0, ink = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb r = reference.pixel(x, y), o = ours.pixel(x, y);
                if (r != qRgb(255, 255, 255))
                    ++ink;
                bool uniform = true;
                for (int dy = -1; dy <= 1 && uniform; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = std::clamp(x + dx, 0, w - 1), ny = std::clamp(y + dy, 0, h - 1);
                        if (reference.pixel(nx, ny) != r) {
                            uniform = false;
                            break;
                        }
                    }
                if (r == o)
                    continue;
                if (uniform) {
                    ++inside_differs;
                    continue;
                }
                ++edge_differs;
                max_edge_difference = std::max({max_edge_difference, std::abs(qRed(r) - qRed(o)),
                                                std::abs(qGreen(r) - qGreen(o)), std::abs(qBlue(r) - qBlue(o))});
            }
        EXPECT_GT(ink, w * h / 10);
        EXPECT_EQ(inside_differs, 0);
        std::printf("[ %s ] ink %d px, edge pixels differing %d, most by %d levels\n", c.name, ink, edge_differs,
                    max_edge_difference);
        EXPECT_LT(edge_differs, ink / 10);
    }
}

// Polygons of long axis-parallel runs (the sunken edges of message lines at
// 3D) are drawn as plain fills: the same pixels as QPainter's drawing of
// the whole polygon, for every width, height and place, partly off the
// surface too, and for shapes whose long edges are slanted (drawn whole).
TEST(canvas_shapes, run_polygons_draw_the_pixels_qpainter_draws)
{
    constexpr int w = 260, h = 120;
    // An angle two units thick, open at the lower right. For 10, 10, 200, 16 the points are (11,
    // 25), (11, 10), (208, 10), (206, 12), (13, 12) and (13, 25): long straight runs, joined by
    // one short slant at the top right.
    auto dark = [](int x, int m, int bw, int lh) {
        return std::vector<t_point>{{x + 1, m + lh - 1}, {x + 1, m},          {x + bw - 2, m},
                                    {x + bw - 4, m + 2}, {x + 3, m + 2},      {x + 3, m + lh - 1}};
    };
    // The matching strip down the right side. For the same numbers it runs through (208, 11),
    // (208, 25), (206, 25) and (206, 13), with its slant at the top.
    auto light = [](int x, int m, int bw, int lh) {
        return std::vector<t_point>{{x + bw - 2, m + 1}, {x + bw - 2, m + lh - 1}, {x + bw - 4, m + lh - 1},
                                    {x + bw - 4, m + 3}};
    };
    struct t_case {
        const char* name;
        std::vector<t_point> points;
        t_colour pen, brush;
        t_brush_style style;
    };
    std::vector<t_case> cases;
    // Besides ordinary sizes these cover a very short shape, ones that begin far left or above the
    // surface, and one reaching 100000 to the right. -100000 with 100200 brings the right end back
    // into view at column 198.
    for (const auto& [x, m, bw, lh] : std::vector<std::array<int, 4>>{
             {10, 10, 200, 16}, {5, 40, 12, 14}, {20, 60, 31, 40}, {-3000, 30, 3200, 17}, {-50, -5, 400, 60},
             {100, 90, 100000, 25}, {-100000, 70, 100200, 13}, {30, 100, 90, 9}}) {
        cases.push_back({"dark edge", dark(x, m, bw, lh), grey, grey, t_brush_style::solid});
        cases.push_back({"light edge", light(x, m, bw, lh), white, white, t_brush_style::solid});
        // Two colours tell the outline from the interior, which the cases in a single colour
        // cannot do.
        cases.push_back({"pen and brush differ", dark(x, m, bw, lh), blue, yellow, t_brush_style::solid});
        cases.push_back({"clear brush", light(x, m, bw, lh), blue, yellow, t_brush_style::clear});
    }
    cases.push_back({"a long slanted edge", {{10, 10}, {240, 30}, {240, 40}, {10, 40}}, grey, grey,
                     t_brush_style::solid});
    cases.push_back({"a staircase", {{5, 5}, {100, 5}, {100, 50}, {200, 50}, {200, 110}, {5, 110}}, blue, yellow,
                     t_brush_style::solid});
    for (const t_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " from (" << c.points[0].x << ", " << c.points[0].y << ")");
        QImage drawn[2];
        for (int direct = 0; direct < 2; ++direct) {
            // On black, since the light edges are drawn in white and would not be seen on the
            // usual background.
            t_surface s(w, h, QImage::Format_ARGB32_Premultiplied, black, direct == 1);
            s.canvas.pen = {c.pen, 1};
            s.canvas.brush = {c.brush, c.style};
            for (int pass = 0; pass < 2; ++pass)  // the second from the kept rendering
                s.canvas.polygon(c.points);
            s.finish();
            drawn[direct] = s.image;
        }
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += drawn[0].pixel(x, y) != drawn[1].pixel(x, y);
        // No tolerance here, unlike for rounded corners and texts: both paths have to choose the
        // very same pixels.
        EXPECT_EQ(differing, 0);
    }
}

namespace {

// An opaque picture of noise, or one with translucent parts.
QImage noise_picture(int w, int h, bool translucent)
{
    QImage p(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The three low bytes give the colour and the top byte the alpha, so the picture
            // depends on the position alone and is the same on each run.
            const uint32_t v = uint32_t(x * 2654435761u + y * 40503u);
            const int a = translucent ? int(v >> 24) : 255;
            // The format stores colours already multiplied by alpha, and setPixel() writes the
            // value as it is, so it is premultiplied here. With an alpha of 255 that changes
            // nothing.
            p.setPixel(x, y, qPremultiply(qRgba(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), a)));
        }
    return p;
}

}  // namespace

// Fills over whole tiles of a directly written image are held back until
// something else is drawn there, or until flush() or end(): whatever is drawn
// over them, and wherever, the pixels come out as if every fill had been
// written at once. Each case draws a tiled background and a large body first,
// as a pass does, then its own shapes, on three passes (the later ones from
// the kept text masks and corner pieces), with and without a caller's clip.
TEST(canvas_held_fills, drawing_over_held_fills_gives_the_pixels_of_fills_written_at_once)
{
    constexpr int w = 700, h = 460;
    const QImage tile = noise_picture(96, 70, false);
    const QImage translucent = noise_picture(60, 40, true);
    struct t_case {
        const char* name;
        // Called with the pen grey and the brush solid yellow, as the body before it left them,
        // and with the pass's initial font. A case that needs other values sets them itself.
        std::function<void(t_qt_canvas&)> draw;
    };
    const std::vector<t_case> cases = {
        {"nothing more", [](t_qt_canvas&) {}},
        {"fills over fills",
         [](t_qt_canvas& c) {
             c.brush = {grey, t_brush_style::solid};
             c.fill_rect({100, 90, 500, 300});
             c.brush = {blue, t_brush_style::solid};
             c.fill_rect({64, 64, 128, 128});  // exactly two tiles
             c.fill_rect({130, 95, 131, 400});
             c.brush = {white, t_brush_style::solid};
             c.fill_rect({-50, 200, 800, 260});
         }},
        {"rounded rectangles",
         [](t_qt_canvas& c) {
             c.pen = {grey, 2};
             c.brush = {white, t_brush_style::clear};
             // The outline lies two pixels right of and below the box drawn next, as a shadow
             // does, so the second shape partly covers the first one's edge.
             c.round_rect(42, 52, 322, 252, 17, 17);
             c.pen = {grey, 1};
             c.brush = {yellow, t_brush_style::solid};
             c.round_rect(40, 50, 320, 250, 17, 17);
             c.brush = {white, t_brush_style::solid};
             c.round_rect(40, 50, 320, 90, 17, 17);
             // A box of 9 x 9 with corners of 17: there is no room for their full size.
             c.round_rect(200, 300, 209, 309, 17, 17);  // squeezed corners
         }},
        {"texts",
         [](t_qt_canvas& c) {
             c.font.size = 40;
             c.font.color = blue;
             c.brush.style = t_brush_style::clear;
             c.text_out(70, 100, "Jun 2027");
             c.font.size = 9;
             c.brush = {grey, t_brush_style::solid};
             c.text_rect({60, 200, 260, 216}, 64, 201, "Message 12: dentist at the corner surgery");
             c.font.size = 400;  // larger than a mask: filled from its outline
             c.brush.style = t_brush_style::clear;
             c.text_out(-200, 20, "May");
         }},
        {"lines and polygons",
         [](t_qt_canvas& c) {
             c.pen = {blue, 1};
             c.move_to(10, 300);
             c.line_to(690, 300);
             // Continues from (690, 300), the end of the line before, and the next line goes on
             // from (40, 20).
             c.line_to(40, 20);  // slanted
             c.pen = {grey, 3};
             c.line_to(400, 450);  // slanted and wide
             c.pen = {grey, 1};
             c.brush = {grey, t_brush_style::solid};
             const t_point dark[] = {{61, 230}, {61, 215}, {318, 215}, {316, 217}, {63, 217}, {63, 230}};
             c.polygon(dark);
             const t_point triangle[] = {{300, 60}, {650, 120}, {420, 400}};
             c.polygon(triangle);
             c.brush.style = t_brush_style::clear;
             c.ellipse(350, 160, 530, 340);
             c.set_pixel(333, 333, yellow);
         }},
        {"pictures over fills",
         [&](t_qt_canvas& c) {
             // A translucent picture mixes with what lies below it, so a fill held back at this
             // place has to reach the image first, or the blend would use old pixels.
             c.draw(130, 70, translucent);
             c.draw(33, 301, tile);
             c.draw(600, 400, tile);  // partly off the surface
         }},
        {"flushed half way",
         [](t_qt_canvas& c) {
             // Puts an end to holding back in the middle of a pass; the shapes that follow must be
             // able to start anew over pixels already written.
             c.flush();
             c.brush = {grey, t_brush_style::solid};
             c.fill_rect({0, 0, 300, 300});
             c.pen = {blue, 1};
             c.round_rect(20, 20, 280, 280, 17, 17);
         }},
    };
    for (const bool clip : {false, true})
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
            for (const t_case& tc : cases) {
                SCOPED_TRACE(testing::Message() << tc.name << (clip ? ", clipped" : "") << ", format " << format);
                QImage drawn[2] = {QImage(w, h, format), QImage(w, h, format)};
                // One canvas per mode, kept over the three passes, so that each builds up and
                // reuses its own masks and corner pieces and neither profits from the other's.
                t_qt_canvas canvas[2];
                for (int pass = 0; pass < 3; ++pass) {
                    SCOPED_TRACE(pass);
                    // Index 0 writes its fills at once and is the reference for index 1, which
                    // holds them back.
                    for (int held = 0; held < 2; ++held) {
                        // Blackened before each pass, so a fill that was held and then lost shows
                        // as black or as the tile below and cannot hide behind the last pass's
                        // pixels.
                        drawn[held].fill(Qt::black);
                        QPainter painter(&drawn[held]);
                        if (clip)
                            painter.setClipRect(QRect(13, 7, 611, 399));
                        canvas[held].set_held_fills(held == 1);
                        canvas[held].begin(painter);
                        // As many tiles as it takes to cover the surface: 8 columns of 96 and 7
                        // rows of 70, the last ones running over the edges.
                        for (int i = 0; i * tile.width() < w; ++i)
                            for (int j = 0; j * tile.height() < h; ++j)
                                canvas[held].draw(i * tile.width(), j * tile.height(), tile);
                        canvas[held].pen = {grey, 1};
                        canvas[held].brush = {yellow, t_brush_style::solid};
                        canvas[held].round_rect(21, 11, 651, 437, 17, 17);
                        tc.draw(canvas[held]);
                        // Writes out what is still held, so it must come before the painter ends
                        // with this block and before the pixels are compared.
                        canvas[held].end();
                    }
                    int differing = 0;
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            differing += drawn[0].pixel(x, y) != drawn[1].pixel(x, y);
                    // Exact equality, checked after each pass, so a failure names the first pass
                    // that goes wrong and ends the test there.
                    ASSERT_EQ(differing, 0);
                }
            }
}

// A text drawn from its coverage mask is its colour laid over what lies
// below, source-over at each pixel's coverage, with the raster engine's
// rounding: white on black shows the coverage itself, and the same text in
// other colours over noise must come out as that coverage gives, pixel by
// pixel, whatever colour and however many of a row's pixels are covered.
TEST(canvas_text_masks, a_text_from_its_mask_is_its_colour_over_the_background_at_its_coverage)
{
    constexpr int w = 260, h = 60;
    const QImage noise = noise_picture(w, h, false);
    const std::string text = "Message 17: dentist at the corner surgery, WWW mmm";
    const auto draw = [&](const QImage* background, t_colour colour, QImage::Format format) {
        t_surface s(w, h, format, black);
        s.canvas.set_masks_at_once(true);
        if (background)
            s.canvas.draw(0, 0, *background);
        s.canvas.font.size = 11;
        s.canvas.font.style = canvas::fs_bold;
        s.canvas.font.color = colour;
        s.canvas.brush.style = t_brush_style::clear;
        s.canvas.text_out(3, 5, text);
        s.canvas.font.size = 26;
        s.canvas.text_out(3, 22, text);
        s.finish();
        return s.image;
    };
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        const QImage coverage = draw(nullptr, white, format);
        int covered = 0;
        for (const t_colour colour : {blue, grey, rgb(201, 37, 118), rgb(3, 250, 129)}) {
            SCOPED_TRACE(testing::Message() << "colour " << std::hex << colour << ", format " << std::dec << format);
            const QImage drawn = draw(&noise, colour, format);
            const uint32_t argb = canvas::detail::argb_of(colour);
            int differing = 0;
            covered = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t c = qRed(coverage.pixel(x, y));
                    const uint32_t below = noise.pixel(x, y);
                    const uint32_t expected =
                        c == 0 ? below : canvas::detail::source_over(below, canvas::detail::byte_mul(argb, c));
                    covered += c != 0;
                    differing += drawn.pixel(x, y) != expected;
                }
            EXPECT_EQ(differing, 0);
        }
        EXPECT_GT(covered, 1000);  // the texts were drawn
    }
}

// A rounded rectangle is written row by row over the rows and columns of it
// that lie on the surface: a box cut by any edge of the surface leaves the
// pixels the whole box leaves there, over held fills and over a picture,
// whatever the pen, the brush and the corners.
TEST(canvas_round_rect, a_box_cut_by_the_edge_shows_the_pixels_of_the_whole_box)
{
    const QImage picture = noise_picture(96, 70, false);
    struct t_case {
        const char* name;
        int pen_width;
        bool filled;
        int corner_w, corner_h;
    };
    const std::array cases = {
        t_case{"block", 1, true, 18, 18},
        t_case{"shadow outline", 2, false, 18, 18},
        t_case{"uneven corners", 1, true, 17, 21},
        t_case{"wide pen", 3, true, 12, 12},
    };
    const QRect box(37, 21, 75, 41);
    const QSize whole_size(160, 100);
    // The surface's top-left corner within the whole one, and its size.
    struct t_cut {
        const char* name;
        QPoint from;
        QSize size;
    };
    const std::array cuts = {
        t_cut{"last column", {0, 0}, {box.right(), 100}},
        t_cut{"through the right corners", {0, 0}, {box.right() - 4, 100}},
        t_cut{"last row", {0, 0}, {160, box.bottom()}},
        t_cut{"through the body", {0, 0}, {160, box.top() + 20}},
        t_cut{"first column", {box.left() + 1, 0}, {160 - box.left() - 1, 100}},
        t_cut{"through the left corners", {box.left() + 5, 0}, {160 - box.left() - 5, 100}},
        t_cut{"through the top corners", {0, box.top() + 3}, {160, 100 - box.top() - 3}},
        t_cut{"a band through the middle", {0, box.top() + 12}, {160, 9}},
        t_cut{"inside the box", {box.left() + 2, box.top() + 2}, {box.width() - 4, box.height() - 4}},
    };
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32})
        for (const bool over_picture : {false, true})
            for (const t_case& c : cases) {
                const auto draw = [&](QPoint from, QSize size) {
                    t_surface s(size.width(), size.height(), format);
                    s.canvas.brush = {grey, t_brush_style::solid};
                    s.canvas.fill_rect({0, 0, size.width(), size.height()});  // held back per tile
                    if (over_picture)
                        s.canvas.draw(20 - from.x(), 10 - from.y(), picture);
                    s.canvas.pen = {blue, c.pen_width};
                    s.canvas.brush = {yellow, c.filled ? t_brush_style::solid : t_brush_style::clear};
                    const QRect b = box.translated(-from);
                    s.canvas.round_rect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height(), c.corner_w,
                                        c.corner_h);
                    s.finish();
                    return s.image;
                };
                const QImage whole = draw({0, 0}, whole_size);
                for (const t_cut& cut : cuts) {
                    SCOPED_TRACE(testing::Message() << c.name << ", cut at the " << cut.name
                                                    << (over_picture ? ", over a picture" : "") << ", format "
                                                    << format);
                    const QImage part = draw(cut.from, cut.size);
                    int differing = 0;
                    for (int y = 0; y < part.height(); ++y)
                        for (int x = 0; x < part.width(); ++x)
                            differing += part.pixel(x, y) != whole.pixel(x + cut.from.x(), y + cut.from.y());
                    EXPECT_EQ(differing, 0);
                }
            }
}
