#pragma once
// The drawing of one calendar block: frame and body in the style of the
// graphics level, the band across its top, its message line and its title,
// sized with the block and marked for the present and for inner messages.
#include <cstdint>
#include <string>
#include <vector>

#include "canvas/canvas.h"
#include "canvas/colour.h"
#include "settings/settings.h"

namespace calendar {

inline constexpr canvas::t_colour grey = canvas::rgb(128, 128, 128);
inline constexpr canvas::t_colour silver = canvas::rgb(192, 192, 192);
inline constexpr canvas::t_colour white = canvas::rgb(255, 255, 255);
inline constexpr canvas::t_colour red = canvas::rgb(255, 0, 0);

// The outline of a lit block at Minimal.
inline constexpr int lit_outline_width = 3;

// Every rounded rectangle uses this corner ellipse.
inline constexpr int corner_ellipse = 18;
// Titles are measured in this face and by this text whatever face draws them,
// so that their place and the message line's do not move with the font choice.
inline constexpr const char* measuring_face = "Times New Roman";
inline constexpr const char* measuring_text = "X";

enum t_graphics_level : int { graphics_minimal = 0, graphics_2d = 1, graphics_3d = 2 };

// The line heights of the measuring text in the measuring face that one pass
// met, by size and style: every block measures two, and the same few repeat
// from block to block. Valid for one canvas while its fonts stay as they are.
class t_measured_heights {
public:
    // The canvas's text_height of the measuring text, its font's name being
    // the measuring face.
    int of(canvas::t_canvas& c);

private:
    struct t_entry {
        int size;
        canvas::t_font_style style;
        int height;
    };
    std::vector<t_entry> entries_;
};

// Where blocks are drawn: the canvas of the paint box, the settings read at
// every block, and the extent of the panel around the paint box, beyond all
// four edges of which a block is not drawn at all. With heights, the
// measurements of a pass are asked of the canvas once.
struct t_draw_target {
    canvas::t_canvas& canvas;
    const settings::t_settings& settings;
    int panel_w = 0;
    int panel_h = 0;
    t_measured_heights* heights = nullptr;
};

// Where a drawn block put its title and message line, for what is drawn
// over it afterwards (other calendars' marks and events).
struct t_block_face {
    bool drawn = false;  // false: the block reaches beyond all four edges and drew nothing
    int64_t x = 0, y = 0, w = 0, h = 0;
    int64_t title_x = 0, title_y = 0, title_w = 0, title_h = 0;
    int64_t message_top = 0, line_height = 0;  // M and LH
    int64_t shadow = 0;                        // g
};

// Leaves the canvas with a clear silver brush, a grey pen (white after a 3D
// message edge), pen width 1 at 2D and 3D, and the title's font: the next
// block's measurements and the crosshair rely on it. A lit block (one a find
// lit up) is filled in the highlight colour, or at Minimal outlined in it.
t_block_face draw_block(const t_draw_target& target, const std::string& title, const std::string& mess,
                        bool present, double x, double y, double w, double h, bool inner_messages,
                        bool lit = false);

}  // namespace calendar
