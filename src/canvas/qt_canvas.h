#pragma once
// The calendar's canvas over a QPainter that the caller owns: the window's
// paint box, or a QImage in the tests and benchmarks.
//
// A display pass draws thousands of small shapes and texts, and at every tick
// of auto-zoom, so the canvas avoids QPainter's expensive general paths:
//  - rounded rectangles are assembled from four antialiased corner pieces,
//    rendered once per pen/brush/corner combination by QPainter itself, and
//    straight fills for the edges and the body; square rectangles and
//    axis-parallel lines are plain fills;
//  - on a QImage target in a 32-bit format with no transform, fills and
//    corner pieces are written straight into the image's pixels (so a window
//    that paints into a QImage and then blits it gets the fastest path);
//  - one QFont and QFontMetrics per face, size and style, and a laid-out
//    QStaticText with its width per text and font, are kept between passes;
//    on a directly written image a text is rendered once into a coverage
//    mask and then blended in any colour, which saves the glyph-by-glyph
//    work of QPainter at every pass;
//  - a text too large for a mask (the title of a block far larger than the
//    screen) is filled from its glyph outlines over its visible part only;
//  - a polygon of long axis-parallel runs (the 3D sunken edges) is rendered
//    by QPainter once with its runs cut short, and then drawn as fills;
//  - a picture drawn many times (the tiled background) is converted to the
//    target's format once, keyed by QImage::cacheKey();
//  - on a directly written image, fills and opaque pictures that cover whole
//    tiles of 32 x 32 pixels are held back per tile and written only when
//    something else is drawn over the tile, or at flush(): the bodies of
//    nested blocks cover one another, so most of what a pass fills is
//    covered again before anyone sees it (see qt_canvas_held_fills.cpp).
// Every shape is clipped to the target in 64-bit integers before anything
// is rasterised, so coordinates of hundreds of thousands of pixels cost
// nothing when the shape is wholly outside.
//
// Pen, brush and font stay as the last operation left them within a pass,
// like the classic canvas of a paint box; every begin() puts them back to
// their initial values, so that each pass draws as the first one did. A
// window should keep one canvas for its life and begin() it at every paint
// event: a canvas made afresh per pass starts with empty caches. The image
// holds every pixel drawn once flush() or end() has been called.
// On a widget the canvas writes the window's backing store directly when
// that is an image it can write (t_qt_buffered_canvas decides, and takes an
// image of the box's own otherwise): several times faster than QPainter.
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QImage>
#include <QTransform>
#include <QPolygon>
#include <QPolygonF>

#include "canvas/canvas.h"
#include "canvas/band_cuts.h"
#include "canvas/band_workers.h"
#include "canvas/drawing_list.h"
#include "canvas/text_mask_store.h"

#include <QPainter>

namespace canvas {

class t_qt_canvas : public t_canvas {
public:
    t_qt_canvas();
    // Begins at once on painter (see begin()).
    explicit t_qt_canvas(QPainter& painter);
    ~t_qt_canvas() override;
    t_qt_canvas(const t_qt_canvas&) = delete;
    t_qt_canvas& operator=(const t_qt_canvas&) = delete;

    // Draws through painter until end(). The painter must be active; the
    // canvas sets its pen, brush, font and render hints as it needs them.
    // While the canvas paints on a QImage, the image must not be copied or
    // resized (the same rule QPainter itself relies on), and it must stay
    // until end(): held-back fills are written there then. A canvas that
    // goes while begun ends its pass.
    void begin(QPainter& painter);
    // Writes what is held back and lets go of the painter.
    void end();

