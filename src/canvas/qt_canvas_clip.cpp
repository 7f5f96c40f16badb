// Clipping to the surface and the primitive fills everything else is made
// of: boxes, single pixels, square rectangles and parts of images.
#include "canvas/qt_canvas.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include <QPainter>

#include "canvas/qt_canvas_pixels.h"

namespace canvas {

using namespace detail;

t_qt_canvas::t_box t_qt_canvas::clipped(t_box b) const
{
    return {std::max(b.left, bounds_.left), std::max(b.top, bounds_.top), std::min(b.right, bounds_.right),
            std::min(b.bottom, bounds_.bottom)};
}

void t_qt_canvas::fill_box(t_box b, uint32_t argb)
{
    b = clipped(b);
    if (b.empty())
        return;
    if (pixels_) {
        if (!hold_fill(b, argb)) {
            expose(b);
            write_fill(b, argb);
        }
        return;
    }
    painter_->fillRect(box_on_painter(b), QColor::fromRgb(argb));
}

QRectF t_qt_canvas::box_on_painter(t_box b)
{
    const QRectF as_is(QPointF(double(b.left), double(b.top)), QPointF(double(b.right), double(b.bottom)));
    smooth_painter(!snap_to_pixels_);
    if (!snap_to_pixels_)
        return as_is;
    // On a scaled painter a box's edge may fall inside a pixel: two boxes
    // side by side would each cover a part of it and let what lies below
    // show through as a faint line. With its edges on whole pixels it needs
    // no smoothing, and a smoothed edge computed a hair inside a pixel
    // would leave that pixel a level short of the colour.
    // Halves go up on both sides of the origin (std::round would take them
    // away from it): a box above or left of the surface's edge moves by the
    // same device pixels as one inside it, so a corner the edge cuts is the
    // same corner.
    const auto snap = [](int64_t v, double scale, double offset) {
        return (std::floor(double(v) * scale + offset + 0.5) - offset) / scale;
    };
    const double sx = to_device_.m11(), sy = to_device_.m22(), dx = to_device_.dx(), dy = to_device_.dy();
    return QRectF(QPointF(snap(b.left, sx, dx), snap(b.top, sy, dy)),
                  QPointF(snap(b.right, sx, dx), snap(b.bottom, sy, dy)));
}

void t_qt_canvas::write_fill(t_box b, uint32_t argb)
{
    const int64_t w = b.right - b.left;
    uint32_t* row = pixels_ + b.top * stride_ + b.left;
    // wmemset is the C library's tuned fill of 32-bit units here.
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    for (int64_t y = b.top; y < b.bottom; ++y, row += stride_)
        std::wmemset(reinterpret_cast<wchar_t*>(row), static_cast<wchar_t>(argb), std::size_t(w));
}

void t_qt_canvas::blit_part(int64_t x, int64_t y, const QImage& image, int sx, int sy, int w, int h)
{
    const t_box d = clipped({x, y, x + w, y + h});
    if (d.empty())
        return;
    expose(d);
    const int ox = int(d.left - x), oy = int(d.top - y);
    const int cw = int(d.right - d.left), ch = int(d.bottom - d.top);
    if (pixels_) {
        for (int j = 0; j < ch; ++j) {
            const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(sy + oy + j)) + sx + ox;
            uint32_t* dst = pixels_ + (d.top + j) * stride_ + d.left;
            for (int i = 0; i < cw; ++i)
                dst[i] = source_over(dst[i], src[i]);
        }
        return;
    }
    // A scaled painter samples a part of an image from the part's own
    // origin, which would change the pixels where a band's edge cuts the
    // image; the part overlaps the surface, so it is drawn whole and the
    // painter clips it.
    painter_->drawImage(box_on_painter({x, y, x + w, y + h}), image, QRectF(sx, sy, w, h));
}

void t_qt_canvas::rectangle(int x1, int y1, int x2, int y2)
{
    if (!painter_)
        return;
    t_box b{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (b.empty() || clipped(b).empty())
        return;
    const int64_t w = std::max(pen.width, 1);
    const uint32_t pc = argb_of(pen.color);
    if (b.right - b.left <= 2 * w || b.bottom - b.top <= 2 * w) {
        fill_box(b, pc);
        return;
    }
    if (brush.style == t_brush_style::solid)
        fill_box({b.left + w, b.top + w, b.right - w, b.bottom - w}, argb_of(brush.color));
    fill_box({b.left, b.top, b.right, b.top + w}, pc);
    fill_box({b.left, b.bottom - w, b.right, b.bottom}, pc);
    fill_box({b.left, b.top + w, b.left + w, b.bottom - w}, pc);
    fill_box({b.right - w, b.top + w, b.right, b.bottom - w}, pc);
}

void t_qt_canvas::set_pixel(int x, int y, t_colour colour)
{
    if (!painter_)
        return;
    fill_box({x, y, int64_t(x) + 1, int64_t(y) + 1}, argb_of(colour));
}

void t_qt_canvas::fill_rect(const t_rect& r)
{
    if (!painter_)
        return;
    fill_box({std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)},
             argb_of(brush.color));
}

}  // namespace canvas
