// Rounded rectangles: four antialiased corner pieces rendered once by
// QPainter and blitted, with straight fills for the edges and the body.
#include "canvas/qt_canvas.h"

#include <algorithm>
#include <memory>

#include <QPainter>

#include "canvas/qt_canvas_caches.h"
#include "canvas/qt_canvas_pixels.h"

namespace canvas {

using namespace detail;

namespace {

// Bounds on what the cache may hold: a long zoom session passes through
// many corner sizes.
constexpr std::size_t max_corner_sets = 64;

void find_runs(t_qt_canvas::t_corner_set& c)
{
    c.bits = reinterpret_cast<const uint32_t*>(c.image.constBits());
    c.stride = c.image.bytesPerLine() / 4;
    for (int q = 0; q < 4; ++q) {
        const int sx = (q & 1) ? c.tx : 0, sy = (q & 2) ? c.ty : 0;
        auto& runs = c.runs[q];
        for (int j = 0; j < c.ty; ++j) {
            const auto* src = reinterpret_cast<const uint32_t*>(c.image.constScanLine(sy + j)) + sx;
            int i = 0;
            while (i < c.tx) {
                const uint32_t a = src[i] >> 24;
                if (a == 0) {
                    ++i;
                    continue;
                }
                const bool opaque = a == 255;
                int e = i + 1;
                while (e < c.tx && src[e] >> 24 != 0 && ((src[e] >> 24) == 255) == opaque)
                    ++e;
                runs.push_back({uint8_t(j), uint8_t(i), uint8_t(e - i), opaque});
                i = e;
            }
        }
    }
}


}  // namespace

const t_qt_canvas::t_corner_set& t_qt_canvas::corners(int corner_w, int corner_h, int pen_width)
{
    const uint32_t pc = argb_of(pen.color);
    const bool filled = brush.style == t_brush_style::solid;
    const uint32_t bc = filled ? argb_of(brush.color) : 0;
    if (const t_corner_set* kept = find_moving_forward(corner_sets_, [&](const t_corner_set& c) {
            return c.corner_w == corner_w && c.corner_h == corner_h && c.pen_width == pen_width && c.pen == pc &&
                   c.filled == filled && c.brush == bc;
        }))
        return *kept;
    if (corner_sets_.size() >= max_corner_sets)
        corner_sets_.pop_back();

    auto c = std::make_unique<t_corner_set>();
    c->corner_w = corner_w;
    c->corner_h = corner_h;
    c->pen_width = pen_width;
    c->pen = pc;
    c->brush = bc;
    c->filled = filled;
    c->tx = (corner_w + 1) / 2;
    c->ty = (corner_h + 1) / 2;
    c->image = QImage(2 * c->tx, 2 * c->ty, QImage::Format_ARGB32_Premultiplied);
    c->image.fill(Qt::transparent);
    {
        QPainter p(&c->image);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen qp(QColor::fromRgb(pc), pen_width);
        p.setPen(qp);
        if (filled)
            p.setBrush(QColor::fromRgb(bc));
        else
            p.setBrush(Qt::NoBrush);
        // The stroke lies wholly inside the box, its outer edge on the box's
        // edge, so straight edges cover whole pixels: crisp lines, and the
        // outer curve is the corner ellipse itself.
        const double half = pen_width / 2.0;
        p.drawRoundedRect(QRectF(half, half, 2 * c->tx - pen_width, 2 * c->ty - pen_width),
                          (corner_w - pen_width) / 2.0, (corner_h - pen_width) / 2.0);
    }
    find_runs(*c);
    corner_sets_.insert(corner_sets_.begin(), std::move(c));
    return *corner_sets_.front();
}

void t_qt_canvas::fallback_round_rect(t_box b, int corner_w, int corner_h)
{
    const int w = std::max(pen.width, 1);
    // Antialiasing reaches a pixel round the box at most.
    expose({b.left - 1, b.top - 1, b.right + 1, b.bottom + 1});
    use_pen_on_painter(true);
    use_brush_on_painter();
    const double half = w / 2.0;
    painter_->drawRoundedRect(QRectF(double(b.left) + half, double(b.top) + half, double(b.right - b.left) - w,
                                     double(b.bottom - b.top) - w),
                              std::max(0.0, (corner_w - w) / 2.0), std::max(0.0, (corner_h - w) / 2.0));
}

void t_qt_canvas::round_rect(int x1, int y1, int x2, int y2, int corner_w, int corner_h)
{
    if (!painter_)
        return;
    if (corner_w <= 0 || corner_h <= 0) {
        rectangle(x1, y1, x2, y2);
        return;
    }
    const t_box b{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (b.empty() || clipped(b).empty())
        return;
    const int w = std::max(pen.width, 1);
    const int tx = (corner_w + 1) / 2, ty = (corner_h + 1) / 2;
    const int64_t bw = b.right - b.left, bh = b.bottom - b.top;
    if (bw < 2 * tx || bh < 2 * ty || w > tx || w > ty) {
        // Small boxes squeeze the corners; rare enough for the general path.
        // They are small, so their coordinates are safe for QPainter.
        if (bw <= painter_safe_coord && bh <= painter_safe_coord)
            fallback_round_rect(b, corner_w, corner_h);
        return;
    }

    const t_corner_set& c = corners(corner_w, corner_h, w);
    const uint32_t pc = c.pen;

    const int64_t cx[4] = {b.left, b.right - tx, b.left, b.right - tx};
    const int64_t cy[4] = {b.top, b.top, b.bottom - ty, b.bottom - ty};
    for (int q = 0; q < 4; ++q) {
        const int64_t x = cx[q], y = cy[q];
        const bool whole = x >= bounds_.left && y >= bounds_.top && x + tx <= bounds_.right &&
                           y + ty <= bounds_.bottom;
        if (pixels_ && whole) {
            expose({x, y, x + tx, y + ty});
            const int sx = (q & 1) ? tx : 0, sy = (q & 2) ? ty : 0;
            uint32_t* origin = pixels_ + y * stride_ + x;
            for (const t_corner_run& r : c.runs[q]) {
                const uint32_t* src = c.bits + (sy + r.row) * c.stride + sx + r.start;
                uint32_t* dst = origin + r.row * stride_ + r.start;
                if (r.opaque)
                    std::copy_n(src, r.len, dst);
                else
                    for (int i = 0; i < r.len; ++i)
                        dst[i] = source_over(dst[i], src[i]);
            }
        } else {
            blit_part(x, y, c.image, (q & 1) ? tx : 0, (q & 2) ? ty : 0, tx, ty);
        }
    }

    fill_box({b.left + tx, b.top, b.right - tx, b.top + w}, pc);
    fill_box({b.left + tx, b.bottom - w, b.right - tx, b.bottom}, pc);
    fill_box({b.left, b.top + ty, b.left + w, b.bottom - ty}, pc);
    fill_box({b.right - w, b.top + ty, b.right, b.bottom - ty}, pc);

    if (c.filled) {
        fill_box({b.left + w, b.top + ty, b.right - w, b.bottom - ty}, c.brush);
        fill_box({b.left + tx, b.top + w, b.right - tx, b.top + ty}, c.brush);
        fill_box({b.left + tx, b.bottom - ty, b.right - tx, b.bottom - w}, c.brush);
    }
}

}  // namespace canvas
