// One display pass drawn for real on an image: the pieces meet on the pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "calendar/fixed_moment.h"
#include "calendar/draw_block.h"
#include "calendar/paint.h"
#include "platform/qt_canvas.h"

using namespace calendar;

namespace {

platform::t_colour pixel(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return platform::rgb(qRed(p), qGreen(p), qBlue(p));
}

}  // namespace

TEST(RenderPass, BackgroundBlockBandAndCrosshairLandOnTheirPixels)
{
    test_support::t_fixed_moment moment(1997, 1, 5, 10, 7);
    settings::t_settings s;
    s.bitmapped_background = false;
    s.background_colour = platform::rgb(0, 255, 255);
    s.block_colour = platform::rgb(255, 255, 0);
    s.crosshair_colour = platform::rgb(0, 0, 255);
    messages::t_mess_list list;

    QImage image(632, 341, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    navigation::t_block_mover mover(s, 50, 50, 100, 100, 316, 170);
    {
        QPainter painter(&image);
        platform::t_qt_canvas canvas(painter);
        const t_paint_result r =
            paint_calendar({canvas, s, list, 632, 341, 634, 343, false, false, nullptr}, mover);
        EXPECT_EQ(r.blocks_built, 4);
    }
    EXPECT_EQ(pixel(image, 10, 10), s.background_colour);
    EXPECT_EQ(pixel(image, 631, 340), s.background_colour);
    // "Years" alone, 100 x 100 at (50, 50): its body below the band, the
    // silver band at the left of its title.
    EXPECT_EQ(pixel(image, 100, 140), s.block_colour);
    EXPECT_EQ(pixel(image, 60, 62), silver);
    EXPECT_EQ(pixel(image, 316, 170), s.crosshair_colour);
    EXPECT_EQ(pixel(image, 250, 170), s.crosshair_colour);  // left arm
    EXPECT_EQ(pixel(image, 316, 175), s.background_colour);  // inside the circle, not filled
}
