#include "widgets/icon.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace widgets {

namespace {

constexpr int icon_design_size = 32;

const QColor jade_dark(0x1f, 0x6b, 0x4f);
const QColor jade(0x3c, 0xa0, 0x78);
const QColor jade_light(0x8f, 0xd9, 0xb6);
const QColor gold(0xd8, 0xa8, 0x2a);
const QColor gold_light(0xf6, 0xdb, 0x7a);

// One block as the calendar draws it at its 3D level: a face with a light
// upper-left edge and a dark lower-right edge.
void bevelled_block(QPainter& p, const QRectF& r, const QColor& face, const QColor& light, const QColor& dark)
{
    p.setPen(Qt::NoPen);
    p.setBrush(face);
    p.drawRect(r);
    p.setPen(QPen(light, 1));
    p.drawLine(r.topLeft(), r.topRight() - QPointF(1, 0));
    p.drawLine(r.topLeft(), r.bottomLeft() - QPointF(0, 1));
    p.setPen(QPen(dark, 1));
    p.drawLine(r.bottomLeft() - QPointF(0, 1) + QPointF(1, 0), r.bottomRight() - QPointF(1, 1));
    p.drawLine(r.topRight() - QPointF(1, 0) + QPointF(0, 1), r.bottomRight() - QPointF(1, 1));
}

QImage greyed(const QImage& image)
{
    QImage grey = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
        for (int x = 0; x < grey.width(); ++x) {
            const int g = 128 + qGray(line[x]) / 2;
            line[x] = qRgba(g, g, g, qAlpha(line[x]) / 2);
        }
    }
    return grey;
}

QIcon two_image_icon(const QImage& normal)
{
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(normal), QIcon::Normal);
    icon.addPixmap(QPixmap::fromImage(greyed(normal)), QIcon::Disabled);
    return icon;
}

QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void tick(QPainter& p, const QColor& colour, qreal width, const QRectF& r)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top() + r.height() * 0.55);
    path.lineTo(r.left() + r.width() * 0.38, r.bottom());
    path.lineTo(r.right(), r.top());
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

}  // namespace

static QImage design_icon()
{
    QImage image = blank(icon_design_size, icon_design_size);
    QPainter p(&image);
    // The year block holding a month, holding a day, holding the present
    // hour in gold: the way the calendar nests time.
    bevelled_block(p, QRectF(0, 0, 32, 32), jade_dark, jade, QColor(0x0c, 0x33, 0x25));
    bevelled_block(p, QRectF(4, 4, 24, 24), jade, jade_light, jade_dark);
    bevelled_block(p, QRectF(8, 8, 16, 16), jade_light, QColor(0xd8, 0xf5, 0xe8), jade);
    bevelled_block(p, QRectF(12, 12, 8, 8), gold, gold_light, QColor(0x8a, 0x62, 0x0c));
    // The crosshair at the middle of the calendar.
    p.setPen(QPen(QColor(0x10, 0x20, 0x18), 1));
    p.drawLine(15, 14, 15, 17);
    p.drawLine(14, 15, 17, 15);
    return image;
}

QImage quillmere_icon_image(int size)
{
    const QImage design = design_icon();
    if (size == icon_design_size)
        return design;
    // Larger: each design pixel becomes a square of pixels, so the bevels stay
    // sharp; then, for a size that is no multiple of the design, and for the
    // smaller sizes, a smooth scaling to the size asked for.
    const int whole = std::max(1, (size + icon_design_size - 1) / icon_design_size);
    QImage image = whole > 1 ? design.scaled(whole * icon_design_size, whole * icon_design_size) : design;
    if (image.width() != size)
        image = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QIcon quillmere_icon()
{
    QIcon icon;
    const QImage base = quillmere_icon_image();
    icon.addPixmap(QPixmap::fromImage(base));
    icon.addPixmap(QPixmap::fromImage(base.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    return icon;
}

QIcon ok_glyph()
{
    QImage image = blank(18, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    tick(p, QColor(0x10, 0x80, 0x20), 3, QRectF(3, 4, 12, 10));
    p.end();
    return two_image_icon(image);
}

QIcon cancel_glyph()
{
    QImage image = blank(18, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xc0, 0x18, 0x18), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(14, 14));
    p.drawLine(QPointF(14, 4), QPointF(4, 14));
    p.end();
    return two_image_icon(image);
}

QIcon about_ok_glyph()
{
    QImage image = blank(28, 28);
    QPainter p(&image);
    bevelled_block(p, QRectF(2, 2, 24, 24), jade, jade_light, jade_dark);
    p.setRenderHint(QPainter::Antialiasing);
    tick(p, QColor(0x5a, 0x3c, 0x00), 5, QRectF(7, 8, 14, 12));
    tick(p, gold_light, 3, QRectF(7, 8, 14, 12));
    p.end();
    return two_image_icon(image);
}

}  // namespace widgets
