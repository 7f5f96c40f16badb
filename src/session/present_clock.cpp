/*
 * Works out how long a timer may sleep before the quarter-hour turns.
 */
#include "session/present_clock.h"

#include <algorithm>

namespace session {

namespace {
constexpr int minutes_per_qtr_hr = 15;
constexpr int ms_per_minute = 60000;
constexpr int ms_per_second = 1000;
constexpr int seconds_per_minute = 60;
}  // namespace

int ms_to_present_check(platform::t_date_time now)
{
    const platform::t_time t = platform::decode_time(now);
    const int into_qtr_hr =
        ((t.minute % minutes_per_qtr_hr) * seconds_per_minute + t.second) * ms_per_second + t.msec;
    // At 10:14:50.000 into_qtr_hr is 890000, so 10000 ms remain; at 10:07:30 the cap of 60000
    // wins.
    return std::max(1, std::min(minutes_per_qtr_hr * ms_per_minute - into_qtr_hr, present_check_most_ms));
}

}  // namespace session
