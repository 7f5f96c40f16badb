#pragma once
// The present moment's block brought to the middle of the calendar, as a click
// on it would, at the level the calendar's size shows and without changing
// the size.
#include "calendar/block_key.h"
#include "navigation/block_mover.h"
#include "platform/datetime.h"

namespace navigation {

// The level is the finest one drawn at the mover's size with this messages
// font size (the years below them), not the one of the block nearest the
// middle: with the middle on a title band or a grid's corner that block is of
// a coarser level, and its present block's middle would be a corner again.
// False when the present block is not one the top-level block can show, and
// then nothing moves.
bool bring_present_to_middle(t_block_mover& mover, int messages_font_size, platform::t_date_time now);

}  // namespace navigation
