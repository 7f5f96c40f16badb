#pragma once
// The rotating hint line at the bottom of the calendar area.
#include <string>

#include "canvas/canvas.h"
#include "settings/settings.h"

namespace settings {

// Which hint is on show and the minute the rotation last moved: kept for the
// whole run by the main window, so that switching hints off and on goes on
// where the rotation stood.
struct t_hint_state {
    int hint_index = 0;
    int hint_minute = 0;
};

// Draws text as the hint line: centred at the bottom of the calendar area, in
// the hint's face over the background colour. Notices take the same place.
void draw_hint_line(canvas::t_canvas& canvas, int paint_w, int paint_h, const t_settings& settings,
                    const std::string& text);

class t_hinter {
public:
    // Takes the minute of the present time as the start of the wait.
    explicit t_hinter(t_hint_state& state);
    // Draws the current hint and advances the rotation when due.
    void display_next(canvas::t_canvas& canvas, int paint_w, int paint_h, const t_settings& settings);

private:
    t_hint_state& state_;
};

}  // namespace settings
