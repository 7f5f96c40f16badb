// Texts too large for a coverage mask (the titles of blocks far larger than
// the screen) filled straight from their glyph outlines, row by row and only
// within the visible rows and columns: the cost follows the visible part,
// not the whole title. Each pixel gets the exact area of it that the outline
// covers, so the inside is solid and only the edge pixels' antialiasing can
// differ from QPainter's (by rounding and by its finer curve flattening).
#include "canvas/qt_canvas.h"

#include <algorithm>
#include <cmath>
#include <cwchar>

#include <QPainterPath>
#include <QPolygonF>

#include "canvas/qt_canvas_caches.h"
#include "canvas/qt_canvas_pixels.h"

namespace canvas {

using namespace detail;

void t_qt_canvas::make_outline(const t_font_entry& f, t_text_entry& t)
{
    t.outline_made = true;
    auto made = std::make_shared<t_text_outline>();
    std::vector<t_outline_edge>& edges = made->edges;
    // The glyphs alone: QPainterPath places underline and strikeout
    // otherwise than text drawing does, so they are added below as drawing
    // places them.
    QFont glyphs_only = f.font;
    glyphs_only.setUnderline(false);
    glyphs_only.setStrikeOut(false);
    QPainterPath path;
    path.addText(QPointF(0, f.ascent), glyphs_only, t.text);
    const QList<QPolygonF> parts = path.toSubpathPolygons();
    // Twice the signed area of all contours: outer contours outweigh holes,
    // so its sign tells which way the outer ones run.
    double signed_area = 0;
    auto add_polygon = [&edges](const QPolygonF& part) {
        double area = 0;
        for (qsizetype i = 0; i < part.size(); ++i) {
            const QPointF a = part[i], b = part[(i + 1) % part.size()];
            area += a.x() * b.y() - b.x() * a.y();
            if (a.y() != b.y())
                edges.push_back({a.x(), a.y(), b.x(), b.y()});
        }
        return area;
    };
    for (const QPolygonF& part : parts)
        signed_area += add_polygon(part);

    // A decoration is a bar of the font's line width from the text's start
    // to its advance, centred where Qt's text drawing centres it: the
    // underline its offset below the baseline rounded up, the strikeout a
    // third of the ascent above it (the canvas test compares with QPainter). It runs the way the glyphs' outer contours run, so
    // that where it crosses them the winding adds up rather than cancels.
    const QFontMetricsF m(f.font);
    const double line = m.lineWidth(), half = line / 2;
    const double right = std::floor(m.horizontalAdvance(t.text));
    auto add_bar = [&](double centre) {
        // In this order the bar's signed area is positive.
        QPolygonF bar({QPointF(0, centre - half), QPointF(right, centre - half), QPointF(right, centre + half),
                       QPointF(0, centre + half)});
        if (signed_area < 0)
            std::reverse(bar.begin(), bar.end());
        add_polygon(bar);
    };
    if (f.font.underline())
        add_bar(f.ascent + std::ceil(m.underlinePos()));
    if (f.font.strikeOut())
        add_bar(f.ascent - m.ascent() / 3);

    bool first = true;
    for (const t_outline_edge& e : edges)
        for (const double y : {e.y0, e.y1}) {
            made->top = first ? y : std::min(made->top, y);
            made->bottom = first ? y : std::max(made->bottom, y);
            first = false;
        }
    sprite_bytes_ += edges.size() * sizeof(t_outline_edge);
    t.outline = std::move(made);
}

namespace {

// Adds the coverage deltas of the part of one edge that lies in the row
// [row, row + 1): cover[i] is added to every pixel from i on. x is in
// columns of the visible part, clamped to [0, w] (an edge left of the part
// still covers what lies right of it; right of it an edge changes nothing).
void add_edge_to_row(const t_outline_edge& e, double row, double w, float* cover, std::vector<int32_t>& cells)
{
    double x0 = e.x0, y0 = e.y0, x1 = e.x1, y1 = e.y1;
    const float dir = y1 > y0 ? 1.0f : -1.0f;
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const double top = std::max(y0, row), bottom = std::min(y1, row + 1);
    if (bottom <= top)
        return;
    const double dxdy = (x1 - x0) / (y1 - y0);
    double xa = x0 + (top - y0) * dxdy, xb = x0 + (bottom - y0) * dxdy;
    const double dy = bottom - top;
    auto add = [&](int32_t i, double v) {
        if (cover[i] == 0)
            cells.push_back(i);
        cover[i] += float(v);
        // A sum that returns to exactly zero is listed twice: harmless.
    };
    // Split where the edge crosses the part's left or right side, so that
    // clamping keeps every piece straight.
    auto piece = [&](double pa, double pb, double d) {
        pa = std::clamp(pa, 0.0, w);
        pb = std::clamp(pb, 0.0, w);
        const double lo = std::min(pa, pb), hi = std::max(pa, pb);
        const double lo_floor = std::floor(lo);
        const int32_t i0 = int32_t(lo_floor);
        const int32_t i1 = int32_t(std::ceil(hi));
        if (i1 <= i0 + 1) {
            // Within one pixel: the part right of the edge's middle.
            const double mid = 0.5 * (pa + pb) - lo_floor;
            add(i0, d * (1 - mid));
            add(i0 + 1, d * mid);
            return;
        }
        // Across several pixels: the area under the edge, pixel by pixel.
        const double s = 1 / (hi - lo);
        const double f0 = lo - lo_floor;
        const double a0 = 0.5 * s * (1 - f0) * (1 - f0);
        const double f1 = hi - i1 + 1;
        const double am = 0.5 * s * f1 * f1;
        add(i0, d * a0);
        if (i1 == i0 + 2) {
            add(i0 + 1, d * (1 - a0 - am));
        } else {
            const double a1 = s * (1.5 - f0);
            add(i0 + 1, d * (a1 - a0));
            for (int32_t i = i0 + 2; i < i1 - 1; ++i)
                add(i, d * s);
            const double a2 = a1 + (i1 - i0 - 3) * s;
            add(i1 - 1, d * (1 - a2 - am));
        }
        add(i1, d * am);
    };
    const double d = dy * dir;
    double cuts[2];
    int n = 0;
    for (const double side : {0.0, w})
        if ((xa - side) * (xb - side) < 0)
            cuts[n++] = (side - xa) / (xb - xa);
    if (n == 2 && cuts[0] > cuts[1])
        std::swap(cuts[0], cuts[1]);
    double t_prev = 0;
    for (int k = 0; k <= n; ++k) {
        const double t_next = k < n ? cuts[k] : 1.0;
        if (t_next > t_prev)
            piece(xa + (xb - xa) * t_prev, xa + (xb - xa) * t_next, d * (t_next - t_prev));
        t_prev = t_next;
    }
}

}  // namespace

void t_qt_canvas::fill_outline(const t_text_outline& outline, int64_t x, int64_t y, t_box clip, uint32_t argb)
{
    const std::vector<t_outline_edge>& edges = outline.edges;
    const t_box rows = clipped({clip.left, std::max<int64_t>(clip.top, y + int64_t(std::floor(outline.top))),
                                clip.right, std::min<int64_t>(clip.bottom, y + int64_t(std::ceil(outline.bottom)))});
    if (rows.empty())
        return;
    const int64_t w = rows.right - rows.left;
    scratch_cover_.assign(std::size_t(w + 2), 0.0f);
    float* cover = scratch_cover_.data();
    // Edges in the coordinates of the visible part's left side and of the
    // text's top, so that the doubles stay small.
    const double ox = double(x - rows.left);
    // The edges that reach into the visible rows, by their top.
    auto& active = scratch_active_;
    active.clear();
    const double first_row = double(rows.top - y), last_row = double(rows.bottom - y);
    for (uint32_t i = 0; i < edges.size(); ++i) {
        const t_outline_edge& e = edges[i];
        if (std::max(e.y0, e.y1) > first_row && std::min(e.y0, e.y1) < last_row)
            active.push_back(i);
    }
    std::sort(active.begin(), active.end(), [&edges](uint32_t a, uint32_t b) {
        return std::min(edges[a].y0, edges[a].y1) < std::min(edges[b].y0, edges[b].y1);
    });
    std::size_t next = 0;
    std::vector<uint32_t> in_row;
    in_row.reserve(64);
    const double dw = double(w);
    for (int64_t py = rows.top; py < rows.bottom; ++py) {
        const double row = double(py - y);
        while (next < active.size() && std::min(edges[active[next]].y0, edges[active[next]].y1) < row + 1)
            in_row.push_back(active[next++]);
        auto& cells = scratch_cells_;
        cells.clear();
        std::size_t kept = 0;
        for (const uint32_t i : in_row) {
            const t_outline_edge& src = edges[i];
            if (std::max(src.y0, src.y1) <= row)
                continue;  // ended above this row: no longer needed
            in_row[kept++] = i;
            const t_outline_edge e{src.x0 + ox, src.y0, src.x1 + ox, src.y1};
            add_edge_to_row(e, row, dw, cover, cells);
        }
        in_row.resize(kept);
        if (cells.empty())
            continue;
        std::sort(cells.begin(), cells.end());
        cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
        uint32_t* dst = pixels_ + py * stride_ + rows.left;
        float sum = 0;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const int32_t c = cells[k];
            sum += cover[c];
            cover[c] = 0;
            if (c >= w)
                break;
            const int32_t end = k + 1 < cells.size() ? std::min<int32_t>(cells[k + 1], int32_t(w)) : int32_t(w);
            // Non-zero winding: overlapping contours do not cancel.
            const int a = int(std::min(1.0f, std::fabs(sum)) * 255.0f + 0.5f);
            if (a == 0)
                continue;
            if (a == 255) {
                std::wmemset(reinterpret_cast<wchar_t*>(dst + c), static_cast<wchar_t>(argb),
                             std::size_t(end - c));
                continue;
            }
            const uint32_t src = byte_mul(argb, uint32_t(a));
            for (int32_t px = c; px < end; ++px)
                dst[px] = source_over(dst[px], src);
        }
        for (const int32_t c : cells)
            cover[c] = 0;
    }
}

}  // namespace canvas
