#pragma once
// The rule of a series as an RRULE and back. Each choice of the Repeat
// dialog and of the command has one RRULE form:
//
//   every N days                      FREQ=DAILY[;INTERVAL=N]
//   every N weeks on Monday, Thursday FREQ=WEEKLY[;INTERVAL=N];BYDAY=MO,TH
//   every N months on the same day    FREQ=MONTHLY[;INTERVAL=N]
//   every N months, second Tuesday    FREQ=MONTHLY[;INTERVAL=N];BYDAY=2TU  (a fifth one is -1, "last")
//   every N years                     FREQ=YEARLY[;INTERVAL=N]
//   until a day                       ;UNTIL=YYYYMMDD (a day or month series)
//                                     ;UNTIL=YYYYMMDDT235959 (hours and quarter-hours, local time)
//   N times                           ;COUNT=N
//   for ever                          (neither)
//
// INTERVAL is written only when it is not 1. The file holds the same parts
// in the order libical writes them (FREQ, UNTIL or COUNT, INTERVAL, BYDAY).
#include <optional>
#include <string>

#include <libical/ical.h>

#include "series/series.h"

namespace series {

std::string rrule_text(const t_rule& rule, const t_block_key& first);

// The rule an RRULE of one of the forms above gives for the first block;
// nothing for any other rule (BYMONTHDAY, BYSETPOS, hourly, ...), which this
// program keeps but does not show as a series.
std::optional<t_rule> rule_of(const icalrecurrencetype& recurrence, const t_block_key& first);

// The weekday of the block's day, 0 Monday .. 6 Sunday.
int weekday_of(const t_block_key& key);
// Which of its weekday the block's day is in its month: 1 to 4, or -1 for
// the last (a fifth one).
int weekday_position_of(const t_block_key& key);

// The start of the block as iCalendar's DTSTART: a date for a month or a
// day, a floating local time for an hour or a quarter-hour.
icaltimetype ical_start_of(const t_block_key& key);
// The block of the same level as first that begins at t.
t_block_key block_of(const icaltimetype& t, const t_block_key& first);

}  // namespace series

namespace series {

// A weekly rule falls on its chosen weekdays only: a first block on another
// day moves on to the next chosen one (the same hour and minute).
t_block_key first_on_rule(const t_block_key& first, const t_rule& rule);

}  // namespace series
