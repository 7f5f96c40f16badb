/*
 * Checks how the mover shifts and scales the calendar's top-level block about a centre point. A
 * zoom begins with init_zoom, which sets the direction and the base factor; magnify, zoom_step or
 * step_magnify then use them, while click, set_centre and jump_magnify need no such start. Scaling
 * keeps the calendar point under the centre in place: the corner's distance from the centre is
 * multiplied by the factor. The mover reads the fixture's settings as it works, so a font size
 * changed after construction moves the size limits at once.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "navigation/block_mover.h"

using namespace navigation;

namespace {

// A mover centred at (300, 200) with a block of the given size whose corner
// lies 100 px up and left of the centre.
struct MoverFixture : testing::Test {
    // The mover keeps using this object, so it has to outlive the movers made from it.
    settings::t_settings s;
    t_block_mover make(double size, double pos_x = 200, double pos_y = 100)
    {
        return t_block_mover(s, pos_x, pos_y, size, size, 300, 200);
    }
};

}  // namespace

TEST_F(MoverFixture, ConstructionRoundsTheCentreHalfToEven)
{
    // Ties go to the even neighbour: 170.5 down to 170, but 171.5 up to 172. For -0.5 the result
    // may be minus zero, which compares equal to 0.
    for (auto [given, expected] : {std::pair{170.5, 170.0}, {171.5, 172.0}, {170.4, 170.0}, {-0.5, 0.0}}) {
        t_block_mover m(s, 0, 0, 100, 100, given, given);
        EXPECT_EQ(m.get_cen_x(), expected) << given;
        EXPECT_EQ(m.get_cen_y(), expected) << given;
    }
}

TEST_F(MoverFixture, SizeLimitsFollowTheMessagesFontSize)
{
    const struct {
        uint16_t font;
        // The limits are 50 and 200000 at font size 9 and scale with size / 9: size 18 doubles
        // them, size 5 gives about 27.8 and 111111.
        double lower, upper;
    } rows[] = {{9, 50, 200000}, {18, 100, 400000}, {5, 50 * 5 / 9.0, 200000 * 5 / 9.0}};
    for (const auto& row : rows) {
        s.messages_font_size = row.font;
        t_block_mover m = make(100);
        EXPECT_DOUBLE_EQ(m.lower_size_limit(), row.lower);
        EXPECT_DOUBLE_EQ(m.upper_size_limit(), row.upper);
    }
}

TEST_F(MoverFixture, ClickBringsThePointToTheCentre)
{
    t_block_mover m = make(100);
    m.click(310.5, 180);
    // The corner moves by centre minus point: 200 - 10.5 = 189.5 across and 100 + 20 = 120 down.
    EXPECT_DOUBLE_EQ(m.get_pos_x(), 200 + 300 - 310.5);
    EXPECT_DOUBLE_EQ(m.get_pos_y(), 100 + 200 - 180);
    EXPECT_EQ(m.get_size_x(), 100);
    m.click(300, 200);  // at the centre: nothing moves
    EXPECT_DOUBLE_EQ(m.get_pos_x(), 189.5);
}

TEST_F(MoverFixture, InitZoomGivesIntervalAndFactorsForEveryPosition)
{
    // The interval falls by 80 for each position, from 950 at 0 to 230 at 9.
    const int intervals[] = {950, 870, 790, 710, 630, 550, 470, 390, 310, 230};
    for (int position = 0; position <= 9; ++position) {
        s.zoom_frame_rate = s.zoom_magnification = s.zoom_acceleration = position;
        t_block_mover m = make(100);
        EXPECT_EQ(m.init_zoom(true), intervals[position]) << position;
        EXPECT_NEAR(m.get_zoom_factor(), 1.2 + 0.6 * position / 9, 1e-12);
        m.magnify();
        // The acceleration is added after the step, 0.02 for each position: at 9 the factor goes
        // from 1.8 to 1.98.
        EXPECT_NEAR(m.get_zoom_factor(), 1.2 + 0.6 * position / 9 + 0.02 * position, 1e-12);
    }
}

TEST_F(MoverFixture, ZoomSettingsOutsideTheDialogRangeAreUsedClamped)
{
    // 12 and 1000000 work as position 9, and -3 as position 0.
    for (auto [stored, interval] : {std::pair{12, 230}, {-3, 950}, {1000000, 230}}) {
        s.zoom_frame_rate = stored;
        t_block_mover m = make(100);
        EXPECT_EQ(m.init_zoom(true), interval) << stored;
        EXPECT_EQ(s.zoom_frame_rate, stored);  // the stored value stays as read
    }
}

TEST_F(MoverFixture, AcceleratedFactorsOfOneHeldZoom)
{
    s.zoom_acceleration = 9;
    t_block_mover m = make(100);
    m.init_zoom(true);
    double size = 100;
    // Acceleration 9 adds 0.18 after each step, so the size runs 100, 120, 165.6, 258.336 and
    // about 449.5.
    for (double factor : {1.2, 1.38, 1.56, 1.74}) {
        zoom_step(m);
        size *= factor;
        EXPECT_NEAR(m.get_size_x(), size, 1e-9);
    }
    m.init_zoom(false);  // a new zoom starts from the base factor, dividing
    zoom_step(m);
    EXPECT_NEAR(m.get_size_x(), size / 1.2, 1e-9);
}

TEST_F(MoverFixture, MagnifyKeepsThePointUnderTheCentre)
{
    t_block_mover m = make(100, 250, 150);
    m.init_zoom(true);
    m.magnify();
    EXPECT_DOUBLE_EQ(m.get_size_x(), 120);
    EXPECT_DOUBLE_EQ(m.get_size_y(), 120);
    // The corner was 50 px from the centre and is now 60 px from it, at 240.
    EXPECT_DOUBLE_EQ(m.get_pos_x(), 300 - 50 * 1.2);
    EXPECT_DOUBLE_EQ(m.get_pos_y(), 200 - 50 * 1.2);
}

TEST_F(MoverFixture, ZoomingOutAtTheLowerLimitClampsTheSizeButMovesTheCorner)
{
    t_block_mover m = make(50, 250, 150);
    m.init_zoom(false);
    EXPECT_FALSE(m.too_small());  // the test is strict
    zoom_step(m);
    EXPECT_DOUBLE_EQ(m.get_size_x(), 50);
    // The corner moves by the full factor, to about 258.3, though the size, which would be about
    // 41.7, is held at 50.
    EXPECT_DOUBLE_EQ(m.get_pos_x(), 300 - 50 / 1.2);
    EXPECT_DOUBLE_EQ(m.get_pos_y(), 200 - 50 / 1.2);
}

TEST_F(MoverFixture, SmoothZoomInEndsAboveTheUpperLimitByOneStepThenStops)
{
    // Just below the upper limit of 200000, so one more step is allowed and is not clamped, giving
    // 239998.8. From there the next step changes neither size nor corner.
    t_block_mover m = make(199999);
    m.init_zoom(true);
    zoom_step(m);
    EXPECT_NEAR(m.get_size_x(), 199999 * 1.2, 1e-6);
    const double pos = m.get_pos_x();
    zoom_step(m);
    EXPECT_EQ(m.get_size_x(), 199999 * 1.2);
    EXPECT_EQ(m.get_pos_x(), pos);
}

TEST_F(MoverFixture, BelowANewLowerLimitOnlyZoomingInIsAllowed)
{
    t_block_mover m = make(60, 250, 150);
    s.messages_font_size = 18;  // lower limit 100
    // At 60 the block is already below the new limit, so zooming out does nothing.
    m.init_zoom(false);
    zoom_step(m);
    EXPECT_EQ(m.get_size_x(), 60);
    m.init_zoom(true);
    zoom_step(m);  // 72 is still below the limit: the size ends at it
    EXPECT_DOUBLE_EQ(m.get_size_x(), 100);
    // The corner follows the factor 1.2, not the ratio 100 / 60 that the clamped size ends up
    // with.
    EXPECT_DOUBLE_EQ(m.get_pos_x(), 300 - 50 * 1.2);
}

TEST_F(MoverFixture, StepMagnifyGoesToTheNextLevelSize)
{
    // The levels are 175, 500, 4800, 26600 and 95000. Zooming in takes the next larger one and
    // zooming out the next smaller: 180 goes out to 175. Where none is left in that direction the
    // size stays, so 100 zoomed out does not grow to 175.
    const struct {
        double from;
        bool in;
        double to;
    } rows[] = {{500, true, 4800},   {100, true, 175},     {95000, true, 95000}, {200000, true, 200000},
                {175, false, 175},   {100, false, 100},    {180, false, 175},    {4800, false, 500},
                {1e6, false, 95000}, {26600, true, 95000}};
    for (const auto& row : rows) {
        t_block_mover m = make(row.from);
        m.init_zoom(row.in);
        const double factor = m.get_zoom_factor();
        m.step_magnify();
        EXPECT_EQ(m.get_size_x(), row.to) << row.from << (row.in ? " in" : " out");
        EXPECT_EQ(m.get_size_y(), row.to);
        // Here the corner follows the real ratio of the sizes: from 500 to 4800 the 100 px become
        // 960, which puts it at -660.
        EXPECT_DOUBLE_EQ(m.get_pos_x(), 300 - 100 * row.to / row.from);
        // A level jump leaves the factor of the smooth zoom as it was.
        EXPECT_EQ(m.get_zoom_factor(), factor);
    }
}

TEST_F(MoverFixture, JumpMagnifyIgnoresTheFontSize)
{
    // Doubles the size limits, yet the five level sizes stay the same.
    s.messages_font_size = 18;
    for (int level = 0; level < 5; ++level) {
        t_block_mover m = make(1234);
        m.jump_magnify(level);
        const double expected[] = {175, 500, 4800, 26600, 95000};
        EXPECT_EQ(m.get_size_x(), expected[level]);
        EXPECT_EQ(m.get_size_y(), expected[level]);
        EXPECT_DOUBLE_EQ(m.get_pos_x(), 300 - 100 * expected[level] / 1234);
    }
}

TEST_F(MoverFixture, UnequalSavedSizesLastUntilTheFirstZoom)
{
    // The constructor takes unequal sizes as they are; the first step makes both sides equal.
    t_block_mover m(s, 0, 0, 300, 120, 300, 200);
    EXPECT_EQ(m.get_size_y(), 120);
    m.init_zoom(true);
    m.magnify();
    EXPECT_EQ(m.get_size_y(), m.get_size_x());
}

TEST_F(MoverFixture, SetCentreMovesTheCalendarWithTheCentre)
{
    t_block_mover m = make(100);
    m.set_centre(300, 200);
    EXPECT_EQ(m.get_pos_x(), 200);
    EXPECT_EQ(m.get_pos_y(), 100);
    // The centre moves by +50 and -10 and the corner by the same amounts, so the same calendar
    // point stays under it.
    m.set_centre(350, 190);
    EXPECT_EQ(m.get_pos_x(), 250);
    EXPECT_EQ(m.get_pos_y(), 90);
    EXPECT_EQ(m.get_cen_x(), 350);
}

TEST(View, UnusableViewsAreRecognised)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(view_is_usable({316, 170, 266, 120, 100, 100}));
    // A zero or negative size, or an infinite or NaN value, is enough to refuse a view. NaN needs
    // a check of its own, since comparing it with 0 gives false either way.
    for (const t_view& v : {t_view{316, 170, 266, 120, 0, 100}, t_view{316, 170, 266, 120, 100, -5},
                            t_view{nan, 170, 266, 120, 100, 100}, t_view{316, 170, inf, 120, 100, 100},
                            t_view{316, 170, 266, 120, 100, nan}})
        EXPECT_FALSE(view_is_usable(v));
}
