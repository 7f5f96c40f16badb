// The window's paint box: the one canvas drawing onto the widget's backing
// store, or into an image of the box's size kept between passes and copied
// to the widget at the end.
#include "platform/qt_canvas.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace platform {

t_canvas& t_qt_buffered_canvas::begin(QPainter& target, int w, int h, double device_pixel_ratio)
{
    finish();
    target_ = &target;
    // Drawing on the backing store spares copying every pixel of the box
    // once more; it needs the canvas's direct path, so anything else (a
    // scaled screen, a platform that paints through another engine) goes
    // through the image.
    buffered_ = false;
    if (direct_onto_target_ && device_pixel_ratio == 1.0) {
        canvas_.begin(target);
        if (canvas_.writes_directly())
            return canvas_;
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
    return canvas_;
}

void t_qt_buffered_canvas::finish()
{
    canvas_.end();
    if (painter_) {
        painter_->end();
        painter_.reset();
    }
    target_ = nullptr;
}

void t_qt_buffered_canvas::end()
{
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

}  // namespace platform
