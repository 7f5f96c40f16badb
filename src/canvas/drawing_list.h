#pragma once
// A pass's drawing written down instead of drawn, so that several canvases
// can draw it afterwards, each over its own band of rows of one surface (the
// window's paint box draws its bands on several threads at once).
//
// Every operation is kept with the pen, brush and font it was called with,
// and with the rows it may reach, so that a band skips what lies wholly
// outside it at the cost of one comparison. Text metrics, which the drawing
// code reads while it draws, are answered at once by the canvas the list
// is made with: the canvases that draw the list measure texts the same way.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <QImage>

#include "canvas/canvas.h"

namespace canvas {

class t_drawing_list : public t_canvas {
public:
    // metrics answers text_height and text_width; it is not drawn on.
    // line_bound gives, without measuring, a height that a font's lines
    // never exceed: the rows a text may reach are worked out from it, as
    // measuring every font would cost the drawing canvases' work again.
    using t_line_bound = int (*)(const t_font&);
    t_drawing_list(t_canvas& metrics, t_line_bound line_bound) : metrics_(metrics), line_bound_of_(line_bound) {}

    // Forgets what was written down and puts pen, brush and font back to
    // their initial values, as a canvas does when a pass begins. Keeps its
    // storage for the next pass.
    void clear();
    bool empty() const { return ops_.empty(); }

    // Draws onto canvas, in the order they were written down, the operations
    // that may reach a row in [top, bottom); canvas's pen, brush and font are
    // left as the last of them had them.
    void draw_onto(t_canvas& canvas, int64_t top, int64_t bottom) const;

    // Calls f(font, text) for every non-empty text written down that may
    // reach a row in [top, bottom), in order, repeats included.
    template <class F>
    void for_each_text(int64_t top, int64_t bottom, F&& f) const
    {
        for (const uint32_t i : text_ops_)
            if (rows_[i].bottom > top && rows_[i].top < bottom)
                f(fonts_[ops_[i].font], texts_[ops_[i].first]);
    }
    // How many operations were written down.
    std::size_t operations() const { return ops_.size(); }
    // A digest of what each operation is and the rows it may reach: the same
    // for two passes that lay out the same view, whatever their colours or
    // texts; all but surely different for a view moved or scaled.
    uint64_t layout_digest() const;

    int text_height(const std::string& text) override;
    int text_width(const std::string& text) override;

    void polyline(std::span<const t_point> points) override;
    void polygon(std::span<const t_point> points) override;
    void rectangle(int x1, int y1, int x2, int y2) override;
    void round_rect(int x1, int y1, int x2, int y2, int corner_w, int corner_h) override;
    void ellipse(int x1, int y1, int x2, int y2) override;
    void move_to(int x, int y) override;
    void line_to(int x, int y) override;
    void set_pixel(int x, int y, t_colour colour) override;
    void fill_rect(const t_rect& r) override;
    void text_rect(const t_rect& r, int x, int y, const std::string& text) override;
    void text_out(int x, int y, const std::string& text) override;
    void draw(int x, int y, const QImage& picture) override;

private:
    enum class t_kind : uint8_t {
        polyline, polygon, rectangle, round_rect, ellipse, line, set_pixel, fill_rect, text_rect, text_out, picture
    };
    struct t_op {
        t_kind kind;
        int32_t a[6] = {};
        // The points of a polyline or polygon (first, count), or the index
        // of a text or a picture (first).
        uint32_t first = 0, count = 0;
        t_pen pen;
        t_brush brush;
        uint32_t font = 0;  // index into fonts_
        t_colour colour = 0;
    };

    t_op& add(t_kind kind, std::initializer_list<int> args, int64_t top, int64_t bottom);
    // Rows of a shape from y1 to y2 drawn with the pen: wide pens and
    // mitred joins reach beyond the points.
    t_op& add_shape(t_kind kind, std::initializer_list<int> args, int64_t y1, int64_t y2);
    void add_points(t_kind kind, std::span<const t_point> points);
    uint32_t add_text(const std::string& text);
    uint32_t font_index();

    t_canvas& metrics_;
    t_point pos_;
    std::vector<t_op> ops_;
    // The rows each operation of ops_ may reach, [top, bottom), apart from
    // the rest: a band looks at every operation's rows and at the rest of
    // only those that reach it, and the band's thread, another core than
    // the one that wrote the list down, fetches a sixth of the memory.
    struct t_rows {
        int64_t top, bottom;
    };
    std::vector<t_rows> rows_;
    // The operations that draw a non-empty text, in order.
    std::vector<uint32_t> text_ops_;
    std::vector<t_point> points_;
    // Texts are kept in strings reused from pass to pass: text_count_ of
    // texts_ are in use.
    std::vector<std::string> texts_;
    std::size_t text_count_ = 0;
    std::vector<QImage> pictures_;
    std::vector<t_font> fonts_;
    t_line_bound line_bound_of_;
    std::vector<int> line_bound_;  // per font of fonts_
};

}  // namespace canvas
