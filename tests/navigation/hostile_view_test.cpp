// Saved views that the settings file can hold but the calendar cannot use:
// each opens as the default view, and from any view the mover keeps every
// value finite and the calendar drawable through zooms, jumps and pans.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "calendar/fixed_moment.h"
#include "calendar/paint.h"
#include "messages/fake_settings_window.h"
#include "messages/temp_folder.h"
#include "navigation/block_mover.h"
#include "settings/settings_file.h"
#include "support/recording_canvas.h"

using navigation::t_block_mover;
using navigation::t_view;

namespace {

// The fake window's calendar area with this placement: 633 x 346.
const char* const placement = "[Window]\r\nX=0\r\nY=0\r\nSize X=642\r\nSize Y=446\r\n";
constexpr int area_w = 633;
constexpr int area_h = 346;

struct t_saved_view {
    const char* name;
    const char* top_block;  // lines of the "Top Block" section
    bool opens;             // opens as saved rather than as the default view
};

// Sizes the zoom can reach lie from the lower limit to below four times the
// upper one (a last smooth step may pass it); at messages font size 9 that
// is 50 to 800000.
const t_saved_view saved_views[] = {
    {"a size of 1E-307", "Size X=1E-307\r\nSize Y=1E-307\r\n", false},
    {"the smallest real", "Size X=4.9E-324\r\nSize Y=4.9E-324\r\n", false},
    {"a size of 1E308", "Size X=1E308\r\nSize Y=1E308\r\n", false},
    {"the largest real", "Size X=1.7976931348623157E308\r\nSize Y=1.7976931348623157E308\r\n", false},
    {"just below the lower limit", "Size X=49.999\r\nSize Y=49.999\r\n", false},
    {"at the lower limit", "Pos X=291.5\r\nPos Y=148\r\nSize X=50\r\nSize Y=50\r\n", true},
    {"a last step past the upper limit", "Pos X=-300000\r\nPos Y=-300000\r\nSize X=684000\r\nSize Y=684000\r\n",
     true},
    {"four times the upper limit and more", "Size X=800001\r\nSize Y=800001\r\n", false},
    {"Size Y alone out of range", "Size X=4800\r\nSize Y=1E-307\r\n", false},
    {"a position of 1E308", "Pos X=1E308\r\n", false},
    {"positions of -1E308", "Pos X=-1E308\r\nPos Y=-1E308\r\n", false},
    {"a centre of 1E308", "Centre X=1E308\r\n", false},
    {"a centre of -1E308 and a position to match", "Centre Y=-1E308\r\nPos Y=-1E308\r\n", false},
    {"a block beside the area", "Pos X=-5000\r\nPos Y=-5000\r\nSize X=100\r\nSize Y=100\r\n", false},
    {"a block just past the right edge", "Centre X=316\r\nPos X=633\r\n", false},
    {"a block reaching one pixel in", "Centre X=316\r\nPos X=632\r\n", true},
    {"words and overflows take their defaults", "Centre X=nan\r\nPos X=inf\r\nPos Y=1E400\r\nSize X=-INF\r\n",
     true},
    {"a size of minus zero", "Size X=-0\r\nSize Y=-0.0\r\n", false},
    {"exponent forms", "Centre X=3.165E2\r\nPos X=-2.1E3\r\nPos Y=-.25E4\r\nSize X=4.8E3\r\nSize Y=+4800.\r\n",
     true},
    {"a denormal centre", "Centre X=4.9E-324\r\nCentre Y=-4.9E-324\r\n", true},
};

bool finite(const t_block_mover& m)
{
    return std::isfinite(m.get_pos_x()) && std::isfinite(m.get_pos_y()) && std::isfinite(m.get_size_x()) &&
           std::isfinite(m.get_size_y()) && m.get_size_x() > 0 && m.get_size_y() > 0;
}

// One operation of the user on the mover, as the window makes it.
struct t_operation {
    const char* name;
    std::function<void(t_block_mover&, settings::t_settings&)> run;
};

void held_zoom(t_block_mover& m, bool zoom_in, int ticks)
{
    m.init_zoom(zoom_in);
    for (int i = 0; i < ticks; ++i)
        navigation::zoom_step(m);
}

const std::vector<t_operation>& operations()
{
    static const std::vector<t_operation> ops = {
        {"Level > Day", [](t_block_mover& m, settings::t_settings&) { m.jump_magnify(2); }},
        {"every level and back",
         [](t_block_mover& m, settings::t_settings&) {
             for (int level : {4, 0, 3, 1, 2, 0})
                 m.jump_magnify(level);
         }},
        {"a long held zoom in, fastest settings",
         [](t_block_mover& m, settings::t_settings& s) {
             s.zoom_magnification = s.zoom_acceleration = 9;
             held_zoom(m, true, 300);
         }},
        {"a long held zoom out", [](t_block_mover& m, settings::t_settings&) { held_zoom(m, false, 300); }},
        {"level jumps in and out",
         [](t_block_mover& m, settings::t_settings&) {
             m.init_zoom(true);
             for (int i = 0; i < 8; ++i)
                 m.step_magnify();
             m.init_zoom(false);
             for (int i = 0; i < 8; ++i)
                 m.step_magnify();
         }},
        {"a thousand pans one way",
         [](t_block_mover& m, settings::t_settings&) {
             for (int i = 0; i < 1000; ++i)
                 m.click(0, 0);
         }},
        {"the messages font grown, then zooms",
         [](t_block_mover& m, settings::t_settings& s) {
             s.messages_font_size = 18;
             held_zoom(m, false, 50);
             held_zoom(m, true, 50);
             s.messages_font_size = 5;
             held_zoom(m, false, 50);
         }},
        {"a window resized", [](t_block_mover& m, settings::t_settings&) { m.set_centre(5000, 1); }},
        {"back to the usual zoom and Level > Quarter-hour",
         [](t_block_mover& m, settings::t_settings& s) {
             s.zoom_magnification = s.zoom_acceleration = 0;
             s.messages_font_size = 9;
             m.jump_magnify(4);
             held_zoom(m, true, 20);
         }},
    };
    return ops;
}

// The view the window opens with, as the settings file gave it.
t_view opened_view(const t_view& loaded, const settings::t_settings& s)
{
    return navigation::view_opens(loaded, s, area_w, area_h) ? loaded : settings::default_view(area_w, area_h);
}

// A display pass over the mover's view: it must draw without stopping.
void expect_drawable(t_block_mover& m, const settings::t_settings& s, const std::string& where)
{
    test_support::t_recording_canvas canvas;
    const messages::t_mess_list list;
    const calendar::t_paint_inputs in{canvas, s, list, area_w, area_h, area_w + 2, area_h + 2, false, false, nullptr};
    EXPECT_NO_THROW(calendar::paint_calendar(in, m)) << where;
    EXPECT_TRUE(finite(m)) << where;
}

}  // namespace