    // Whether a 32-bit image target may be written directly (the default);
    // off, everything goes through QPainter as on a widget. Takes effect at
    // the next begin().
    void set_direct_pixels(bool allowed) { direct_allowed_ = allowed; }
    // Whether fills over whole tiles of a directly written image may be held
    // back until flush() (the default); off, every fill is written at once.
    // Takes effect at the next begin().
    void set_held_fills(bool allowed) { held_allowed_ = allowed; }
    // Whether a text drawn on a directly written image gets its coverage
    // mask at its first drawing; off (the default), at its second, the
    // first going through QPainter, which is cheaper for a text seen once
    // but differs from the mask by one level in a few pixels.
    void set_masks_at_once(bool on) { masks_at_once_ = on; }
    // A store of masks that the canvas looks in before its own caches while
    // it writes directly, or none (null, the default). The masks it makes
    // meanwhile are kept for the store (take_made_masks()). Nothing may add
    // to the store while the canvas draws.
    void share_masks(const t_text_mask_store* store) { shared_masks_ = store; }
    struct t_made_mask {
        std::string key;  // t_text_mask_store::key_of()
        t_text_mask mask;
    };
    // Makes, ahead of a pass in bands, the mask of text in font for the
    // shared store (see take_made_masks()), or its outline if it is too
    // large for one; the font is loaded and the text laid out on this canvas, on the
    // calling thread. Needs no begin().
    void prepare_mask(const t_font& font, const std::string& text);
    // Whether text in font, of a pass the shared store lacks the mask of,
    // must be drawn before its mask pays: true only for a text this canvas
    // has neither drawn nor met before. For any other it keeps the mask (or
    // for a text too large for a mask, the outline) for the store
    // (take_made_masks()). Needs no begin().
    bool mask_to_make(const t_font& font, const std::string& text);
    // The masks made for the shared store since the last call.
    std::vector<t_made_mask> take_made_masks() { return std::exchange(made_masks_, {}); }

    // Writes what is held back, so that the image shows everything drawn.
    void flush() override;

    // Whether this pass writes its surface directly: an image in a 32-bit
    // format at one pixel per pixel, with at most a translation, such as a
    // window's backing store, and direct pixels allowed.
    bool writes_directly() const { return pixels_ != nullptr; }

    // The image a painter's engine draws on, where the painter's origin
    // lies in it, and the part of it the painter may reach.
    struct t_direct_surface {
        QImage* image = nullptr;
        uchar* bits = nullptr;
        int64_t stride = 0, dx = 0, dy = 0;
        QRect reach;
    };
    // While the pass writes directly: its surface.
    const t_direct_surface& surface() const { return surface_; }
    // The part of the surface this pass may draw on, in the painter's
    // coordinates.
    QRect reach() const;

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

    // A text longer than this many bytes is laid out only as far as it can
    // show: a message of a million characters costs what its visible start
    // costs.
    static constexpr std::size_t long_text_bytes = 1024;

    // The font's size in pixels for a size in points at the screen's logical
    // resolution (96 dpi when there is no screen).
    static int font_pixel_size(int points);
    // A height the lines of the font never exceed, known without loading
    // the font: three times its size in pixels and a little more.
    static int line_bound(const t_font& f);

    struct t_font_entry;
    // One surviving column (or row) of a shrunken polygon, standing for
    // count columns of the target from start on.
    struct t_axis_cell {
        int64_t start, count;
    };
    struct t_text_entry;
    struct t_corner_set;
    struct t_shape_run;
    struct t_shrunk_shape;

private:
    // A half-open pixel rectangle in 64-bit coordinates, so that sums of
    // saturated ints never overflow.
    struct t_box {
        int64_t left, top, right, bottom;
        bool empty() const { return right <= left || bottom <= top; }
    };

    static bool direct_surface(QPainter& painter, t_direct_surface& surface);

