#pragma once
// Texts' coverage masks shared by the canvases that draw one pass in bands.
// A band's canvas looks here before its own caches: a text the cuts have
// moved into its band since the last pass is drawn from the mask another
// band made, without loading its font or laying it out again on this
// band's thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "canvas/canvas.h"

namespace canvas {

// A run of non-zero coverage in one row of a text's mask.
struct t_text_run {
    uint16_t row, start, len;
    uint32_t offset;  // into t_text_mask::coverage
};

// One straight piece of a glyph outline, from (x0, y0) to (x1, y1).
struct t_outline_edge {
    double x0, y0, x1, y1;
};

// A text too tall for a mask: its glyph outlines as straight segments,
// relative to its top-left corner, and the rows they span.
struct t_text_outline {
    std::vector<t_outline_edge> edges;
    double top = 0, bottom = 0;
};

// A text's coverage mask, with what placing the text needs.
struct t_text_mask {
    int width = 0;     // the text's advance
    int height = 0;    // its font's line height
    int overhang = 0;  // how far its glyphs may reach beyond the advance
    // Where the mask's top-left corner lies from the text's.
    int dx = 0, dy = 0;
    std::vector<t_text_run> runs;
    std::vector<uint8_t> coverage;
    // Instead of runs, for a text too tall for a mask: filled from its
    // outline, made once for every band.
    std::shared_ptr<const t_text_outline> outline;

    std::size_t bytes() const
    {
        return coverage.size() + runs.size() * sizeof(t_text_run) +
               (outline ? outline->edges.size() * sizeof(t_outline_edge) : 0);
    }
};

class t_text_mask_store {
public:
    // Writes into key what names a text in a font (its colour aside); key
    // keeps its storage, so a canvas can look up without allocating.
    static void key_of(const t_font& font, std::string_view text, std::string& key);

    // Only reads: several threads may look up at once while nothing adds.
    const t_text_mask* find(const std::string& key) const;

    // Keeps mask under key unless one is kept there already. When the store
    // has grown beyond its bound it starts afresh: masks are quickly made
    // again, and tracking their ages would cost every lookup.
    void add(std::string key, t_text_mask mask);

    // Starts afresh now if bytes more would take the store beyond its
    // bound: masks about to be added together then all stay.
    void make_room(std::size_t bytes);

    std::size_t size() const { return masks_.size(); }
    std::size_t bytes() const { return bytes_; }

private:
    std::unordered_map<std::string, t_text_mask> masks_;
    std::size_t bytes_ = 0;
};

}  // namespace canvas
