// Fills held back per tile. A pass paints the background, then the body of
// the top-level block over it, the years' bodies over that, the months'
// over those, and so on: on a large screen most of the pixels a pass fills
// are filled again before anyone sees them, and every such fill costs a
// trip through memory. So on a directly written image, a fill (or an opaque
// picture) that covers whole tiles only records its colour (or which part
// of the picture) for each tile it covers, and writes just the pixels of the
// tiles it covers in part. A tile's record is written out when anything
// else is to be drawn over the tile (a corner piece, a text, a line,
// anything through QPainter), or at flush(). A later fill over the whole
// tile simply replaces the record: only the last one is ever written.
//
// The pixels come out as if everything had been written at once: a held
// tile is written before anything reads or blends over it, and fills are
// opaque, so that the last one over a pixel alone decides it.
#include "canvas/qt_canvas.h"

#include <algorithm>
#include <array>
#include <cwchar>

#include "canvas/qt_canvas_pixels.h"

namespace canvas {

using namespace detail;

namespace {

constexpr int tile_shift = 5;
constexpr int64_t tile_side = int64_t(1) << tile_shift;

}  // namespace

void t_qt_canvas::reset_tiles()
{
    static_assert(tile_side == held_tile_side);
    holding_ = pixels_ && held_allowed_;
    held_tiles_ = 0;
    held_picture_ = QImage();
    if (!holding_) {
        tile_cols_ = tile_rows_ = 0;
        return;
    }
    tile_cols_ = (bounds_.right - bounds_.left + tile_side - 1) >> tile_shift;
    tile_rows_ = (bounds_.bottom - bounds_.top + tile_side - 1) >> tile_shift;
    const auto n = std::size_t(tile_cols_ * tile_rows_);
    tile_state_.assign(n, t_tile::written);
    tile_colour_.resize(n);
    tile_picture_x_.resize(n);
    tile_picture_y_.resize(n);
}

t_qt_canvas::t_box t_qt_canvas::tile_box(int64_t col, int64_t row) const
{
    const int64_t left = bounds_.left + (col << tile_shift), top = bounds_.top + (row << tile_shift);
    return {left, top, std::min(left + tile_side, bounds_.right), std::min(top + tile_side, bounds_.bottom)};
}

bool t_qt_canvas::whole_tiles(t_box b, int64_t& c0, int64_t& c1, int64_t& r0, int64_t& r1) const
{
    // b lies within the bounds; a tile at the right or bottom edge is whole
    // when b reaches the edge.
    c0 = (b.left - bounds_.left + tile_side - 1) >> tile_shift;
    r0 = (b.top - bounds_.top + tile_side - 1) >> tile_shift;
    c1 = b.right == bounds_.right ? tile_cols_ : (b.right - bounds_.left) >> tile_shift;
    r1 = b.bottom == bounds_.bottom ? tile_rows_ : (b.bottom - bounds_.top) >> tile_shift;
    return c0 < c1 && r0 < r1;
}

t_qt_canvas::t_box t_qt_canvas::tiles_box(int64_t c0, int64_t c1, int64_t r0, int64_t r1) const
{
    return {tile_box(c0, r0).left, tile_box(c0, r0).top, tile_box(c1 - 1, r1 - 1).right,
            tile_box(c1 - 1, r1 - 1).bottom};
}

std::array<t_qt_canvas::t_box, 4> t_qt_canvas::parts_round(t_box b, t_box inner)
{
    return {t_box{b.left, b.top, b.right, inner.top}, t_box{b.left, inner.bottom, b.right, b.bottom},
            t_box{b.left, inner.top, inner.left, inner.bottom}, t_box{inner.right, inner.top, b.right, inner.bottom}};
}

bool t_qt_canvas::hold_fill(t_box b, uint32_t argb)
{
    if (!holding_ || (argb >> 24) != 255)
        return false;
    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    if (!whole_tiles(b, c0, c1, r0, r1))
        return false;
    for (const t_box& part : parts_round(b, tiles_box(c0, c1, r0, r1))) {
        if (part.empty())
            continue;
        expose(part);
        write_fill(part, argb);
    }
    for (int64_t r = r0; r < r1; ++r)
        for (int64_t c = c0; c < c1; ++c) {
            const std::size_t i = std::size_t(r * tile_cols_ + c);
            held_tiles_ += tile_state_[i] == t_tile::written;
            tile_state_[i] = t_tile::colour;
            tile_colour_[i] = argb;
        }
    return true;
}

bool t_qt_canvas::hold_picture(t_box d, const QImage& source, int64_t x, int64_t y)
{
    if (!holding_)
        return false;
    int64_t c0 = 0, c1 = 0, r0 = 0, r1 = 0;
    if (!whole_tiles(d, c0, c1, r0, r1))
        return false;
    // One picture is held at a time: the tiled background.
    if (held_picture_.cacheKey() != source.cacheKey()) {
        write_held_pictures();
        held_picture_ = source;
    }
    for (const t_box& part : parts_round(d, tiles_box(c0, c1, r0, r1))) {
        if (part.empty())
            continue;
        expose(part);
        copy_picture(part, source, x, y, t_stores::ordinary);
    }
    for (int64_t r = r0; r < r1; ++r)
        for (int64_t c = c0; c < c1; ++c) {
            const std::size_t i = std::size_t(r * tile_cols_ + c);
            const t_box t = tile_box(c, r);
            held_tiles_ += tile_state_[i] == t_tile::written;
            tile_state_[i] = t_tile::picture;
            tile_picture_x_[i] = int32_t(t.left - x);
            tile_picture_y_[i] = int32_t(t.top - y);
        }
    return true;
}

void t_qt_canvas::write_tile(int64_t col, int64_t row)
{
    const std::size_t i = std::size_t(row * tile_cols_ + col);
    const t_box t = tile_box(col, row);
    if (tile_state_[i] == t_tile::colour) {
        write_fill(t, tile_colour_[i]);
    } else if (tile_state_[i] == t_tile::picture) {
        copy_picture(t, held_picture_, t.left - tile_picture_x_[i], t.top - tile_picture_y_[i], t_stores::ordinary);
    } else {
        return;
    }
    tile_state_[i] = t_tile::written;
    --held_tiles_;
}

void t_qt_canvas::write_held_pictures()
{
    for (int64_t r = 0; r < tile_rows_ && held_tiles_ > 0; ++r)
        for (int64_t c = 0; c < tile_cols_; ++c)
            if (tile_state_[std::size_t(r * tile_cols_ + c)] == t_tile::picture)
                write_tile(c, r);
}

void t_qt_canvas::expose(t_box b)
{
    if (held_tiles_ == 0)
        return;
    b = clipped(b);
    if (b.empty())
        return;
    const int64_t c0 = (b.left - bounds_.left) >> tile_shift, c1 = ((b.right - 1 - bounds_.left) >> tile_shift) + 1;
    const int64_t r0 = (b.top - bounds_.top) >> tile_shift, r1 = ((b.bottom - 1 - bounds_.top) >> tile_shift) + 1;
    for (int64_t r = r0; r < r1; ++r)
        for (int64_t c = c0; c < c1; ++c)
            if (tile_state_[std::size_t(r * tile_cols_ + c)] != t_tile::written)
                write_tile(c, r);
}

bool t_qt_canvas::tile_continues(std::size_t i, std::size_t next) const
{
    if (tile_state_[next] != tile_state_[i])
        return false;
    if (tile_state_[i] == t_tile::colour)
        return tile_colour_[next] == tile_colour_[i];
    return tile_picture_y_[next] == tile_picture_y_[i] &&
           tile_picture_x_[next] == tile_picture_x_[i] + int32_t(int64_t(next - i) << tile_shift);
}

void t_qt_canvas::flush()
{
    if (held_tiles_ == 0)
        return;
    for (int64_t r = 0; r < tile_rows_ && held_tiles_ > 0; ++r) {
        const std::size_t first = std::size_t(r * tile_cols_);
        int64_t c = 0;
        while (c < tile_cols_) {
            const std::size_t i = first + std::size_t(c);
            if (tile_state_[i] == t_tile::written) {
                ++c;
                continue;
            }
            // Neighbours of one colour, or next to each other in the picture,
            // are written as one run.
            int64_t e = c + 1;
            while (e < tile_cols_ && tile_continues(i, first + std::size_t(e)))
                ++e;
            const t_box run{tile_box(c, r).left, tile_box(c, r).top, tile_box(e - 1, r).right, tile_box(c, r).bottom};
            // Ordinary stores: streaming ones would leave the pixels out of
            // the cache, and the image is read next, copied to the widget.
            if (tile_state_[i] == t_tile::colour)
                write_fill(run, tile_colour_[i]);
            else
                copy_picture(run, held_picture_, run.left - tile_picture_x_[i], run.top - tile_picture_y_[i],
                             t_stores::ordinary);
            std::fill(tile_state_.begin() + std::ptrdiff_t(i), tile_state_.begin() + std::ptrdiff_t(first + e),
                      t_tile::written);
            held_tiles_ -= e - c;
            c = e;
        }
    }
    held_picture_ = QImage();
}

}  // namespace canvas
