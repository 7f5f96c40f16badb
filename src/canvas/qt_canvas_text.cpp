// Text: fonts and laid-out texts kept between passes, and on a directly
// written image a coverage mask per text blended in any colour.
#include "canvas/qt_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStaticText>

#include "canvas/qt_canvas_caches.h"
#include "canvas/qt_canvas_pixels.h"

namespace canvas {

using namespace detail;

namespace {

// Bounds on what the caches may hold: a long zoom session passes through
// many title sizes, and messages come and go.
// Enough for every size a held auto-zoom passes through from one limit to
// the other (about 150 faces and sizes), so that zooming back over sizes
// seen before finds them loaded.
constexpr std::size_t max_fonts = 256;
constexpr std::size_t max_texts_per_font = 4096;
constexpr std::size_t max_sprite_bytes = 24u << 20;

// Texts larger than this get no mask (it would be large): on a directly
// written image they are filled from their glyph outlines, elsewhere
// QPainter draws them.
constexpr int max_sprite_height = 160;
// A mask's runs hold 16-bit columns; a text wider than that is longer than
// any that shows on a screen and is laid out only in part (shown_part()).
constexpr int max_sprite_width = 65535;
// A long text is laid out from its start, this many bytes at first, twice
// as many at each try, until it reaches past the visible part.
constexpr std::size_t first_prefix_bytes = 256;

// Room round a text's cell for glyphs that reach beyond it.
constexpr int sprite_pad_y = 2;

// The largest font the canvas asks for; far above any title a block that is
// still drawn can need.
constexpr int max_font_pixels = 32767;

}  // namespace

int t_qt_canvas::font_pixel_size(int points)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    const long px = std::lround(points * dpi / 72.0);
    return static_cast<int>(std::clamp<long>(px, 1, max_font_pixels));
}

int t_qt_canvas::line_bound(const t_font& f) { return 3 * font_pixel_size(f.size) + 8; }

bool t_qt_canvas::rows_out_of_reach(int64_t y, int64_t top, int64_t bottom)
{
    // As in glyph_rows(), with the bound for the line height, worked out
    // once per size rather than at every text.
    if (font.size != bound_size_) {
        bound_size_ = font.size;
        bound_ = line_bound(font);
    }
    const int64_t h = bound_;
    const auto misses = [this](int64_t a, int64_t b) { return b <= bounds_.top || a >= bounds_.bottom; };
    return misses(y - h, y + 2 * h) && misses(std::min(top, bottom), std::max(top, bottom));
}

t_qt_canvas::t_font_entry& t_qt_canvas::current_font()
{
    if (last_font_ && last_font_->size == font.size && last_font_->style == font.style &&
        last_font_->name == font.name)
        return *last_font_;
    for (auto& f : fonts_) {
        if (f->size == font.size && f->style == font.style && f->name == font.name) {
            f->last_use = ++use_clock_;
            last_font_ = f.get();
            return *f;
        }
    }
    if (fonts_.size() >= max_fonts) {
        auto oldest = std::min_element(fonts_.begin(), fonts_.end(),
                                       [](const auto& a, const auto& b) { return a->last_use < b->last_use; });
        if (oldest->get() == painter_font_)
            painter_font_ = nullptr;
        fonts_.erase(oldest);
    }
    auto f = std::make_unique<t_font_entry>();
    f->name = font.name;
    f->size = font.size;
    f->style = font.style;
    f->font = QFont(QString::fromStdString(font.name));
    f->font.setPixelSize(font_pixel_size(font.size));
    f->font.setBold(font.style & fs_bold);
    f->font.setItalic(font.style & fs_italic);
    f->font.setUnderline(font.style & fs_underline);
    f->font.setStrikeOut(font.style & fs_strikeout);
    f->metrics = QFontMetrics(f->font);
    f->height = f->metrics.height();
    f->ascent = QFontMetricsF(f->font).ascent();
    f->decorated = font.style & (fs_underline | fs_strikeout);
    f->overhang = (font.style & fs_italic) ? f->height / 2 + 1 : f->height / 8 + 1;
    f->last_use = ++use_clock_;
    last_font_ = f.get();
    fonts_.push_back(std::move(f));
    return *last_font_;
}

