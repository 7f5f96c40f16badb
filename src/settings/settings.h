#pragma once
// Everything the user can set about the calendar's look, its zooming and the
// life of messages. One instance, owned by the main window.
#include <cstdint>
#include <string>

#include "canvas/colour.h"

namespace settings {

using canvas::t_colour;

struct t_settings {
    int32_t zoom_frame_rate = 0;
    int32_t zoom_magnification = 0;
    int32_t zoom_acceleration = 0;
    t_colour block_colour = 0x0000FFFF;       // yellow
    t_colour crosshair_colour = 0x00000000;   // black
    t_colour background_colour = 0x00FFFF00;  // aqua
    std::string titles_font_name = "Arial";
    t_colour titles_font_colour = 0x00800080;  // purple
    std::string messages_font_name = "Arial";
    t_colour messages_font_colour = 0x00FF0000;  // blue
    uint16_t messages_font_size = 9;
    canvas::t_font_style messages_font_style = 0;
    bool bitmapped_background = true;
    std::string background_bitmap_file;  // program folder + default_bitmap_name
    uint8_t graphics_level = 1;          // 0 Minimal, 1 2D, 2 3D
    int32_t expiry_days = 7;
    // The fill of the blocks a find lit up: apart from the block, crosshair,
    // titles and background colours.
    t_colour highlight_colour = 0x00008CFF;  // orange
    // ISO weeks beside the rows of a month's days.
    bool week_numbers = false;
    // Desktop reminders of day, hour and quarter-hour messages.
    bool reminders_on = true;
    int32_t reminder_minutes_before = 10;
};

inline constexpr const char* default_bitmap_name = "jade.bmp";

// The defaults, with the background bitmap in the given program folder.
t_settings default_settings(const std::string& program_folder);

// Zoom settings are used clamped into the range the Zoom Controls offer.
int clamped_zoom_setting(int32_t value);

}  // namespace settings
