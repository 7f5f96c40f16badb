// Lines, polygons and ellipses: axis-parallel lines are fills, slanted
// one-pixel lines are stepped here, and the rest goes to QPainter once it is
// clipped to coordinates its rasteriser holds.
#include "canvas/qt_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QPainter>
#include <QPointF>
#include <QPolygonF>

#include "canvas/qt_canvas_pixels.h"

namespace canvas {

using namespace detail;

void t_qt_canvas::ellipse(int x1, int y1, int x2, int y2)
{
    if (!painter_)
        return;
    const t_box b{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (b.empty() || clipped(b).empty())
        return;
    const int w = std::max(pen.width, 1);
    if (std::max({std::llabs(b.left), std::llabs(b.right), std::llabs(b.top), std::llabs(b.bottom)}) >
        painter_safe_coord) {
        // Far beyond what QPainter's rasteriser holds: row by row, the span
        // inside the ellipse, its part inside the ellipse shrunk by the pen
        // width filled, the rest drawn with the pen (at such a size the curve
        // is straight within any pixel, so nothing needs antialiasing).
        const double cx = (double(b.left) + double(b.right)) / 2, cy = (double(b.top) + double(b.bottom)) / 2;
        const double rx = double(b.right - b.left) / 2, ry = double(b.bottom - b.top) / 2;
        auto span = [cx, cy](double ax, double ay, int64_t y, int64_t& a, int64_t& e) {
            const double d = (double(y) + 0.5 - cy) / ay;
            if (ax <= 0 || ay <= 0 || d * d >= 1)
                return false;
            const double half_w = ax * std::sqrt(1 - d * d);
            a = std::llround(cx - half_w);
            e = std::llround(cx + half_w);
            return a < e;
        };
        const t_box v = clipped(b);
        const uint32_t pc = argb_of(pen.color);
        for (int64_t y = v.top; y < v.bottom; ++y) {
            int64_t a = 0, e = 0, ia = 0, ie = 0;
            if (!span(rx, ry, y, a, e))
                continue;
            if (!span(rx - w, ry - w, y, ia, ie)) {
                fill_box({a, y, e, y + 1}, pc);
                continue;
            }
            if (brush.style == t_brush_style::solid)
                fill_box({ia, y, ie, y + 1}, argb_of(brush.color));
            fill_box({a, y, ia, y + 1}, pc);
            fill_box({ie, y, e, y + 1}, pc);
        }
        return;
    }
    expose({b.left - 1, b.top - 1, b.right + 1, b.bottom + 1});
    use_pen_on_painter(true);
    use_brush_on_painter();
    const double half = w / 2.0;
    painter_->drawEllipse(QRectF(double(b.left) + half, double(b.top) + half, double(b.right - b.left) - w,
                                 double(b.bottom - b.top) - w));
}

void t_qt_canvas::move_to(int x, int y) { pos_ = {x, y}; }

void t_qt_canvas::line_to(int x, int y)
{
    if (painter_)
        draw_segment(pos_.x, pos_.y, x, y);
    pos_ = {x, y};
}

// One segment from (x0, y0) towards (x1, y1), the end point left out.
void t_qt_canvas::draw_segment(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    if (x0 == x1 && y0 == y1)
        return;
    const int64_t w = std::max(pen.width, 1);
    const int64_t lo = (w - 1) / 2;  // a wide pen spreads round the line
    const uint32_t pc = argb_of(pen.color);
    if (y0 == y1) {
        const int64_t a = x1 > x0 ? x0 : x1 + 1;
        const int64_t e = x1 > x0 ? x1 : x0 + 1;
        fill_box({a, y0 - lo, e, y0 - lo + w}, pc);
        return;
    }
    if (x0 == x1) {
        const int64_t a = y1 > y0 ? y0 : y1 + 1;
        const int64_t e = y1 > y0 ? y1 : y0 + 1;
        fill_box({x0 - lo, a, x0 - lo + w, e}, pc);
        return;
    }
    // Quick reject on the segment's box.
    const t_box reach{std::min(x0, x1) - w, std::min(y0, y1) - w, std::max(x0, x1) + w + 1,
                      std::max(y0, y1) + w + 1};
    if (clipped(reach).empty())
        return;
    expose(reach);

    if (w > 1) {
        // Wide slanted lines only come from odd drawing code: QPainter does
        // them, after clipping to the range its rasteriser holds. That range
        // does not depend on the surface, so the line steps through the same
        // pixels whatever part of it a canvas draws (a band of the window,
        // say).
        double ax = double(x0), ay = double(y0), bx = double(x1), by = double(y1);
        const double l = -double(painter_safe_coord), t = l;
        const double r = double(painter_safe_coord), btm = r;
        double t0 = 0, t1 = 1;
        const double dx = bx - ax, dy = by - ay;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {ax - l, r - ax, ay - t, btm - ay};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                if (q[i] < 0)
                    return;
                continue;
            }
            const double u = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, u);
            else
                t1 = std::min(t1, u);
        }
        if (t0 > t1)
            return;
        // Filled as the outline of the stroke, square caps included: QPainter
        // steps a wide line differently when it is clipped, a polygon not.
        const double sx = ax + t0 * dx, sy = ay + t0 * dy, ex = ax + t1 * dx, ey = ay + t1 * dy;
        const double length = std::hypot(dx, dy);
        const double ux = dx / length * double(w) / 2, uy = dy / length * double(w) / 2;
        scratch_polygon_.clear();
        scratch_polygon_ << QPointF(sx - ux - uy, sy - uy + ux) << QPointF(ex + ux - uy, ey + uy + ux)
                         << QPointF(ex + ux + uy, ey + uy - ux) << QPointF(sx - ux + uy, sy - uy - ux);
        painter_->setPen(Qt::NoPen);
        painter_->setBrush(QColor::fromRgb(pc));
        smooth_painter(false);
        painter_->drawPolygon(scratch_polygon_);
        painter_text_colour_set_ = false;
        return;
    }

    // A one-pixel line: step along the major axis, the minor coordinate
    // rounded to the nearest pixel; only the steps inside the surface.
    const bool x_major = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    const int64_t m0 = x_major ? x0 : y0, m1 = x_major ? x1 : y1;
    const int64_t n0 = x_major ? y0 : x0, n1 = x_major ? y1 : x1;
    const int64_t step = m1 > m0 ? 1 : -1;
    const int64_t lo_b = x_major ? bounds_.left : bounds_.top;
    const int64_t hi_b = x_major ? bounds_.right : bounds_.bottom;
    // Steps m0, m0 + step, ..., m1 - step.
    int64_t first = m0, last = m1 - step;
    if (step > 0) {
        first = std::max(first, lo_b);
        last = std::min(last, hi_b - 1);
        if (first > last)
            return;
    } else {
        first = std::min(first, hi_b - 1);
        last = std::max(last, lo_b);
        if (first < last)
            return;
    }
    const __int128 dm = m1 - m0, dn = n1 - n0;
    const __int128 adm = dm < 0 ? -dm : dm;
    if (!pixels_)
        scratch_points_.clear();
    for (int64_t m = first;; m += step) {
        // n = n0 + round((m - m0) * dn / dm)
        const __int128 num = (__int128(m - m0) * dn) * (dm < 0 ? -1 : 1);
        const int64_t n = n0 + floor_div(2 * num + adm, 2 * adm);
        const int64_t px = x_major ? m : n, py = x_major ? n : m;
        if (px >= bounds_.left && px < bounds_.right && py >= bounds_.top && py < bounds_.bottom) {
            if (pixels_)
                pixels_[py * stride_ + px] = pc;
            else
                scratch_points_.append(QPoint(int(px), int(py)));
        }
        if (m == last)
            break;
    }
    if (!pixels_ && !scratch_points_.isEmpty()) {
        QPen p(QColor::fromRgb(pc), 0);
        painter_->setPen(p);
        smooth_painter(false);
        painter_->drawPoints(scratch_points_);
        painter_text_colour_set_ = false;
    }
}

