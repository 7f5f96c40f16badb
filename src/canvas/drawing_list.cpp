/*
 * Records drawing calls as a list of operations and replays those that touch a given range of rows
 * onto a real canvas. Each operation carries the pen, brush and font index in force when it was
 * made, so it can be replayed without the ones before it. Points, texts, pictures and fonts lie in
 * side arrays that operations refer to by index. rows_ runs parallel to ops_ and holds a cautious
 * estimate of the rows each one may touch, which decides what a replay skips.
 */
#include "canvas/drawing_list.h"

#include <algorithm>

namespace canvas {

// Starts a new recording with default pen, brush and font. texts_ is left as it is: only
// text_count_ goes back to zero, so add_text can reuse the strings and their memory.
void t_drawing_list::clear()
{
    pen = t_pen{};
    brush = t_brush{};
    font = t_font{};
    pos_ = {};
    ops_.clear();
    rows_.clear();
    text_ops_.clear();
    points_.clear();
    text_count_ = 0;
    pictures_.clear();
    fonts_.clear();
    line_bound_.clear();
}

int t_drawing_list::text_height(const std::string& text)
{
    // font is a plain public field that may be assigned at any time without notice, so it is
    // handed over before each measurement.
    metrics_.font = font;
    return metrics_.text_height(text);
}

int t_drawing_list::text_width(const std::string& text)
{
    metrics_.font = font;
    return metrics_.text_width(text);
}

uint32_t t_drawing_list::font_index()
{
    // A pass switches among a few fonts: the newest ones are looked at first.
    for (std::size_t i = fonts_.size(); i-- > 0;) {
        const t_font& f = fonts_[i];
        if (f.size == font.size && f.style == font.style && f.color == font.color && f.name == font.name)
            return uint32_t(i);
    }
    fonts_.push_back(font);
    // line_bound_ runs parallel to fonts_, so the bound is asked for once per distinct font. At
    // least 1 keeps the row range of a text from being empty.
    line_bound_.push_back(std::max(line_bound_of_(font), 1));
    return uint32_t(fonts_.size() - 1);
}

// Records the current state with the operation. args must fit in op.a, as the copy does not check;
// the longest list passed here has six numbers. The reference returned points into ops_ and holds
// only until the next add.
t_drawing_list::t_op& t_drawing_list::add(t_kind kind, std::initializer_list<int> args, int64_t top, int64_t bottom)
{
    t_op& op = ops_.emplace_back();
    op.kind = kind;
    std::copy(args.begin(), args.end(), op.a);
    rows_.push_back({top, bottom});
    op.pen = pen;
    op.brush = brush;
    op.font = font_index();
    return op;
}

t_drawing_list::t_op& t_drawing_list::add_shape(t_kind kind, std::initializer_list<int> args, int64_t y1, int64_t y2)
{
    // Mitred joins reach at most twice the pen's width beyond a corner, and
    // antialiasing one pixel more: this errs well on the safe side.
    const int64_t reach = 4 * int64_t(std::max(pen.width, 1)) + 4;
    // The corners may come in either order. With a pen of width 1 the reach is 8, so a shape from
    // y 10 to 20 is listed for rows 2 to 28. The 64-bit sums cannot overflow for coordinates far
    // outside the surface.
    return add(kind, args, std::min(y1, y2) - reach, std::max(y1, y2) + reach);
}

void t_drawing_list::add_points(t_kind kind, std::span<const t_point> points)
{
    // Without points there is no lowest or highest one to read below, and nothing to draw.
    if (points.empty())
        return;
    const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                 [](const t_point& p, const t_point& q) { return p.y < q.y; });
    t_op& op = add_shape(kind, {}, low->y, high->y);
    op.first = uint32_t(points_.size());
    op.count = uint32_t(points.size());
    points_.insert(points_.end(), points.begin(), points.end());
}

// Must directly follow the add of its operation, whose index it takes from the end of ops_. An
// empty text still gets a slot, since text_rect fills its rectangle even then, but is left out of
// text_ops_.
uint32_t t_drawing_list::add_text(const std::string& text)
{
    // For the operation just added.
    if (!text.empty())
        text_ops_.push_back(uint32_t(ops_.size() - 1));
    if (text_count_ == texts_.size())
        texts_.emplace_back();
    texts_[text_count_] = text;
    return uint32_t(text_count_++);
}

void t_drawing_list::polyline(std::span<const t_point> points) { add_points(t_kind::polyline, points); }

void t_drawing_list::polygon(std::span<const t_point> points) { add_points(t_kind::polygon, points); }

void t_drawing_list::rectangle(int x1, int y1, int x2, int y2)
{
    add_shape(t_kind::rectangle, {x1, y1, x2, y2}, y1, y2);
}

void t_drawing_list::round_rect(int x1, int y1, int x2, int y2, int corner_w, int corner_h)
{
    add_shape(t_kind::round_rect, {x1, y1, x2, y2, corner_w, corner_h}, y1, y2);
}

