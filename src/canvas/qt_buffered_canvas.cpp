// The window's paint box: the one canvas drawing onto the widget's backing
// store, or into an image of the box's size kept between passes and copied
// to the widget at the end.
#include "canvas/qt_canvas.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

#include <QPainter>

namespace canvas {

namespace {

// What a band's own drawing costs whatever it draws, measured: its painter
// begun and ended, every operation looked at, its held tiles written.
constexpr double band_own_us = 40;

// Thinner bands would cost more in the work each band repeats than they
// save: a small box is drawn in fewer bands.
constexpr int min_band_rows = 96;
// A band is worth its thread's waking and its look at every operation from
// about this many operations of drawing on: what a pass costs is mostly its
// pixels, and even the smallest views (four blocks over the background's
// tiles, a few hundred operations) were measured four times faster in eight
// bands at about the CPU time of one thread; a pass of a few fills is not.
constexpr std::size_t min_operations_per_band = 32;
// A pass of less drawing than this many bands' worth (in multiples of the
// box's band work) is shared only when it lays out as the last one did. The
// cuts are set by the last pass's times, which fit the same view drawn
// again; a zoom's next step they do not fit, and with the wakes and writing
// the pass down first, two or three bands were measured no faster than one
// thread over the auto-zoom (steps of 0.5 to 0.8 ms) at 1.5 times its CPU.
constexpr double light_pass_bands = 3.5;
// More fonts than a long zoom session passes through.
constexpr std::size_t max_fonts_placed = 4096;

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
    : bands_(t_band_workers::default_bands()),
      list_(std::make_unique<t_drawing_list>(canvas_, &t_qt_canvas::line_bound)),
      ahead_(std::make_unique<t_drawing_list>(canvas_, &t_qt_canvas::line_bound))
{
}

t_qt_buffered_canvas::~t_qt_buffered_canvas() = default;

void t_qt_buffered_canvas::set_bands(int bands)
{
    bands_ = std::max(bands, 1);
    bands_by_work_ = false;
}

int t_qt_buffered_canvas::bands_worth(int most, std::size_t operations)
{
    const std::size_t by_work = 1 + operations / min_operations_per_band;
    return int(std::min<std::size_t>(std::size_t(std::max(most, 1)), by_work));
}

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
    // A view too light for two bands by the last pass is drawn at once, not
    // written down first: writing down and drawing from the list cost more
    // than a band could save. It still draws its texts from the masks made
    // ahead, and is timed, so that a heavier view goes back to the bands.
    if (bands_by_work_ && band_work_us_ > 0 && last_work_us_ > 0 && !last_in_bands_ &&
        last_work_us_ < 2 * band_work_us_ && canvas_.writes_directly()) {
        canvas_.share_masks(&shared_masks_);
        direct_start_ = std::chrono::steady_clock::now();
        timing_direct_ = true;
        return canvas_;
    }
    surface_ = surface;
    reach_ = reach;
    // Texts come from masks only where the canvas writes the pixels itself.
    texts_masked_ = canvas_.writes_directly();
    canvas_.end();
    list_->clear();
    listing_ = true;
    if (!workers_ || workers_->bands() != bands_)
        workers_ = std::make_unique<t_band_workers>(bands_);
    return *list_;
}

void t_qt_buffered_canvas::have_bands(int n)
{
    if (n > 1 && (!workers_ || workers_->bands() != bands_))
        workers_ = std::make_unique<t_band_workers>(bands_);
    while (int(band_canvases_.size()) < n - 1)
        band_canvases_.push_back(std::make_unique<t_qt_canvas>());
}

void t_qt_buffered_canvas::prepare_ahead(int h)
{
    // As many bands as the pass will be drawn in, at most: each makes the
    // masks of the fonts it keeps, while this thread makes its own share.
    // The bands' threads are idle between passes, and the pass then finds
    // every text in the store whether it is drawn in bands or on one thread.
    const int n = std::clamp(h / min_band_rows, 1, bands_);
    have_bands(n);
    prepare_new_texts(*ahead_, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n);
    ahead_->clear();
}

void t_qt_buffered_canvas::finish()
{
    canvas_.end();
    if (std::exchange(timing_direct_, false)) {
        canvas_.share_masks(nullptr);
        gather_made_masks(1);
    }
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
    if (timing_direct_) {
        canvas_.flush();
        last_work_us_ = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - direct_start_).count();
        last_in_bands_ = false;
        last_work_operations_ = 0;
    }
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
    int n = std::clamp(reach_.height() / min_band_rows, 1, bands_);
    const uint64_t layout = list_->layout_digest();
    const bool laid_out_as_last = std::exchange(last_layout_, layout) == layout;
    if (bands_by_work_) {
        n = bands_worth(n, list_->operations());
        // A band's own cost, whatever it draws (its thread woken and put to
        // sleep, its painter begun, every operation looked at, its held
        // tiles), was measured at 50 to 60 us a pass: with a quarter of a
        // millisecond of drawing or more each, the bands' CPU time stays
        // within about a quarter more than one thread's.
        // The pass's drawing is guessed from its operations at the last
        // pass's time per operation: the steps of a zoom differ in how much
        // they draw, but hardly in what an operation costs.
        if (last_work_us_ > 0 && band_work_us_ > 0) {
            const double work_us = last_work_operations_ > 0 ? last_work_us_ / double(last_work_operations_) *
                                                                   double(list_->operations())
                                                             : last_work_us_;
            n = std::clamp(int(work_us / band_work_us_), 1, n);
            if (!laid_out_as_last && work_us < light_pass_bands * band_work_us_)
                n = 1;
        }
    }
    // Every step of a zoom shows texts at sizes never drawn before. In bands
    // each such text first needs a mask, made on the thread its font lives
    // on, where one thread draws a text seen once straight through QPainter:
    // measured over whole zooms from a fresh start, the bands' frames cost
    // 1.3 to 1.7 times the CPU time of one thread's and were not faster on
    // two or four CPUs. So a pass that meets such texts is drawn on one
    // thread, and the bands draw passes of texts seen before: the same view
    // again, moved, or with the present moment's blocks changed.
    // Asked about every text, the store has them all after (the box's canvas
    // hands over the masks it made): nothing is left to prepare.
    const bool asked = n > 1 && bands_by_work_ && texts_masked_;
    if (asked && meets_new_texts())
        n = 1;
    if (n == 1) {
        // Cut nowhere: the cuts the bands have settled on stay for their
        // next pass.
        const auto start = std::chrono::steady_clock::now();
        draw_band(0, reach_.top(), reach_.top() + reach_.height(), false);
        last_work_us_ = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        // Drawn on one thread: the next pass, if as light, is drawn at once.
        last_in_bands_ = false;
        last_work_operations_ = list_->operations();
        gather_made_masks(1);
        bands_drawn_ = 1;
        return;
    }
    have_bands(n);
    if (!asked)
        prepare_new_texts(*list_, reach_.top(), reach_.bottom(), n);
    // A scaled surface's reach starts at its row 0, so cuts a multiple of
    // row_step_ into the reach begin whole pixel rows.
    const std::vector<int> cuts = cuts_.cuts(n, reach_.height(), row_step_);
    std::vector<double> times(std::size_t(n), 0.0);
    workers_->run(n, [&](int band) {
        const auto start = std::chrono::steady_clock::now();
        draw_band(band, reach_.top() + cuts[std::size_t(band)], reach_.top() + cuts[std::size_t(band) + 1], true);
        times[std::size_t(band)] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    // Between passes, with no band drawing, the masks the bands made join
    // the store the next pass looks in.
    gather_made_masks(n);
    cuts_.took(times);
    // What the pass's drawing cost, all bands together, less what each band
    // costs whatever it draws: counted in, more bands would make the next
    // pass look heavier and take more bands still.
    last_work_us_ = 0;
    for (const double t : times)
        last_work_us_ += std::max(t * 1e6 - band_own_us, 0.0);
    last_in_bands_ = true;
    last_work_operations_ = list_->operations();
    bands_drawn_ = n;
}

bool t_qt_buffered_canvas::meets_new_texts()
{
    // Every text is asked about, not only up to the first new one: a text
    // is known to lie out of sight only once a pass has met it.
    bool any = false;
    list_->for_each_text(reach_.top(), reach_.bottom(), [&](const t_font& font, const std::string& text) {
        if (text.size() > t_qt_canvas::long_text_bytes)
            return;
        t_text_mask_store::key_of(font, text, key_);
        if (!shared_masks_.find(key_) && canvas_.mask_to_make(font, text))
            any = true;
    });
    // The masks the box's canvas had of texts the store lacked go there.
    gather_made_masks(1);
    return any;
}

void t_qt_buffered_canvas::prepare_new_texts(const t_drawing_list& list, int64_t top, int64_t bottom, int n)
{
    // A zoom meets new sizes at every step: were each band to draw the texts
    // new to the pass, each would load their fonts, lay them out and make
    // their masks for itself. Each font goes to one band instead, the one
    // that had it before, or else the one with least to do so far, and the
    // bands then draw every text from the store.
    to_prepare_.resize(std::size_t(n));
    for (auto& texts : to_prepare_)
        texts.clear();
    keys_seen_.clear();
    if (font_band_.size() > max_fonts_placed)
        font_band_.clear();
    bool any = false;
    list.for_each_text(top, bottom, [&](const t_font& font, const std::string& text) {
        // Each band lays out only the start of a long text that it shows.
        if (text.size() > t_qt_canvas::long_text_bytes)
            return;
        t_text_mask_store::key_of(font, text, key_);
        if (shared_masks_.find(key_) || !keys_seen_.insert(key_).second)
            return;
        t_text_mask_store::key_of(font, {}, font_key_);
        int& band = font_band_.try_emplace(font_key_, -1).first->second;
        if (band < 0 || band >= n) {
            band = 0;
            for (int b = 1; b < n; ++b)
                if (to_prepare_[std::size_t(b)].size() < to_prepare_[std::size_t(band)].size())
                    band = b;
        }
        to_prepare_[std::size_t(band)].push_back({&font, &text});
        any = true;
    });
    if (!any)
        return;
    const auto prepare_band = [&](int band) {
        t_qt_canvas& canvas = band_canvas(band);
        for (const t_text_ref& t : to_prepare_[std::size_t(band)])
            canvas.prepare_mask(*t.font, *t.text);
    };
    if (n == 1)
        prepare_band(0);
    else
        workers_->run(n, prepare_band);
    gather_made_masks(n);
}

void t_qt_buffered_canvas::gather_made_masks(int n)
{
    std::vector<std::vector<t_qt_canvas::t_made_mask>> made;
    std::size_t bytes = 0;
    for (int band = 0; band < n; ++band) {
        made.push_back(band_canvas(band).take_made_masks());
        for (const t_qt_canvas::t_made_mask& m : made.back())
            bytes += m.mask.bytes() + m.key.size();
    }
    // All of them stay: the pass about to be drawn looks for them.
    shared_masks_.make_room(bytes);
    for (auto& masks : made)
        for (t_qt_canvas::t_made_mask& m : masks)
            shared_masks_.add(std::move(m.key), std::move(m.mask));
}

t_qt_canvas& t_qt_buffered_canvas::band_canvas(int band)
{
    return band == 0 ? canvas_ : *band_canvases_[std::size_t(band) - 1];
}

void t_qt_buffered_canvas::draw_band(int band, int top, int bottom, bool masks_at_once)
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
    // goes back to its own rules after, which a pass on one thread keeps.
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
    canvas.set_masks_at_once(masks_at_once);
    canvas.share_masks(&shared_masks_);
    canvas.begin(painter);
    list_->draw_onto(canvas, top, bottom);
}

}  // namespace canvas
