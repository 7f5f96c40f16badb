// Polygons made of long axis-parallel runs, such as the sunken edges of the
// message lines at 3D: drawn as plain fills, with QPainter rasterising only
// a shrunken copy in which every long run is cut down to a few pixels.
//
// Between two neighbouring vertex columns that only horizontal edges cross,
// every column of the polygon is the same, away from the vertices by more
// than what a one-pixel pen can reach; the same holds for rows between
// vertex rows that only vertical edges cross. Cutting such a band down to
// its edges and one representative column, rendering the result with the
// painter's own settings, and drawing each representative column as wide
// as the band it stands for gives the very pixels QPainter draws for the
// whole polygon, at the cost of plain fills. The shrunken rendering depends
// only on the shape near the vertices, so that the blocks of a pass share a
// few of them.
#include "canvas/qt_canvas.h"

#include <algorithm>
#include <memory>

#include <QPainter>
#include <QPolygonF>

#include "canvas/qt_canvas_caches.h"
#include "canvas/qt_canvas_pixels.h"

namespace canvas {

using namespace detail;

namespace {

// How far from a vertex the rendering may still differ from column to
// column: joins and end rules of a one-pixel pen stay well within it.
constexpr int64_t vertex_reach = 4;
// Room round the polygon's box for the pen.
constexpr int64_t pen_room = 2;
// Beyond this the shrunken copy is no longer small: the general path.
constexpr int64_t max_shrunk_side = 192;
constexpr std::size_t max_shapes = 32;
constexpr std::size_t max_points = 16;

using t_axis_cell = t_qt_canvas::t_axis_cell;

struct t_band {
    int64_t a, c;  // neighbouring vertex coordinates
};

// Shrinks one axis: bands between vertex coordinates that only edges along
// the other axis cross. Returns false when nothing shrinks.
bool shrink_axis(std::span<const t_point> pts, bool along_x, int64_t lo, int64_t hi, std::vector<t_axis_cell>& cells,
                 std::vector<t_band>& bands)
{
    auto coord = [along_x](const t_point& p) { return int64_t(along_x ? p.x : p.y); };
    auto other = [along_x](const t_point& p) { return int64_t(along_x ? p.y : p.x); };
    std::vector<int64_t> v;
    v.reserve(pts.size());
    for (const t_point& p : pts)
        v.push_back(coord(p));
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    bands.clear();
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const int64_t a = v[i], c = v[i + 1];
        if (c - a <= 2 * vertex_reach + 2)
            continue;
        bool only_parallel = true;
        for (std::size_t k = 0; k < pts.size() && only_parallel; ++k) {
            const t_point& p = pts[k];
            const t_point& q = pts[(k + 1) % pts.size()];
            if (std::min(coord(p), coord(q)) < c && std::max(coord(p), coord(q)) > a && other(p) != other(q))
                only_parallel = false;
        }
        if (only_parallel)
            bands.push_back({a, c});
    }
    cells.clear();
    int64_t x = lo;
    for (const t_band& band : bands) {
        while (x <= band.a + vertex_reach)
            cells.push_back({x++, 1});
        cells.back().count = (band.c - vertex_reach) - (band.a + vertex_reach);
        x = band.c - vertex_reach;
    }
    while (x < hi)
        cells.push_back({x++, 1});
    return !bands.empty();
}

// Where a vertex coordinate lies in the shrunken copy.
int64_t shrunk(int64_t v, int64_t lo, const std::vector<t_band>& bands)
{
    int64_t s = v - lo;
    for (const t_band& band : bands)
        if (band.c <= v)
            s -= band.c - band.a - 2 * vertex_reach - 1;
    return s;
}

}  // namespace

bool t_qt_canvas::polygon_by_runs(std::span<const t_point> points, int64_t l, int64_t t, int64_t r, int64_t b)
{
    if (std::max(pen.width, 1) != 1 || points.size() < 3 || points.size() > max_points)
        return false;
    auto& cols = scratch_cols_;
    auto& rows = scratch_rows_;
    std::vector<t_band> x_bands, y_bands;
    const int64_t x0 = l - pen_room, y0 = t - pen_room;
    const bool x_shrinks = shrink_axis(points, true, x0, r + pen_room + 1, cols, x_bands);
    const bool y_shrinks = shrink_axis(points, false, y0, b + pen_room + 1, rows, y_bands);
    if (!x_shrinks && !y_shrinks)
        return false;
    if (int64_t(cols.size()) > max_shrunk_side || int64_t(rows.size()) > max_shrunk_side)
        return false;

    const uint32_t pc = argb_of(pen.color);
    const bool filled = brush.style == t_brush_style::solid;
    const uint32_t bc = filled ? argb_of(brush.color) : 0;
    std::vector<t_point> key;
    key.reserve(points.size());
    for (const t_point& p : points)
        key.push_back({int(shrunk(p.x, x0, x_bands)), int(shrunk(p.y, y0, y_bands))});

    t_shrunk_shape* shape = find_moving_forward(shapes_, [&](const t_shrunk_shape& s) {
        return s.pen == pc && s.filled == filled && s.brush == bc && s.points == key;
    });
    if (!shape) {
        if (shapes_.size() >= max_shapes)
            shapes_.pop_back();
        auto s = std::make_unique<t_shrunk_shape>();
        s->points = key;
        s->pen = pc;
        s->brush = bc;
        s->filled = filled;
        QImage image(int(cols.size()), int(rows.size()), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            // As the general path draws on the target.
            QPainter p(&image);
            QPen qp(QColor::fromRgb(pc), 1);
            qp.setJoinStyle(Qt::MiterJoin);
            p.setPen(qp);
            p.setRenderHint(QPainter::Antialiasing, false);
            if (filled)
                p.setBrush(QColor::fromRgb(bc));
            else
                p.setBrush(Qt::NoBrush);
            QPolygonF poly;
            for (const t_point& k : key)
                poly.append(QPointF(k.x, k.y));
            p.drawPolygon(poly);
        }
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
            int x = 0;
            while (x < image.width()) {
                if ((row[x] >> 24) == 0) {
                    ++x;
                    continue;
                }
                int e = x + 1;
                while (e < image.width() && row[e] == row[x])
                    ++e;
                s->runs.push_back({y, x, e - x, row[x]});
                x = e;
            }
        }
        shapes_.insert(shapes_.begin(), std::move(s));
        shape = shapes_.front().get();
    }

    for (const t_shape_run& run : shape->runs) {
        const t_axis_cell& ry = rows[std::size_t(run.row)];
        const t_axis_cell& cx0 = cols[std::size_t(run.col)];
        const t_axis_cell& cx1 = cols[std::size_t(run.col + run.len - 1)];
        const uint32_t argb = run.argb;
        if ((argb >> 24) == 255) {
            fill_box({cx0.start, ry.start, cx1.start + cx1.count, ry.start + ry.count}, argb);
        } else {
            // Never from a non-antialiased rendering, but kept sound: blend.
            const t_box d = clipped({cx0.start, ry.start, cx1.start + cx1.count, ry.start + ry.count});
            if (!pixels_ || d.empty())
                continue;
            expose(d);
            for (int64_t y = d.top; y < d.bottom; ++y)
                for (int64_t x = d.left; x < d.right; ++x)
                    pixels_[y * stride_ + x] = source_over(pixels_[y * stride_ + x], argb);
        }
    }
    return true;
}

}  // namespace canvas
