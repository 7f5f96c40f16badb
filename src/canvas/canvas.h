#pragma once
// The drawing surface of the calendar, with the classic canvas semantics the
// drawing code is written for:
//  - rectangle and round_rect leave out their right and bottom edges;
//  - line_to leaves out its end point;
//  - text_out fills the text's background with the brush colour when the
//    brush is solid and draws transparently when it is clear;
//  - text_rect first fills its rectangle with the brush colour unless the
//    brush is clear (also for an empty text), then writes the text clipped to
//    the rectangle;
//  - shapes may lie hundreds of thousands of pixels outside the surface and are
//    clipped to it.
// Pen, brush and font are plain state read by each operation, as on the
// classic canvas, so that what one block leaves behind is what the next sees.
#include <span>
#include <string>

#include "canvas/colour.h"

class QImage;

namespace canvas {

struct t_point {
    int x = 0;
    int y = 0;
    bool operator==(const t_point&) const = default;
};

struct t_rect {
    int left = 0;
    int top = 0;
    int right = 0;   // excluded
    int bottom = 0;  // excluded
    bool operator==(const t_rect&) const = default;
};

enum class t_brush_style { solid, clear };

struct t_pen {
    t_colour color = rgb(0, 0, 0);
    int width = 1;
};

struct t_brush {
    t_colour color = rgb(255, 255, 255);
    t_brush_style style = t_brush_style::solid;
};

// Size in points at the screen's logical resolution.
struct t_font {
    std::string name = "MS Sans Serif";
    int size = 8;
    t_font_style style = 0;
    t_colour color = cl_window_text;
};

class t_canvas {
public:
    virtual ~t_canvas() = default;

    t_pen pen;
    t_brush brush;
    t_font font;

    // Height is the font's full line height; both in the current font.
    virtual int text_height(const std::string& text) = 0;
    virtual int text_width(const std::string& text) = 0;

    virtual void polyline(std::span<const t_point> points) = 0;
    virtual void polygon(std::span<const t_point> points) = 0;
    virtual void rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void round_rect(int x1, int y1, int x2, int y2, int corner_w, int corner_h) = 0;
    virtual void ellipse(int x1, int y1, int x2, int y2) = 0;
    virtual void move_to(int x, int y) = 0;
    virtual void line_to(int x, int y) = 0;
    virtual void set_pixel(int x, int y, t_colour colour) = 0;
    // Fills the rectangle with the brush colour, no outline.
    virtual void fill_rect(const t_rect& r) = 0;
    virtual void text_rect(const t_rect& r, int x, int y, const std::string& text) = 0;
    virtual void text_out(int x, int y, const std::string& text) = 0;
    // The picture at its own size with its top-left corner at (x, y).
    virtual void draw(int x, int y, const QImage& picture) = 0;
    // Completes on the surface everything drawn so far: a canvas may hold
    // back some of its work until then.
    virtual void flush() {}
};

}  // namespace canvas