void t_drawing_list::ellipse(int x1, int y1, int x2, int y2) { add_shape(t_kind::ellipse, {x1, y1, x2, y2}, y1, y2); }

// Only remembers the position; no operation is recorded.
void t_drawing_list::move_to(int x, int y) { pos_ = {x, y}; }

void t_drawing_list::line_to(int x, int y)
{
    // The start point is stored with the line, so a replay that skipped the line before it still
    // starts at the right place.
    add_shape(t_kind::line, {pos_.x, pos_.y, x, y}, pos_.y, y);
    pos_ = {x, y};
}

void t_drawing_list::set_pixel(int x, int y, t_colour colour)
{
    add(t_kind::set_pixel, {x, y}, y, int64_t(y) + 1).colour = colour;
}

void t_drawing_list::fill_rect(const t_rect& r)
{
    add(t_kind::fill_rect, {r.left, r.top, r.right, r.bottom}, std::min(r.top, r.bottom), std::max(r.top, r.bottom));
}

void t_drawing_list::text_rect(const t_rect& r, int x, int y, const std::string& text)
{
    // The rectangle is filled; a text whose cell lies within it is drawn
    // whole, with glyphs that may reach beyond the cell (as in text_out).
    const int64_t h = line_bound_[font_index()];
    t_op& op = add(t_kind::text_rect, {r.left, r.top, r.right, r.bottom, x, y},
                   std::min<int64_t>({r.top, r.bottom, y - h}), std::max<int64_t>({r.top, r.bottom, y + 2 * h}));
    op.first = add_text(text);
}

void t_drawing_list::text_out(int x, int y, const std::string& text)
{
    // Glyphs may reach beyond the text's cell, by less than a line height.
    const int64_t h = line_bound_[font_index()];
    // With a bound of 20 and y at 100, the text is listed for rows 80 to 140.
    t_op& op = add(t_kind::text_out, {x, y}, y - h, y + 2 * h);
    op.first = add_text(text);
}

void t_drawing_list::draw(int x, int y, const QImage& picture)
{
    // The index is taken before the push, so it is that of the picture about to be stored. QImage
    // shares its pixels between copies until one is modified, so storing it does not duplicate
    // them.
    add(t_kind::picture, {x, y}, y, int64_t(y) + picture.height()).first = uint32_t(pictures_.size());
    pictures_.push_back(picture);
}

// Depends on the order of the operations but not on columns, colours or wording: a list that
// differs from another only in those gives the same digest.
uint64_t t_drawing_list::layout_digest() const
{
    // FNV-1a over each operation's kind and rows.
    uint64_t h = 0xcbf29ce484222325ull;
    // Mixes in whole 64-bit values instead of single bytes.
    const auto mix = [&h](uint64_t v) { h = (h ^ v) * 0x100000001b3ull; };
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        mix(uint64_t(ops_[i].kind));
        mix(uint64_t(rows_[i].top));
        mix(uint64_t(rows_[i].bottom));
    }
    return h;
}

// Replays in recorded order, so later operations still paint over earlier ones. An operation that
// crosses the border between two ranges is replayed for both.
void t_drawing_list::draw_onto(t_canvas& canvas, int64_t top, int64_t bottom) const
{
    // No font has this index, so the first operation drawn always sets the canvas's font; after
    // that it is set only when it changes.
    std::size_t font_set = fonts_.size();
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        // Both ranges leave out their end: for rows 50 to 100, an operation listed for 40 to 50 is
        // skipped and one for 49 to 51 is drawn.
        if (rows_[i].bottom <= top || rows_[i].top >= bottom)
            continue;
        const t_op& op = ops_[i];
        canvas.pen = op.pen;
        canvas.brush = op.brush;
        if (op.font != font_set) {
            canvas.font = fonts_[op.font];
            font_set = op.font;
        }
        const int32_t* a = op.a;
        const std::span<const t_point> points(points_.data() + op.first, op.count);
        switch (op.kind) {
        case t_kind::polyline: canvas.polyline(points); break;
        case t_kind::polygon: canvas.polygon(points); break;
        case t_kind::rectangle: canvas.rectangle(a[0], a[1], a[2], a[3]); break;
        case t_kind::round_rect: canvas.round_rect(a[0], a[1], a[2], a[3], a[4], a[5]); break;
        case t_kind::ellipse: canvas.ellipse(a[0], a[1], a[2], a[3]); break;
        case t_kind::line:
            canvas.move_to(a[0], a[1]);
            canvas.line_to(a[2], a[3]);
            break;
        case t_kind::set_pixel: canvas.set_pixel(a[0], a[1], op.colour); break;
        case t_kind::fill_rect: canvas.fill_rect({a[0], a[1], a[2], a[3]}); break;
        case t_kind::text_rect: canvas.text_rect({a[0], a[1], a[2], a[3]}, a[4], a[5], texts_[op.first]); break;
        case t_kind::text_out: canvas.text_out(a[0], a[1], texts_[op.first]); break;
        case t_kind::picture: canvas.draw(a[0], a[1], pictures_[op.first]); break;
        }
    }
}

}  // namespace canvas
