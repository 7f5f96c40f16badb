/*
 * Drives draw_block against a recording canvas and compares the calls it makes with geometry
 * worked out by hand. The fixture ties a canvas and settings into one target, and each recorded
 * call carries the font, pen and brush in force at that moment, so a test can check state as well
 * as coordinates. Measuring calls are recorded too but are absent from the drawing list, which is
 * why the tests can index that list directly. Canvas state carries over from one block to the
 * next, and several tests pin what is left behind. The last test draws the same row with and
 * without kept heights and expects the same calls.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "calendar/draw_block.h"
#include "platform/rounding.h"
#include "support/recording_canvas.h"

using namespace calendar;
using canvas::t_brush_style;
using canvas::t_point;
using test_support::t_call;
using test_support::t_recording_canvas;

namespace {

// The recording canvas measures a text as 2 x size high and size x length wide.
struct t_draw_fixture {
    // The target is bound before the body changes the settings, so it has to see the fixture's own
    // settings object; the level and fonts set here reach draw_block only that way.
    t_draw_fixture(int graphics_level, int panel_w = 2000, int panel_h = 2000)
        : target{canvas, settings, panel_w, panel_h}
    {
        settings.graphics_level = static_cast<uint8_t>(graphics_level);
        settings.titles_font_name = "Titles Face";
        settings.messages_font_name = "Messages Face";
        settings.messages_font_style = canvas::fs_italic;
    }
    // Puts the two flags last with defaults, whereas draw_block takes present before the
    // coordinates and inner after them.
    void draw(const std::string& title, const std::string& mess, double x, double y, double w, double h,
              bool present = false, bool inner = false)
    {
        draw_block(target, title, mess, present, x, y, w, h, inner);
    }
    // Only titles and their shadows come out as text_out; the message line is a text_rect. With a
    // shadow there are two entries, the shadow first and the title last.
    std::vector<t_call> text_outs() const { return canvas.of("text_out"); }

    t_recording_canvas canvas;
    settings::t_settings settings;
    // Declared after canvas and settings because members are constructed in declaration order and
    // this one is built from both.
    t_draw_target target;
};

// A 200 x 100 block at (10, 20) titled "Mar" with the default font size 9:
// n = 5, so the title is 9 points, TH 18, TW 27, title at round(96.5) = 96
// (half to even) and y 22, g = round(1.08) = 1, LH 20, M = 20 + 18 + 1 + 4 = 43.
constexpr double bx = 10, by = 20, bw = 200, bh = 100;
constexpr int M = 43, LH = 20;

}  // namespace

TEST(DrawBlock, TitleSizeAndShadowFollowTheBlockHeight)
{
    struct t_case {
        double h;
        int title_size;
        // Depends on the rounded 5.2% of the height, not on the final title size: 163 gives 8.476,
        // which rounds to 8 and is below 9, so there is no shadow, although the title is 9 points
        // just as at 173.
        bool shadow;
    };
    // 0.052 x 100 = 5.2 is below the font size 9; 0.052 x 173 = 8.996 rounds to 9,
    // which is not below it; 0.052 x 1000 = 52.
    const t_case cases[] = {{100, 9, false}, {173, 9, true}, {1000, 52, true}, {163, 9, false}};
    for (const t_case& c : cases) {
        t_draw_fixture f(graphics_3d);
        f.draw("1997", "", 0, 0, 400, c.h);
        const auto outs = f.text_outs();
        ASSERT_EQ(outs.size(), c.shadow ? 2u : 1u) << c.h;
        for (const t_call& t : outs)
            EXPECT_EQ(t.font.size, c.title_size) << c.h;
        // The title is measured at its own size in the measuring face.
        const auto widths = f.canvas.of("text_width");
        // One width measurement serves both the title and its shadow, even where two texts are
        // drawn.
        ASSERT_EQ(widths.size(), 1u);
        EXPECT_EQ(widths[0].font.size, c.title_size);
        EXPECT_EQ(widths[0].font.name, measuring_face);
        if (c.shadow) {
            const int th = c.title_size * 2;
            // The offset is 6% of the title height, rounded: size 9 gives 18 high and 1.08, so 1;
            // size 52 gives 104 high and 6.24, so 6.
            const int g = platform::round_int(th * 6 * 0.01);
            EXPECT_EQ(outs[0].args[0], outs[1].args[0] + g) << c.h;
            EXPECT_EQ(outs[0].args[1], outs[1].args[1] + g) << c.h;
            EXPECT_EQ(outs[0].font.color, grey);
        }
    }
}

TEST(DrawBlock, MinimalDrawsAnOutlineAndTransparentTexts)
{
    t_draw_fixture f(graphics_minimal);
    // A width that draw_block would not choose itself, so that finding it again on the outline
    // shows the pen width was left alone.
    f.canvas.pen.width = 7;
    f.draw("Mar", "note", bx, by, bw, bh);
    const auto calls = f.canvas.drawing();
    ASSERT_EQ(f.canvas.ops(), (std::vector<std::string>{"polyline", "text_rect", "text_out"}));

    const t_call& outline = calls[0];
    // The first corner is repeated at the end because a polyline does not close itself. Right and
    // bottom are x + w and y + h: 210 and 120.
    EXPECT_EQ(outline.points, (std::vector<t_point>{{10, 20}, {210, 20}, {210, 120}, {10, 120}, {10, 20}}));
    EXPECT_EQ(outline.pen.color, grey);
    EXPECT_EQ(outline.pen.width, 7);  // not set at Minimal

    const t_call& message = calls[1];
    // The box is one pixel in from each side of the block, 11 to 209, and one line high, 43 to 63.
    // The last two numbers are where the text starts, 5 right of the block's edge and 1 below the
    // line's top.
    EXPECT_EQ(message.args, (std::vector<int>{11, M, 209, M + LH, 15, M + 1}));
    EXPECT_EQ(message.text, "note");
    EXPECT_EQ(message.brush.style, t_brush_style::clear);
    EXPECT_EQ(message.font.name, "Messages Face");
    EXPECT_EQ(message.font.size, 9);
    EXPECT_EQ(message.font.style, canvas::fs_italic);
    EXPECT_EQ(message.font.color, f.settings.messages_font_colour);

    const t_call& title = calls[2];
    EXPECT_EQ(title.args, (std::vector<int>{96, 22}));
    EXPECT_EQ(title.font.name, "Titles Face");
    EXPECT_EQ(title.font.style, canvas::fs_bold);
    EXPECT_EQ(title.font.color, f.settings.titles_font_colour);
    EXPECT_EQ(title.brush.style, t_brush_style::clear);
}

TEST(DrawBlock, TwoDDrawsBodyBandMessageLineAndTitle)
{
    t_draw_fixture f(graphics_2d);
    f.draw("Mar", "", bx, by, bw, bh);
    const auto calls = f.canvas.drawing();
    ASSERT_EQ(f.canvas.ops(), (std::vector<std::string>{"round_rect", "round_rect", "text_rect", "text_out"}));

    EXPECT_EQ(calls[0].args, (std::vector<int>{10, 20, 210, 120, 18, 18}));
    EXPECT_EQ(calls[0].brush.color, f.settings.block_colour);
    EXPECT_EQ(calls[0].brush.style, t_brush_style::solid);
    EXPECT_EQ(calls[0].pen.color, grey);
    EXPECT_EQ(calls[0].pen.width, 1);

    // The band starts at the block's own top and ends with the message line at 63, so it lies
    // behind both title and message. It must come after the body, whose solid fill would cover it.
    EXPECT_EQ(calls[1].args, (std::vector<int>{10, 20, 210, M + LH, 18, 18}));
    EXPECT_EQ(calls[1].brush.color, silver);
    EXPECT_EQ(calls[1].brush.style, t_brush_style::solid);

    // The empty message line is still filled silver.
    EXPECT_EQ(calls[2].text, "");
    EXPECT_EQ(calls[2].brush.color, silver);
    EXPECT_EQ(calls[2].brush.style, t_brush_style::solid);

    EXPECT_EQ(calls[3].args, (std::vector<int>{96, 22}));
    EXPECT_EQ(calls[3].brush.style, t_brush_style::clear);
}

TEST(DrawBlock, ThreeDAddsShadowOutlinesSunkenEdgeAndTitleShadow)
{
    t_draw_fixture f(graphics_3d);
    f.draw("Mar", "note", bx, by, bw, 200);  // 200 high: n = 10, TH 20, g 1
    const int m = 20 + 20 + 1 + 4;           // 45
    const int lh = 9 * 2 + 2;
    const auto calls = f.canvas.drawing();
    // The order matters: the two offset outlines come first so that the solid body covers all but
    // their right and bottom rims, and the sunken edge follows the message fill, which would
    // otherwise paint over it.
    ASSERT_EQ(f.canvas.ops(), (std::vector<std::string>{"round_rect", "round_rect", "round_rect", "round_rect",
                                                        "text_rect", "polygon", "polygon", "text_out",
                                                        "text_out"}));
    // The corner size stays 18 here although the title is 20 high, so it does not follow the
    // title's height.
    EXPECT_EQ(calls[0].args, (std::vector<int>{12, 22, 212, 222, 18, 18}));
    EXPECT_EQ(calls[1].args, (std::vector<int>{11, 21, 211, 221, 18, 18}));
    for (int i : {0, 1}) {
        EXPECT_EQ(calls[i].pen.width, 2);
        EXPECT_EQ(calls[i].brush.style, t_brush_style::clear);
        EXPECT_EQ(calls[i].pen.color, grey);
    }
    EXPECT_EQ(calls[2].args, (std::vector<int>{10, 20, 210, 220, 18, 18}));
    EXPECT_EQ(calls[2].pen.width, 1);
    EXPECT_EQ(calls[2].brush.style, t_brush_style::solid);
    EXPECT_EQ(calls[2].brush.color, f.settings.block_colour);
    EXPECT_EQ(calls[3].args, (std::vector<int>{10, 20, 210, m + lh, 18, 18}));
    EXPECT_EQ(calls[3].brush.color, silver);

    // With m = 45 and lh = 20 this is a two pixel thick grey strip up the left side, from y 64 to
    // 45, and along the top to x 208, cut diagonally at the right end.
    EXPECT_EQ(calls[5].points, (std::vector<t_point>{{11, m + lh - 1}, {11, m}, {208, m}, {206, m + 2}, {13, m + 2},
                                                     {13, m + lh - 1}}));
    EXPECT_EQ(calls[5].pen.color, grey);
    EXPECT_EQ(calls[5].brush.color, grey);
    // The white strip covers the right side only, from y 46 to 64, and its slanted top meets the
    // grey one's diagonal end.
    EXPECT_EQ(calls[6].points,
              (std::vector<t_point>{{208, m + 1}, {208, m + lh - 1}, {206, m + lh - 1}, {206, m + 3}}));
    EXPECT_EQ(calls[6].pen.color, white);
    EXPECT_EQ(calls[6].brush.color, white);

    // Title 10 points, 30 wide: x = round(110 - 15) = 95; the shadow g = 1 off,
    // on an opaque silver background.
    EXPECT_EQ(calls[7].args, (std::vector<int>{96, 23}));
    EXPECT_EQ(calls[7].font.color, grey);
    EXPECT_EQ(calls[7].brush.style, t_brush_style::solid);
    EXPECT_EQ(calls[7].brush.color, silver);
    EXPECT_EQ(calls[8].args, (std::vector<int>{95, 22}));
    EXPECT_EQ(calls[8].brush.style, t_brush_style::clear);
}

TEST(DrawBlock, ThreeDEmptyMessageHasNoSunkenEdge)
{
    t_draw_fixture f(graphics_3d);
    f.draw("Mar", "", bx, by, bw, bh);
    EXPECT_EQ(f.canvas.count("polygon"), 0);
    EXPECT_EQ(f.canvas.count("text_rect"), 1);
}

TEST(DrawBlock, LeavesTheCanvasStateTheNextBlockAndTheCrosshairRelyOn)
{
    struct t_case {
        int level;
        const char* mess;
        canvas::t_colour pen_colour;
        int pen_width;
    };
    // The pen ends up white only when the sunken edge is drawn, since its white polygon is the
    // last thing to set the pen. An empty message skips both polygons and leaves grey. Minimal
    // never sets the width, so the 5 given below survives.
    const t_case cases[] = {
        {graphics_minimal, "note", grey, 5},
        {graphics_2d, "note", grey, 1},
        {graphics_3d, "", grey, 1},
        {graphics_3d, "note", white, 1},
    };
    for (const t_case& c : cases) {
        t_draw_fixture f(c.level);
        f.canvas.pen.width = 5;
        // A height of 1000 gives 0.052 x 1000 = 52 for the title size expected below; present and
        // inner are both on, so every title mark is in the final font.
        f.draw("Mar", c.mess, bx, by, bw, 1000, true, true);
        const auto& pen = f.canvas.pen;
        const auto& brush = f.canvas.brush;
        const auto& font = f.canvas.font;
        EXPECT_EQ(brush.style, t_brush_style::clear) << c.level;
        EXPECT_EQ(brush.color, silver) << c.level;
        EXPECT_EQ(pen.color, c.pen_colour) << c.level;
        EXPECT_EQ(pen.width, c.pen_width) << c.level;
        EXPECT_EQ(font.name, "Titles Face");
        EXPECT_EQ(font.size, 52);
        EXPECT_EQ(font.style, canvas::fs_bold | canvas::fs_italic | canvas::fs_underline);
        EXPECT_EQ(font.color, red);
    }
}

TEST(DrawBlock, NextBlockIsMeasuredInTheStyleTheLastTitleLeft)
{
    t_draw_fixture f(graphics_2d);
    f.draw("Mar", "", bx, by, bw, bh, true, false);
    // Drops the recorded calls so that the first height found below belongs to "Apr"; the
    // expectation relies on the font state surviving this.
    f.canvas.clear();
    f.draw("Apr", "", bx, by, bw, bh);
    const auto heights = f.canvas.of("text_height");
    ASSERT_FALSE(heights.empty());
    // The face is switched for measuring but the style is not: italic comes from the present mark
    // on "Mar", although "Apr" itself has no mark. Resetting the style before measuring would
    // change heights on faces whose bold or italic lines differ.
    EXPECT_EQ(heights[0].font.style, canvas::fs_bold | canvas::fs_italic);
    EXPECT_EQ(heights[0].font.name, measuring_face);
    EXPECT_EQ(heights[0].text, measuring_text);
}

TEST(DrawBlock, TitleMarksShowThePresentAndInnerMessages)
{
    struct t_case {
        bool present, inner;
        canvas::t_font_style style;
        bool red_title;
    };
    const t_case cases[] = {
        {false, false, canvas::fs_bold, false},
        {true, false, canvas::fs_bold | canvas::fs_italic, true},
        {false, true, canvas::fs_bold | canvas::fs_underline, false},
        {true, true, canvas::fs_bold | canvas::fs_italic | canvas::fs_underline, true},
    };
    for (const t_case& c : cases) {
        t_draw_fixture f(graphics_2d);
        f.draw("Mar", "", bx, by, bw, bh, c.present, c.inner);
        const t_call title = f.text_outs().back();
        EXPECT_EQ(title.font.style, c.style);
        EXPECT_EQ(title.font.color, c.red_title ? red : f.settings.titles_font_colour);
    }
}

// A block is skipped only if it passes all four edges strictly. Touching one is enough to draw it:
// -10 + 644 = 634 is exactly the panel width, and -10 + 353 = 343 exactly its height.
TEST(DrawBlock, BlockReachingBeyondAllFourPanelEdgesIsNotDrawnAtAll)
{
    struct t_case {
        const char* name;
        double x, y, w, h;
        bool drawn;
    };
    // Panel 634 x 343.
    const t_case cases[] = {
        {"beyond all four edges", -10, -10, 700, 400, false},
        {"left edge at 0", 0, -10, 700, 400, true},
        {"top edge at 0", -10, 0, 700, 400, true},
        {"right edge exactly at the panel width", -10, -10, 644, 400, true},
        {"bottom edge exactly at the panel height", -10, -10, 700, 353, true},
        {"inside", 10, 10, 100, 100, true},
    };
    for (const t_case& c : cases) {
        t_draw_fixture f(graphics_3d, 634, 343);
        f.draw("Years", "", c.x, c.y, c.w, c.h);
        EXPECT_EQ(!f.canvas.calls.empty(), c.drawn) << c.name;
    }
}

TEST(DrawBlock, CoordinatesRoundHalfToEven)
{
    struct t_case {
        double x;
        int X;
    };
    const t_case cases[] = {{-0.5, 0}, {0.5, 0}, {1.5, 2}, {2.5, 2}, {-1.5, -2}, {2.4999, 2}};
    for (const t_case& c : cases) {
        t_draw_fixture f(graphics_minimal);
        // The outline's first point is the block's rounded left and top corner, so x can be read
        // from it without any text placement involved.
        f.draw("", "", c.x, 0, 100, 100);
        EXPECT_EQ(f.canvas.of("polyline").at(0).points[0].x, c.X) << c.x;
    }
}

TEST(DrawBlock, TitleIsPlacedByItsWidthInTheMeasuringFace)
{
    // Whatever face draws the title, its place comes from measuring it in the
    // measuring face; the canvas would give another width for another face.
    struct t_face_canvas : t_recording_canvas {
        int text_width(const std::string& text) override
        {
            // Called for its record only; the width it returns is dropped in favour of the ones
            // below.
            t_recording_canvas::text_width(text);
            return font.name == measuring_face ? 20 : 1000;
        }
    };
    t_face_canvas canvas;
    settings::t_settings s;
    s.titles_font_name = "Wide Face";
    draw_block({canvas, s, 2000, 2000}, "Mar", "", false, 0, 0, 200, 100, false);
    // The centre is 100 and half of the measured 20 is 10, hence 90. Measured in "Wide Face" the
    // title would start at 100 - 500 = -400.
    EXPECT_EQ(canvas.of("text_out").back().args[0], 90);
}

TEST(DrawBlock, FarOffBlocksSaturateInsteadOfWrapping)
{
    t_draw_fixture f(graphics_2d);
    // 3e9 is above the largest 32-bit signed value, 2147483647, so both top and bottom must stop
    // there. The block lies wholly below the panel but is still drawn, because it does not reach
    // beyond the left edge.
    f.draw("", "", 100, 3e9, 200, 100);
    const auto body = f.canvas.of("round_rect").at(0);
    EXPECT_EQ(body.args[1], std::numeric_limits<int32_t>::max());
    EXPECT_EQ(body.args[3], std::numeric_limits<int32_t>::max());
}

namespace {

// Heights that depend on the style as well as the size, as a face's bold and
// italic lines may: a kept height given for the wrong style moves the lines.
class t_styled_heights_canvas : public t_recording_canvas {
public:
    // A plain 9 point line measures 18 and a bold italic one 18 + 3 + 5 = 26. The base call is
    // made so that the request is recorded with its font.
    int text_height(const std::string& text) override
    {
        t_recording_canvas::text_height(text);
        return font.size * 2 + (font.style & canvas::fs_bold ? 3 : 0) + (font.style & canvas::fs_italic ? 5 : 0);
    }
};

// The drawing of a row of blocks of two heights, some present and some with
// inner messages (so that each title leaves another style for the next
// block's measurements), with or without kept heights.
std::vector<t_call> row_of_blocks(t_recording_canvas& canvas, t_measured_heights* heights)
{
    settings::t_settings settings;
    settings.graphics_level = graphics_3d;
    // With a null heights pointer the canvas is asked each time; otherwise measurements are kept
    // there and shared by all blocks drawn with this target.
    const t_draw_target target{canvas, settings, 4000, 4000, heights};
    // Heights 1000 and 300 alternate, giving title sizes 52 and 16 (15.6 rounded). Blocks 1, 5 and
    // 9 are present, 2 and 7 have inner messages, and every third has no message, so sizes and
    // inherited styles meet in different pairs.
    for (int i = 0; i < 12; ++i)
        draw_block(target, std::to_string(1997 + i), i % 3 ? "m" : "", i % 4 == 1, 100.0 * i, 10, 90,
                   i % 2 ? 300 : 1000, i % 5 == 2);
    // Leaves out the measuring calls, which differ in number between the two runs and would put
    // the lists out of step.
    return canvas.drawing();
}

}  // namespace

// Kept heights give the same drawing as the canvas's own measurements, and
// the canvas is asked once for each size and style of the measuring face.
TEST(DrawBlock, KeptHeightsDrawAsTheCanvasMeasures)
{
    // Two canvases, so that neither run starts from the font state the other left.
    t_styled_heights_canvas asked, kept;
    t_measured_heights heights;
    const std::vector<t_call> want = row_of_blocks(asked, nullptr);
    const std::vector<t_call> got = row_of_blocks(kept, &heights);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].op, want[i].op) << i;
        EXPECT_EQ(got[i].args, want[i].args) << i;
        EXPECT_EQ(got[i].points, want[i].points) << i;
        EXPECT_EQ(got[i].text, want[i].text) << i;
    }
    std::set<std::pair<int, int>> measured;
    // The insert fails on a pair already seen, so a repeated request for the same size and style
    // fails the test. Both parts are needed in the key, since this canvas's height changes with
    // either.
    for (const t_call& c : kept.of("text_height"))
        EXPECT_TRUE(measured.insert({c.font.size, c.font.style}).second)
            << "asked twice: size " << c.font.size << " style " << int(c.font.style);
    // Matching drawings alone would not show that the kept heights were used; fewer requests than
    // in the plain run does.
    EXPECT_LT(kept.of("text_height").size(), asked.of("text_height").size());
}
