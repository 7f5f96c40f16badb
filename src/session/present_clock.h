#pragma once
// When the calendar must be drawn again for the present moment alone: the
// red marks follow the quarter-hour, the edit line goes once its block has
// begun, and the years move on at the new year.
#include "platform/datetime.h"

namespace session {

// The longest wait between two looks at the clock. Waiting for the next
// quarter-hour alone would leave the marks stale for up to a quarter of an
// hour after a suspend or a change of the clock.
inline constexpr int present_check_most_ms = 60000;

// Milliseconds from now to the next quarter-hour boundary, but no more than
// present_check_most_ms; at least 1.
int ms_to_present_check(platform::t_date_time now);

}  // namespace session
