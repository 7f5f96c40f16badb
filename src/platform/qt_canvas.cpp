/*
 * Draws shapes, text and pictures through a QPainter, and writes 32-bit pixels straight into the
 * target image when begin() finds that the painter's state allows it. begin() sets the visible
 * bounds and the pixel pointer that the drawing calls rely on; after end() they draw nothing. Most
 * shapes come down to clipped box fills and cached corner pieces, and QPainter takes the cases
 * left over. Fonts, measured texts, coverage masks, corners and the last converted picture outlive
 * a pass, within limits. Pen and font on the painter are shared by shapes and text, so code that
 * changes them must keep the trackers for text true.
 */
#include "platform/qt_canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwchar>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>
#include <QScreen>
#include <QStaticText>

namespace platform {

namespace {

// Bounds on what the caches may hold: a long zoom session passes through
// many title sizes, and messages come and go.
constexpr std::size_t max_fonts = 48;
// Reaching this empties the font's whole text table, not just one entry.
constexpr std::size_t max_texts_per_font = 4096;
// At this count the set at the back goes; hits move a set forward one place, so the back holds
// those seldom used.
constexpr std::size_t max_corner_sets = 64;
// 24 MiB of masks and runs. It is tested before a mask is made, so the count may pass it by one
// mask.
constexpr std::size_t max_sprite_bytes = 24u << 20;

// Texts larger than this are left to QPainter: few of them are ever on
// screen, and their masks would be large.
constexpr int max_sprite_height = 160;
// With the height limit, this also keeps the rows, starts and lengths of t_text_run within 16
// bits.
constexpr int max_sprite_width = 4096;
// Room round a text's cell for glyphs that reach beyond it.
constexpr int sprite_pad_y = 2;

// The largest font the canvas asks for; far above any title a block that is
// still drawn can need.
constexpr int max_font_pixels = 32767;

// Shapes whose corners all lie within this distance of the origin are given
// to QPainter as they are; larger ones are clipped by us first, so that the
// rasteriser's fixed-point coordinates can never overflow.
constexpr int64_t painter_safe_coord = 1 << 22;

uint32_t argb_of(t_colour c)
{
    // Alpha is always 255, so the same word is right for both premultiplied and alpha-less 32-bit
    // images.
    return 0xFF000000u | (red_of(c) << 16) | (green_of(c) << 8) | blue_of(c);
}

QColor qcolour(t_colour c) { return QColor(red_of(c), green_of(c), blue_of(c)); }

// Source-over of one premultiplied pixel, with the rounding of Qt's raster
// engine, so that blitted corner pieces match what QPainter draws.
inline uint32_t byte_mul(uint32_t x, uint32_t a)
{
    // Two channels are multiplied at once, each with eight spare bits above it for the product.
    // Adding the product's own high byte and 128 before the shift divides by 255 with rounding:
    // 200 at a = 128 gives 25600, then 25600 + 100 + 128 = 25828, and 25828 >> 8 = 100.
    uint32_t t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    // Alpha and green are not shifted back down: the high bytes of their products already lie
    // where these channels belong.
    x = (x + ((x >> 8) & 0xff00ffu) + 0x800080u);
    x &= 0xff00ff00u;
    return x | t;
}

inline uint32_t source_over(uint32_t dst, uint32_t src)
{
    const uint32_t a = src >> 24;
    if (a == 255)
        return src;
    if (a == 0)
        return dst;
    // The sum cannot carry from one channel into the next, because a premultiplied channel is at
    // most its alpha. Half-covered white, 0x80808080, over opaque white gives 128 + 127 = 255 in
    // each channel.
    return src + byte_mul(dst, 255 - a);
}

// A tile's rows lie far apart in the image, so ordinary stores first read
// every destination line from memory; streaming stores skip that read, which
// takes about a third off tiling the background. Callers finish with
// store_fence().
void copy_row(uint32_t* dst, const uint32_t* src, int64_t n)
{
    int64_t i = 0;
#if defined(__SSE2__)
    // The streaming store faults on an address that is not a multiple of 16, so up to three single
    // pixels go first. The source may lie at any address, as it is read with an unaligned load.
    while (i < n && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0) {
        dst[i] = src[i];
        ++i;
    }
    for (; i + 4 <= n; i += 4)
        _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
#endif
    for (; i < n; ++i)
        dst[i] = src[i];
}

void store_fence()
{
#if defined(__SSE2__)
    // Streaming stores are weakly ordered; the fence puts them before whatever is stored
    // afterwards. One fence after the last row serves the whole picture.
    _mm_sfence();
#endif
}

int64_t floor_div(__int128 a, __int128 b)
{
    // b > 0
    __int128 q = a / b;
    // C++ division cuts towards zero, so a negative quotient with a remainder needs one less: -7 /
    // 2 gives -3, and the floor is -4.
    if ((a % b != 0) && (a < 0))
        --q;
    return static_cast<int64_t>(q);
}

}  // namespace

// A run of non-zero coverage in one row of a text's mask.
struct t_text_run {
    uint16_t row, start, len;
    uint32_t offset;  // into t_text_entry::coverage
};

// One text in one font, completed in stages: the width when the entry is made, the layout when
// QPainter first draws it, and the mask when a direct target draws it again. The colour is no part
// of it.
struct t_qt_canvas::t_text_entry {
    QString text;
    int width = 0;
    bool prepared = false;
    QStaticText laid_out;
    // Stops counting at 2, which is all draw_text() needs to know.
    int draws = 0;
    // The text's coverage mask, relative to its top-left corner.
    bool sprite_tried = false;
    // False while sprite_tried is true means that the text is too large for a mask; later drawings
    // then go to QPainter without a new attempt.
    bool has_sprite = false;
    // Where the mask's corner lies from the text's own corner; negative, since the mask has
    // padding on every side.
    int sprite_dx = 0, sprite_dy = 0;
    std::vector<t_text_run> runs;
    std::vector<uint8_t> coverage;
};

struct t_qt_canvas::t_font_entry {
    std::string name;
    int size = 0;
    t_font_style style = 0;
    QFont font;
    QFontMetrics metrics{QFont()};
    int height = 0;
    int overhang = 0;  // how far italic glyphs may reach beyond their advance
    uint64_t last_use = 0;
    // Growth of the map leaves references to its entries valid, so text_entry() can hand them out;
    // clearing the map ends them.
    std::unordered_map<std::string, t_text_entry> texts;
};

// A stretch of one row of a corner piece: copied when opaque, blended
// otherwise; transparent pixels have no run at all.
struct t_corner_run {
    uint8_t row, start, len;
    bool opaque;
};

// The ready-drawn corners for one combination of corner size, pen and brush. The fields up to
// "filled" are the key that corners() compares; brush is 0 when nothing is filled, so clear
// brushes of different colours share a set.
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

namespace {

// Splits each quadrant's rows into stretches of one kind, so that drawing skips transparent pixels
// and copies opaque ones. Alphas 0, 0, 90, 200, 255, 255 give a blended run at 2 of length 2 and
// an opaque run at 4 of length 2.
void find_runs(t_qt_canvas::t_corner_set& c)
{
    c.bits = reinterpret_cast<const uint32_t*>(c.image.constBits());
    c.stride = c.image.bytesPerLine() / 4;
    for (int q = 0; q < 4; ++q) {
        // Bit 0 of the quadrant number selects the right half, bit 1 the bottom half; round_rect()
        // uses the same numbering.
        const int sx = (q & 1) ? c.tx : 0, sy = (q & 2) ? c.ty : 0;
        auto& runs = c.runs[q];
        for (int j = 0; j < c.ty; ++j) {
            const auto* src = reinterpret_cast<const uint32_t*>(c.image.constScanLine(sy + j)) + sx;
            int i = 0;
            while (i < c.tx) {
                const uint32_t a = src[i] >> 24;
                if (a == 0) {
                    ++i;
                    continue;
                }
                const bool opaque = a == 255;
                int e = i + 1;
                while (e < c.tx && src[e] >> 24 != 0 && ((src[e] >> 24) == 255) == opaque)
                    ++e;
                runs.push_back({uint8_t(j), uint8_t(i), uint8_t(e - i), opaque});
                i = e;
            }
        }
    }
}

}  // namespace

t_qt_canvas::t_qt_canvas() = default;

t_qt_canvas::t_qt_canvas(QPainter& painter) { begin(painter); }

// Defined here because destroying the cached entries needs their complete types, which only this
// file has.
t_qt_canvas::~t_qt_canvas() = default;

// Ties the canvas to a painter that must stay alive and active until end(). The direct pixel
// pointer starts as null, so a failed test further down simply leaves the drawing to QPainter.
void t_qt_canvas::begin(QPainter& painter)
{
    painter_ = &painter;
    pixels_ = nullptr;
    stride_ = 0;
    painter_font_ = nullptr;
    painter_text_colour_set_ = false;

    QPaintDevice* device = painter.device();
    QRect area(0, 0, device ? device->width() : 0, device ? device->height() : 0);
    // Shapes come in the painter's own coordinates: a caller's transform
    // moves the surface's edges there.
    const QTransform& world = painter.worldTransform();
    // With the painter moved right by 10, a surface 100 wide runs from -10 to 90 in the caller's
    // coordinates. A transform that cannot be inverted leaves the device's own rectangle.
    if (!world.isIdentity() && world.isInvertible())
        area = world.inverted().mapRect(area);
    bool single_rect_clip = true;
    if (painter.hasClipping()) {
        const QRegion clip = painter.clipRegion();
        area &= clip.boundingRect();
        // Direct writes obey one rectangle only; a clip made of several has to be left to
        // QPainter.
        single_rect_clip = clip.rectCount() <= 1;
    }
    // Right and bottom are one past the last pixel, unlike QRect::right(), and are added up in 64
    // bits.
    bounds_ = {area.left(), area.top(), static_cast<int64_t>(area.left()) + area.width(),
               static_cast<int64_t>(area.top()) + area.height()};

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    // Direct writing takes canvas coordinates as pixel addresses and replaces pixels outright. So
    // even a plain translation rules it out, and so does an opacity below 1 or another composition
    // mode.
    if (direct_allowed_ && device && device->devType() == QInternal::Image && single_rect_clip &&
        painter.deviceTransform().type() == QTransform::TxNone &&
        painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.opacity() == 1.0) {
        auto* image = static_cast<QImage*>(device);
        const auto format = image->format();
        if ((format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_RGB32) &&
            image->devicePixelRatio() == 1.0) {
            // The painter detached the image when it began, so this is the
            // very buffer its engine writes to; constBits() does not detach again.
            pixels_ = reinterpret_cast<uint32_t*>(const_cast<uchar*>(image->constBits()));
            stride_ = image->bytesPerLine() / 4;
        }
    }
}

// Drops what points at the painter or its image and keeps the caches for the next begin().
void t_qt_canvas::end()
{
    painter_ = nullptr;
    pixels_ = nullptr;
    painter_font_ = nullptr;
}

int t_qt_canvas::font_pixel_size(int points)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // A point is 1/72 inch: at 96 dpi, 12 points give 16 pixels and 10 points give 13. The lower
    // bound of 1 matters because QFont does not accept a pixel size of zero.
    const long px = std::lround(points * dpi / 72.0);
    return static_cast<int>(std::clamp<long>(px, 1, max_font_pixels));
}

