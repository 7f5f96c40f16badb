#pragma once
// Where a block lies in the calendar as it is now drawn, so that the window
// can bring it to the middle as a click on it would.
#include <optional>
#include <utility>

#include "calendar/block_key.h"
#include "navigation/block_mover.h"

namespace navigation {

// The middle of the block of key in the top-level block of the mover, whose
// four years begin with first_year; none when the key's year is not among
// them or the key names no block the calendar draws.
std::optional<std::pair<double, double>> block_middle(const t_block_mover& mover, const calendar::t_block_key& key,
                                                      int first_year);

// Moves the calendar so that the block of key lies at the middle, at the
// current size. False (and nothing moved) when the block is not drawn.
bool centre_block(t_block_mover& mover, const calendar::t_block_key& key, int first_year);

}  // namespace navigation