t_qt_canvas::t_text_entry& t_qt_canvas::text_entry(t_font_entry& f, const std::string& text)
{
    auto it = f.texts.find(text);
    if (it != f.texts.end())
        return it->second;
    if (f.texts.size() >= max_texts_per_font)
        f.texts.clear();
    t_text_entry& e = f.texts[text];
    e.text = QString::fromUtf8(text.data(), qsizetype(text.size()));
    e.width = f.metrics.horizontalAdvance(e.text);
    return e;
}

int t_qt_canvas::text_height(const std::string&) { return current_font().height; }

int t_qt_canvas::text_width(const std::string& text)
{
    if (text.empty())
        return 0;
    t_font_entry& f = current_font();
    return text_entry(f, text).width;
}

namespace {

void prepare_layout(QStaticText& laid_out, const QString& text, const QFont& font)
{
    laid_out.setTextFormat(Qt::PlainText);
    laid_out.setPerformanceHint(QStaticText::AggressiveCaching);
    laid_out.setText(text);
    laid_out.prepare(QTransform(), font);
}

}  // namespace

bool t_qt_canvas::fits_mask(const t_font_entry& f, const t_text_entry& t)
{
    return f.height + 2 * sprite_pad_y <= max_sprite_height && t.width + 2 * f.overhang <= max_sprite_width;
}

void t_qt_canvas::prepare_mask(const t_font& wanted, const std::string& text)
{
    font = wanted;
    t_font_entry& f = current_font();
    keep_for_store(wanted, text, f, text_entry(f, text));
}

void t_qt_canvas::keep_for_store(const t_font& wanted, const std::string& text, t_font_entry& f, t_text_entry& t)
{
    t_text_mask_store::key_of(wanted, text, key_scratch_);
    if (!fits_mask(f, t))
        made_masks_.push_back(shared_outline(f, t, key_scratch_));
    else if (t.has_sprite)
        made_masks_.push_back({key_scratch_, t.mask});
    else if (!t.sprite_tried)
        make_sprite(f, t, &key_scratch_);
}

bool t_qt_canvas::mask_to_make(const t_font& wanted, const std::string& text)
{
    font = wanted;
    t_font_entry& f = current_font();
    t_text_entry& t = text_entry(f, text);
    // Threads loading fonts wait on each other, so the bands should find
    // every text of the pass in the store, made here where the font is
    // loaded already: a text too large for a mask as its outline; a text
    // drawn before as its mask, which pays from the second drawing on; and a
    // text an earlier pass met and did not draw, which lies beside the box
    // in the rows the pass covers. Only a text never drawn nor met is left
    // to be drawn first.
    const bool seen_before = t.draws > 0 || t.met;
    t.met = true;
    if (fits_mask(f, t) && !t.has_sprite && !seen_before)
        return true;
    keep_for_store(wanted, text, f, t);
    return false;
}

t_qt_canvas::t_made_mask t_qt_canvas::shared_outline(t_font_entry& f, t_text_entry& t, const std::string& key)
{
    if (!t.outline_made)
        make_outline(f, t);
    t_made_mask made{key, {}};
    made.mask.width = t.width;
    made.mask.height = f.height;
    made.mask.overhang = f.overhang;
    made.mask.outline = t.outline;
    return made;
}

