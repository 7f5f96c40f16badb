// The hint line: its texts, the two-minute rotation on the minute of the
// hour, and where and how it is drawn.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "canvas/canvas.h"
#include "platform/datetime.h"
#include "settings/hinter.h"

namespace {

using settings::t_hint_state;
using settings::t_hinter;

// The order is the order of the rotation: a hint index in the tests below points into this list,
// and ten entries are what makes the wrap come after index 9.
const std::vector<std::string> expected_hints = {
    "HINT: Try the tutorial under the Help menu!",
    "HINT: Click on a block to shift it to the middle.",
    "HINT: Left-click in circle to zoom in, right-click to zoom out.",
    "HINT: To auto-zoom, hold down mouse button when zooming.",
    "HINT: Hold down <Ctrl> key while clicking, to jump directly from level to level!",
    "HINT: Hold down <Shift> then tap the arrow keys to shift the calendar.",
    "HINT: Hold down <Shift> then tap <Page Up> or <Page Down> to zoom.",
    "HINT: Underlined title means one or more messages are hidden lower down.",
    "HINT: Titles showing the current date and time appear in red.",
    "HINT: Read the Help file!  :-)",
};

// Records the two drawing calls of the hint line with the brush and font as
// they stood. A character is 7 pixels wide, a line twice the font size high.
struct t_fake_canvas : canvas::t_canvas {
    // Brush and font are held by value, so each record keeps what was set at its own call even if
    // the hinter changes them afterwards. The records are filled by position in fill_rect and
    // text_rect, so a new field must go in at the same place there.
    struct t_drawn {
        std::string op;
        canvas::t_rect rect;
        int x = 0, y = 0;
        std::string text;
        canvas::t_brush brush;
        canvas::t_font font;
    };
    std::vector<t_drawn> drawn;

    // Both measures depend on fixed sums and not on installed fonts, so a test can work out the
    // box. The height follows the font set at the moment of the call: size 12 gives 24.
    int text_height(const std::string&) override { return 2 * font.size; }
    // Counts bytes, which are characters here because the hints are plain ASCII. The first hint
    // has 43, so it is 301 pixels wide.
    int text_width(const std::string& text) override { return 7 * static_cast<int>(text.size()); }
    void polyline(std::span<const canvas::t_point>) override { unexpected("polyline"); }
    void polygon(std::span<const canvas::t_point>) override { unexpected("polygon"); }
    void rectangle(int, int, int, int) override { unexpected("rectangle"); }
    void round_rect(int, int, int, int, int, int) override { unexpected("round_rect"); }
    void ellipse(int, int, int, int) override { unexpected("ellipse"); }
    void move_to(int, int) override { unexpected("move_to"); }
    void line_to(int, int) override { unexpected("line_to"); }
    void set_pixel(int, int, canvas::t_colour) override { unexpected("set_pixel"); }
    void fill_rect(const canvas::t_rect& r) override { drawn.push_back({"fill_rect", r, 0, 0, {}, brush, font}); }
    void text_rect(const canvas::t_rect& r, int x, int y, const std::string& text) override
    {
        drawn.push_back({"text_rect", r, x, y, text, brush, font});
    }
    void text_out(int, int, const std::string&) override { unexpected("text_out"); }
    void draw(int, int, const QImage&) override { unexpected("draw"); }

    // ADD_FAILURE marks the test as failed but does not stop it, so the drawing goes on and the
    // other checks still report.
    static void unexpected(const char* op) { ADD_FAILURE() << "the hint line should not call " << op; }
};

// The day and the seconds are fixed, so the hour and the minute are the only things that differ
// between two settings of the clock.
void set_clock(int hour, int minute)
{
    platform::set_test_clock(platform::encode_date(1997, 1, 5) + platform::encode_time(hour, minute, 30, 0));
}

struct HinterTest : testing::Test {
    settings::t_settings settings = settings::default_settings("/opt/quillmere/");
    // Lives in the fixture and not in the hinter, so a test can read the rotation after a repaint
    // and hand it on to a second hinter.
    t_hint_state state;