    t_box clipped(t_box b) const;
    void fill_box(t_box b, uint32_t argb);
    void write_fill(t_box b, uint32_t argb);
    // Streaming, for pixels nothing is drawn over next: the caller finishes
    // with store_fence().
    enum class t_stores : bool { ordinary, streaming };
    void copy_picture(t_box d, const QImage& source, int64_t x, int64_t y, t_stores stores);
    // Held tiles (qt_canvas_held_fills.cpp).
    void reset_tiles();
    bool hold_fill(t_box b, uint32_t argb);
    bool hold_picture(t_box d, const QImage& source, int64_t x, int64_t y);
    // Writes the held tiles that meet b: called before anything is drawn
    // there other than a held fill.
    void expose(t_box b);
    void write_tile(int64_t col, int64_t row);
    void write_held_pictures();
    // Whether held tile next (to the right of i) is written in one run with i.
    bool tile_continues(std::size_t i, std::size_t next) const;
    t_box tile_box(int64_t col, int64_t row) const;
    t_box tiles_box(int64_t c0, int64_t c1, int64_t r0, int64_t r1) const;
    // The parts of b round inner, which lies inside it: above, below, left, right.
    static std::array<t_box, 4> parts_round(t_box b, t_box inner);
    // The tiles wholly inside b, as [c0, c1) x [r0, r1); empty when none.
    bool whole_tiles(t_box b, int64_t& c0, int64_t& c1, int64_t& r0, int64_t& r1) const;
    void blit_part(int64_t x, int64_t y, const QImage& image, int sx, int sy, int w, int h);
    // Where the painter is to draw b, with the painter's smoothing set for
    // it: on a scaled painter each edge moved to the nearest edge of the
    // device's pixels, unsmoothed, so that boxes side by side share their
    // edge pixels' rows and columns whole; elsewhere b as it is.
    QRectF box_on_painter(t_box b);
    void draw_segment(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    bool polygon_by_runs(std::span<const t_point> points, int64_t l, int64_t t, int64_t r, int64_t b);
    void fallback_round_rect(t_box b, int corner_w, int corner_h);
    // The side of a held tile, in pixels.
    static constexpr int64_t held_tile_side = 32;
    // Whether a fill of round_rect() over b would hold back a whole tile.
    bool holds_a_tile(t_box b, int tx, int ty, int w) const;
    void write_round_rect(t_box b, const t_corner_set& c);
    t_font_entry& current_font();
    t_text_entry& text_entry(t_font_entry& f, const std::string& text);
    // A text about to be drawn in the current font: its mask from the shared
    // store, or else its entry in the canvas's own caches.
    struct t_text_to_draw {
        const t_text_mask* shared = nullptr;
        t_font_entry* font = nullptr;
        t_text_entry* entry = nullptr;
        int width = 0, height = 0, overhang = 0;
        // The text's key when the shared store was looked in.
        const std::string* key = nullptr;
    };
    t_text_to_draw text_to_draw(const std::string& text);
    // text, or for a long text starting at column x the start of it that
    // reaches past column right (in long_prefix_), or null when nothing of
    // it can show left of right.
    const std::string* shown_part(const std::string& text, int64_t x, int64_t right);
    void draw_laid_out(const t_font_entry& f, const t_text_entry& t, int64_t x, int64_t y);
    // The rows a text's glyphs may reach, about the rows of its cell, for a
    // font whose lines are height rows.
    static t_box glyph_rows(t_box ink, int height);
    // Whether a text at row y, and a box of rows [top, bottom) that goes
    // with it, lie so far from the surface that the current font's glyphs
    // cannot reach it: known without loading the font.
    bool rows_out_of_reach(int64_t y, int64_t top, int64_t bottom);
    void draw_text(const t_text_to_draw& text, int64_t x, int64_t y, const t_box* clip);
    bool make_sprite(t_font_entry& f, t_text_entry& t, const std::string* key);
    static bool fits_mask(const t_font_entry& f, const t_text_entry& t);
    void make_outline(const t_font_entry& f, t_text_entry& t);
    void fill_outline(const t_text_outline& outline, int64_t x, int64_t y, t_box clip, uint32_t argb);
    // The store's entry for a text too large for a mask: its outline,
    // made here if not yet.
    t_made_mask shared_outline(t_font_entry& f, t_text_entry& t, const std::string& key);
    // Keeps for the store (take_made_masks()) the mask of text in font,
    // made if not yet tried, or its outline if it is too large for one.
    void keep_for_store(const t_font& font, const std::string& text, t_font_entry& f, t_text_entry& t);
    void blit_sprite(const t_text_mask& mask, int64_t x, int64_t y, t_box clip, uint32_t argb);
    // byte_mul(argb, c) for every coverage c.
    const uint32_t* coverage_colours(uint32_t argb);
    const t_corner_set& corners(int corner_w, int corner_h, int pen_width);
    void use_pen_on_painter(bool antialias);
    // Turns the painter's smoothing of shapes on or off, only when it
    // changes: every call that draws through the painter says which it needs.
    void smooth_painter(bool on);
    void use_brush_on_painter();

    QPainter* painter_ = nullptr;
    t_box bounds_{0, 0, 0, 0};
    bool direct_allowed_ = true;
    // Set when the target is a 32-bit QImage that can be written directly.
    uint32_t* pixels_ = nullptr;
    t_direct_surface surface_;
    int64_t stride_ = 0;  // in pixels
    // Set when the painter only scales (a device pixel ratio above 1) and
    // moves to the device: boxes are then drawn with their edges on the
    // device's pixel edges (box_on_painter), by to_device_.
    bool snap_to_pixels_ = false;
    QTransform to_device_;
    bool painter_smooth_ = true;
    // Set when the painter moves or scales to the device (a widget below
    // the window's menu, a band of the window).
    bool painter_moved_ = false;

    // What is held back per tile: nothing (the image holds the tile's
    // pixels), a colour, or a part of held_picture_ with its top-left corner
    // at (tile_picture_x_, tile_picture_y_) of the picture.
    enum class t_tile : uint8_t { written, colour, picture };
    bool held_allowed_ = true;
    bool masks_at_once_ = false;
    const t_text_mask_store* shared_masks_ = nullptr;
    std::vector<t_made_mask> made_masks_;
    std::string key_scratch_;  // kept so that looking up allocates nothing
    std::string long_prefix_;
    // line_bound() of the last font size rows_out_of_reach() looked at.
    int bound_size_ = -1;
    int64_t bound_ = 0;
    bool holding_ = false;
    int64_t tile_cols_ = 0, tile_rows_ = 0;
    int64_t held_tiles_ = 0;
    std::vector<t_tile> tile_state_;
    std::vector<uint32_t> tile_colour_;
    std::vector<int32_t> tile_picture_x_, tile_picture_y_;
    QImage held_picture_;

    t_point pos_;

    std::vector<std::unique_ptr<t_font_entry>> fonts_;
    t_font_entry* last_font_ = nullptr;
    uint64_t use_clock_ = 0;

    std::vector<std::unique_ptr<t_corner_set>> corner_sets_;
    std::vector<std::unique_ptr<t_shrunk_shape>> shapes_;

    qint64 picture_key_ = 0;
    QImage converted_picture_;  // null when the picture needed no conversion
    bool picture_opaque_ = false;

    std::size_t sprite_bytes_ = 0;
    // byte_mul() of the last few colours masks were blended in, by coverage.
    struct t_coverage_colours {
        uint32_t argb = 0;
        bool set = false;
        std::array<uint32_t, 256> at_level{};
    };
    std::array<t_coverage_colours, 4> coverage_colours_{};
    std::size_t next_coverage_colours_ = 0;

    // What the painter was last given for text, so that runs of texts in
    // one font and colour do not reset it.
    const t_font_entry* painter_font_ = nullptr;
    uint32_t painter_text_colour_ = 0;
    bool painter_text_colour_set_ = false;

    // The coverage deltas of one row of a large text and where they lie.
    std::vector<float> scratch_cover_;
    std::vector<int32_t> scratch_cells_;
    std::vector<uint32_t> scratch_active_;

    std::vector<t_axis_cell> scratch_cols_, scratch_rows_;

    QPolygon scratch_points_;
    QPolygonF scratch_polygon_;
};

// A window's paint box as the canvas likes it best: one canvas for the
// window's life, drawing straight onto the window's backing store where the
// canvas can write it (a raster platform at one pixel per pixel), or else
// into an image of the box's size that is copied to the widget at the end of
// the pass. The image is kept between passes and made anew only when the
// size changes.
// A pass on a box of some height (the backing store, or the box's image,
// scaled or not) is first written down, then drawn in bands of rows on
// several threads at once, each band by a canvas of its own kept between
// passes, all of them drawing texts from the masks any of them made (the
// cores share the drawing; the result is the pixels one canvas drawing the
// whole box gives, but that a text's mask made on another thread may be
// one level apart in a few pixels; where QPainter draws, on a scaled
// screen, the very same pixels).
class t_qt_buffered_canvas {
public:
    t_qt_buffered_canvas();
    ~t_qt_buffered_canvas();

