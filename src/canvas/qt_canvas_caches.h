#pragma once
// What the canvas keeps between passes: fonts with their laid-out texts and
// coverage masks, and the corner pieces of rounded rectangles.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QStaticText>
#include <QString>

#include "canvas/qt_canvas.h"
#include "canvas/text_mask_store.h"

namespace canvas {

// The canvas's small caches keep their entries in use at the front, one place
// nearer at each hit: a pass uses few. The entry that matches, or none.
template <class T, class Match>
T* find_moving_forward(std::vector<std::unique_ptr<T>>& entries, Match matches)
{
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!matches(*entries[i]))
            continue;
        if (i > 0) {
            std::swap(entries[i], entries[i - 1]);
            --i;
        }
        return entries[i].get();
    }
    return nullptr;
}

struct t_qt_canvas::t_text_entry {
    QString text;
    int width = 0;
    bool prepared = false;
    QStaticText laid_out;
    int draws = 0;
    // Whether mask_to_make() has been asked about it.
    bool met = false;
    // The text's coverage mask.
    bool sprite_tried = false;
    bool has_sprite = false;
    t_text_mask mask;
    // For a text too large for a mask: its glyph outlines.
    bool outline_made = false;
    std::shared_ptr<const t_text_outline> outline;
};

struct t_qt_canvas::t_font_entry {
    std::string name;
    int size = 0;
    t_font_style style = 0;
    QFont font;
    QFontMetrics metrics{QFont()};
    int height = 0;
    int overhang = 0;  // how far italic glyphs may reach beyond their advance
    double ascent = 0;       // from the cell's top to the baseline
    bool decorated = false;  // underlined or struck out
    uint64_t last_use = 0;
    std::unordered_map<std::string, t_text_entry> texts;
};

// A stretch of one row of a corner piece: copied when opaque, blended
// otherwise; transparent pixels have no run at all.
struct t_corner_run {
    uint8_t row, start, len;
    bool opaque;
};

struct t_qt_canvas::t_corner_set {
    int corner_w = 0, corner_h = 0, pen_width = 0;
    uint32_t pen = 0, brush = 0;
    bool filled = false;
    int tx = 0, ty = 0;  // size of one corner piece
    // A whole (2 tx) x (2 ty) rounded rectangle: its quadrants are the four
    // corner pieces of any larger one with the same corners and pen.
    QImage image;
    const uint32_t* bits = nullptr;
    int64_t stride = 0;  // in pixels
    // Per quadrant (top-left, top-right, bottom-left, bottom-right), offsets
    // within the quadrant.
    std::array<std::vector<t_corner_run>, 4> runs;
};

// A run of one colour in one row of a shrunken polygon's rendering.
struct t_qt_canvas::t_shape_run {
    int32_t row, col, len;
    uint32_t argb;
};

// A polygon with its long runs cut short, rendered once by QPainter.
struct t_qt_canvas::t_shrunk_shape {
    std::vector<t_point> points;
    uint32_t pen = 0, brush = 0;
    bool filled = false;
    std::vector<t_shape_run> runs;
};

}  // namespace canvas
