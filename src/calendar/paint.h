#pragma once
// One repaint of the calendar area: the background, the calendar from the
// top-level block down as far as its size allows, the block at the centre,
// whether the message edit line is offered, the crosshair and the hint line.
// The pass only draws and reports; the window applies the report.
#include <string>

#include "calendar/block_key.h"
#include "calendar/centre_view.h"
#include "calendars/calendar_set.h"
#include "messages/mess_list.h"
#include "navigation/block_mover.h"
#include "canvas/canvas.h"
#include "settings/settings.h"

namespace settings { class t_hinter; }

namespace calendar {

// The circle around the middle of the calendar: drawn by the crosshair, and
// the zone in which a press zooms instead of moving the calendar.
inline constexpr int centre_circle_radius = 10;

// What the centre tracker leaves for the window: the date/time panel's four
// captions, the edit line's text and the key under which Enter stores it.
struct t_paint_inputs {
    canvas::t_canvas& canvas;
    const settings::t_settings& settings;
    const messages::t_mess_list& mess_list;
    int paint_w = 0;  // CalendarPaintBox
    int paint_h = 0;
    int panel_w = 0;  // CalendarPanel: the paint box inside a one-pixel bevel
    int panel_h = 0;
    bool use_24_hr_clock = false;
    bool zoom_timer_enabled = false;  // auto-zoom leaves out the crosshair and the hint
    settings::t_hinter* hinter = nullptr;  // null while hints are off
    // A notice for the user, shown in the hint line's place (hints on or off)
    // while it is not empty.
    std::string notice = {};
    // The other calendars to draw, prepared before the pass; none when null.
    const calendars::t_shown_calendars* calendars = nullptr;
    // The texts of the repeating messages' occurrences by block, made before
    // the pass; null for none.
    const messages::t_mess_list* occurrences = nullptr;
};

struct t_paint_result {
    t_centre_view centre;
    bool edit_visible = false;  // the edit line is offered (and then focused)
    int blocks_built = 0;       // level blocks built in the pass, drawn or not
};

// The paint handler's work, in its order. Moves the mover's centre to the
// middle of the paint box; changes nothing else outside the canvas.
t_paint_result paint_calendar(const t_paint_inputs& in, navigation::t_block_mover& block_mover);

}  // namespace calendar