    // One pass for a w x h paint box: draw is called with the canvas, and
    // what it draws reaches target, a painter begun on the widget.
    // device_pixel_ratio is the widget's. If draw throws, the pass ends
    // without copying its image, and the exception goes on.
    template <class F>
    void paint(QPainter& target, int w, int h, double device_pixel_ratio, F&& draw)
    {
        t_canvas& canvas = begin(target, w, h, device_pixel_ratio);
        try {
            draw(canvas);
            end();
        } catch (...) {
            finish();
            throw;
        }
    }

    // Draws nothing: writes down the pass draw gives for a box of h rows and
    // makes ahead what its texts will need, so that when the pass comes its
    // text costs nothing new: each font is loaded and each text measured on
    // the box's canvas (this thread), the texts' masks (or outlines) made on
    // the bands' threads, each font on one of them. Meant for the idle time
    // before a pass that is known in advance, such as a zoom's next step.
    // Not while a pass is open. If draw throws, the exception goes on.
    template <class F>
    void prepare(int h, F&& draw)
    {
        ahead_->clear();
        try {
            draw(static_cast<t_canvas&>(*ahead_));
        } catch (...) {
            ahead_->clear();
            throw;
        }
        prepare_ahead(h);
    }

    // Off, every pass goes through the image, as on a scaled screen; takes
    // effect at the next pass.
    void set_direct_onto_target(bool allowed) { direct_onto_target_ = allowed; }
    // Whether the last pass went through the image.
    bool buffered() const { return buffered_; }
    // How many bands a pass straight onto the target is drawn in (one: by
    // the canvas alone, on the caller's thread), as far as its rows allow;
    // takes effect at the next pass. Without it, a box draws in as many
    // bands as the process has CPUs (at most six), a pass with too
    // little drawing to share in fewer (bands_worth()), and a pass that
    // meets texts it has not drawn before on one thread (draw_bands()).
    void set_bands(int bands);
    int bands() const { return bands_; }
    // How much drawing, by the last pass's time, each band of a box left to
    // choose its bands must have (default_band_work_us): a band's own cost
    // (its thread woken, its painter begun, every operation looked at) is
    // paid whatever it draws. 0: as many bands as the operations allow.
    static constexpr double default_band_work_us = 240;
    void set_band_work_us(double us) { band_work_us_ = us; }
    // How many bands the last pass was drawn in: 0 when it was not written
    // down (through the image, or too small a box for bands).
    int bands_drawn() const { return bands_drawn_; }

