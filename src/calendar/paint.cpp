#include "calendar/paint.h"

#include "calendar/background.h"
#include "calendar/block_time.h"
#include "calendar/blocks.h"
#include "messages/message_entry.h"
#include "settings/hinter.h"

namespace calendar {

namespace {

// The arms that point at the centre circle.
constexpr int crosshair_arm_end = 90;

void draw_crosshair(canvas::t_canvas& c, const settings::t_settings& s, int w, int h)
{
    const int cx = w / 2;
    const int cy = h / 2;
    const int r = centre_circle_radius;
    const int arm = crosshair_arm_end;
    c.pen.color = s.crosshair_colour;
    // The circle is an outline. The last block drawn leaves the brush clear,
    // but a pass that drew no block would leave the background's solid brush.
    c.brush.style = canvas::t_brush_style::clear;
    c.ellipse(cx - r, cy - r, cx + r, cy + r);
    // The line leaves out its end point, hence the extra pixel on the right
    // and lower arms.
    c.move_to(cx - arm, cy);
    c.line_to(cx - r, cy);
    c.move_to(cx + r, cy);
    c.line_to(cx + arm + 1, cy);
    c.move_to(cx, cy - arm);
    c.line_to(cx, cy - r);
    c.move_to(cx, cy + r);
    c.line_to(cx, cy + arm + 1);
    c.set_pixel(cx, cy, s.crosshair_colour);
}

}  // namespace

t_paint_result paint_calendar(const t_paint_inputs& in, navigation::t_block_mover& block_mover)
{
    t_paint_result result;
    paint_background(in.canvas, in.settings, in.paint_w, in.paint_h);
    block_mover.set_centre(in.paint_w / 2, in.paint_h / 2);

    {
        t_pass pass(in.canvas, in.settings, in.mess_list, in.paint_w, in.paint_h, in.panel_w,
                    in.panel_h, in.use_24_hr_clock);
        pass.occurrences = in.occurrences;
        pass.set_shown_calendars(in.calendars);
        t_top_level_block top(pass, block_mover.get_pos_x(), block_mover.get_pos_y(),
                              block_mover.get_size_x(), block_mover.get_size_y());
        top.display(result.centre);
        result.blocks_built = pass.blocks_built;
    }

    // Messages go only to blocks that have not begun, and only once the years
    // are large enough to be told apart (the unscaled year size). A key of no
    // block has no start time and offers nothing, rather than stop the pass.
    const double edit_size = level_size[level_year];
    const t_block_key& centre_key = result.centre.centre_blk_key;
    result.edit_visible =
        messages::names_a_block(centre_key) && platform::now() < calendar::block_start_time(centre_key) &&
        (block_mover.get_size_x() > edit_size || block_mover.get_size_y() > edit_size);

    if (!in.zoom_timer_enabled) {
        draw_crosshair(in.canvas, in.settings, in.paint_w, in.paint_h);
        if (!in.notice.empty())
            settings::draw_hint_line(in.canvas, in.paint_w, in.paint_h, in.settings, in.notice);
        else if (in.hinter)
            in.hinter->display_next(in.canvas, in.paint_w, in.paint_h, in.settings);
    }
    in.canvas.flush();
    return result;
}

}  // namespace calendar
