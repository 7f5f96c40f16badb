// The window's paint box: an image of the box's size kept between paint
// events, drawn by the one canvas and copied to the widget at the end.
#include "platform/qt_canvas.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace platform {

t_canvas& t_qt_buffered_canvas::begin(int w, int h, double device_pixel_ratio)
{
    finish();  // a pass left open by a paint event that was cut short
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
    if (!painter_)
        return;
    canvas_.end();
    painter_->end();
    painter_.reset();
}

void t_qt_buffered_canvas::end_onto(QPainter& target)
{
    finish();
    // The image is opaque: it starts opaque and nothing is drawn on it but
    // opaque fills and pictures and blends over what is there. So copying
    // its pixels as they are puts the same pixels on the widget as blending
    // would, and the raster engine copies them several times faster.
    const QPainter::CompositionMode mode = target.compositionMode();
    target.setCompositionMode(QPainter::CompositionMode_Source);
    target.drawImage(QPointF(0, 0), image_);
    target.setCompositionMode(mode);
}

}  // namespace platform
