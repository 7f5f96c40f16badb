#pragma once
// Where a block lies: the cell of a grid that a block takes inside its
// parent, and from it the rectangle of any key's block inside the top-level
// block. The display pass places its blocks with the same cells, so what is
// computed here is where the block is drawn.
#include <cstdint>
#include <optional>

#include "calendar/block_key.h"

namespace calendar {

struct t_cell {
    double x = 0, y = 0, w = 0, h = 0;
    double centre_x() const { return x + w * 0.5; }
    double centre_y() const { return y + h * 0.5; }
};

// Cell index of a cols x rows grid inside the parent rectangle, below the
// parent's title band.
t_cell cell_in(int32_t index, double px, double py, double pw, double ph, int32_t cols, int32_t rows);

// The block of the key inside the top-level block `top`, whose first year is
// first_year. Nothing for a key the top-level block does not show (a year
// outside its four, a day the month does not have, a key with gaps).
std::optional<t_cell> block_cell(const t_block_key& key, int32_t first_year, const t_cell& top);

// The key cut to a level: the components finer than it unset.
t_block_key key_at_level(const t_block_key& key, int level);

}  // namespace calendar
