#include "settings/settings_file.h"

#include <algorithm>

#include "platform/ini_file.h"

namespace settings {

namespace {

constexpr const char* window_section = "Window";
// The normal bounds of a window closed maximised or minimised.
constexpr const char* normal_x_key = "Normal X";
constexpr const char* normal_y_key = "Normal Y";
constexpr const char* normal_size_x_key = "Normal Size X";
constexpr const char* normal_size_y_key = "Normal Size Y";
constexpr const char* options_section = "Options";
constexpr const char* top_block_section = "Top Block";
constexpr const char* reminders_section = "Reminders";

constexpr double default_block_size = 100;

// Ranges of the values that the program can use at all.
constexpr int32_t min_font_size = 5, max_font_size = 18;
constexpr int32_t max_graphics_level = 2;
constexpr int32_t max_expiry_days = 60;
constexpr int32_t max_window_state = 2;
constexpr int32_t max_reminder_minutes = 1440;

void put_style_bit(canvas::t_font_style& style, canvas::t_font_style bit, bool on)
{
    if (on)
        style |= bit;
}

// A path is stored byte for byte, whatever bytes the folder names hold. One
// that the file cannot give back whole (a line break ends a value, and a
// value reads back at most max_string_length bytes) would name another file:
// it is stored empty instead, which reads back as no bitmap, as a missing
// file does.
std::string storable_path(const std::string& path)
{
    if (path.find_first_of("\r\n") != std::string::npos || path.size() > platform::t_ini_text::max_string_length)
        return {};
    return path;
}

// Both loaders come through here, so the window program and the windowless command get the same
// values from the same file.
void read_reminders(const platform::t_ini_text& ini, t_settings& s)
{
    const t_settings d;
    s.reminders_on = ini.read_bool(reminders_section, "On", d.reminders_on);
    // The clamp follows the default, so a missing key gives 10, a stored -5 gives 0 and 2000 gives
    // 1440.
    s.reminder_minutes_before = std::clamp(
        ini.read_integer(reminders_section, "Minutes Before", d.reminder_minutes_before), 0, max_reminder_minutes);
}

}  // namespace

void load_reminder_settings(const std::string& path, t_settings& settings)
{
    read_reminders(platform::t_ini_file(path).load_for_reading(), settings);
}

t_view default_view(double paint_box_width, double paint_box_height)
{
    t_view view;
    view.cen_x = paint_box_width * 0.5;
    view.cen_y = paint_box_height * 0.5;
    view.pos_x = view.cen_x - default_block_size * 0.5;
    view.pos_y = view.cen_y - default_block_size * 0.5;
    view.size_x = default_block_size;
    view.size_y = default_block_size;
    return view;
}

t_view load_settings(const std::string& path, const std::string& program_folder,
                                 t_settings_window& window, t_settings& s)
{
    // One reading of the file serves every key; nothing else writes it
    // while the program starts.
    const platform::t_ini_text ini = platform::t_ini_file(path).load_for_reading();

    const int state = std::clamp(ini.read_integer(window_section, "State", 0), 0, max_window_state);
    const int default_left = window.screen_width() / 4, default_top = window.screen_height() / 4;
    const int default_width = window.screen_width() / 2, default_height = window.screen_height() / 2;
    if (state == 0) {
        window.set_window_state(state);
        const int left = ini.read_integer(window_section, "X", default_left);
        const int top = ini.read_integer(window_section, "Y", default_top);
        const int width = ini.read_integer(window_section, "Size X", default_width);
        window.set_bounds(left, top, width, ini.read_integer(window_section, "Size Y", default_height));
    } else {
        // The bounds saved with a maximised window are the screen's; the
        // window restores to the normal bounds saved beside them, or without
        // those to the default placement. They are set first, as the window
        // takes its normal bounds from the moment it changes state.
        const int left = ini.read_integer(window_section, normal_x_key, default_left);
        const int top = ini.read_integer(window_section, normal_y_key, default_top);
        const int width = ini.read_integer(window_section, normal_size_x_key, default_width);
        window.set_bounds(left, top, width, ini.read_integer(window_section, normal_size_y_key, default_height));
        window.set_window_state(state);
    }
    const t_view fresh = default_view(window.paint_box_width(), window.paint_box_height());

    window.set_hints_checked(ini.read_bool(options_section, "Hints", true));

    const t_settings d = default_settings(program_folder);
    const auto colour = [&](const char* key, canvas::t_colour fallback) {
        return static_cast<canvas::t_colour>(ini.read_integer(options_section, key, static_cast<int32_t>(fallback)));
    };
    s.zoom_frame_rate = ini.read_integer(options_section, "Zoom Frame Rate", d.zoom_frame_rate);
    s.zoom_magnification = ini.read_integer(options_section, "Zoom Magnification", d.zoom_magnification);
    s.zoom_acceleration = ini.read_integer(options_section, "Zoom Acceleration", d.zoom_acceleration);
    s.block_colour = colour("Block Colour", d.block_colour);
    s.crosshair_colour = colour("Crosshair Colour", d.crosshair_colour);
    s.background_colour = colour("Background Colour", d.background_colour);
    s.titles_font_name = ini.read_string(options_section, "Titles Font Name", d.titles_font_name);
    s.titles_font_colour = colour("Titles Font Colour", d.titles_font_colour);
    s.messages_font_name = ini.read_string(options_section, "Messages Font Name", d.messages_font_name);
    s.messages_font_colour = colour("Messages Font Colour", d.messages_font_colour);
    s.messages_font_size = static_cast<uint16_t>(std::clamp(
        ini.read_integer(options_section, "Messages Font Size", d.messages_font_size), min_font_size, max_font_size));

    canvas::t_font_style style = 0;
    put_style_bit(style, canvas::fs_bold, ini.read_bool(options_section, "Messages Font fsBold", false));
    put_style_bit(style, canvas::fs_italic, ini.read_bool(options_section, "Messages Font fsItalic", false));
    put_style_bit(style, canvas::fs_underline, ini.read_bool(options_section, "Messages Font fsUnderline", false));
    s.messages_font_style = style;

    s.bitmapped_background = ini.read_bool(options_section, "Bitmapped Background", d.bitmapped_background);
    s.background_bitmap_file = ini.read_string(options_section, "Background Bitmap File", d.background_bitmap_file);
    s.graphics_level = static_cast<uint8_t>(
        std::clamp(ini.read_integer(options_section, "Graphics Level", d.graphics_level), 0, max_graphics_level));
    s.expiry_days = std::clamp(ini.read_integer(options_section, "Expiry Days", d.expiry_days), 0, max_expiry_days);
    // Keys of later versions than the first: a version that does not know
    // them passes over them, and its save keeps their lines.
    s.highlight_colour = colour("Highlight Colour", d.highlight_colour);
    s.week_numbers = ini.read_bool(options_section, "Week Numbers", d.week_numbers);

    read_reminders(ini, s);

    t_view view;
    view.cen_x = ini.read_float(top_block_section, "Centre X", fresh.cen_x);
    view.cen_y = ini.read_float(top_block_section, "Centre Y", fresh.cen_y);
    // The position defaults from the centre as read and the default size,
    // not from the size read after it.
    view.pos_x = ini.read_float(top_block_section, "Pos X", view.cen_x - default_block_size * 0.5);
    view.pos_y = ini.read_float(top_block_section, "Pos Y", view.cen_y - default_block_size * 0.5);
    view.size_x = ini.read_float(top_block_section, "Size X", default_block_size);
    view.size_y = ini.read_float(top_block_section, "Size Y", default_block_size);
    return view_is_usable(view) ? view : fresh;
}

void save_settings(const std::string& path, const t_settings_window& window, const t_settings& s,
                   const t_view& view)
{
    const platform::t_ini_file file(path);
    platform::t_ini_text ini = file.load_for_writing();

    // The bounds are written whatever the state, as the window reports them.
    ini.write_integer(window_section, "X", window.left());
    ini.write_integer(window_section, "Y", window.top());
    ini.write_integer(window_section, "Size X", window.outer_width());
    ini.write_integer(window_section, "Size Y", window.outer_height());
    ini.write_integer(window_section, "State", window.window_state());
    if (window.window_state() != 0) {
        ini.write_integer(window_section, normal_x_key, window.normal_left());
        ini.write_integer(window_section, normal_y_key, window.normal_top());
        ini.write_integer(window_section, normal_size_x_key, window.normal_outer_width());
        ini.write_integer(window_section, normal_size_y_key, window.normal_outer_height());
    }

    ini.write_bool(options_section, "Hints", window.hints_checked());
    ini.write_integer(options_section, "Zoom Frame Rate", s.zoom_frame_rate);
    ini.write_integer(options_section, "Zoom Magnification", s.zoom_magnification);
    ini.write_integer(options_section, "Zoom Acceleration", s.zoom_acceleration);
    ini.write_integer(options_section, "Block Colour", static_cast<int32_t>(s.block_colour));
    ini.write_integer(options_section, "Crosshair Colour", static_cast<int32_t>(s.crosshair_colour));
    ini.write_integer(options_section, "Background Colour", static_cast<int32_t>(s.background_colour));
    ini.write_string(options_section, "Titles Font Name", s.titles_font_name);
    ini.write_integer(options_section, "Titles Font Colour", static_cast<int32_t>(s.titles_font_colour));
    ini.write_string(options_section, "Messages Font Name", s.messages_font_name);
    ini.write_integer(options_section, "Messages Font Colour", static_cast<int32_t>(s.messages_font_colour));
    ini.write_integer(options_section, "Messages Font Size", static_cast<uint16_t>(s.messages_font_size));
    // Strikeout is a look for the current run only.
    ini.write_bool(options_section, "Messages Font fsBold", (s.messages_font_style & canvas::fs_bold) != 0);
    ini.write_bool(options_section, "Messages Font fsItalic", (s.messages_font_style & canvas::fs_italic) != 0);
    ini.write_bool(options_section, "Messages Font fsUnderline", (s.messages_font_style & canvas::fs_underline) != 0);
    ini.write_bool(options_section, "Bitmapped Background", s.bitmapped_background);
    ini.write_string(options_section, "Background Bitmap File", storable_path(s.background_bitmap_file));
    ini.write_integer(options_section, "Graphics Level", static_cast<uint8_t>(s.graphics_level));
    ini.write_integer(options_section, "Expiry Days", s.expiry_days);
    ini.write_integer(options_section, "Highlight Colour", static_cast<int32_t>(s.highlight_colour));
    ini.write_bool(options_section, "Week Numbers", s.week_numbers);

    ini.write_float(top_block_section, "Centre X", view.cen_x);
    ini.write_float(top_block_section, "Centre Y", view.cen_y);
    ini.write_float(top_block_section, "Pos X", view.pos_x);
    ini.write_float(top_block_section, "Pos Y", view.pos_y);
    ini.write_float(top_block_section, "Size X", view.size_x);
    ini.write_float(top_block_section, "Size Y", view.size_y);

    ini.write_bool(reminders_section, "On", s.reminders_on);
    ini.write_integer(reminders_section, "Minutes Before", s.reminder_minutes_before);

    file.store(ini);
}

}  // namespace settings
