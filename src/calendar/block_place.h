#pragma once
// Where a block lies: the rectangle of any key's block inside the top-level
// block, chained from the cells of the block geometry. The display pass
// places its blocks with the same cells, so what is computed here is where
// the block is drawn.
#include <cstdint>
#include <optional>

#include "calendar/block_geometry.h"
#include "calendar/block_key.h"

namespace calendar {

// The block of the key inside the top-level block `top`, whose first year is
// first_year. Nothing for a key the top-level block does not show (a year
// outside its four, a day the month does not have, a key with gaps).
std::optional<t_cell> block_cell(const t_block_key& key, int32_t first_year, const t_cell& top);

// The key cut to a level: the components finer than it unset.
t_block_key key_at_level(const t_block_key& key, int level);

}  // namespace calendar