// ---- clipping and the primitive fills ----

t_qt_canvas::t_box t_qt_canvas::clipped(t_box b) const
{
    // For a box wholly outside, the edges come back equal or crossed, which callers test with
    // empty() before using it.
    return {std::max(b.left, bounds_.left), std::max(b.top, bounds_.top), std::min(b.right, bounds_.right),
            std::min(b.bottom, bounds_.bottom)};
}

// The common end of all straight fills. Right and bottom are exclusive, and the colour must be
// opaque, because the direct path overwrites the pixels without blending.
void t_qt_canvas::fill_box(t_box b, uint32_t argb)
{
    b = clipped(b);
    if (b.empty())
        return;
    if (pixels_) {
        const int64_t w = b.right - b.left;
        uint32_t* row = pixels_ + b.top * stride_ + b.left;
        // wmemset is the C library's tuned fill of 32-bit units here.
        static_assert(sizeof(wchar_t) == sizeof(uint32_t));
        for (int64_t y = b.top; y < b.bottom; ++y, row += stride_)
            std::wmemset(reinterpret_cast<wchar_t*>(row), static_cast<wchar_t>(argb), std::size_t(w));
        return;
    }
    // The box has been cut to the surface by now, so its 64-bit edges can be narrowed to int.
    painter_->fillRect(QRect(int(b.left), int(b.top), int(b.right - b.left), int(b.bottom - b.top)),
                       QColor::fromRgb(argb));
}

