// Rounded rectangles: four antialiased corner pieces rendered once by
// QPainter and blitted, with straight fills for the edges and the body.
#include "canvas/qt_canvas.h"

#include <algorithm>
#include <cwchar>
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

// Cuts each quadrant of the rendered image into horizontal runs that round_rect() can copy or
// blend without testing pixels. It appends to the runs, so it is meant to be called once per set,
// after the painting is finished.
void find_runs(t_qt_canvas::t_corner_set& c)
{
    // Points into the image's own buffer: it holds only while the set lives and its image is
    // neither repainted nor replaced.
    c.bits = reinterpret_cast<const uint32_t*>(c.image.constBits());
    c.stride = c.image.bytesPerLine() / 4;
    for (int q = 0; q < 4; ++q) {
        // Bit 0 of q picks the right half, bit 1 the lower one: q = 2 starts at (0, ty).
        // round_rect() places its pieces in the same order.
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
                // A run ends at a transparent pixel or where opaque and partly covered pixels
                // meet. Alphas 0, 90, 200, 255, 255 give a blended run at 1 of length 2 and an
                // opaque one at 3 of length 2.
                while (e < c.tx && src[e] >> 24 != 0 && ((src[e] >> 24) == 255) == opaque)
                    ++e;
                runs.push_back({uint8_t(j), uint8_t(i), uint8_t(e - i), opaque});
                i = e;
            }
        }
    }
}


}  // namespace

// Returns the set matching the size and the current pen and brush, rendering it on a miss. The
// reference must not be kept across another call, since a miss may drop an entry.
const t_qt_canvas::t_corner_set& t_qt_canvas::corners(int corner_w, int corner_h, int pen_width)
{
    const uint32_t pc = argb_of(pen.color);
    const bool filled = brush.style == t_brush_style::solid;
    // Without a fill the brush colour is keyed as 0, so changing an unused colour does not cause
    // another rendering.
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
    // Rounded up so that an odd size fits: a corner 9 wide gives tx = 5 and an image 10 wide.
    c->tx = (corner_w + 1) / 2;
    c->ty = (corner_h + 1) / 2;
    c->image = QImage(2 * c->tx, 2 * c->ty, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and find_runs() relies on alpha 0 outside the curve.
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
        // With a corner of 8 by 8 and a pen of 2, the path runs from 1 to 7 with radius 3, and its
        // stroke reaches 0 and 8 with an outer radius of 4.
        p.drawRoundedRect(QRectF(half, half, 2 * c->tx - pen_width, 2 * c->ty - pen_width),
                          (corner_w - pen_width) / 2.0, (corner_h - pen_width) / 2.0);
    }
    find_runs(*c);
    // Only the pointer moves here and in later swaps; the set itself stays where it is.
    corner_sets_.insert(corner_sets_.begin(), std::move(c));
    return *corner_sets_.front();
}

namespace {

// One row's run of a colour, columns [from, to) of row cut to [left,
// right): short runs (the edges of a box, a pixel or two wide) are written
// in place, where a library call would cost more than the pixels.
inline void fill_run(uint32_t* row, int64_t from, int64_t to, int64_t left, int64_t right, uint32_t argb)
{
    from = std::max(from, left);
    to = std::min(to, right);
    const int64_t n = to - from;
    if (n >= 16) {
        std::wmemset(reinterpret_cast<wchar_t*>(row + from), static_cast<wchar_t>(argb), std::size_t(n));
        return;
    }
    for (int64_t i = from; i < to; ++i)
        row[i] = argb;
}

// The runs of one row of a corner piece whose left edge lies at column x
// of row, from run on, cut to columns [left, right); returns the first run
// of a later row.
inline const t_corner_run* corner_row(const t_corner_run* run, const t_corner_run* end, int r,
                                      const uint32_t* src_row, uint32_t* row, int64_t x, int64_t left,
                                      int64_t right)
{
    for (; run != end && run->row == r; ++run) {
        const int64_t from = std::max(x + run->start, left), to = std::min(x + run->start + run->len, right);
        if (run->opaque)
            for (int64_t i = from; i < to; ++i)
                row[i] = src_row[i - x];
        else
            for (int64_t i = from; i < to; ++i)
                row[i] = source_over(row[i], src_row[i - x]);
    }
    return run;
}

}  // namespace

