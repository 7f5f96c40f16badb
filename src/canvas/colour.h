#pragma once
// Colours are 32-bit values 0x00BBGGRR: red in the lowest byte.
#include <cstdint>

namespace canvas {

using t_colour = uint32_t;

constexpr t_colour rgb(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned red_of(t_colour c) { return c & 0xFF; }
constexpr unsigned green_of(t_colour c) { return (c >> 8) & 0xFF; }
constexpr unsigned blue_of(t_colour c) { return (c >> 16) & 0xFF; }

// Font style bit set: bit 0 bold, bit 1 italic, bit 2 underline, bit 3 strikeout.
using t_font_style = uint8_t;
inline constexpr t_font_style fs_bold = 1;
inline constexpr t_font_style fs_italic = 2;
inline constexpr t_font_style fs_underline = 4;
inline constexpr t_font_style fs_strikeout = 8;

inline constexpr t_colour cl_window_text = rgb(0, 0, 0);

}  // namespace canvas
