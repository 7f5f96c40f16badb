// The canvas's life: beginning a pass on a painter, ending it, and handing
// pen and brush to QPainter for the shapes it draws itself.
#include "canvas/qt_canvas.h"

#include <cmath>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

#include "canvas/qt_canvas_caches.h"
#include "canvas/qt_canvas_pixels.h"

namespace canvas {

using namespace detail;

t_qt_canvas::t_qt_canvas() = default;

t_qt_canvas::t_qt_canvas(QPainter& painter) { begin(painter); }

// Like a QPainter, a canvas that goes while a pass is open ends it, so that
// nothing it holds back is lost.
t_qt_canvas::~t_qt_canvas() { end(); }

void t_qt_canvas::begin(QPainter& painter)
{
    // Every pass starts as the first one on a new canvas did: a title
    // measured before anything sets the style would otherwise take the
    // style the previous pass ended in, and move between repaints.
    pen = t_pen{};
    brush = t_brush{};
    font = t_font{};
    pos_ = {};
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
    if (!world.isIdentity() && world.isInvertible())
        area = world.inverted().mapRect(area);
    bool single_rect_clip = true;
    if (painter.hasClipping()) {
        const QRegion clip = painter.clipRegion();
        area &= clip.boundingRect();
        single_rect_clip = clip.rectCount() <= 1;
    }

    painter.setRenderHint(QPainter::Antialiasing, true);
    painter_smooth_ = true;
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    to_device_ = painter.deviceTransform();
    // Below one device pixel per pixel a thin box snapped to whole pixels
    // could vanish: such a painter smooths it instead.
    snap_to_pixels_ = to_device_.type() == QTransform::TxScale && to_device_.m11() >= 1 && to_device_.m22() >= 1;
    painter_moved_ = to_device_.type() != QTransform::TxNone;

    t_direct_surface surface;
    surface_ = {};
    if (direct_allowed_ && single_rect_clip && direct_surface(painter, surface)) {
        surface_ = surface;
        // Only the part of the image the painter may reach: on a widget, the
        // region being repainted.
        area &= surface.reach.translated(-surface.dx, -surface.dy);
        // The painter's origin lies at (dx, dy) of the image, inside it.
        pixels_ = reinterpret_cast<uint32_t*>(surface.bits) + surface.dy * surface.stride + surface.dx;
        stride_ = surface.stride;
    }
    bounds_ = {area.left(), area.top(), static_cast<int64_t>(area.left()) + area.width(),
               static_cast<int64_t>(area.top()) + area.height()};
    // Anything a pass left held without ending belongs to that pass's surface.
    reset_tiles();
}

bool t_qt_canvas::direct_surface(QPainter& painter, t_direct_surface& surface)
{
    // On a widget the painter is redirected to the window's backing store,
    // which is an image on the raster platforms: its engine's device, with
    // the widget's place in the window as a translation.
    const QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return false;
    const QTransform& to_device = painter.deviceTransform();
    if (to_device.type() > QTransform::TxTranslate || to_device.dx() != std::floor(to_device.dx()) ||
        to_device.dy() != std::floor(to_device.dy()) || to_device.dx() < 0 || to_device.dy() < 0)
        return false;
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || painter.opacity() != 1.0)
        return false;
    auto* image = static_cast<QImage*>(device);
    const auto format = image->format();
    if ((format != QImage::Format_ARGB32_Premultiplied && format != QImage::Format_RGB32) ||
        image->devicePixelRatio() != 1.0)
        return false;
    const QRegion system_clip = engine->systemClip();
    if (system_clip.rectCount() > 1)
        return false;
    surface.image = image;
    surface.reach = image->rect();
    if (!system_clip.isEmpty())
        surface.reach &= system_clip.boundingRect();
    surface.dx = int64_t(to_device.dx());
    surface.dy = int64_t(to_device.dy());
    if (surface.dx >= image->width() || surface.dy >= image->height())
        return false;
    // The painter detached the image when it began, so this is the very
    // buffer its engine writes to; constBits() does not detach again.
    surface.bits = const_cast<uchar*>(image->constBits());
    surface.stride = image->bytesPerLine() / 4;
    return true;
}

QRect t_qt_canvas::reach() const
{
    if (bounds_.empty())
        return {};
    return QRect(QPoint(int(bounds_.left), int(bounds_.top)), QPoint(int(bounds_.right - 1), int(bounds_.bottom - 1)));
}

void t_qt_canvas::end()
{
    if (painter_)
        flush();
    painter_ = nullptr;
    pixels_ = nullptr;
    surface_ = {};
    painter_font_ = nullptr;
}

void t_qt_canvas::use_pen_on_painter(bool antialias)
{
    QPen p(qcolour(pen.color), std::max(pen.width, 1));
    p.setJoinStyle(Qt::MiterJoin);
    painter_->setPen(p);
    smooth_painter(antialias);
    painter_text_colour_set_ = false;
}

void t_qt_canvas::smooth_painter(bool on)
{
    if (on == painter_smooth_)
        return;
    painter_->setRenderHint(QPainter::Antialiasing, on);
    painter_smooth_ = on;
}

void t_qt_canvas::use_brush_on_painter()
{
    if (brush.style == t_brush_style::clear)
        painter_->setBrush(Qt::NoBrush);
    else
        painter_->setBrush(qcolour(brush.color));
}

}  // namespace canvas
