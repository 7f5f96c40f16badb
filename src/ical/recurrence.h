#pragma once
// Following an RRULE (or EXRULE) over the years the calendar shows.
// libical's iterator walks the wall clock of the start's zone, from a start
// moved on by whole periods to just before those years; each time it gives
// then takes that zone again, so that a time the clocks skip moves on by
// the gap on that day only.
#include <vector>

#include <libical/ical.h>

#include "platform/datetime.h"

namespace ical {

struct t_window {
    platform::t_date_time start;  // 1 January of this year, local
    platform::t_date_time end;    // 1 January four years on
};

// Where a time lies against the window: -1 before, 0 in, 1 after.
int place_in(const t_window& window, const icaltimetype& t);

struct t_rule_walk {
    long long steps = 0;   // iterator steps over every rule of the event
    bool stopped = false;  // the steps ran out
};

// Adds the rule's occurrences inside the window to out, in time order, each
// in the start's zone. False when libical cannot follow the rule.
bool follow_rule(icalrecurrencetype rule, const icaltimetype& start, const t_window& window, t_rule_walk& walk,
                 std::vector<icaltimetype>& out);

}  // namespace ical
