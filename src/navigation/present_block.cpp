/*
 * Finds where the present moment's block lies within the mover's current rectangle and clicks its
 * centre, leaving the move itself to the mover.
 */
#include "navigation/present_block.h"

#include <algorithm>

#include "calendar/block_place.h"
#include "calendar/block_time.h"
#include "calendar/level.h"

namespace navigation {

bool bring_present_to_middle(t_block_mover& mover, int messages_font_size, platform::t_date_time now)
{
    // A finest level below level_year is raised to it, so the key names at least a year.
    const int level = std::max<int>(
        calendar::finest_level_drawn(mover.get_size_x(), mover.get_size_y(), messages_font_size),
        calendar::level_year);
    const calendar::t_block_key present = calendar::key_of_moment(now);
    // The top-level block's first year is the present one.
    const auto cell = calendar::block_cell(calendar::key_at_level(present, level), present.yr,
                                           {mover.get_pos_x(), mover.get_pos_y(), mover.get_size_x(), mover.get_size_y()});
    if (!cell)
        return false;
    // This point holds only for the position and size read above; nothing may move the calendar in
    // between.
    mover.click(cell->centre_x(), cell->centre_y());
    return true;
}

}  // namespace navigation