void t_qt_canvas::polyline(std::span<const t_point> points)
{
    if (!painter_)
        return;
    for (std::size_t i = 1; i < points.size(); ++i)
        draw_segment(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

void t_qt_canvas::polygon(std::span<const t_point> points)
{
    if (!painter_ || points.empty())
        return;
    int64_t l = points[0].x, r = l, t = points[0].y, b = t;
    for (const t_point& p : points) {
        l = std::min<int64_t>(l, p.x);
        r = std::max<int64_t>(r, p.x);
        t = std::min<int64_t>(t, p.y);
        b = std::max<int64_t>(b, p.y);
    }
    const int64_t w = std::max(pen.width, 1);
    if (clipped({l - w, t - w, r + w + 1, b + w + 1}).empty())
        return;

    if (pixels_ && polygon_by_runs(points, l, t, r, b))
        return;

    // Reused from call to call: a pass draws two polygons per block at 3D.
    QPolygonF& poly = scratch_polygon_;
    poly.clear();
    for (const t_point& p : points)
        poly.append(QPointF(p.x, p.y));
    const int64_t margin = w + 4;
    const bool inside = l >= bounds_.left - margin && r < bounds_.right + margin && t >= bounds_.top - margin &&
                        b < bounds_.bottom + margin;
    if (!inside && (std::max(std::llabs(l), std::llabs(r)) > painter_safe_coord ||
                    std::max(std::llabs(t), std::llabs(b)) > painter_safe_coord)) {
        // Cut the polygon at a frame just outside the surface: the new edges
        // along the frame are never visible, the fill inside is unchanged.
        const double fl = double(bounds_.left - margin), fr = double(bounds_.right + margin);
        const double ft = double(bounds_.top - margin), fb = double(bounds_.bottom + margin);
        auto clip_edge = [](const QPolygonF& in, auto inside_fn, auto cross_fn) {
            QPolygonF out;
            if (in.isEmpty())
                return out;
            QPointF prev = in.back();
            bool prev_in = inside_fn(prev);
            for (const QPointF& cur : in) {
                const bool cur_in = inside_fn(cur);
                if (cur_in != prev_in)
                    out.append(cross_fn(prev, cur));
                if (cur_in)
                    out.append(cur);
                prev = cur;
                prev_in = cur_in;
            }
            return out;
        };
        auto at_x = [](double x) {
            return [x](const QPointF& a, const QPointF& c) {
                const double u = (x - a.x()) / (c.x() - a.x());
                return QPointF(x, a.y() + u * (c.y() - a.y()));
            };
        };
        auto at_y = [](double y) {
            return [y](const QPointF& a, const QPointF& c) {
                const double u = (y - a.y()) / (c.y() - a.y());
                return QPointF(a.x() + u * (c.x() - a.x()), y);
            };
        };
        poly = clip_edge(poly, [fl](const QPointF& p) { return p.x() >= fl; }, at_x(fl));
        poly = clip_edge(poly, [fr](const QPointF& p) { return p.x() <= fr; }, at_x(fr));
        poly = clip_edge(poly, [ft](const QPointF& p) { return p.y() >= ft; }, at_y(ft));
        poly = clip_edge(poly, [fb](const QPointF& p) { return p.y() <= fb; }, at_y(fb));
        if (poly.size() < 2)
            return;
    }
    expose({l - margin, t - margin, r + margin + 1, b + margin + 1});
    use_pen_on_painter(false);
    use_brush_on_painter();
    painter_->drawPolygon(poly);
}

}  // namespace canvas