bool t_qt_canvas::make_sprite(t_font_entry& f, t_text_entry& t, const std::string* key)
{
    t.sprite_tried = true;
    const int pad_x = f.overhang;
    const int w = t.width + 2 * pad_x, h = f.height + 2 * sprite_pad_y;
    if (h > max_sprite_height || w > max_sprite_width || w <= 0)
        return false;
    if (sprite_bytes_ > max_sprite_bytes) {
        // Start afresh rather than track ages: a pass fills it again at once.
        for (auto& font_entry : fonts_)
            for (auto& [text, entry] : font_entry->texts) {
                entry.sprite_tried = entry.has_sprite = false;
                entry.mask = {};
                entry.outline_made = false;
                entry.outline.reset();
            }
        sprite_bytes_ = 0;
        t.sprite_tried = true;
    }
    QImage image(w, h, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter p(&image);
        // As on the target: decorations (underline, strikeout) are drawn as
        // shapes and follow the shape hint.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setFont(f.font);
        p.setPen(QColor(0, 0, 0, 255));
        QStaticText laid_out;
        prepare_layout(laid_out, t.text, f.font);
        p.drawStaticText(QPointF(pad_x, sprite_pad_y), laid_out);
    }
    t_text_mask& mask = t.mask;
    mask.width = t.width;
    mask.height = f.height;
    mask.overhang = f.overhang;
    mask.dx = -pad_x;
    mask.dy = -sprite_pad_y;
    for (int j = 0; j < h; ++j) {
        const uchar* row = image.constScanLine(j);
        int i = 0;
        while (i < w) {
            if (row[i] == 0) {
                ++i;
                continue;
            }
            int e = i + 1;
            while (e < w && row[e] != 0)
                ++e;
            mask.runs.push_back({uint16_t(j), uint16_t(i), uint16_t(e - i), uint32_t(mask.coverage.size())});
            mask.coverage.insert(mask.coverage.end(), row + i, row + e);
            i = e;
        }
    }
    t.has_sprite = true;
    sprite_bytes_ += mask.bytes();
    if (key)
        made_masks_.push_back({*key, mask});
    return true;
}

namespace {

// source_over() of an opaque colour at coverage cov[i] onto dst[i], for n
// pixels, given the colour at every coverage (at_level): the colour at full
// coverage is at_level[255], and byte_mul(x, 0) is 0. Four pixels at a time
// where SSE2 is there, with the very arithmetic of byte_mul() in each
// channel's 16 bits and the same 32-bit sums.
inline void blend_covered(uint32_t* dst, const uint8_t* cov, int64_t n, const uint32_t* at_level)
{
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), full = _mm_set1_epi8(char(0xFF));
    for (; i + 4 <= n; i += 4) {
        uint32_t four = 0;
        std::memcpy(&four, cov + i, 4);
        // 255 - c for each pixel, in each of its four channels.
        __m128i rest = _mm_sub_epi8(full, _mm_cvtsi32_si128(int(four)));
        rest = _mm_unpacklo_epi8(rest, rest);
        rest = _mm_unpacklo_epi16(rest, rest);
        const __m128i rest_lo = _mm_unpacklo_epi8(rest, zero), rest_hi = _mm_unpackhi_epi8(rest, zero);
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), rest_lo);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), rest_hi);
        lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), half), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), half), 8);
        const __m128i covered = _mm_set_epi32(int(at_level[cov[i + 3]]), int(at_level[cov[i + 2]]),
                                              int(at_level[cov[i + 1]]), int(at_level[cov[i]]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi32(_mm_packus_epi16(lo, hi), covered));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t c = cov[i];
        dst[i] = at_level[c] + byte_mul(dst[i], 255 - c);
    }
}

}  // namespace

const uint32_t* t_qt_canvas::coverage_colours(uint32_t argb)
{
    // The (opaque) colour at every level of coverage, worked out once per
    // colour: a mask's pixels are mostly partly covered, and a pass's texts
    // take turns among a few colours (titles, messages, today's).
    for (const t_coverage_colours& kept : coverage_colours_)
        if (kept.set && kept.argb == argb)
            return kept.at_level.data();
    t_coverage_colours& made = coverage_colours_[next_coverage_colours_];
    next_coverage_colours_ = (next_coverage_colours_ + 1) % coverage_colours_.size();
    for (uint32_t c = 0; c < 256; ++c)
        made.at_level[c] = byte_mul(argb, c);
    made.argb = argb;
    made.set = true;
    return made.at_level.data();
}

