/*
 * Turns a block key into a point of the calendar as the mover now holds it, and moves the calendar
 * by that point.
 */
#include "navigation/block_place.h"

#include "calendar/block_place.h"

namespace navigation {

std::optional<std::pair<double, double>> block_middle(const t_block_mover& mover, const calendar::t_block_key& key,
                                                      int first_year)
{
    const calendar::t_cell top{mover.get_pos_x(), mover.get_pos_y(), mover.get_size_x(), mover.get_size_y()};
    const auto cell = calendar::block_cell(key, first_year, top);
    if (!cell)
        return std::nullopt;
    return std::pair{cell->centre_x(), cell->centre_y()};
}

bool centre_block(t_block_mover& mover, const calendar::t_block_key& key, int first_year)
{
    const auto middle = block_middle(mover, key, first_year);
    if (!middle)
        return false;
    // With the centre at 300 and the block's middle at 500, click shifts the position by -200.
    mover.click(middle->first, middle->second);
    return true;
}

}  // namespace navigation