// Draws the w by h part of the image that starts at (sx, sy), cut to the surface. The direct path
// reads the image as 32-bit premultiplied pixels.
void t_qt_canvas::blit_part(int64_t x, int64_t y, const QImage& image, int sx, int sy, int w, int h)
{
    const t_box d = clipped({x, y, x + w, y + h});
    if (d.empty())
        return;
    // What is cut off at the left or top must be skipped in the source as well: at x = -3 the
    // first three columns are passed over.
    const int ox = int(d.left - x), oy = int(d.top - y);
    const int cw = int(d.right - d.left), ch = int(d.bottom - d.top);
    if (pixels_) {
        for (int j = 0; j < ch; ++j) {
            const auto* src = reinterpret_cast<const uint32_t*>(image.constScanLine(sy + oy + j)) + sx + ox;
            uint32_t* dst = pixels_ + (d.top + j) * stride_ + d.left;
            for (int i = 0; i < cw; ++i)
                dst[i] = source_over(dst[i], src[i]);
        }
        return;
    }
    painter_->drawImage(QPoint(int(d.left), int(d.top)), image, QRect(sx + ox, sy + oy, cw, ch));
}

// Text draws with the same painter pen, so the remembered text colour is no longer in force after
// this. A caller that passes false has to switch antialiasing on again when done.
void t_qt_canvas::use_pen_on_painter(bool antialias)
{
    QPen p(qcolour(pen.color), std::max(pen.width, 1));
    p.setJoinStyle(Qt::MiterJoin);
    painter_->setPen(p);
    painter_->setRenderHint(QPainter::Antialiasing, antialias);
    painter_text_colour_set_ = false;
}

void t_qt_canvas::use_brush_on_painter()
{
    if (brush.style == t_brush_style::clear)
        painter_->setBrush(Qt::NoBrush);
    else
        painter_->setBrush(qcolour(brush.color));
}

// ---- shapes ----