TEST(HostileSavedView, OpensAsTheDefaultViewUnlessTheCalendarShowsInIt)
{
    test_support::t_fixed_moment moment(2026, 12, 22, 10, 7);
    test_support::t_temp_folder folder;
    const std::string path = folder.file("quillmer.ini");
    for (const t_saved_view& row : saved_views) {
        SCOPED_TRACE(row.name);
        test_support::write_bytes(path, std::string(placement) + "[Top Block]\r\n" + row.top_block);
        test_support::t_fake_settings_window window;
        settings::t_settings s;
        const t_view loaded = settings::load_settings(path, "/p/", window, s);
        ASSERT_EQ(window.paint_box_width(), area_w);
        ASSERT_EQ(window.paint_box_height(), area_h);
        const t_view opened = opened_view(loaded, s);
        const t_view expected = row.opens ? loaded : settings::default_view(area_w, area_h);
        EXPECT_EQ(opened.cen_x, expected.cen_x);
        EXPECT_EQ(opened.cen_y, expected.cen_y);
        EXPECT_EQ(opened.pos_x, expected.pos_x);
        EXPECT_EQ(opened.pos_y, expected.pos_y);
        EXPECT_EQ(opened.size_x, expected.size_x);
        EXPECT_EQ(opened.size_y, expected.size_y);
    }
}

TEST(HostileSavedView, EverySequenceOfOperationsKeepsTheViewFiniteAndDrawable)
{
    test_support::t_fixed_moment moment(2026, 12, 22, 10, 7);
    test_support::t_temp_folder folder;
    const std::string path = folder.file("quillmer.ini");
    for (const t_saved_view& row : saved_views) {
        test_support::write_bytes(path, std::string(placement) + "[Top Block]\r\n" + row.top_block);
        test_support::t_fake_settings_window window;
        settings::t_settings loaded_settings;
        const t_view loaded = settings::load_settings(path, "/p/", window, loaded_settings);
        loaded_settings.bitmapped_background = false;
        // As the window opens it, and also straight as read, which only the
        // mover's own care then keeps in the numbers.
        const t_view opened = opened_view(loaded, loaded_settings);
        for (const bool as_read : {false, true}) {
            const t_view& v = as_read ? loaded : opened;
            // Each operation alone, and all of them one after the other.
            for (size_t first = 0; first <= operations().size(); ++first) {
                settings::t_settings s = loaded_settings;
                t_block_mover m(s, v.pos_x, v.pos_y, v.size_x, v.size_y, v.cen_x, v.cen_y);
                std::string where = std::string(row.name) + (as_read ? ", as read" : ", as opened");
                const size_t last = first < operations().size() ? first + 1 : operations().size();
                for (size_t i = first < operations().size() ? first : 0; i < last; ++i) {
                    operations()[i].run(m, s);
                    where += std::string(", ") + operations()[i].name;
                    ASSERT_TRUE(finite(m)) << where;
                    if (!as_read) {
                        // From a view that opens, the size stays within what
                        // the zoom reaches at the smallest and largest font.
                        EXPECT_GE(m.get_size_x(), 50.0 * 5 / 9) << where;
                        EXPECT_LT(m.get_size_x(), 4 * 200000.0 * 18 / 9) << where;
                    }
                    expect_drawable(m, s, where);
                }
            }
        }
    }
}

TEST(HostileSavedView, AJumpFromATinySizeLeavesTheViewAsItWas)
{
    // 1E-307 scaled to the day size would put the corner at minus infinity.
    settings::t_settings s;
    t_block_mover m(s, 316, 173, 1e-307, 1e-307, 316.5, 173);
    m.jump_magnify(2);
    EXPECT_EQ(m.get_pos_x(), 316);
    EXPECT_EQ(m.get_size_x(), 1e-307);
    m.init_zoom(true);
    m.step_magnify();
    EXPECT_EQ(m.get_pos_x(), 316);
    // A smooth step is finite and takes the size to the lower limit.
    m.magnify();
    EXPECT_EQ(m.get_size_x(), 50);
    EXPECT_TRUE(finite(m));
}
