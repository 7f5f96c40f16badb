// Pictures: converted to the target's format once, then copied row by row
// (the tiled background) or handed to QPainter.
#include "canvas/qt_canvas.h"

#include <cstring>

#include <QImage>
#include <QPainter>

#include "canvas/qt_canvas_pixels.h"

namespace canvas {

using namespace detail;

void t_qt_canvas::draw(int x, int y, const QImage& picture)
{
    if (!painter_ || picture.isNull())
        return;
    if (clipped({x, y, int64_t(x) + picture.width(), int64_t(y) + picture.height()}).empty())
        return;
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
    const QImage& source = converted_picture_.isNull() ? picture : converted_picture_;
    const t_box d = clipped({x, y, int64_t(x) + source.width(), int64_t(y) + source.height()});
    if (pixels_ && picture_opaque_) {
        if (!hold_picture(d, source, x, y)) {
            expose(d);
            copy_picture(d, source, x, y, t_stores::streaming);
            store_fence();
        }
        return;
    }
    expose(d);
    // Tiles side by side meet on whole pixels, as boxes do.
    painter_->drawImage(box_on_painter({x, y, int64_t(x) + source.width(), int64_t(y) + source.height()}), source);
}

void t_qt_canvas::copy_picture(t_box d, const QImage& source, int64_t x, int64_t y, t_stores stores)
{
    const int64_t w = d.right - d.left;
    const int64_t src_stride = source.bytesPerLine() / 4;
    const uint32_t* src =
        reinterpret_cast<const uint32_t*>(source.constBits()) + (d.top - y) * src_stride + (d.left - x);
    uint32_t* dst = pixels_ + d.top * stride_ + d.left;
    for (int64_t j = d.top; j < d.bottom; ++j, src += src_stride, dst += stride_)
        if (stores == t_stores::streaming)
            copy_row_streaming(dst, src, w);
        else
            std::memcpy(dst, src, std::size_t(w) * sizeof(uint32_t));
}

}  // namespace canvas
