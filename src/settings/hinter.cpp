#include "settings/hinter.h"

#include <array>
#include <cstdlib>

#include "platform/datetime.h"

namespace settings {

namespace {

constexpr int hint_count = 10;

constexpr std::array<const char*, hint_count> hints = {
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

// The hint line is always in this face, whatever the messages font is; only
// its size follows the messages font so that it scales with the calendar.
constexpr const char* hint_font_name = "Arial";

// Room left and right of the text inside its box.
constexpr int hint_margin = 4;

int minute_now()
{
    return platform::decode_time(platform::now()).minute;
}

}  // namespace

t_hinter::t_hinter(t_hint_state& state) : state_(state)
{
    state_.hint_minute = minute_now();
}

void t_hinter::display_next(canvas::t_canvas& canvas, int paint_w, int paint_h, const t_settings& settings)
{
    // A hint index damaged from outside still names one of the ten texts.
    const int index = ((state_.hint_index % hint_count) + hint_count) % hint_count;
    const std::string text = hints[index];

    // Only the minute of the hour is compared: an hour later at the same
    // minute counts as no change, and 59 -> 0 as a change of 59.
    const int minute = minute_now();
    if (std::abs(minute - state_.hint_minute) >= 2) {
        state_.hint_minute = minute;
        state_.hint_index = (index + 1) % hint_count;
    }
    draw_hint_line(canvas, paint_w, paint_h, settings, text);
}

void draw_hint_line(canvas::t_canvas& canvas, int paint_w, int paint_h, const t_settings& settings,
                    const std::string& text)
{
    canvas.brush.color = settings.background_colour;
    canvas.brush.style = canvas::t_brush_style::solid;
    canvas.font.color = canvas::cl_window_text;
    canvas.font.size = settings.messages_font_size;
    canvas.font.name = hint_font_name;
    canvas.font.style = canvas::fs_italic;

    const int w = canvas.text_width(text);
    const int h = canvas.text_height(text);
    const int x = paint_w / 2 - w / 2;
    const int y = paint_h - h;
    const canvas::t_rect box{x, y, x + w + 2 * hint_margin, y + h};
    canvas.fill_rect(box);
    canvas.text_rect(box, x + hint_margin, y, text);
}

}  // namespace settings