    // The test clock is not part of the fixture object, so it has to be taken away here or the set
    // time would last into the next test.
    void TearDown() override { platform::set_test_clock(std::nullopt); }

    // The text one repaint draws.
    std::string paint(t_hinter& hinter)
    {
        // A new canvas for each repaint makes the expected count of two calls hold for that
        // repaint alone.
        t_fake_canvas canvas;
        hinter.display_next(canvas, 640, 300, settings);
        EXPECT_EQ(canvas.drawn.size(), 2u);
        // The text is drawn last, after the box. EXPECT_EQ does not leave the function, so an
        // empty list must be caught before back() is called on it.
        return canvas.drawn.empty() ? std::string() : canvas.drawn.back().text;
    }
};

// The settings here differ from what is expected on purpose: name and style of the messages font
// must not reach the hint line, which is drawn in Arial italic. Its size and the background colour
// do.
TEST_F(HinterTest, DrawsABoxOnTheBottomEdgeCentredFourPixelsRight)
{
    set_clock(10, 0);
    settings.background_colour = canvas::rgb(10, 20, 30);
    settings.bitmapped_background = true;  // the box is filled all the same
    settings.messages_font_size = 12;
    settings.messages_font_name = "Courier";
    settings.messages_font_style = canvas::fs_bold | canvas::fs_underline;
    t_hinter hinter(state);
    t_fake_canvas canvas;
    hinter.display_next(canvas, 641, 301, settings);

    ASSERT_EQ(canvas.drawn.size(), 2u);
    const std::string& text = expected_hints[0];
    // In numbers: w is 301, x is 320 - 150 = 170 after both integer divisions, and y is 301 - 24 =
    // 277.
    const int w = 7 * static_cast<int>(text.size());
    const int h = 24;
    const int x = 641 / 2 - w / 2;
    const int y = 301 - h;
    // The text is centred first and the 8 pixels are then added on the right alone, which moves
    // the middle of the box four pixels to the right. Here it runs from 170 to 479, and the text
    // starts at 174 with 4 pixels free on either side.
    const canvas::t_rect box{x, y, x + w + 8, y + h};
    EXPECT_EQ(canvas.drawn[0].op, "fill_rect");
    EXPECT_EQ(canvas.drawn[0].rect, box);
    EXPECT_EQ(canvas.drawn[1].op, "text_rect");
    EXPECT_EQ(canvas.drawn[1].rect, box);
    EXPECT_EQ(canvas.drawn[1].x, x + 4);
    EXPECT_EQ(canvas.drawn[1].y, y);
    EXPECT_EQ(canvas.drawn[1].text, text);
    for (const auto& d : canvas.drawn) {
        EXPECT_EQ(d.brush.color, canvas::rgb(10, 20, 30));
        EXPECT_EQ(d.brush.style, canvas::t_brush_style::solid);
        EXPECT_EQ(d.font.name, "Arial");
        EXPECT_EQ(d.font.size, 12);
        EXPECT_EQ(d.font.style, canvas::fs_italic);
        EXPECT_EQ(d.font.color, canvas::cl_window_text);
    }
}

// The left edge is not held at 0: with 301 pixels of text in an area of 100 it is 50 - 150 = -100,
// so both ends of the hint are cut off alike.
TEST_F(HinterTest, TextWiderThanTheAreaGetsANegativeLeftEdge)
{
    set_clock(10, 0);
    t_hinter hinter(state);
    t_fake_canvas canvas;
    hinter.display_next(canvas, 100, 50, settings);
    ASSERT_EQ(canvas.drawn.size(), 2u);
    EXPECT_LT(canvas.drawn[0].rect.left, 0);
    EXPECT_EQ(canvas.drawn[0].rect.bottom, 50);
}

TEST_F(HinterTest, ShowsTheTenHintsInOrderAndWrapsAfterTheLast)
{
    // Each repaint two minutes after the last change draws the old hint and
    // moves the rotation on.
    set_clock(10, 0);
    // Built while the clock stands at 10:00, which is the minute the first wait counts from.
    t_hinter hinter(state);
    for (int i = 0; i < 12; ++i) {
        // Repaint 0 comes at 10:02, two minutes after the start, and every later one two minutes
        // after the change before it, so each of the twelve moves the index on.
        set_clock(10, 2 * (i + 1));
        EXPECT_EQ(paint(hinter), expected_hints[i % 10]) << "repaint " << i;
    }
    // Twelve steps from index 0 pass the end once: 12 - 10 = 2. The last repaint drew hint 1 and
    // left 2 for the next.
    EXPECT_EQ(state.hint_index, 2);
}

struct t_rotation_case {
    const char* name;
    int created_hour, created_minute;
    // (hour, minute) of each repaint and the hint index it draws.
    std::vector<std::tuple<int, int, int>> repaints;
};

// What counts is the distance between two minutes of the hour, in either direction and without
// regard to the hour. From 10:05 to 13:04 it is 1, so nothing moves, while 59 to 0 counts as 59.
TEST_F(HinterTest, AdvancesWhenTheMinuteOfTheHourMovesByTwoOrMore)
{
    const std::vector<t_rotation_case> cases = {
        {"the same minute and the next keep the hint", 10, 0, {{10, 0, 0}, {10, 1, 0}, {10, 1, 0}, {10, 0, 0}}},
        {"two minutes on draws the old hint, the next repaint the new one", 10, 0,
         {{10, 1, 0}, {10, 2, 0}, {10, 2, 1}, {10, 3, 1}, {10, 4, 1}, {10, 4, 2}}},
        {"59 to 0 is a difference of 59 and advances at once", 10, 59, {{11, 0, 0}, {11, 0, 1}, {11, 1, 1}}},
        {"an hour later at the same minute, or one on, does not advance", 10, 5,
         {{11, 5, 0}, {11, 6, 0}, {13, 4, 0}, {13, 6, 0}}},
        {"a clock set back by two minutes advances", 10, 30, {{10, 28, 0}, {10, 28, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts again at the first hint; without this the index reached by the case
        // before would carry over.
        state = {};
        // Must come before the hinter is built, because building it takes the starting minute from
        // the clock.
        set_clock(c.created_hour, c.created_minute);
        t_hinter hinter(state);
        for (const auto& [hour, minute, index] : c.repaints) {
            set_clock(hour, minute);
            EXPECT_EQ(paint(hinter), expected_hints[index]) << "at " << hour << ":" << minute;
        }
    }
}

TEST_F(HinterTest, SwitchingOffAndOnKeepsTheRotationAndRestartsTheWait)
{
    set_clock(10, 0);
    {
        t_hinter first(state);
        set_clock(10, 3);
        // Three minutes have passed, so this repaint still draws hint 0 but leaves index 1 behind
        // in the shared state.
        EXPECT_EQ(paint(first), expected_hints[0]);
    }
    ASSERT_EQ(state.hint_index, 1);

    // Switched on again at 10:20: the wait counts from here, not from 10:03.
    set_clock(10, 20);
    t_hinter second(state);
    // Building a hinter writes the current minute into the state and leaves the index alone.
    EXPECT_EQ(state.hint_minute, 20);
    set_clock(10, 21);
    EXPECT_EQ(paint(second), expected_hints[1]);
    // A second repaint in the same minute shows that the first did not move the rotation: 20 to 21
    // is only 1.
    EXPECT_EQ(paint(second), expected_hints[1]);
    set_clock(10, 22);
    EXPECT_EQ(paint(second), expected_hints[1]);
    EXPECT_EQ(paint(second), expected_hints[2]);
}

}  // namespace
