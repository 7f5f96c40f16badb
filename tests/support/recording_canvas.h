#pragma once
// A canvas for tests that draws nothing and records every call, with the pen,
// brush and font as they stood at that moment. Text metrics are fixed and
// independent of any installed font: a text is 2 x the font size high and
// size x its length wide, so expected positions can be worked out by hand.
#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

#include "canvas/canvas.h"

namespace test_support {

struct t_call {
    std::string op;                        // the canvas operation's name
    std::vector<int> args;                 // its integer arguments in order
    std::vector<canvas::t_point> points; // polyline and polygon
    std::string text;                      // text operations
    canvas::t_colour colour = 0;         // set_pixel
    canvas::t_pen pen;
    canvas::t_brush brush;
    canvas::t_font font;
};

class t_recording_canvas : public canvas::t_canvas {
public:
    std::vector<t_call> calls;

    static int height_of(int font_size) { return font_size * 2; }
    static int width_of(int font_size, const std::string& text)
    {
        return font_size * static_cast<int>(text.size());
    }

    int text_height(const std::string& text) override
    {
        record("text_height", {}, text);
        return height_of(font.size);
    }
    int text_width(const std::string& text) override
    {
        record("text_width", {}, text);
        return width_of(font.size, text);
    }
    void polyline(std::span<const canvas::t_point> points) override
    {
        record("polyline", {}, {}).points.assign(points.begin(), points.end());
    }
    void polygon(std::span<const canvas::t_point> points) override
    {
        record("polygon", {}, {}).points.assign(points.begin(), points.end());
    }
    void rectangle(int x1, int y1, int x2, int y2) override { record("rectangle", {x1, y1, x2, y2}); }
    void round_rect(int x1, int y1, int x2, int y2, int cw, int ch) override
    {
        record("round_rect", {x1, y1, x2, y2, cw, ch});
    }
    void ellipse(int x1, int y1, int x2, int y2) override { record("ellipse", {x1, y1, x2, y2}); }
    void move_to(int x, int y) override { record("move_to", {x, y}); }
    void line_to(int x, int y) override { record("line_to", {x, y}); }
    void set_pixel(int x, int y, canvas::t_colour c) override { record("set_pixel", {x, y}).colour = c; }
    void fill_rect(const canvas::t_rect& r) override
    {
        record("fill_rect", {r.left, r.top, r.right, r.bottom});
    }
    void text_rect(const canvas::t_rect& r, int x, int y, const std::string& text) override
    {
        record("text_rect", {r.left, r.top, r.right, r.bottom, x, y}, text);
    }
    void text_out(int x, int y, const std::string& text) override { record("text_out", {x, y}, text); }
    void draw(int x, int y, const QImage& picture) override
    {
        record("draw", {x, y, picture.width(), picture.height()});
    }

    // The calls that drew (measurements left out), or only those of one name.
    std::vector<t_call> drawing() const
    {
        std::vector<t_call> out;
        for (const t_call& c : calls)
            if (c.op != "text_height" && c.op != "text_width")
                out.push_back(c);
        return out;
    }
    std::vector<t_call> of(const std::string& op) const
    {
        std::vector<t_call> out;
        for (const t_call& c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }
    std::vector<std::string> ops() const
    {
        std::vector<std::string> out;
        for (const t_call& c : drawing())
            out.push_back(c.op);
        return out;
    }
    int count(const std::string& op) const
    {
        return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                               [&](const t_call& c) { return c.op == op; }));
    }
    void clear() { calls.clear(); }

private:
    t_call& record(const char* op, std::vector<int> args, std::string text = {})
    {
        calls.push_back(t_call{op, std::move(args), {}, std::move(text), 0, pen, brush, font});
        return calls.back();
    }
};

}  // namespace test_support
