// One display pass drawn for real on an image: the pieces meet on the pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "calendar/block_place.h"
#include "calendar/fixed_moment.h"
#include "calendar/draw_block.h"
#include "calendar/paint.h"
#include "messages/mess_list.h"
#include "canvas/qt_canvas.h"
#include "settings/settings.h"
#include "support/image_difference.h"

#include <memory>
#include <string>

using namespace calendar;

namespace {

canvas::t_colour pixel(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return canvas::rgb(qRed(p), qGreen(p), qBlue(p));
}

}  // namespace

TEST(RenderPass, BackgroundBlockBandAndCrosshairLandOnTheirPixels)
{
    test_support::t_fixed_moment moment(1997, 1, 5, 10, 7);
    settings::t_settings s;
    s.bitmapped_background = false;
    s.background_colour = canvas::rgb(0, 255, 255);
    s.block_colour = canvas::rgb(255, 255, 0);
    s.crosshair_colour = canvas::rgb(0, 0, 255);
    messages::t_mess_list list;

    QImage image(632, 341, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    navigation::t_block_mover mover(s, 50, 50, 100, 100, 316, 170);
    {
        QPainter painter(&image);
        canvas::t_qt_canvas canvas(painter);
        const t_paint_result r =
            paint_calendar({canvas, s, list, 632, 341, 634, 343, false, false, nullptr}, mover);
        EXPECT_EQ(r.blocks_built, 4);  // the four years, built and tested only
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

namespace {

// The busiest kind of view: size 4800 at 3D, centred in mid June of the
// second year shown, a message on most days.
settings::t_settings busy_settings()
{
    const QByteArray folder = qgetenv("QUILL_TEST_PROGRAM_DIR");
    settings::t_settings s = folder.isEmpty() ? settings::t_settings{}
                                              : settings::default_settings(folder.toStdString() + "/");
    s.graphics_level = graphics_3d;
    return s;
}

messages::t_mess_list busy_messages(int first_year)
{
    messages::t_mess_list list;
    for (int i = 0; i < 2000; ++i) {
        const int year = first_year + i % 4, month = 1 + (i / 4) % 12, day = 1 + (i / 48) % 28;
        const std::string text = "Message " + std::to_string(i) + ": dentist at the corner surgery";
        if (i % 10 == 0)
            list.add(std::make_unique<messages::t_list_itm>(text, year, month, -1, -1, -1));
        else
            list.add(std::make_unique<messages::t_list_itm>(text, year, month, day, i % 24, -1));
    }
    return list;
}

// Where the top-level block lies for the middle of June of the second year
// (2027, the clock being fixed in 2026) to be at the middle of a w x h box.
struct t_busy_view {
    double size, cx, cy, pos_x, pos_y;
};

t_busy_view busy_view(int w, int h, double size = 4800)
{
    const t_cell june = block_cell({2027, 6}, 2026, {0, 0, size, size}).value();
    const double cx = w / 2, cy = h / 2;
    return {size, cx, cy, cx - june.centre_x(), cy - june.centre_y()};
}

}  // namespace

// The paint box reaches the widget with the pixels the canvas draws on an
// image of its own: through the box's image, and straight onto a surface
// like a window's backing store, where the box lies at an offset below the
// window's menu and beside its edge, by one canvas or in bands on several
// threads (whose cuts move with each pass's times, handing texts from one
// band's canvas to another's). On targets with and without alpha, at full
// HD and at 4K. A text's mask made by another canvas (on another thread)
// was seen to differ by one level in a few pixels: so much is allowed in
// bands.
TEST(RenderPass, EveryWayOfThePaintBoxGivesThePixelsOfTheCanvas)
{
    test_support::t_fixed_moment moment(2026, 12, 22, 10, 7);
    const settings::t_settings s = busy_settings();
    const messages::t_mess_list list = busy_messages(2026);
    constexpr int box_x = 7, box_y = 31;
    for (const QSize screen : {QSize(1920, 1080), QSize(3840, 2160)}) {
        SCOPED_TRACE(screen.width());
        const int w = screen.width(), h = screen.height();
        const auto [size, cx, cy, pos_x, pos_y] = busy_view(w, h);

        // One canvas for every way and pass: two fresh canvases, each on
        // its first pass, were seen to differ by one level in a few text
        // pixels, which is not what is compared here.
        QImage direct(w, h, QImage::Format_ARGB32_Premultiplied);
        canvas::t_qt_buffered_canvas box;
        const auto paint = [&](canvas::t_canvas& canvas) {
            navigation::t_block_mover mover(s, pos_x, pos_y, size, size, cx, cy);
            ASSERT_GT(paint_calendar({canvas, s, list, w, h, w + 2, h + 2, false, false, nullptr}, mover).blocks_built,
                      300);
        };
        // The box's image is new at the first pass and kept after it.
        for (int pass = 0; pass < 3; ++pass) {
            direct.fill(Qt::white);
            {
                QPainter painter(&direct);
                box.canvas().begin(painter);
                paint(box.canvas());
                box.canvas().end();
            }
            enum class t_way { through_image, through_image_in_bands, onto_target, in_bands };
            for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
                for (const t_way way : {t_way::through_image, t_way::through_image_in_bands, t_way::onto_target, t_way::in_bands}) {
                    const bool onto_target = way == t_way::onto_target || way == t_way::in_bands;
                    const bool banded = way == t_way::through_image_in_bands || way == t_way::in_bands;
                    SCOPED_TRACE(testing::Message() << "format " << int(format) << ", way " << int(way));
                    QImage window(w + box_x + 5, h + box_y + 9, format);
                    window.fill(Qt::white);
                    {
                        QPainter target(&window);
                        // As on a widget, whose painter reaches only the widget.
                        target.translate(box_x, box_y);
                        target.setClipRect(0, 0, w, h);
                        box.set_direct_onto_target(onto_target);
                        box.set_bands(banded ? 6 : 1);
                        box.paint(target, w, h, 1.0, paint);
                        ASSERT_EQ(box.buffered(), !onto_target);
                        ASSERT_EQ(box.bands_drawn(), banded ? 6 : 0);
                    }
                    const QImage shown = window.copy(box_x, box_y, w, h).convertToFormat(direct.format());
                    if (pass > 0 && !banded) {
                        ASSERT_TRUE(shown == direct);
                    } else if (pass > 0) {
                        const test_support::t_difference d = test_support::difference(shown, direct);
                        EXPECT_LE(d.most, 1);
                        EXPECT_LE(d.pixels, 200);
                    }
                    // Nothing outside the box.
                    for (const QRect outside : {QRect(0, 0, window.width(), box_y), QRect(0, 0, box_x, window.height()),
                                                QRect(box_x + w, 0, 5, window.height()),
                                                QRect(0, box_y + h, window.width(), 9)}) {
                        QImage blank(outside.size(), format);
                        blank.fill(Qt::white);
                        ASSERT_TRUE(window.copy(outside) == blank);
                    }
                }
        }
    }
}

// On a scaled screen QPainter draws the box's image, in bands as anywhere
// else: the same pixels as one canvas drawing the whole box through one
// painter, at whole and fractional ratios, pass after pass as the cuts move
// (a cut between two whole pixel rows drew the row twice or not at all).
TEST(RenderPass, AScaledScreenInBandsGivesThePixelsOfOnePainter)
{
    test_support::t_fixed_moment moment(2026, 12, 22, 10, 7);
    const settings::t_settings s = busy_settings();
    const messages::t_mess_list list = busy_messages(2026);
    constexpr int w = 960, h = 600;
    const auto [size, cx, cy, pos_x, pos_y] = busy_view(w, h, 2400);
    const auto paint = [&](canvas::t_canvas& canvas) {
        navigation::t_block_mover mover(s, pos_x, pos_y, size, size, cx, cy);
        // The years and the months on screen (the days are too small to be built).
        ASSERT_GT(paint_calendar({canvas, s, list, w, h, w + 2, h + 2, false, false, nullptr}, mover).blocks_built, 20);
    };
    // At 1.1 a pixel row begins at a whole row only every ten rows: drawn
    // at once.
    for (const double ratio : {2.0, 1.5, 1.25, 1.75, 1.1}) {
        SCOPED_TRACE(ratio);
        const int bands = ratio == 1.1 ? 0 : 5;
        canvas::t_qt_buffered_canvas alone, banded;
        alone.set_bands(1);
        banded.set_bands(5);
        const auto shown = [&](canvas::t_qt_buffered_canvas& box) {
            QImage window(int(std::ceil(w * ratio)), int(std::ceil(h * ratio)), QImage::Format_ARGB32_Premultiplied);
            window.setDevicePixelRatio(ratio);
            window.fill(Qt::white);
            QPainter target(&window);
            box.paint(target, w, h, ratio, paint);
            target.end();
            EXPECT_TRUE(box.buffered());
            return window;
        };
        for (int pass = 0; pass < 4; ++pass) {
            const QImage one = shown(alone);
            ASSERT_EQ(alone.bands_drawn(), 0);
            const QImage several = shown(banded);
            ASSERT_EQ(banded.bands_drawn(), bands);
            const test_support::t_difference d = test_support::difference(several, one);
            EXPECT_EQ(d.pixels, 0) << "pass " << pass << ", by at most " << d.most;
        }
    }
}

// Fills held back over whole tiles change no pixel of a pass, and the pass
// leaves its image complete without the canvas being ended: the busy view at
// full HD and 4K, at sizes where the bodies of years, months and days cover
// one another, with and without the background picture. One canvas draws
// both ways, warmed by two passes, for the reason given above.
TEST(RenderPass, HeldFillsChangeNoPixelOfAPass)
{
    test_support::t_fixed_moment moment(2026, 12, 22, 10, 7);
    const messages::t_mess_list list = busy_messages(2026);
    canvas::t_qt_canvas canvas;
    for (const bool bitmapped : {true, false})
        for (const double size : {1200.0, 4800.0, 26600.0})
            for (const QSize screen : {QSize(1920, 1080), QSize(3840, 2160)}) {
                SCOPED_TRACE(testing::Message() << screen.width() << " at " << size << (bitmapped ? ", bitmap" : ""));
                settings::t_settings s = busy_settings();
                s.bitmapped_background = bitmapped;
                const int w = screen.width(), h = screen.height();
                const t_busy_view v = busy_view(w, h, size);
                QImage drawn[2] = {QImage(w, h, QImage::Format_ARGB32_Premultiplied),
                                   QImage(w, h, QImage::Format_ARGB32_Premultiplied)};
                // Two passes to warm the canvas, one writing every fill at once, one holding.
                for (int i = 0; i < 4; ++i) {
                    const bool held = i != 2;
                    QImage& image = drawn[held ? 1 : 0];
                    image.fill(Qt::white);
                    QPainter painter(&image);
                    canvas.set_held_fills(held);
                    canvas.begin(painter);
                    navigation::t_block_mover mover(s, v.pos_x, v.pos_y, size, size, v.cx, v.cy);
                    paint_calendar({canvas, s, list, w, h, w + 2, h + 2, false, false, nullptr}, mover);
                    // Before the canvas ends: the pass itself completes the image.
                    if (i == 3) {
                        ASSERT_TRUE(drawn[0] == drawn[1]);
                    }
                    canvas.end();
                }
            }
}
