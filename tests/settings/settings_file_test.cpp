/*
 * Saves the settings, the window's bounds and the calendar's view to an ini file in a temporary
 * folder and loads them back, with a fake window in place of the real one. A load fills the
 * settings, places the window and returns the view; the view's defaults come from the calendar
 * area as it is after the placement, so tests of the view fix the window's size first. Saved files
 * are compared byte by byte, since order, line ends and number format are part of what is kept.
 * Hand-edited texts show which values are limited, which fall back to a default, and which keys
 * depend on others.
 */
#include "settings/settings_file.h"

#include <array>
#include <filesystem>

#include <limits>

#include <gtest/gtest.h>

#include "messages/fake_settings_window.h"
#include "messages/temp_folder.h"
#include "platform/error.h"
#include "platform/ini_file.h"

namespace {

using settings::t_settings;
using test_support::read_bytes;
using test_support::t_fake_settings_window;
using test_support::write_bytes;

// Ends in a slash because the default bitmap path is this text with the file name put straight
// after it.
const std::string folder_name = "/opt/quill/";

// Compares field by field so that a failure names the field. A setting counts in the tests that
// use this only if it is listed here.
void expect_same(const t_settings& a, const t_settings& b)
{
    EXPECT_EQ(a.zoom_frame_rate, b.zoom_frame_rate);
    EXPECT_EQ(a.zoom_magnification, b.zoom_magnification);
    EXPECT_EQ(a.zoom_acceleration, b.zoom_acceleration);
    EXPECT_EQ(a.block_colour, b.block_colour);
    EXPECT_EQ(a.crosshair_colour, b.crosshair_colour);
    EXPECT_EQ(a.background_colour, b.background_colour);
    EXPECT_EQ(a.titles_font_name, b.titles_font_name);
    EXPECT_EQ(a.titles_font_colour, b.titles_font_colour);
    EXPECT_EQ(a.messages_font_name, b.messages_font_name);
    EXPECT_EQ(a.messages_font_colour, b.messages_font_colour);
    EXPECT_EQ(a.messages_font_size, b.messages_font_size);
    EXPECT_EQ(a.messages_font_style, b.messages_font_style);
    EXPECT_EQ(a.bitmapped_background, b.bitmapped_background);
    EXPECT_EQ(a.background_bitmap_file, b.background_bitmap_file);
    EXPECT_EQ(a.graphics_level, b.graphics_level);
    EXPECT_EQ(a.expiry_days, b.expiry_days);
}

// The numbers are compared exactly, with no tolerance, so a view that is to survive a save must
// have values that the written digits can hold.
void expect_view(const settings::t_view& v, settings::t_view w)
{
    EXPECT_EQ(v.cen_x, w.cen_x);
    EXPECT_EQ(v.cen_y, w.cen_y);
    EXPECT_EQ(v.pos_x, w.pos_x);
    EXPECT_EQ(v.pos_y, w.pos_y);
    EXPECT_EQ(v.size_x, w.size_x);
    EXPECT_EQ(v.size_y, w.size_y);
}

class settings_file : public ::testing::Test {
protected:
    test_support::t_temp_folder folder;
    // Initialised from the folder, which therefore has to be declared above it.
    const std::string path = folder.file(settings::settings_file_name);
    t_fake_settings_window window;
    t_settings loaded;