void t_qt_canvas::rectangle(int x1, int y1, int x2, int y2)
{
    if (!painter_)
        return;
    t_box b{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (b.empty() || clipped(b).empty())
        return;
    const int64_t w = std::max(pen.width, 1);
    const uint32_t pc = argb_of(pen.color);
    // A box no wider or higher than two pen widths has no inside: with a pen of 2, a box 4 wide is
    // all border.
    if (b.right - b.left <= 2 * w || b.bottom - b.top <= 2 * w) {
        fill_box(b, pc);
        return;
    }
    if (brush.style == t_brush_style::solid)
        fill_box({b.left + w, b.top + w, b.right - w, b.bottom - w}, argb_of(brush.color));
    // The top and bottom strips take the full width and the side strips only the rows between
    // them, so no border pixel is filled twice.
    fill_box({b.left, b.top, b.right, b.top + w}, pc);
    fill_box({b.left, b.bottom - w, b.right, b.bottom}, pc);
    fill_box({b.left, b.top + w, b.left + w, b.bottom - w}, pc);
    fill_box({b.right - w, b.top + w, b.right, b.bottom - w}, pc);
}

// Finds or draws the corner pieces for the current pen and brush. Sets are held by pointer, so
// moving them within the list leaves the returned reference valid; a later call may drop the set,
// though, so it is for immediate use.
const t_qt_canvas::t_corner_set& t_qt_canvas::corners(int corner_w, int corner_h, int pen_width)
{
    const uint32_t pc = argb_of(pen.color);
    const bool filled = brush.style == t_brush_style::solid;
    const uint32_t bc = filled ? argb_of(brush.color) : 0;
    for (std::size_t i = 0; i < corner_sets_.size(); ++i) {
        const t_corner_set& c = *corner_sets_[i];
        if (c.corner_w == corner_w && c.corner_h == corner_h && c.pen_width == pen_width && c.pen == pc &&
            c.filled == filled && c.brush == bc) {
            // Keep the ones in use at the front: a pass uses few.
            if (i > 0)
                std::swap(corner_sets_[i], corner_sets_[i - 1]);
            return *corner_sets_[i > 0 ? i - 1 : 0];
        }
    }
    if (corner_sets_.size() >= max_corner_sets)
        corner_sets_.pop_back();

    auto c = std::make_unique<t_corner_set>();
    c->corner_w = corner_w;
    c->corner_h = corner_h;
    c->pen_width = pen_width;
    c->pen = pc;
    c->brush = bc;
    c->filled = filled;
    // Rounded up so that an odd corner size still fits: a corner 9 wide gives pieces of 5 and an
    // image of 10.
    c->tx = (corner_w + 1) / 2;
    c->ty = (corner_h + 1) / 2;
    c->image = QImage(2 * c->tx, 2 * c->ty, QImage::Format_ARGB32_Premultiplied);
    c->image.fill(Qt::transparent);
    {
        // The inner block ends this painter before find_runs() looks at the finished pixels.
        QPainter p(&c->image);
        p.setRenderHint(QPainter::Antialiasing, true);
        QPen qp(QColor::fromRgb(pc), pen_width);
        p.setPen(qp);
        if (filled)
            p.setBrush(QColor::fromRgb(bc));
        else
            p.setBrush(Qt::NoBrush);
        // The stroke lies wholly inside the box, its outer edge on the box's
        // edge, so straight edges cover whole pixels: crisp lines, and the
        // outer curve is the corner ellipse itself.
        const double half = pen_width / 2.0;
        // The radii belong to the middle of the stroke: a corner of 16 with a pen of 2 gives 7,
        // and half the pen beyond it makes the outer radius 8.
        p.drawRoundedRect(QRectF(half, half, 2 * c->tx - pen_width, 2 * c->ty - pen_width),
                          (corner_w - pen_width) / 2.0, (corner_h - pen_width) / 2.0);
    }
    find_runs(*c);
    corner_sets_.insert(corner_sets_.begin(), std::move(c));
    return *corner_sets_.front();
}

// Draws the whole shape with QPainter, inset by half the pen so that the stroke's outer edge meets
// the box. The radii stop at zero when the pen is wider than the corner.
void t_qt_canvas::fallback_round_rect(t_box b, int corner_w, int corner_h)
{
    const int w = std::max(pen.width, 1);
    use_pen_on_painter(true);
    use_brush_on_painter();
    const double half = w / 2.0;
    painter_->drawRoundedRect(QRectF(double(b.left) + half, double(b.top) + half, double(b.right - b.left) - w,
                                     double(b.bottom - b.top) - w),
                              std::max(0.0, (corner_w - w) / 2.0), std::max(0.0, (corner_h - w) / 2.0));
}

// Assembles the shape from four cached corner pieces, four border strips and, with a solid brush,
// three inner bands. A corner size of zero or less means a plain rectangle.
void t_qt_canvas::round_rect(int x1, int y1, int x2, int y2, int corner_w, int corner_h)
{
    if (!painter_)
        return;
    if (corner_w <= 0 || corner_h <= 0) {
        rectangle(x1, y1, x2, y2);
        return;
    }
    const t_box b{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (b.empty() || clipped(b).empty())
        return;
    const int w = std::max(pen.width, 1);
    const int tx = (corner_w + 1) / 2, ty = (corner_h + 1) / 2;
    const int64_t bw = b.right - b.left, bh = b.bottom - b.top;
    // The pieces can be used only if two fit side by side without overlapping, and if the pen
    // stays within a piece; otherwise the strips below would not meet the corners.
    if (bw < 2 * tx || bh < 2 * ty || w > tx || w > ty) {
        // Small boxes squeeze the corners; rare enough for the general path.
        // They are small, so their coordinates are safe for QPainter.
        if (bw <= painter_safe_coord && bh <= painter_safe_coord)
            fallback_round_rect(b, corner_w, corner_h);
        return;
    }

    const t_corner_set& c = corners(corner_w, corner_h, w);
    const uint32_t pc = c.pen;

    // Left and top of the four pieces, in the order of the quadrant numbers.
    const int64_t cx[4] = {b.left, b.right - tx, b.left, b.right - tx};
    const int64_t cy[4] = {b.top, b.top, b.bottom - ty, b.bottom - ty};
    for (int q = 0; q < 4; ++q) {
        const int64_t x = cx[q], y = cy[q];
        // The runs are written without clipping, so the piece must lie wholly on the surface; one
        // that is cut goes through blit_part() instead.
        const bool whole = x >= bounds_.left && y >= bounds_.top && x + tx <= bounds_.right &&
                           y + ty <= bounds_.bottom;
        if (pixels_ && whole) {
            const int sx = (q & 1) ? tx : 0, sy = (q & 2) ? ty : 0;
            uint32_t* origin = pixels_ + y * stride_ + x;
            for (const t_corner_run& r : c.runs[q]) {
                const uint32_t* src = c.bits + (sy + r.row) * c.stride + sx + r.start;
                uint32_t* dst = origin + r.row * stride_ + r.start;
                if (r.opaque)
                    std::copy_n(src, r.len, dst);
                else
                    for (int i = 0; i < r.len; ++i)
                        dst[i] = source_over(dst[i], src[i]);
            }
        } else {
            blit_part(x, y, c.image, (q & 1) ? tx : 0, (q & 2) ? ty : 0, tx, ty);
        }
    }

    fill_box({b.left + tx, b.top, b.right - tx, b.top + w}, pc);
    fill_box({b.left + tx, b.bottom - w, b.right - tx, b.bottom}, pc);
    fill_box({b.left, b.top + ty, b.left + w, b.bottom - ty}, pc);
    fill_box({b.right - w, b.top + ty, b.right, b.bottom - ty}, pc);

    if (c.filled) {
        // The fill leaves out the corner squares, whose pieces already hold their part of the
        // brush. For a box of 100 by 60 with pieces of 8 and a pen of 2, the middle band takes
        // rows 8 to 52, and two shorter bands take rows 2 to 8 and 52 to 58.
        fill_box({b.left + w, b.top + ty, b.right - w, b.bottom - ty}, c.brush);
        fill_box({b.left + tx, b.top + w, b.right - tx, b.top + ty}, c.brush);
        fill_box({b.left + tx, b.bottom - ty, b.right - tx, b.bottom - w}, c.brush);
    }
}

void t_qt_canvas::ellipse(int x1, int y1, int x2, int y2)
{
    if (!painter_)
        return;
    const t_box b{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    if (b.empty() || clipped(b).empty())
        return;
    const int w = std::max(pen.width, 1);
    if (std::max({std::llabs(b.left), std::llabs(b.right), std::llabs(b.top), std::llabs(b.bottom)}) >
        painter_safe_coord) {
        // Far beyond what QPainter's rasteriser holds: row by row, the span
        // inside the ellipse, its part inside the ellipse shrunk by the pen
        // width filled, the rest drawn with the pen (at such a size the curve
        // is straight within any pixel, so nothing needs antialiasing).
        const double cx = (double(b.left) + double(b.right)) / 2, cy = (double(b.top) + double(b.bottom)) / 2;
        const double rx = double(b.right - b.left) / 2, ry = double(b.bottom - b.top) / 2;
        // Gives the columns from a up to e that an ellipse with half-axes ax and ay covers in row
        // y, measured at the middle of the row. With centre 5 and both half-axes 5, row 5 gives 0
        // to 10. False when the row misses the ellipse or an axis has shrunk to nothing.
        auto span = [cx, cy](double ax, double ay, int64_t y, int64_t& a, int64_t& e) {
            const double d = (double(y) + 0.5 - cy) / ay;
            if (ax <= 0 || ay <= 0 || d * d >= 1)
                return false;
            const double half_w = ax * std::sqrt(1 - d * d);
            a = std::llround(cx - half_w);
            e = std::llround(cx + half_w);
            return a < e;
        };
        // Only rows on the surface are visited, however tall the ellipse is.
        const t_box v = clipped(b);
        const uint32_t pc = argb_of(pen.color);
        for (int64_t y = v.top; y < v.bottom; ++y) {
            int64_t a = 0, e = 0, ia = 0, ie = 0;
            if (!span(rx, ry, y, a, e))
                continue;
            // Near the top and bottom the row misses the inner ellipse, so the whole span is pen.
            if (!span(rx - w, ry - w, y, ia, ie)) {
                fill_box({a, y, e, y + 1}, pc);
                continue;
            }
            if (brush.style == t_brush_style::solid)
                fill_box({ia, y, ie, y + 1}, argb_of(brush.color));
            fill_box({a, y, ia, y + 1}, pc);
            fill_box({ie, y, e, y + 1}, pc);
        }
        return;
    }
    use_pen_on_painter(true);
    use_brush_on_painter();
    // The inset of half a pen puts the outer edge of the stroke on the box.
    const double half = w / 2.0;
    painter_->drawEllipse(QRectF(double(b.left) + half, double(b.top) + half, double(b.right - b.left) - w,
                                 double(b.bottom - b.top) - w));
}

void t_qt_canvas::move_to(int x, int y) { pos_ = {x, y}; }

void t_qt_canvas::line_to(int x, int y)
{
    if (painter_)
        draw_segment(pos_.x, pos_.y, x, y);
    // The position moves on even when there is no painter to draw with.
    pos_ = {x, y};
}

// One segment from (x0, y0) towards (x1, y1), the end point left out.
void t_qt_canvas::draw_segment(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    // With the end point left out, a segment without length has no pixel at all.
    if (x0 == x1 && y0 == y1)
        return;
    const int64_t w = std::max(pen.width, 1);
    // A pen of 3 covers one pixel on either side of the line; a pen of 4 covers one before and two
    // after.
    const int64_t lo = (w - 1) / 2;  // a wide pen spreads round the line
    const uint32_t pc = argb_of(pen.color);
    if (y0 == y1) {
        // The start pixel is drawn and the end pixel is not, in either direction: from 4 to 10
        // covers 4 to 9, from 10 to 4 covers 5 to 10.
        const int64_t a = x1 > x0 ? x0 : x1 + 1;
        const int64_t e = x1 > x0 ? x1 : x0 + 1;
        fill_box({a, y0 - lo, e, y0 - lo + w}, pc);
        return;
    }
    if (x0 == x1) {
        const int64_t a = y1 > y0 ? y0 : y1 + 1;
        const int64_t e = y1 > y0 ? y1 : y0 + 1;
        fill_box({x0 - lo, a, x0 - lo + w, e}, pc);
        return;
    }
    // Quick reject on the segment's box.
    if (clipped({std::min(x0, x1) - w, std::min(y0, y1) - w, std::max(x0, x1) + w + 1, std::max(y0, y1) + w + 1})
            .empty())
        return;

    if (w > 1) {
        // Wide slanted lines only come from odd drawing code: QPainter does
        // them, after clipping to a safe range.
        double ax = double(x0), ay = double(y0), bx = double(x1), by = double(y1);
        const double m = double(w) + 2;
        const double l = double(bounds_.left) - m, t = double(bounds_.top) - m;
        const double r = double(bounds_.right) + m, btm = double(bounds_.bottom) + m;
        double t0 = 0, t1 = 1;
        const double dx = bx - ax, dy = by - ay;
        // Each pair p, q describes one edge of the frame, and q / p is the fraction of the segment
        // at which it crosses that edge. A negative p means entering, which raises t0; a positive
        // one means leaving, which lowers t1. From x = -100 to 300 with the left edge at 0, the
        // visible part starts at -100 / -400 = 0.25.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {ax - l, r - ax, ay - t, btm - ay};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0) {
                // The segment runs parallel to this edge and lies outside it, so no part can be
                // visible.
                if (q[i] < 0)
                    return;
                continue;
            }
            const double u = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, u);
            else
                t1 = std::min(t1, u);
        }
        if (t0 > t1)
            return;
        use_pen_on_painter(false);
        painter_->drawLine(QPointF(ax + t0 * dx, ay + t0 * dy), QPointF(ax + t1 * dx, ay + t1 * dy));
        // begin() switched antialiasing on for the whole pass, and code that draws without setting
        // the hint counts on it.
        painter_->setRenderHint(QPainter::Antialiasing, true);
        return;
    }

    // A one-pixel line: step along the major axis, the minor coordinate
    // rounded to the nearest pixel; only the steps inside the surface.
    const bool x_major = std::llabs(x1 - x0) >= std::llabs(y1 - y0);
    // From here m is the coordinate along the longer direction and n the other one, so a single
    // loop serves flat and steep lines.
    const int64_t m0 = x_major ? x0 : y0, m1 = x_major ? x1 : y1;
    const int64_t n0 = x_major ? y0 : x0, n1 = x_major ? y1 : x1;
    const int64_t step = m1 > m0 ? 1 : -1;
    const int64_t lo_b = x_major ? bounds_.left : bounds_.top;
    const int64_t hi_b = x_major ? bounds_.right : bounds_.bottom;
    // Steps m0, m0 + step, ..., m1 - step.
    int64_t first = m0, last = m1 - step;
    // The minor coordinate is worked out anew from m at each step, so starting at the surface's
    // edge leaves every pixel where the full line would have it.
    if (step > 0) {
        first = std::max(first, lo_b);
        last = std::min(last, hi_b - 1);
        if (first > last)
            return;
    } else {
        first = std::min(first, hi_b - 1);
        last = std::max(last, lo_b);
        if (first < last)
            return;
    }
    // The difference of two int coordinates can need 33 bits, so the doubled product may not fit
    // in 64.
    const __int128 dm = m1 - m0, dn = n1 - n0;
    const __int128 adm = dm < 0 ? -dm : dm;
    if (!pixels_)
        scratch_points_.clear();
    for (int64_t m = first;; m += step) {
        // n = n0 + round((m - m0) * dn / dm)
        const __int128 num = (__int128(m - m0) * dn) * (dm < 0 ? -1 : 1);
        // Adding half the divisor before the floor rounds to the nearest pixel, with halves going
        // to the larger coordinate. From (0, 0) to (4, 2) the steps 0 to 3 give n = 0, 1, 1, 2.
        const int64_t n = n0 + floor_div(2 * num + adm, 2 * adm);
        const int64_t px = x_major ? m : n, py = x_major ? n : m;
        // So far only the major coordinate has been limited to the surface; the minor one can
        // still lie outside.
        if (px >= bounds_.left && px < bounds_.right && py >= bounds_.top && py < bounds_.bottom) {
            if (pixels_)
                pixels_[py * stride_ + px] = pc;
            else
                scratch_points_.append(QPoint(int(px), int(py)));
        }
        // The test stands at the end because the last step is drawn too and the loop may run in
        // either direction.
        if (m == last)
            break;
    }
    if (!pixels_ && !scratch_points_.isEmpty()) {
        // A pen of width 0 is one device pixel wide under any transform. The points go out in one
        // call, and the text colour must be set again afterwards because this pen replaced it.
        QPen p(QColor::fromRgb(pc), 0);
        painter_->setPen(p);
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->drawPoints(scratch_points_);
        painter_->setRenderHint(QPainter::Antialiasing, true);
        painter_text_colour_set_ = false;
    }
}