    t_qt_canvas& canvas() { return canvas_; }
    const QImage& image() const { return image_; }

    // The bands worth drawing a pass of operations written down in, with
    // at most most bands: a band's thread takes tens of microseconds to
    // wake and every band looks at every operation, so a pass with little
    // drawing is drawn in fewer bands, down to one.
    static int bands_worth(int most, std::size_t operations);

private:
    t_canvas& begin(QPainter& target, int w, int h, double device_pixel_ratio);
    // With canvas_ begun on surface, of which the pass may reach the rows
    // of reach (in the painter's coordinates): canvas_ itself, or the list
    // that is drawn in bands at end().
    t_canvas& canvas_or_list(const t_qt_canvas::t_direct_surface& surface, QRect reach);
    void end();
    void finish();
    void draw_bands();
    // Makes, on the bands' threads, the masks of the texts of the pass that
    // the shared store lacks: each font on one thread only, so that no font
    // is loaded and no text laid out once per band.
    void prepare_new_texts(const t_drawing_list& list, int64_t top, int64_t bottom, int n);
    // The masks of the pass written down by prepare() made ahead of it.
    void prepare_ahead(int h);
    // The bands' threads and canvases for n bands.
    void have_bands(int n);
    // Moves the masks the first n bands' canvases made into the shared store.
    void gather_made_masks(int n);
    // Whether a text of the pass lacks a mask the bands would have to make.
    bool meets_new_texts();
    // A band's rows drawn by its canvas; masks_at_once when the pass is in
    // bands (see draw_band()), off for a pass drawn on one thread.
    void draw_band(int band, int top, int bottom, bool masks_at_once);
    t_qt_canvas& band_canvas(int band);