void t_qt_canvas::blit_sprite(const t_text_mask& mask, int64_t x, int64_t y, t_box clip, uint32_t argb)
{
    const uint32_t* at_level = coverage_colours(argb);
    const int64_t ox = x + mask.dx, oy = y + mask.dy;
    for (const t_text_run& r : mask.runs) {
        const int64_t py = oy + r.row;
        if (py < clip.top || py >= clip.bottom)
            continue;
        int64_t a = ox + r.start, e = a + r.len;
        const uint8_t* cov = mask.coverage.data() + r.offset;
        if (a < clip.left) {
            cov += clip.left - a;
            a = clip.left;
        }
        e = std::min(e, clip.right);
        uint32_t* dst = pixels_ + py * stride_;
        blend_covered(dst + a, cov, e - a, at_level);
    }
}

void t_qt_canvas::draw_laid_out(const t_font_entry& f, const t_text_entry& t, int64_t x, int64_t y)
{
    // On a painter that moves or scales to the device (a widget inside its
    // window, a screen with a device pixel ratio above 1) Qt places the
    // underline and strikeout of a QStaticText away from the text (along
    // with the move, far below it when scaled); plain drawing puts them
    // right, at the baseline that QStaticText's top-left origin implies.
    smooth_painter(true);
    if (painter_moved_ && f.decorated) {
        painter_->drawText(QPointF(double(x), double(y) + f.ascent), t.text);
        return;
    }
    painter_->drawStaticText(QPointF(double(x), double(y)), t.laid_out);
}

t_qt_canvas::t_box t_qt_canvas::glyph_rows(t_box ink, int height)
{
    // Glyphs may reach beyond the text's cell, by less than a line height:
    // a text whose cell lies just outside the surface may still show on it.
    return {ink.left, ink.top - height, ink.right, ink.bottom + height};
}

t_qt_canvas::t_text_to_draw t_qt_canvas::text_to_draw(const std::string& text)
{
    const std::string* key = nullptr;
    if (pixels_ && shared_masks_) {
        t_text_mask_store::key_of(font, text, key_scratch_);
        key = &key_scratch_;
        if (const t_text_mask* m = shared_masks_->find(key_scratch_))
            return {m, nullptr, nullptr, m->width, m->height, m->overhang, key};
    }
    t_font_entry& f = current_font();
    t_text_entry& t = text_entry(f, text);
    return {nullptr, &f, &t, t.width, f.height, f.overhang, key};
}

const std::string* t_qt_canvas::shown_part(const std::string& text, int64_t x, int64_t right)
{
    if (text.size() <= long_text_bytes)
        return &text;
    // Glyphs are placed from the text's start on: a start that reaches well
    // past the right edge has every visible glyph where the whole text has
    // it, and only those near its cut, out of sight, shaped otherwise.
    t_font_entry& f = current_font();
    const int64_t needed = right - x + 2 * (int64_t(f.height) + f.overhang);
    if (needed <= 0)
        return nullptr;
    for (std::size_t bytes = first_prefix_bytes; bytes < text.size(); bytes *= 2) {
        std::size_t cut = bytes;
        while (cut > 0 && (uint8_t(text[cut]) & 0xC0) == 0x80)
            --cut;  // not inside a character
        long_prefix_.assign(text, 0, cut);
        if (text_entry(f, long_prefix_).width >= needed)
            return &long_prefix_;
    }
    return &text;
}

