// Rounded corners on a screen of a fractional device pixel ratio: a corner
// cut by the surface's edge is drawn as the same corner wholly inside it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <utility>

#include "canvas/qt_canvas.h"
#include "support/image_difference.h"

namespace {

using canvas::rgb;
using canvas::t_brush_style;

// A block as the calendar draws it, its top-left corner at (x, y): a body
// with a 1 px frame and corners of 18 x 18, and a 2 px shadow frame.
QImage block_at(double ratio, int x, int y)
{
    constexpr int w = 200, h = 120;
    QImage image(int(std::ceil(w * ratio)), int(std::ceil(h * ratio)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    canvas::t_qt_canvas canvas;
    canvas.begin(painter);
    canvas.pen = {rgb(90, 90, 90), 2};
    canvas.brush = {rgb(0, 0, 0), t_brush_style::clear};
    canvas.round_rect(x + 2, y + 2, x + 102, y + 82, 18, 18);
    canvas.pen = {rgb(0, 0, 0), 1};
    canvas.brush = {rgb(250, 220, 120), t_brush_style::solid};
    canvas.round_rect(x, y, x + 100, y + 80, 18, 18);
    canvas.end();
    return image;
}

// Moved by a whole number of device pixels, a block cut by the top or the
// left edge shows, in the part both images show, the very pixels of the
// block moved back into view: at 1.5 a corner cut by the top edge was drawn
// a device row out of step with the same corner uncut.
TEST(scaled_corners, a_corner_cut_by_the_edge_looks_as_it_does_uncut)
{
    for (const double ratio : {1.5, 1.25, 1.75, 2.0}) {
        // A move of this many pixels is a whole number of device pixels.
        const int step = ratio == 1.5 ? 2 : ratio == 2.0 ? 1 : 4;
        for (int cut = 1; cut <= 20; ++cut) {
            for (const bool top : {true, false}) {
                SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", cut " << cut << (top ? " at the top" : " at the left"));
                const int moved = (cut + step - 1) / step * step + 2 * step;  // into view
                const int x0 = top ? 30 : -cut, y0 = top ? -cut : 20;
                const QImage cut_image = block_at(ratio, x0, y0);
                const QImage whole = block_at(ratio, top ? x0 : x0 + moved, top ? y0 + moved : y0);
                const int d = int(std::lround(moved * ratio));
                const int w = cut_image.width() - (top ? 0 : d), h = cut_image.height() - (top ? d : 0);
                const QImage seen_cut = cut_image.copy(0, 0, w, h);
                const QImage seen_whole = whole.copy(top ? 0 : d, top ? d : 0, w, h);
                const test_support::t_difference diff = test_support::difference(seen_cut, seen_whole);
                EXPECT_EQ(diff.pixels, 0) << "by at most " << diff.most;
            }
        }
    }
}

}  // namespace
