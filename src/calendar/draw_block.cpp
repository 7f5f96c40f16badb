/*
 * Draws one calendar block and reports where its parts ended up. All measuring comes first, in a
 * fixed face, and gives the title's place, the message line's top and its height; then frame,
 * band, message and title are painted in that order, each over the last. Font, pen and brush are
 * shared canvas state that carries over from block to block, so the order of assignments matters.
 * Line heights can come from a cache that lasts as long as the caller keeps it.
 */
#include "calendar/draw_block.h"

#include <cstdint>
#include <limits>

#include "calendar/block_geometry.h"
#include "platform/rounding.h"

namespace calendar {

namespace {

using platform::round_int;
using canvas::t_brush_style;
using canvas::t_point;

// Sums of rounded coordinates are taken in 64 bits and saturated on the way
// to the canvas, so that a block far off screen cannot wrap around onto it.
int32_t sat(int64_t v)
{
    if (v > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Built once at the first call and then reused, so no string is constructed from the constant for
// every block.
const std::string& measuring_face_str()
{
    static const std::string s = measuring_face;
    return s;
}

const std::string& measuring_text_str()
{
    static const std::string s = measuring_text;
    return s;
}

void round_rect(canvas::t_canvas& c, int64_t x1, int64_t y1, int64_t x2, int64_t y2)
{
    c.round_rect(sat(x1), sat(y1), sat(x2), sat(y2), corner_ellipse, corner_ellipse);
}

// Measures with the font now set on the canvas, so the caller must set face and size first;
// without a cache, every call asks the canvas.
int measured_height(const t_draw_target& target)
{
    canvas::t_canvas& c = target.canvas;
    return target.heights ? target.heights->of(c) : c.text_height(measuring_text_str());
}

}  // namespace

// A linear search, as few pairs of size and style occur. The face is not part of the key: calling
// this under another face would store a height that later lookups wrongly share.
int t_measured_heights::of(canvas::t_canvas& c)
{
    for (const t_entry& e : entries_)
        if (e.size == c.font.size && e.style == c.font.style)
            return e.height;
    const int height = c.text_height(measuring_text_str());
    entries_.push_back({c.font.size, c.font.style, height});
    return height;
}

t_block_face draw_block(const t_draw_target& target, const std::string& title, const std::string& mess,
                        bool present, double x, double y, double w, double h, bool inner_messages, bool lit)
{
    // All four tests must hold: on a panel 100 wide and high, a block at -1, -1 with sides of 102
    // is skipped, but one starting at 0 is drawn.
    if (x < 0 && y < 0 && x + w > target.panel_w && y + h > target.panel_h)
        return {};

    canvas::t_canvas& c = target.canvas;
    const settings::t_settings& s = target.settings;
    // Any value other than Minimal or 3D is treated as 2D.
    const int level = s.graphics_level == graphics_minimal ? graphics_minimal
                      : s.graphics_level == graphics_3d    ? graphics_3d
                                                           : graphics_2d;

    const int64_t X = round_int(x);
    const int64_t Y = round_int(y);
    const int64_t W = round_int(w);
    const int64_t H = round_int(h);

    // The title grows with the block, but never below the message font.
    const int n = round_int(title_band_of(static_cast<double>(H)) * 26 * 0.01);
    const int messages_size = s.messages_font_size;
    // With messages at size 9, an n of 6 gives a title of 9 without shadow, while an n of 20 gives
    // a title of 20 that may have one.
    const bool shadow_allowed = !(messages_size > n);
    const int title_size = shadow_allowed ? n : messages_size;

    // Sets face and size but not style, which is still what the canvas was left with; that is why
    // cached heights are kept by style as well.
    c.font.name = measuring_face_str();
    c.font.size = title_size;
    const int64_t TH = measured_height(target);
    const int TW = c.text_width(title);

    const int64_t title_x = round_int((static_cast<double>(X) + static_cast<double>(W) * 0.5) - TW * 0.5);
    const int64_t title_y = Y + 2;
    const int64_t g = round_int(static_cast<double>(TH) * 6 * 0.01);

    // The face is still the measuring one, so the message line's height follows the message size
    // but not the chosen message font.
    c.font.size = messages_size;
    const int64_t LH = measured_height(target) + 2;
    // With Y 0 and TH 50, g is 3 and M is 57. The title ends at 52, which leaves g + 2 = 5 pixels
    // above the message line for calendar marks.
    const int64_t M = Y + TH + g + 4;
    const canvas::t_rect message_line{sat(X + 1), sat(M), sat(X + W - 1), sat(M + LH)};

    // The highlight colour matters only at Minimal; the other branch sets the pen back to grey
    // before drawing.
    c.pen.color = lit ? s.highlight_colour : grey;
    if (level == graphics_minimal) {
        const t_point outline[] = {{sat(X), sat(Y)}, {sat(X + W), sat(Y)}, {sat(X + W), sat(Y + H)},
                                   {sat(X), sat(Y + H)}, {sat(X), sat(Y)}};
        // Minimal fills nothing: a lit block shows by a wider outline, and
        // the next block finds the pen as it was.
        const int width_before = c.pen.width;
        if (lit)
            c.pen.width = lit_outline_width;
        c.polyline(outline);
        c.pen.width = width_before;
        c.pen.color = grey;
    } else {
        c.pen.color = grey;
        if (level == graphics_3d) {
            c.pen.width = 2;
            c.brush.style = t_brush_style::clear;
            // Two unfilled outlines, shifted down and right, must precede the body, which then
            // covers all but their right and lower edges.
            round_rect(c, X + 2, Y + 2, X + W + 2, Y + H + 2);
            round_rect(c, X + 1, Y + 1, X + W + 1, Y + H + 1);
        }
        c.pen.width = 1;
        c.brush.style = t_brush_style::solid;
        c.brush.color = lit ? s.highlight_colour : s.block_colour;
        round_rect(c, X, Y, X + W, Y + H);

        // The band reaches from the block's top to the bottom of the message line and is painted
        // over the body, so a lit block shows its highlight only below it.
        c.brush.color = silver;
        round_rect(c, X, Y, X + W, M + LH);
    }

    c.font.name = s.messages_font_name;
    c.font.size = messages_size;
    c.font.color = s.messages_font_colour;
    c.font.style = s.messages_font_style;
    c.brush.color = silver;
    c.brush.style = level == graphics_minimal ? t_brush_style::clear : t_brush_style::solid;
    c.text_rect(message_line, sat(X + 5), sat(M + 1), mess);

    if (level == graphics_3d && !mess.empty()) {
        // A sunken edge: dark down the left and along the top, light down the right.
        c.pen.color = grey;
        c.brush.color = grey;
        const t_point dark[] = {{sat(X + 1), sat(M + LH - 1)}, {sat(X + 1), sat(M)},
                                {sat(X + W - 2), sat(M)},      {sat(X + W - 4), sat(M + 2)},
                                {sat(X + 3), sat(M + 2)},      {sat(X + 3), sat(M + LH - 1)}};
        c.polygon(dark);
        c.pen.color = white;
        c.brush.color = white;
        const t_point light[] = {{sat(X + W - 2), sat(M + 1)}, {sat(X + W - 2), sat(M + LH - 1)},
                                 {sat(X + W - 4), sat(M + LH - 1)}, {sat(X + W - 4), sat(M + 3)}};
        c.polygon(light);
    }

    canvas::t_font_style style = canvas::fs_bold;
    if (present)
        style |= canvas::fs_italic;
    if (inner_messages)
        style |= canvas::fs_underline;
    // The title's own face may be set only now, after everything has been measured and the message
    // written.
    c.font.name = s.titles_font_name;
    c.font.style = style;
    c.font.size = title_size;

    if (level == graphics_3d) {
        c.font.color = grey;
        c.brush.color = silver;
        // The shadow goes down first, offset by g both ways, so that the title lies over it.
        if (shadow_allowed)
            c.text_out(sat(title_x + g), sat(title_y + g), title);
    }
    c.font.color = present ? red : s.titles_font_colour;
    c.brush.style = t_brush_style::clear;
    c.text_out(sat(title_x), sat(title_y), title);
    // Filled by position: the order must match the fields of t_block_face, where the numbers share
    // one type and a swap would still compile.
    return {true, X, Y, W, H, title_x, title_y, TW, TH, M, LH, g};
}

}  // namespace calendar