void t_qt_canvas::polyline(std::span<const t_point> points)
{
    if (!painter_)
        return;
    // Each segment leaves out its end point and the next one draws it as its start, so joints are
    // painted once and the last point of the line stays unpainted.
    for (std::size_t i = 1; i < points.size(); ++i)
        draw_segment(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
}

void t_qt_canvas::polygon(std::span<const t_point> points)
{
    if (!painter_ || points.empty())
        return;
    int64_t l = points[0].x, r = l, t = points[0].y, b = t;
    for (const t_point& p : points) {
        l = std::min<int64_t>(l, p.x);
        r = std::max<int64_t>(r, p.x);
        t = std::min<int64_t>(t, p.y);
        b = std::max<int64_t>(b, p.y);
    }
    // The outline reaches beyond the corners, so the visibility test allows for the pen width.
    const int64_t w = std::max(pen.width, 1);
    if (clipped({l - w, t - w, r + w + 1, b + w + 1}).empty())
        return;

    // Reused from call to call: a pass draws two polygons per block at 3D.
    QPolygonF& poly = scratch_polygon_;
    poly.clear();
    for (const t_point& p : points)
        poly.append(QPointF(p.x, p.y));
    const int64_t margin = w + 4;
    const bool inside = l >= bounds_.left - margin && r < bounds_.right + margin && t >= bounds_.top - margin &&
                        b < bounds_.bottom + margin;
    // Cutting is needed only when the shape leaves the frame and also has a coordinate beyond
    // 4194304; anything else goes to QPainter unchanged.
    if (!inside && (std::max(std::llabs(l), std::llabs(r)) > painter_safe_coord ||
                    std::max(std::llabs(t), std::llabs(b)) > painter_safe_coord)) {
        // Cut the polygon at a frame just outside the surface: the new edges
        // along the frame are never visible, the fill inside is unchanged.
        const double fl = double(bounds_.left - margin), fr = double(bounds_.right + margin);
        const double ft = double(bounds_.top - margin), fb = double(bounds_.bottom + margin);
        // Cuts a polygon along one edge of the frame. It follows each side from the previous
        // corner to the current one, adds a point where the side crosses the edge and keeps the
        // corners inside. Starting from the last corner includes the closing side.
        auto clip_edge = [](const QPolygonF& in, auto inside_fn, auto cross_fn) {
            QPolygonF out;
            if (in.isEmpty())
                return out;
            QPointF prev = in.back();
            bool prev_in = inside_fn(prev);
            for (const QPointF& cur : in) {
                const bool cur_in = inside_fn(cur);
                if (cur_in != prev_in)
                    out.append(cross_fn(prev, cur));
                if (cur_in)
                    out.append(cur);
                prev = cur;
                prev_in = cur_in;
            }
            return out;
        };
        // Finds the crossing by linear interpolation: from (0, 0) to (10, 20), x = 4 gives u = 0.4
        // and y = 8. The divisor cannot be zero, because it is called only for two points on
        // different sides of the edge.
        auto at_x = [](double x) {
            return [x](const QPointF& a, const QPointF& c) {
                const double u = (x - a.x()) / (c.x() - a.x());
                return QPointF(x, a.y() + u * (c.y() - a.y()));
            };
        };
        auto at_y = [](double y) {
            return [y](const QPointF& a, const QPointF& c) {
                const double u = (y - a.y()) / (c.y() - a.y());
                return QPointF(a.x() + u * (c.x() - a.x()), y);
            };
        };
        // Each cut works on the result of the one before, so after four of them the polygon lies
        // within the frame on all sides.
        poly = clip_edge(poly, [fl](const QPointF& p) { return p.x() >= fl; }, at_x(fl));
        poly = clip_edge(poly, [fr](const QPointF& p) { return p.x() <= fr; }, at_x(fr));
        poly = clip_edge(poly, [ft](const QPointF& p) { return p.y() >= ft; }, at_y(ft));
        poly = clip_edge(poly, [fb](const QPointF& p) { return p.y() <= fb; }, at_y(fb));
        if (poly.size() < 2)
            return;
    }
    use_pen_on_painter(false);
    use_brush_on_painter();
    painter_->drawPolygon(poly);
    painter_->setRenderHint(QPainter::Antialiasing, true);
}

void t_qt_canvas::set_pixel(int x, int y, t_colour colour)
{
    if (!painter_)
        return;
    // Widened before adding, so that the largest int coordinate does not overflow.
    fill_box({x, y, int64_t(x) + 1, int64_t(y) + 1}, argb_of(colour));
}

void t_qt_canvas::fill_rect(const t_rect& r)
{
    if (!painter_)
        return;
    // The brush colour is used whatever the brush style is, and the edges may come in either
    // order.
    fill_box({std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
              std::max(r.top, r.bottom)},
             argb_of(brush.color));
}

// ---- text ----

t_qt_canvas::t_font_entry& t_qt_canvas::current_font()
{
    // Successive calls mostly ask for the same font, so the last answer is tried before the list.
    // The colour is not compared, as it is applied only when drawing: changing it needs no new
    // entry.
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
        // The tracker must not outlive the entry: a new one could be allocated at the same
        // address, pass for the font already set on the painter, and be drawn with the old one.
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
    // An estimate from the height: at 16 pixels, italic fonts get 9 and others 3. It pads the
    // masks and widens the area that text_out() and text_rect() test for visibility.
    f->overhang = (font.style & fs_italic) ? f->height / 2 + 1 : f->height / 8 + 1;
    f->last_use = ++use_clock_;
    last_font_ = f.get();
    fonts_.push_back(std::move(f));
    return *last_font_;
}

// Returns the entry for a text, measured on first use. Making a new entry may clear the table, so
// a reference obtained earlier for the same font must not be used after another call.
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

// The height is that of the font's line and does not depend on the text.
int t_qt_canvas::text_height(const std::string&) { return current_font().height; }

int t_qt_canvas::text_width(const std::string& text)
{
    if (text.empty())
        return 0;
    t_font_entry& f = current_font();
    return text_entry(f, text).width;
}

namespace {

// Serves both the masks and direct drawing, so the two are laid out alike. Plain text is set
// explicitly because QStaticText would otherwise guess, and might take a message containing tags
// for rich text.
void prepare_layout(QStaticText& laid_out, const QString& text, const QFont& font)
{
    laid_out.setTextFormat(Qt::PlainText);
    laid_out.setPerformanceHint(QStaticText::AggressiveCaching);
    laid_out.setText(text);
    laid_out.prepare(QTransform(), font);
}

}  // namespace

// Draws the text once into an alpha-only image and keeps its covered stretches. Only coverage is
// recorded, so one mask serves every font colour. False means that the text is too large.
bool t_qt_canvas::make_sprite(t_font_entry& f, t_text_entry& t)
{
    t.sprite_tried = true;
    const int pad_x = f.overhang;
    // A text 40 wide in an upright font 16 high gets a mask of 46 by 20: an overhang of 3 at each
    // side and 2 rows above and below.
    const int w = t.width + 2 * pad_x, h = f.height + 2 * sprite_pad_y;
    if (h > max_sprite_height || w > max_sprite_width || w <= 0)
        return false;
    if (sprite_bytes_ > max_sprite_bytes) {
        // Start afresh rather than track ages: a pass fills it again at once.
        for (auto& font_entry : fonts_)
            for (auto& [key, entry] : font_entry->texts) {
                entry.sprite_tried = entry.has_sprite = false;
                // Swapping with an empty vector gives the memory back, which clear() would not do.
                std::vector<t_text_run>().swap(entry.runs);
                std::vector<uint8_t>().swap(entry.coverage);
            }
        sprite_bytes_ = 0;
        // The loop above has reset this entry along with the others.
        t.sprite_tried = true;
    }
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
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
    t.sprite_dx = -pad_x;
    t.sprite_dy = -sprite_pad_y;
    for (int j = 0; j < h; ++j) {
        const uchar* row = mask.constScanLine(j);
        int i = 0;
        while (i < w) {
            if (row[i] == 0) {
                ++i;
                continue;
            }
            int e = i + 1;
            while (e < w && row[e] != 0)
                ++e;
            // The offset is taken before the bytes are added, so it points at the run's first one.
            t.runs.push_back({uint16_t(j), uint16_t(i), uint16_t(e - i), uint32_t(t.coverage.size())});
            t.coverage.insert(t.coverage.end(), row + i, row + e);
            i = e;
        }
    }
    t.has_sprite = true;
    sprite_bytes_ += t.coverage.size() + t.runs.size() * sizeof(t_text_run);
    return true;
}

// Paints the mask in the given colour with the text's corner at (x, y). The clip must lie within
// the surface, because pixels are written without any further check.
void t_qt_canvas::blit_sprite(const t_text_entry& t, int64_t x, int64_t y, t_box clip, uint32_t argb)
{
    const int64_t ox = x + t.sprite_dx, oy = y + t.sprite_dy;
    for (const t_text_run& r : t.runs) {
        const int64_t py = oy + r.row;
        if (py < clip.top || py >= clip.bottom)
            continue;
        int64_t a = ox + r.start, e = a + r.len;
        const uint8_t* cov = t.coverage.data() + r.offset;
        if (a < clip.left) {
            // The coverage pointer moves on by as many pixels as are cut off. A run wholly to the
            // left ends up with its start at or past its end and draws nothing.
            cov += clip.left - a;
            a = clip.left;
        }
        e = std::min(e, clip.right);
        uint32_t* dst = pixels_ + py * stride_;
        for (int64_t px = a; px < e; ++px, ++cov) {
            const uint32_t c = *cov;
            // Scaling the opaque colour by the coverage yields a premultiplied pixel, which is
            // what source_over() expects.
            dst[px] = c == 255 ? argb : source_over(dst[px], byte_mul(argb, c));
        }
    }
}

void t_qt_canvas::draw_text(t_font_entry& f, t_text_entry& t, int64_t x, int64_t y, const t_box* clip)
{
    // A mask pays from the second drawing on: a text seen only once (or a
    // canvas made afresh for every pass) is drawn as laid out.
    if (t.draws < 2)
        ++t.draws;
    if (pixels_ && t.draws >= 2) {
        if (!t.sprite_tried)
            make_sprite(f, t);
        if (t.has_sprite) {
            blit_sprite(t, x, y, clip ? *clip : bounds_, argb_of(font.color));
            return;
        }
    }
    if (!t.prepared) {
        prepare_layout(t.laid_out, t.text, f.font);
        t.prepared = true;
    }
    // Setting the font is skipped while the painter still has it; the colour below is handled the
    // same way.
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
        // Font and pen were set before save(), so restore() brings back the same ones and the
        // trackers stay true.
        painter_->save();
        painter_->setClipRect(QRect(int(clip->left), int(clip->top), int(clip->right - clip->left),
                                    int(clip->bottom - clip->top)),
                              Qt::IntersectClip);
        painter_->drawStaticText(QPointF(double(x), double(y)), t.laid_out);
        painter_->restore();
    } else {
        painter_->drawStaticText(QPointF(double(x), double(y)), t.laid_out);
    }
}