    settings::t_view load_text(const std::string& text)
    {
        // Replaces the whole file, so nothing of an earlier text is left. The fake window is not
        // reset here; loops that call this do it themselves before each row.
        write_bytes(path, text);
        return settings::load_settings(path, folder_name, window, loaded);
    }
};

// A missing file is no error: every value takes its default, as if each key were missing.
TEST_F(settings_file, no_file_gives_every_default)
{
    const settings::t_view view = settings::load_settings(path, folder_name, window, loaded);
    expect_same(loaded, settings::default_settings(folder_name));
    EXPECT_EQ(loaded.background_bitmap_file, "/opt/quill/jade.bmp");
    EXPECT_EQ(window.state, 0);
    // A quarter of the way in and half the size of a screen of 1366 x 768, in whole numbers: 341,
    // 192, 683 and 384. The tests below use these as the default bounds.
    EXPECT_EQ(window.x, 1366 / 4);
    EXPECT_EQ(window.y, 768 / 4);
    EXPECT_EQ(window.width, 1366 / 2);
    EXPECT_EQ(window.height, 768 / 2);
    EXPECT_TRUE(window.hints);
    // The calendar area after the placement: 674 x 284, so the default block
    // of 100 x 100 is centred at (337, 142).
    expect_view(view, {337, 142, 287, 92, 100, 100});
    // Loading only reads; it must not leave a file of defaults behind.
    EXPECT_FALSE(platform::file_exists(path));
}

// Pins the whole text, so a key that is added, moved or written in another form fails here. Lines
// end in CR LF, and colours are written in decimal: the highlight colour 0x008CFF is 36095.
TEST_F(settings_file, save_on_a_fresh_file_writes_every_key_in_order)
{
    t_settings s = settings::default_settings(folder_name);
    // Bold and underline have keys of their own and come out as 1. Strikeout has none, so the
    // expected text shows no trace of it.
    s.messages_font_style = canvas::fs_bold | canvas::fs_underline | canvas::fs_strikeout;
    s.zoom_frame_rate = 3;
    window = {};
    window.state = 2;
    // Written as the four Normal keys because the state is 2; the fake window's current bounds
    // still go under X, Y and the two sizes.
    window.normal = QRect(200, 40, 700, 500);
    window.hints = true;
    // One value for each form a real can take in the file: a fraction, a negative whole number
    // without a point, and a large and a small one with an exponent, as 1E15 and 2.5E-5.
    settings::save_settings(path, window, s, settings::t_view{316.5, -50, 1e15, 2.5e-5, 95000.25, 100});
    EXPECT_EQ(read_bytes(path),
              "[Window]\r\n"
              "X=150\r\nY=30\r\nSize X=642\r\nSize Y=446\r\nState=2\r\n"
              "Normal X=200\r\nNormal Y=40\r\nNormal Size X=700\r\nNormal Size Y=500\r\n"
              "[Options]\r\n"
              "Hints=1\r\n"
              "Zoom Frame Rate=3\r\nZoom Magnification=0\r\nZoom Acceleration=0\r\n"
              "Block Colour=65535\r\nCrosshair Colour=0\r\nBackground Colour=16776960\r\n"
              "Titles Font Name=Arial\r\nTitles Font Colour=8388736\r\n"
              "Messages Font Name=Arial\r\nMessages Font Colour=16711680\r\nMessages Font Size=9\r\n"
              "Messages Font fsBold=1\r\nMessages Font fsItalic=0\r\nMessages Font fsUnderline=1\r\n"
              "Bitmapped Background=1\r\nBackground Bitmap File=/opt/quill/jade.bmp\r\n"
              "Graphics Level=1\r\nExpiry Days=7\r\n"
              "Highlight Colour=36095\r\nWeek Numbers=0\r\n"
              "[Top Block]\r\n"
              "Centre X=316.5\r\nCentre Y=-50\r\nPos X=1E15\r\nPos Y=2.5E-5\r\nSize X=95000.25\r\nSize Y=100\r\n"
              "[Reminders]\r\n"
              "On=1\r\nMinutes Before=10\r\n");
}

// Builds the expected file by another way, writing the same keys singly into a copy, so that the
// save must treat sections, letter case and foreign lines just as write_string does.
TEST_F(settings_file, save_equals_key_by_key_writes_and_keeps_unknown_lines)
{
    const std::string hand_edited =
        "; written by hand\n"
        "[options]\n"
        "Favourite=tea\n"
        "block colour = $FF\n"
        "\n"
        "[Mine]\n"
        "Answer=42\n";
    // The path and the copy start from the same bytes, so a difference at the end can come only
    // from the writing.
    write_bytes(path, hand_edited);
    const std::string copy = folder.file("copy.ini");
    write_bytes(copy, hand_edited);

    t_settings s = settings::default_settings(folder_name);
    // The leading blanks and the empty path in the next line are values that could be trimmed or
    // left out; both have to be written just as write_string writes them.
    s.titles_font_name = "  Times New Roman";
    s.background_bitmap_file = "";
    s.expiry_days = 60;
    s.week_numbers = true;
    s.reminders_on = false;
    s.reminder_minutes_before = 1440;
    const settings::t_view view{1.5, 2.5, 3.5, 4.5, 5.5, 6.5};
    settings::save_settings(path, window, s, view);

    // The same keys written one at a time through the file object.
    platform::t_ini_file ini(copy);
    // The keys stand in the order in which the save writes them, which matters for the byte
    // comparison because keys the file does not have yet are added as they come. The window's
    // state is 0, so there are no Normal keys.
    const std::pair<const char*, std::vector<std::pair<const char*, std::string>>> sections[] = {
        {"Window", {{"X", "150"}, {"Y", "30"}, {"Size X", "642"}, {"Size Y", "446"}, {"State", "0"}}},
        {"Options",
         {{"Hints", "0"}, {"Zoom Frame Rate", "0"}, {"Zoom Magnification", "0"}, {"Zoom Acceleration", "0"},
          {"Block Colour", "65535"}, {"Crosshair Colour", "0"}, {"Background Colour", "16776960"},
          {"Titles Font Name", "  Times New Roman"}, {"Titles Font Colour", "8388736"},
          {"Messages Font Name", "Arial"}, {"Messages Font Colour", "16711680"}, {"Messages Font Size", "9"},
          {"Messages Font fsBold", "0"}, {"Messages Font fsItalic", "0"}, {"Messages Font fsUnderline", "0"},
          {"Bitmapped Background", "1"}, {"Background Bitmap File", ""}, {"Graphics Level", "1"},
          {"Expiry Days", "60"}, {"Highlight Colour", "36095"}, {"Week Numbers", "1"}}},
        {"Top Block",
         {{"Centre X", "1.5"}, {"Centre Y", "2.5"}, {"Pos X", "3.5"}, {"Pos Y", "4.5"}, {"Size X", "5.5"},
          {"Size Y", "6.5"}}},
        {"Reminders", {{"On", "0"}, {"Minutes Before", "1440"}}},
    };
    for (const auto& [section, keys] : sections)
        for (const auto& [key, value] : keys)
            ini.write_string(section, key, value);
    const std::string saved = read_bytes(path);
    EXPECT_EQ(saved, read_bytes(copy));
    // The untouched lines keep their bare LF ends, although new lines are written with CR LF.
    for (const char* kept : {"; written by hand\n", "Favourite=tea\n", "\n[Mine]\nAnswer=42\n"})
        EXPECT_NE(saved.find(kept), std::string::npos) << kept;
    // Names are matched without regard to case, so this line is the key "Block Colour" and its old
    // text must be gone, not left beside a second entry.
    EXPECT_EQ(saved.find("block colour = $FF"), std::string::npos);
}

TEST_F(settings_file, hand_edited_values)
{
    // Each row loads one text and judges the result by its own condition, which gets both the
    // settings and the window, since hints and placement go to the window.
    struct row { const char* line; std::function<bool(const t_settings&, const t_fake_settings_window&)> holds; };
    // Text that is no number gives the default, while a number out of range goes to the nearest
    // limit: font sizes 5 to 18, graphics levels 0 to 2, expiry days 0 to 60, reminder minutes 0
    // to 1440. So "soon" gives 10 but -1 gives 0. For a switch any number other than 0 means on,
    // and "no" is not a number, so Hints=no keeps the default, on.
    const row rows[] = {
        {"[Options]\nBlock Colour=0x00FF00", [](auto& s, auto&) { return s.block_colour == 65280; }},
        {"[Options]\nBlock Colour=$FF", [](auto& s, auto&) { return s.block_colour == 255; }},
        {"[Options]\nBlock Colour=green", [](auto& s, auto&) { return s.block_colour == 65535; }},
        // Keys that the first versions did not have: their defaults when
        // missing, read like the others when present.
        {"[Options]\nExpiry Days=7", [](auto& s, auto&) { return s.highlight_colour == 0x008CFF && !s.week_numbers; }},
        {"[Options]\nHighlight Colour=$FF00", [](auto& s, auto&) { return s.highlight_colour == 0xFF00; }},
        {"[Options]\nWeek Numbers=1", [](auto& s, auto&) { return s.week_numbers; }},
        {"[Options]\nWeek Numbers=yes", [](auto& s, auto&) { return !s.week_numbers; }},
        {"[Options]\nHints=2", [](auto&, auto& w) { return w.hints; }},
        {"[Options]\nHints=no", [](auto&, auto& w) { return w.hints; }},
        {"[Options]\nHints=0", [](auto&, auto& w) { return !w.hints; }},
        {"[Options]\nMessages Font Size=0", [](auto& s, auto&) { return s.messages_font_size == 5; }},
        {"[Options]\nMessages Font Size=70000", [](auto& s, auto&) { return s.messages_font_size == 18; }},
        {"[Options]\nMessages Font Size=12", [](auto& s, auto&) { return s.messages_font_size == 12; }},
        {"[Options]\nGraphics Level=7", [](auto& s, auto&) { return s.graphics_level == 2; }},
        {"[Options]\nGraphics Level=-1", [](auto& s, auto&) { return s.graphics_level == 0; }},
        {"[Options]\nExpiry Days=61", [](auto& s, auto&) { return s.expiry_days == 60; }},
        {"[Options]\nExpiry Days=-5", [](auto& s, auto&) { return s.expiry_days == 0; }},
        // No section: reminders on, ten minutes before.
        {"[Options]\nHints=1", [](auto& s, auto&) { return s.reminders_on && s.reminder_minutes_before == 10; }},
        {"[Reminders]\nOn=0\nMinutes Before=0",
         [](auto& s, auto&) { return !s.reminders_on && s.reminder_minutes_before == 0; }},
        {"[Reminders]\nMinutes Before=1441", [](auto& s, auto&) { return s.reminder_minutes_before == 1440; }},
        {"[Reminders]\nMinutes Before=-1", [](auto& s, auto&) { return s.reminder_minutes_before == 0; }},
        {"[Reminders]\nMinutes Before=soon", [](auto& s, auto&) { return s.reminder_minutes_before == 10; }},
        {"[Options]\nZoom Frame Rate=42", [](auto& s, auto&) { return s.zoom_frame_rate == 42; }},
        {"[Options]\nTitles Font Name=", [](auto& s, auto&) { return s.titles_font_name.empty(); }},
        {"[Options]\nMessages Font fsItalic=1\nMessages Font fsBold=3",
         [](auto& s, auto&) { return s.messages_font_style == (canvas::fs_bold | canvas::fs_italic); }},
        {"[Window]\nState=5\nX=1\nY=2\nSize X=3\nSize Y=4",
         // Maximised: the normal bounds are the default ones, not the saved ones.
         [](auto&, auto& w) { return w.state == 2 && w.x == 341 && w.y == 192 && w.width == 683 && w.height == 384; }},
        {"[Window]\nState=2\nX=0\nY=0\nSize X=1366\nSize Y=768\nNormal X=40\nNormal Y=50\nNormal Size X=640\n"
         "Normal Size Y=480",
         // Maximised with the normal bounds beside: restoring gives them.
         [](auto&, auto& w) { return w.state == 2 && w.x == 40 && w.y == 50 && w.width == 640 && w.height == 480; }},
        {"[Window]\nState=1\nNormal Size Y=300\nNormal X=-7",
         // Each normal key missing takes its default.
         [](auto&, auto& w) { return w.state == 1 && w.x == -7 && w.y == 192 && w.width == 683 && w.height == 300; }},
        {"[Window]\nState=0\nX=10\nY=20\nSize X=500\nSize Y=400\nNormal X=40\nNormal Y=50",
         // Normal keys left from a maximised close count only with a maximised state.
         [](auto&, auto& w) { return w.state == 0 && w.x == 10 && w.y == 20 && w.width == 500 && w.height == 400; }},
        {"[Window]\nState=-3\nX=-20\nSize X=800",
         [](auto&, auto& w) { return w.state == 0 && w.x == -20 && w.y == 192 && w.width == 800; }},
    };
    for (const row& r : rows) {
        // Without a new window, bounds or hints from the row before could make a condition hold by
        // chance.
        window = {};
        load_text(r.line);
        EXPECT_TRUE(r.holds(loaded, window)) << r.line;
    }
}

TEST_F(settings_file, the_view_defaults_key_by_key_and_falls_back_whole)
{
    struct row { const char* name; const char* text; settings::t_view view; };
    // The fake window's calendar area is 633 x 346 with the placement below.
    const char* placement = "[Window]\nX=0\nY=0\nSize X=642\nSize Y=446\n[Top Block]\n";
    // The default position is the stored centre less half the default size, not half the stored
    // one: 400 - 50 = 350 in the first row, though Size X is 300. 1E400 is beyond the range of a
    // double and is treated like text that is no number, so the size becomes 100.
    const row rows[] = {
        {"Pos X from the stored centre, whatever Size X says", "Centre X=400\nSize X=300\n",
         {400, 173, 350, 123, 300, 100}},
        {"half of an odd width", "", {316.5, 173, 266.5, 123, 100, 100}},
        {"a centre that is no real takes its default", "Centre Y=abc\nPos Y=1E2\n", {316.5, 173, 266.5, 100, 100, 100}},
        {"the exponent form", "Size X=9.5E4\nSize Y=2.5E-5\n", {316.5, 173, 266.5, 123, 95000, 2.5e-5}},
        {"a size of zero gives the whole default view", "Centre X=10\nSize X=0\n", {316.5, 173, 266.5, 123, 100, 100}},
        {"a negative size likewise", "Pos X=1\nSize Y=-5\n", {316.5, 173, 266.5, 123, 100, 100}},
        {"an overflowing size is no real", "Size X=1E400\n", {316.5, 173, 266.5, 123, 100, 100}},
    };
    for (const row& r : rows) {
        window = {};
        SCOPED_TRACE(r.name);
        expect_view(load_text(std::string(placement) + r.text), r.view);
    }
}

TEST_F(settings_file, a_save_and_a_load_give_back_everything_but_strikeout)
{
    // Another folder than the one given to the load, so a default bitmap path that slipped in
    // would show.
    t_settings s = settings::default_settings("/elsewhere/");
    s.zoom_frame_rate = 9;
    s.zoom_magnification = 4;
    s.zoom_acceleration = 1;
    s.block_colour = 0x00123456;
    s.crosshair_colour = 0x00FFFFFF;
    s.background_colour = 0;
    s.titles_font_name = "DejaVu Sans";
    s.titles_font_colour = 1;
    s.messages_font_name = "Caf\xc3\xa9";
    s.messages_font_colour = 2;
    s.messages_font_size = 18;
    // Italic has a key and strikeout has not; the expected settings are changed below to match.
    s.messages_font_style = canvas::fs_italic | canvas::fs_strikeout;
    s.bitmapped_background = false;
    s.background_bitmap_file = "/home/me/my pictures/tile.bmp";
    s.graphics_level = 2;
    s.expiry_days = 0;
    window.x = -8;
    window.y = 1000;
    window.width = 900;
    window.height = 700;
    window.hints = false;
    // The last size has 14 significant digits and differs from the one before it only in the ninth
    // decimal, so a save with fewer digits would make the two equal.
    const settings::t_view view{445.5, 300, -123456.789, 0.1, 26600, 26600.000000001};
    settings::save_settings(path, window, s, view);

    t_fake_settings_window fresh;
    // The opposite of the saved value, so false after the load can only come from the file.
    fresh.hints = true;
    const settings::t_view back = settings::load_settings(path, folder_name, fresh, loaded);
    // From here on s holds what is expected back and no longer what was saved.
    s.messages_font_style = canvas::fs_italic;
    expect_same(loaded, s);
    // The bounds go to the window as they stand, negative or far down; the load does not move them
    // onto a screen.
    EXPECT_EQ(fresh.x, -8);
    EXPECT_EQ(fresh.y, 1000);
    EXPECT_EQ(fresh.width, 900);
    EXPECT_EQ(fresh.height, 700);
    EXPECT_FALSE(fresh.hints);
    expect_view(back, view);
}

TEST_F(settings_file, the_normal_bounds_of_a_maximised_close_come_back_and_a_normal_close_writes_none)
{
    const t_settings s = settings::default_settings(folder_name);
    settings::save_settings(path, window, s, settings::t_view{});
    // With state 0 on a new file no Normal key may be written, since the plain bounds are already
    // the normal ones.
    EXPECT_EQ(read_bytes(path).find("Normal"), std::string::npos);

    window.state = 2;
    window.normal = QRect(200, 40, 700, 500);
    // A maximised window's current bounds fill the screen. If these came back as the normal
    // bounds, restoring the window would leave it at full size.
    window.x = 0, window.y = 0, window.width = 1366, window.height = 768;
    settings::save_settings(path, window, s, settings::t_view{});
    t_fake_settings_window fresh;
    settings::load_settings(path, folder_name, fresh, loaded);
    EXPECT_EQ(fresh.state, 2);
    // The arrays compare all four bounds at once and print them together on a failure.
    EXPECT_EQ((std::array{fresh.x, fresh.y, fresh.width, fresh.height}), (std::array{200, 40, 700, 500}));

    // Closed normal afterwards: the normal keys stay in the file, unused.
    window.state = 0;
    window.x = 5, window.y = 6, window.width = 600, window.height = 400;
    // Saves over the file of the maximised close, so the old Normal keys are there to be passed
    // over. State 0 makes the load take X, Y and the two sizes: 5, 6, 600 and 400.
    settings::save_settings(path, window, s, settings::t_view{});
    EXPECT_NE(read_bytes(path).find("Normal Size Y=500\r\n"), std::string::npos);
    fresh = {};
    settings::load_settings(path, folder_name, fresh, loaded);
    EXPECT_EQ(fresh.state, 0);
    EXPECT_EQ((std::array{fresh.x, fresh.y, fresh.width, fresh.height}), (std::array{5, 6, 600, 400}));
}

// The path is bytes and not text in some encoding, so nothing may be converted on the way. A path
// that could not come back whole is dropped altogether, because a shortened one might name some
// other file.
TEST_F(settings_file, a_bitmap_path_is_stored_byte_for_byte_or_not_at_all)
{
    struct row { std::string folder; std::string stored; };
    // Makes a path of 1110 bytes with the file name added, too long for a value to be read back
    // whole.
    const std::string long_folder = "/" + std::string(1100, 'd') + "/";
    const row rows[] = {
        // A Latin-1 byte, which is no UTF-8, and other bytes a name may hold.
        {"/home/caf\xe9/", "/home/caf\xe9/jade.bmp"},
        {"/srv/\xff\xfe\x01 [x]=y;/", "/srv/\xff\xfe\x01 [x]=y;/jade.bmp"},
        // A line break would end the value and leave a path to another file;
        // a path longer than a value reads back would be cut. Both are stored
        // empty, which reads back as no bitmap, as a missing file does.
        {"/home/two\nlines/", ""},
        {"/home/carriage\rreturn/", ""},
        {long_folder, ""},
    };
    for (const row& r : rows) {
        const t_settings s = settings::default_settings(r.folder);
        settings::save_settings(path, window, s, settings::default_view(600, 400));
        t_fake_settings_window fresh;
        // The load is given folder_name and not the row's folder. A missing key would therefore
        // give /opt/quill/jade.bmp, and an empty result proves that the key was written with an
        // empty value.
        settings::load_settings(path, folder_name, fresh, loaded);
        EXPECT_EQ(loaded.background_bitmap_file, r.stored) << r.folder.substr(0, 40);
        // Expiry Days comes after the path in the file, so it would suffer if bytes of the path
        // broke the lines that follow.
        EXPECT_EQ(loaded.expiry_days, s.expiry_days);  // the file stays whole
    }
}

// The digits are cut after the fifteenth and not rounded. The largest double begins
// 1.797693134862315; rounded it would be written as 1.79769313486232E308, which is above the range
// and could not be read back as a number.
TEST_F(settings_file, the_largest_reals_of_the_view_read_back)
{
    const double largest = std::numeric_limits<double>::max();
    // The largest values stand in both signs, and half of the largest for one position, so that
    // centre, position and size are all written at the edge of the range.
    const settings::t_view view{-largest, largest, -largest, largest / 2, largest, largest};
    settings::save_settings(path, window, settings::default_settings(folder_name), view);
    t_fake_settings_window fresh;
    settings::load_settings(path, folder_name, fresh, loaded);
    const std::string text = read_bytes(path);
    EXPECT_NE(text.find("Size X=1.79769313486231E308\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Centre X=-1.79769313486231E308\r\n"), std::string::npos);
    // Read back as numbers: the ini text gives the cut value, not a default.
    const platform::t_ini_text ini(text);
    // The default passed in, 100, is far from the stored number, so a value that failed to parse
    // could not go unnoticed.
    EXPECT_EQ(ini.read_float("Top Block", "Size X", 100), 1.79769313486231e308);
    EXPECT_EQ(ini.read_float("Top Block", "Centre X", 0), -1.79769313486231e308);
}

// Tries two ways for a write to fail, a limit on the file size and a folder that stands in the
// file's place. Both must give the same message with the path in it.
TEST_F(settings_file, a_failed_save_names_the_file_and_leaves_it_whole)
{
    const t_settings s = settings::default_settings(folder_name);
    // About 2000 bytes of comment that a save has to keep, so the new text is sure to pass the
    // limit of 1000. It is written before the limit is set.
    const std::string old = "[Mine]\r\nAnswer=42\r\n" + std::string(2000, ';') + "\r\n";
    write_bytes(path, old);
    // The result tells the outcomes apart: 0 for the right message, 1 for another message of the
    // same error type, 2 for a save that reported nothing.
    const int code = test_support::run_with_file_size_limit(1000, [&] {
        try {
            settings::save_settings(path, window, s, settings::t_view{});
        } catch (const platform::t_error& e) {
            return std::string(e.what()) == "Unable to write to " + path ? 0 : 1;
        }
        return 2;
    });
    EXPECT_EQ(code, 0);
    // The old bytes must survive the failure, so a save may not empty or overwrite the file before
    // the new text has been written in full.
    EXPECT_EQ(read_bytes(path), old);

    const std::string blocked = folder.file("blocked.ini");
    // A folder cannot be replaced by a file of the same name, so this save fails whatever the size
    // of its text.
    std::filesystem::create_directory(blocked);
    try {
        settings::save_settings(blocked, window, s, settings::t_view{});
        // Reached only if the save returned without an error; otherwise the test would pass
        // without having checked the message.
        ADD_FAILURE() << "no error";
    } catch (const platform::t_error& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + blocked);
    }
    // The settings file and the blocked folder are the only two entries, so neither failed save
    // left a half-written helper file behind.
    EXPECT_EQ(folder.entry_count(), 2);
}

}  // namespace
