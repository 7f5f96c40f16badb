// The window's paint box: the one canvas drawing onto the widget's backing
// store, or into an image of the box's size kept between passes and copied
// to the widget at the end.
#include "canvas/qt_canvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QPainter>

namespace platform {

namespace {

// Thinner bands would cost more in the work each band repeats than they
// save: a small box is drawn in fewer bands.
constexpr int min_band_rows = 96;

// On a surface of device pixel ratio ratio, how many rows apart the rows lie
// that begin at a whole pixel of the surface: a band must end there, or the
// pixel row it cuts is drawn by both bands' painters or by neither. 0 when
// that is more than a few rows apart: such a surface is drawn at once.
int whole_pixel_rows(double ratio)
{
    for (int rows = 1; rows <= 8; ++rows)
        if (std::abs(ratio * rows - std::round(ratio * rows)) < 1e-9)
            return rows;
    return 0;
}

}  // namespace

t_qt_buffered_canvas::t_qt_buffered_canvas()
    : bands_(t_band_workers::default_bands()), list_(std::make_unique<t_drawing_list>(canvas_, &t_qt_canvas::line_bound))
{
}

t_qt_buffered_canvas::~t_qt_buffered_canvas() = default;

void t_qt_buffered_canvas::set_bands(int bands) { bands_ = std::max(bands, 1); }

t_canvas& t_qt_buffered_canvas::begin(QPainter& target, int w, int h, double device_pixel_ratio)
{
    finish();
    target_ = &target;
    bands_drawn_ = 0;
    // Drawing on the backing store spares copying every pixel of the box
    // once more; it needs the canvas's direct path, so anything else (a
    // scaled screen, a platform that paints through another engine) goes
    // through the image.
    buffered_ = false;
    if (direct_onto_target_ && device_pixel_ratio == 1.0) {
        canvas_.begin(target);
        if (canvas_.writes_directly())
            return canvas_or_list(canvas_.surface(), canvas_.reach());
        canvas_.end();
    }
    buffered_ = true;
    w = std::max(w, 1);
    h = std::max(h, 1);
    const int pw = int(std::ceil(w * device_pixel_ratio)), ph = int(std::ceil(h * device_pixel_ratio));
    if (image_.width() != pw || image_.height() != ph || image_.devicePixelRatio() != device_pixel_ratio) {
        image_ = QImage(pw, ph, QImage::Format_ARGB32_Premultiplied);
        image_.setDevicePixelRatio(device_pixel_ratio);
        // A pass paints the whole box, but a pass cut short must not leave
        // whatever the allocation held on screen.
        image_.fill(Qt::black);
    }
    painter_ = std::make_unique<QPainter>(&image_);
    canvas_.begin(*painter_);
    // At one pixel per pixel the canvas writes the image; on a scaled
    // screen QPainter draws it. Either may in bands.
    if (canvas_.writes_directly())
        return canvas_or_list(canvas_.surface(), canvas_.reach());
    t_qt_canvas::t_direct_surface whole;
    whole.image = &image_;
    whole.bits = const_cast<uchar*>(image_.constBits());
    whole.stride = image_.bytesPerLine() / 4;
    whole.reach = image_.rect();
    return canvas_or_list(whole, QRect(0, 0, w, h));
}

t_canvas& t_qt_buffered_canvas::canvas_or_list(const t_qt_canvas::t_direct_surface& surface, QRect reach)
{
    row_step_ = whole_pixel_rows(surface.image->devicePixelRatio());
    if (bands_ == 1 || reach.height() < 2 * min_band_rows || row_step_ == 0)
        return canvas_;
    surface_ = surface;
    reach_ = reach;
    canvas_.end();
    list_->clear();
    listing_ = true;
    // The bands' threads get ready while the pass is written down.
    if (!workers_ || workers_->bands() != bands_)
        workers_ = std::make_unique<t_band_workers>(bands_);
    workers_->wake();
    return *list_;
}

void t_qt_buffered_canvas::finish()
{
    canvas_.end();
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
    target_ = nullptr;
    listing_ = false;
}

void t_qt_buffered_canvas::end()
{
    if (listing_)
        draw_bands();
    QPainter* target = target_;
    const bool copy = buffered_;
    finish();
    if (!copy || !target)
        return;
    // The image is opaque: it starts opaque and nothing is drawn on it but
    // opaque fills and pictures and blends over what is there. So copying
    // its pixels as they are puts the same pixels on the widget as blending
    // would, and the raster engine copies them several times faster.
    const QPainter::CompositionMode mode = target->compositionMode();
    target->setCompositionMode(QPainter::CompositionMode_Source);
    target->drawImage(QPointF(0, 0), image_);
    target->setCompositionMode(mode);
}

void t_qt_buffered_canvas::draw_bands()
{
    // The workers were made or woken when the pass began to be written down.
    const int n = std::clamp(reach_.height() / min_band_rows, 1, bands_);
    while (int(band_canvases_.size()) < n - 1)
        band_canvases_.push_back(std::make_unique<t_qt_canvas>());
    // A scaled surface's reach starts at its row 0, so cuts a multiple of
    // row_step_ into the reach begin whole pixel rows.
    const std::vector<int> cuts = cuts_.cuts(n, reach_.height(), row_step_);
    std::vector<double> times(std::size_t(n), 0.0);
    workers_->run(n, [&](int band) {
        const auto start = std::chrono::steady_clock::now();
        draw_band(band, reach_.top() + cuts[std::size_t(band)], reach_.top() + cuts[std::size_t(band) + 1]);
        times[std::size_t(band)] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    // Between passes, with no band drawing, the masks the bands made join
    // the store the next pass looks in.
    for (int band = 0; band < n; ++band)
        for (t_qt_canvas::t_made_mask& m : band_canvas(band).take_made_masks())
            shared_masks_.add(std::move(m.key), std::move(m.mask));
    cuts_.took(times);
    bands_drawn_ = n;
}

t_qt_canvas& t_qt_buffered_canvas::band_canvas(int band)
{
    return band == 0 ? canvas_ : *band_canvases_[std::size_t(band) - 1];
}

void t_qt_buffered_canvas::draw_band(int band, int top, int bottom)
{
    if (bottom <= top)
        return;
    // A painter of the band's own over the same pixels: a painter belongs to
    // one thread, and an image to one painter at a time.
    const QImage& whole = *surface_.image;
    QImage pixels(surface_.bits, whole.width(), whole.height(), whole.bytesPerLine(), whole.format());
    pixels.setDevicePixelRatio(whole.devicePixelRatio());
    QPainter painter(&pixels);
    painter.translate(double(surface_.dx), double(surface_.dy));
    painter.setClipRect(QRect(reach_.left(), top, reach_.width(), bottom - top));
    // A text moves from band to band as the view and the cuts move: every
    // band looks first in the masks all bands have made, and a text new to
    // them all is seldom new to the view, so its mask is made at once (the
    // other bands' canvases always do). That also draws it as every other
    // band and the box's own canvas draw a text they know. The box's canvas
    // goes back to its own rules after.
    t_qt_canvas& canvas = band_canvas(band);
    struct t_band_pass {
        t_qt_canvas& canvas;
        bool first_band;
        ~t_band_pass()
        {
            canvas.end();
            if (first_band) {
                canvas.set_masks_at_once(false);
                canvas.share_masks(nullptr);
            }
        }
    } pass{canvas, band == 0};
    canvas.set_masks_at_once(true);
    canvas.share_masks(&shared_masks_);
    canvas.begin(painter);
    list_->draw_onto(canvas, top, bottom);
}

}  // namespace platform