void t_qt_canvas::text_out(int x, int y, const std::string& text)
{
    if (!painter_ || text.empty())
        return;
    t_font_entry& f = current_font();
    t_text_entry& t = text_entry(f, text);
    const t_box cell{x, y, int64_t(x) + t.width, int64_t(y) + f.height};
    if (brush.style == t_brush_style::solid)
        fill_box(cell, argb_of(brush.color));
    // Slanted or wide glyphs may reach outside the cell, so text is skipped only when this wider
    // box is out of sight. The background covers just the cell.
    const t_box ink{cell.left - f.overhang, cell.top, cell.right + f.overhang, cell.bottom};
    if (clipped(ink).empty())
        return;
    draw_text(f, t, x, y, nullptr);
}

void t_qt_canvas::text_rect(const t_rect& r, int x, int y, const std::string& text)
{
    if (!painter_)
        return;
    const t_box box{r.left, r.top, r.right, r.bottom};
    // The background fills the whole rectangle, even for an empty text or one that lies outside
    // it.
    if (brush.style == t_brush_style::solid)
        fill_box(box, argb_of(brush.color));
    if (text.empty() || box.empty())
        return;
    t_font_entry& f = current_font();
    t_text_entry& t = text_entry(f, text);
    const t_box ink{int64_t(x) - f.overhang, y, int64_t(x) + t.width + f.overhang, int64_t(y) + f.height};
    const t_box visible = clipped({std::max(ink.left, box.left), std::max(ink.top, box.top),
                                   std::min(ink.right, box.right), std::min(ink.bottom, box.bottom)});
    if (visible.empty())
        return;
    const bool within = ink.left >= box.left && ink.top >= box.top && ink.right <= box.right &&
                        ink.bottom <= box.bottom;
    // Text that fits inside the rectangle needs no clip, which spares the painter a save and
    // restore.
    if (within) {
        draw_text(f, t, x, y, nullptr);
    } else {
        const t_box c = clipped(box);
        draw_text(f, t, x, y, &c);
    }
}

