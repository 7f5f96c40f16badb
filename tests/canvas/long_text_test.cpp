// Long texts: a message's visible start looks the same whatever the
// message's length, drawn by one canvas straight into the pixels, through
// QPainter, or in bands; and a text of a million bytes draws only the part
// that shows.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

#include "canvas/qt_canvas.h"
#include "support/image_difference.h"

namespace {

using canvas::rgb;
using canvas::t_brush_style;
using canvas::t_canvas;

constexpr int cell_w = 180, row_h = 40, rows_top = 6;

// A message of length bytes made of ordinary words (plain ASCII, so that
// every length cuts between characters).
std::string message(std::size_t length)
{
    const std::string words = "Dentist at the corner surgery, then lunch with Ana and a walk by the river. ";
    std::string text;
    while (text.size() < length)
        text += words;
    text.resize(length);
    return text;
}

// One day cell's message line per length, one below the other, as the
// calendar draws them: a silver line with the text clipped to it.
void message_lines(t_canvas& c, const std::vector<std::size_t>& lengths)
{
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        const int top = rows_top + int(i) * row_h;
        c.font = {"DejaVu Sans", 9, 0, rgb(0, 0, 0)};
        c.brush = {rgb(192, 192, 192), t_brush_style::solid};
        c.text_rect({20, top, 20 + cell_w, top + 16}, 25, top + 1, message(lengths[i]));
    }
}

QImage line_of(const QImage& image, std::size_t i)
{
    return image.copy(0, rows_top + int(i) * row_h - 4, image.width(), row_h);
}

// Every line compared with the first one's, a 40-character message: texts
// over 4,096 px wide (about 780 characters at 9 points) were drawn from
// their glyph outlines, a little lower and lighter than the same words in a
// short message.
void expect_lines_alike(const QImage& image, const std::vector<std::size_t>& lengths, const char* way)
{
    const QImage first = line_of(image, 0);
    for (std::size_t i = 1; i < lengths.size(); ++i) {
        const test_support::t_difference d = test_support::difference(line_of(image, i), first);
        EXPECT_EQ(d.pixels, 0) << way << ": " << lengths[i] << " bytes against 40, by at most " << d.most;
    }
}

const std::vector<std::size_t> lengths = {40, 100, 780, 800, 1200, 5000, 1000000};
constexpr int image_w = 260, image_h = rows_top + 7 * row_h + 10;

TEST(long_texts, the_visible_start_is_drawn_alike_whatever_the_length)
{
    for (const bool direct : {true, false}) {
        canvas::t_qt_canvas canvas;
        canvas.set_direct_pixels(direct);
        // The first drawing of a text and the later ones from its mask are
        // compared pass by pass.
        for (int pass = 0; pass < 3; ++pass) {
            QImage image(image_w, image_h, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            canvas.begin(painter);
            message_lines(canvas, lengths);
            canvas.end();
            painter.end();
            expect_lines_alike(image, lengths, direct ? "into the pixels" : "through QPainter");
        }
    }
}

TEST(long_texts, bands_draw_the_visible_start_alike_whatever_the_length)
{
    canvas::t_qt_buffered_canvas box;
    box.set_bands(3);
    for (int pass = 0; pass < 3; ++pass) {
        QImage window(image_w, image_h, QImage::Format_RGB32);
        window.fill(Qt::white);
        QPainter target(&window);
        box.paint(target, image_w, image_h, 1.0, [](t_canvas& c) { message_lines(c, lengths); });
        target.end();
        ASSERT_EQ(box.bands_drawn(), 3);
        expect_lines_alike(window, lengths, "in bands");
    }
}

// A long text whose start lies right of the surface, or whose line is cut
// off before the text's start, shows nothing; one far left of the surface
// shows its middle as the whole text would.
TEST(long_texts, a_long_text_shows_only_where_it_reaches)
{
    const std::string long_text = message(100000);
    const auto drawn = [&](int x, int cut_right) {
        canvas::t_qt_canvas canvas;
        QImage image(300, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        canvas.begin(painter);
        canvas.font = {"DejaVu Sans", 9, 0, rgb(0, 0, 0)};
        canvas.brush = {rgb(192, 192, 192), t_brush_style::clear};
        canvas.text_rect({-100000, 10, cut_right, 30}, x, 12, long_text);
        canvas.end();
        painter.end();
        return image;
    };
    QImage white(300, 40, QImage::Format_RGB32);
    white.fill(Qt::white);
    EXPECT_TRUE(drawn(320, 300) == white);
    EXPECT_TRUE(drawn(20, 10) == white);
    // 2,000 px left: the words drawn there are those of a text of 1,000
    // bytes, which is drawn whole.
    const QImage middle = drawn(-2000, 300);
    EXPECT_FALSE(middle == white);
    canvas::t_qt_canvas canvas;
    QImage whole(300, 40, QImage::Format_RGB32);
    whole.fill(Qt::white);
    {
        QPainter painter(&whole);
        canvas.begin(painter);
        canvas.font = {"DejaVu Sans", 9, 0, rgb(0, 0, 0)};
        canvas.brush = {rgb(192, 192, 192), t_brush_style::clear};
        canvas.text_rect({-100000, 10, 300, 30}, -2000, 12, long_text.substr(0, canvas::t_qt_canvas::long_text_bytes));
        canvas.end();
    }
    EXPECT_EQ(test_support::difference(middle, whole).pixels, 0);
}

}  // namespace