bool t_qt_canvas::holds_a_tile(t_box b, int tx, int ty, int w) const
{
    // The pieces round_rect() fills, as fill_box() would be given them: the
    // body between the corners' rows, the bands beside the corners and the
    // four edges.
    if (!holding_)
        return false;
    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    const t_box pieces[] = {{b.left + w, b.top + ty, b.right - w, b.bottom - ty},
                            {b.left + tx, b.top + w, b.right - tx, b.top + ty},
                            {b.left + tx, b.bottom - ty, b.right - tx, b.bottom - w},
                            {b.left + tx, b.top, b.right - tx, b.top + w},
                            {b.left + tx, b.bottom - w, b.right - tx, b.bottom},
                            {b.left, b.top + ty, b.left + w, b.bottom - ty},
                            {b.right - w, b.top + ty, b.right, b.bottom - ty}};
    for (const t_box& p : pieces) {
        // Narrower (or lower) than a tile and short of the surface's right
        // (or bottom) edge, where the last tiles may be narrower: no tile.
        if ((p.right - p.left < held_tile_side && p.right < bounds_.right) ||
            (p.bottom - p.top < held_tile_side && p.bottom < bounds_.bottom))
            continue;
        const t_box on_surface = clipped(p);
        if (!on_surface.empty() && whole_tiles(on_surface, c0, c1, r0, r1))
            return true;
    }
    return false;
}

void t_qt_canvas::write_round_rect(t_box b, const t_corner_set& c)
{
    // A box that holds back no tile: the same pixels as the corner pieces,
    // edges and body written one by one, written row by row over its rows
    // on the surface, after one look at the held tiles. Day blocks are
    // drawn this way, thousands to a pass, four boxes each, and a band's
    // edge cuts many of them.
    expose(b);
    const int64_t tx = c.tx, ty = c.ty, w = c.pen_width;
    const int64_t height = b.bottom - b.top;
    const int64_t left = bounds_.left, right = bounds_.right;
    // Rows of the box, from its top.
    const int64_t first = std::max<int64_t>(bounds_.top - b.top, 0);
    const int64_t last = std::min(bounds_.bottom - b.top, height);
    const t_corner_run* run[4];
    const t_corner_run* run_end[4];
    for (int q = 0; q < 4; ++q) {
        run[q] = c.runs[q].data();
        run_end[q] = run[q] + c.runs[q].size();
    }
    uint32_t* row = pixels_ + (b.top + first) * stride_;
    for (int64_t j = first; j < last; ++j, row += stride_) {
        const bool top = j < ty, bottom = j >= height - ty;
        if (top || bottom) {
            const int q = top ? 0 : 2;
            const int r = int(top ? j : j - (height - ty));
            while (run[q] != run_end[q] && run[q]->row < r)
                ++run[q];
            while (run[q + 1] != run_end[q + 1] && run[q + 1]->row < r)
                ++run[q + 1];
            const uint32_t* src = c.bits + (int64_t(top ? 0 : ty) + r) * c.stride;
            run[q] = corner_row(run[q], run_end[q], r, src, row, b.left, left, right);
            run[q + 1] = corner_row(run[q + 1], run_end[q + 1], r, src + tx, row, b.right - tx, left, right);
            const bool edge = top ? j < w : j >= height - w;
            if (edge)
                fill_run(row, b.left + tx, b.right - tx, left, right, c.pen);
            else if (c.filled)
                fill_run(row, b.left + tx, b.right - tx, left, right, c.brush);
            continue;
        }
        fill_run(row, b.left, b.left + w, left, right, c.pen);
        if (c.filled)
            fill_run(row, b.left + w, b.right - w, left, right, c.brush);
        fill_run(row, b.right - w, b.right, left, right, c.pen);
    }
}

// Draws the whole shape through QPainter, for boxes that the four pieces and straight strips
// cannot make up. Held tiles must be written first, because QPainter blends with what is already
// in the image.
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
    if (pixels_ && !holds_a_tile(b, tx, ty, w)) {
        write_round_rect(b, c);
        return;
    }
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