// ---- pictures ----

void t_qt_canvas::draw(int x, int y, const QImage& picture)
{
    if (!painter_ || picture.isNull())
        return;
    if (clipped({x, y, int64_t(x) + picture.width(), int64_t(y) + picture.height()}).empty())
        return;
    // The key changes whenever the picture's contents do, so conversion and the search for
    // transparent pixels run once per picture, not once per tile.
    if (picture.cacheKey() != picture_key_) {
        // The formats the raster engine blits without converting pixel by
        // pixel; anything else is converted once, not at every tile.
        const bool fast_already = picture.format() == QImage::Format_ARGB32_Premultiplied ||
                                  picture.format() == QImage::Format_RGB32;
        converted_picture_ = fast_already ? QImage()
                                          : picture.convertToFormat(picture.hasAlphaChannel()
                                                                        ? QImage::Format_ARGB32_Premultiplied
                                                                        : QImage::Format_RGB32);
        const QImage& p = fast_already ? picture : converted_picture_;
        picture_opaque_ = p.format() == QImage::Format_RGB32;
        if (!picture_opaque_) {
            // A bitmap converted to a format with alpha is usually opaque
            // all the same, and then its rows can be copied.
            picture_opaque_ = true;
            for (int j = 0; j < p.height() && picture_opaque_; ++j) {
                const auto* row = reinterpret_cast<const uint32_t*>(p.constScanLine(j));
                for (int i = 0; i < p.width(); ++i)
                    if ((row[i] >> 24) != 255) {
                        picture_opaque_ = false;
                        break;
                    }
            }
        }
        picture_key_ = picture.cacheKey();
    }
    // An empty converted picture means that the caller's own format was good enough.
    const QImage& source = converted_picture_.isNull() ? picture : converted_picture_;
    if (pixels_ && picture_opaque_) {
        const t_box d = clipped({x, y, int64_t(x) + source.width(), int64_t(y) + source.height()});
        const int64_t w = d.right - d.left;
        const int64_t src_stride = source.bytesPerLine() / 4;
        // Starts at the first visible pixel: a tile placed at x = -5 is read from its column 5.
        const uint32_t* src = reinterpret_cast<const uint32_t*>(source.constBits()) + (d.top - y) * src_stride +
                              (d.left - x);
        uint32_t* dst = pixels_ + d.top * stride_ + d.left;
        for (int64_t j = d.top; j < d.bottom; ++j, src += src_stride, dst += stride_)
            copy_row(dst, src, w);
        store_fence();
        return;
    }
    // Pictures with transparent pixels need blending, so they come here even when direct writing
    // is possible.
    painter_->drawImage(QPoint(x, y), source);
}

// ---- the buffered paint box ----

t_canvas& t_qt_buffered_canvas::begin(int w, int h, double device_pixel_ratio)
{
    finish();  // a pass left open by a paint event that was cut short
    w = std::max(w, 1);
    h = std::max(h, 1);
    // Rounded up so that the image covers the box: 101 units at a ratio of 1.25 need 127 pixels.
    const int pw = int(std::ceil(w * device_pixel_ratio)), ph = int(std::ceil(h * device_pixel_ratio));
    if (image_.width() != pw || image_.height() != ph || image_.devicePixelRatio() != device_pixel_ratio) {
        image_ = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(device_pixel_ratio);
    }
    painter_ = std::make_unique<QPainter>(&image_);
    canvas_.begin(*painter_);
    return canvas_;
}

void t_qt_buffered_canvas::finish()
{
    if (!painter_)
        return;
    // The canvas holds a plain pointer to this painter, so it lets go before the painter is ended
    // and destroyed.
    canvas_.end();
    painter_->end();
    painter_.reset();
}

void t_qt_buffered_canvas::end_onto(QPainter& target)
{
    // All painting on the image has to be over before it is read as a source.
    finish();
    target.drawImage(QPointF(0, 0), image_);
}

}  // namespace platform