void t_qt_canvas::draw_text(const t_text_to_draw& d, int64_t x, int64_t y, const t_box* clip)
{
    t_box reach = glyph_rows({x - d.overhang - d.height, y, x + d.width + d.overhang + d.height, y + d.height}, d.height);
    if (clip)
        reach = {std::max(reach.left, clip->left), std::max(reach.top, clip->top), std::min(reach.right, clip->right),
                 std::min(reach.bottom, clip->bottom)};
    expose(reach);
    if (d.shared) {
        if (d.shared->outline)
            fill_outline(*d.shared->outline, x, y, clip ? *clip : bounds_, argb_of(font.color));
        else
            blit_sprite(*d.shared, x, y, clip ? *clip : bounds_, argb_of(font.color));
        return;
    }
    t_font_entry& f = *d.font;
    t_text_entry& t = *d.entry;
    // A mask pays from the second drawing on: a text seen only once (or a
    // canvas made afresh for every pass) is drawn as laid out.
    if (t.draws < 2)
        ++t.draws;
    if (pixels_ && !fits_mask(f, t)) {
        if (!t.outline_made)
            make_outline(f, t);
        fill_outline(*t.outline, x, y, clip ? *clip : bounds_, argb_of(font.color));
        return;
    }
    // Qt draws the decorations of a QStaticText off their place on a moved
    // painter, and plain drawing puts them a pixel apart from a mask's:
    // decorated texts come from their mask at once wherever one can be used.
    // A text whose mask was made ahead (for the shared store) is drawn from it.
    if (pixels_ && (t.draws >= 2 || masks_at_once_ || t.has_sprite || (f.decorated && painter_moved_))) {
        if (!t.sprite_tried)
            make_sprite(f, t, d.key);
        if (t.has_sprite) {
            blit_sprite(t.mask, x, y, clip ? *clip : bounds_, argb_of(font.color));
            return;
        }
    }
    if (!t.prepared) {
        prepare_layout(t.laid_out, t.text, f.font);
        t.prepared = true;
    }
    if (painter_font_ != &f) {
        painter_->setFont(f.font);
        painter_font_ = &f;
    }
    const uint32_t colour = argb_of(font.color);
    if (!painter_text_colour_set_ || painter_text_colour_ != colour) {
        painter_->setPen(QColor::fromRgb(colour));
        painter_text_colour_ = colour;
        painter_text_colour_set_ = true;
    }
    if (clip) {
        painter_->save();
        painter_->setClipRect(QRect(int(clip->left), int(clip->top), int(clip->right - clip->left),
                                    int(clip->bottom - clip->top)),
                              Qt::IntersectClip);
        draw_laid_out(f, t, x, y);
        painter_->restore();
    } else {
        draw_laid_out(f, t, x, y);
    }
}

void t_qt_canvas::text_out(int x, int y, const std::string& text)
{
    if (!painter_ || text.empty() || rows_out_of_reach(y, y, y))
        return;
    const std::string* shown = shown_part(text, x, bounds_.right);
    if (!shown)
        return;
    const t_text_to_draw d = text_to_draw(*shown);
    const t_box cell{x, y, int64_t(x) + d.width, int64_t(y) + d.height};
    if (brush.style == t_brush_style::solid)
        fill_box(cell, argb_of(brush.color));
    const t_box ink{cell.left - d.overhang, cell.top, cell.right + d.overhang, cell.bottom};
    if (clipped(glyph_rows(ink, d.height)).empty())
        return;
    draw_text(d, x, y, nullptr);
}

void t_qt_canvas::text_rect(const t_rect& r, int x, int y, const std::string& text)
{
    if (!painter_ || rows_out_of_reach(y, r.top, r.bottom))
        return;
    const t_box box{r.left, r.top, r.right, r.bottom};
    if (brush.style == t_brush_style::solid)
        fill_box(box, argb_of(brush.color));
    if (text.empty() || box.empty() || clipped(box).empty())
        return;
    const std::string* shown = shown_part(text, x, std::min(box.right, bounds_.right));
    if (!shown)
        return;
    const t_text_to_draw d = text_to_draw(*shown);
    const t_box ink{int64_t(x) - d.overhang, y, int64_t(x) + d.width + d.overhang, int64_t(y) + d.height};
    const t_box rows = glyph_rows(ink, d.height);
    const t_box visible = clipped({std::max(rows.left, box.left), std::max(rows.top, box.top),
                                   std::min(rows.right, box.right), std::min(rows.bottom, box.bottom)});
    if (visible.empty())
        return;
    const bool within = ink.left >= box.left && ink.top >= box.top && ink.right <= box.right &&
                        ink.bottom <= box.bottom;
    if (within) {
        draw_text(d, x, y, nullptr);
    } else {
        const t_box c = clipped(box);
        draw_text(d, x, y, &c);
    }
}

}  // namespace canvas
