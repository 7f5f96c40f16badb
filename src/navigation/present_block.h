#pragma once
// The present moment's block brought to the middle of the calendar, as a click
// on it would, at the level the middle shows and without changing the size.
#include "calendar/block_key.h"
#include "navigation/block_mover.h"
#include "platform/datetime.h"

namespace navigation {

// centre_key: the block at the middle after the last display pass (the
// years when it names no block). False when the present block is not one
// the top-level block can show, and then nothing moves.
bool bring_present_to_middle(t_block_mover& mover, const calendar::t_block_key& centre_key,
                             platform::t_date_time now);

}  // namespace navigation
