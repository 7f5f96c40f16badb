#pragma once
// Other calendars on a drawn block: under its title a short mark in the
// colour of each shown calendar that has events in the block's time (at
// most three, then a "+"), at every level, as the title's underline marks
// inner messages; and where the block is the finest level drawn, its
// events one a line below the message line in their calendars' colours,
// as many as the body holds, the last line "+N more" when they do not all
// fit. Reads only what the calendars' index prepared: no file, no parse.
#include "calendar/block_key.h"
#include "calendar/draw_block.h"
#include "calendars/calendar_set.h"

namespace calendar {

inline constexpr int max_calendar_marks = 3;

// Restores the canvas state draw_block leaves, which the next block relies on.
void draw_calendar_events(const t_draw_target& target, const calendars::t_shown_calendars& shown,
                          const t_block_key& key, const t_block_face& face, bool finest);

}  // namespace calendar