    QImage image_;
    std::unique_ptr<QPainter> painter_;
    QPainter* target_ = nullptr;
    bool direct_onto_target_ = true;
    bool buffered_ = false;
    // The canvas of the image, of a pass in one band, and of the first band;
    // it measures the texts of a pass that is written down.
    t_qt_canvas canvas_;
    int bands_ = 1;
    bool bands_by_work_ = true;
    // The drawing time of the last pass, all bands together, in
    // microseconds, and whether it was drawn in bands: how many bands the
    // next is worth.
    double last_work_us_ = 0;
    bool last_in_bands_ = false;
    // The operations last_work_us_ drew, also when they were drawn from the
    // list on one thread (0 for a pass drawn at once, not written down): the
    // next pass's drawing is guessed per operation, so that a step that adds
    // a level of blocks is not taken for as light as the step before it.
    std::size_t last_work_operations_ = 0;
    // The last pass written down, by t_drawing_list::layout_digest().
    uint64_t last_layout_ = 0;
    double band_work_us_ = default_band_work_us;
    // A light pass drawn at once by canvas_, timed from its start.
    bool timing_direct_ = false;
    std::chrono::steady_clock::time_point direct_start_;
    int bands_drawn_ = 0;
    std::unique_ptr<t_drawing_list> list_;
    // A pass written down ahead of its time by prepare().
    std::unique_ptr<t_drawing_list> ahead_;
    bool listing_ = false;
    t_qt_canvas::t_direct_surface surface_;
    QRect reach_;
    // Whether the pass written down draws its texts from masks.
    bool texts_masked_ = false;
    // Bands end only at rows this many apart (see whole_pixel_rows()).
    int row_step_ = 1;
    // The canvases of the other bands, and their threads.
    std::vector<std::unique_ptr<t_qt_canvas>> band_canvases_;
    std::unique_ptr<t_band_workers> workers_;
    // The masks every band has made, looked in by every band.
    t_text_mask_store shared_masks_;
    // Which band makes the masks of each font (by t_text_mask_store::key_of
    // with no text), so that a font stays with one thread from pass to pass;
    // and, while a pass's new texts are prepared, each band's share.
    std::unordered_map<std::string, int> font_band_;
    struct t_text_ref {
        const t_font* font;
        const std::string* text;
    };
    std::vector<std::vector<t_text_ref>> to_prepare_;
    std::unordered_set<std::string> keys_seen_;
    std::string key_, font_key_;
    // Where the bands of the next pass are cut, as they are moved after
    // every pass so that each band takes about as long as the others.
    t_band_cuts cuts_;
};

}  // namespace canvas
