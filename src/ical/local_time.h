#pragma once
// Between libical's times and the calendar's local date-times.
#include <optional>

#include <libical/ical.h>

#include "platform/datetime.h"

namespace ical {

// A moment of the local clock, as far as the calendar counts it.
struct t_local_moment {
    int year, month, day, hour, minute, second;
};

// The time on the local clock: a date or a floating time as it stands, a
// UTC time or one of a time zone converted by libical to UTC and then to the
// system's local time. Nothing for a time outside the years 1 to 9999.
std::optional<t_local_moment> local_moment(const icaltimetype& time);

// The local moment as a date-time value (its year already checked).
platform::t_date_time date_time_of(const t_local_moment& m);

// A local date-time as UTC, for DTSTAMP.
icaltimetype ical_utc_of_local(platform::t_date_time moment);

}  // namespace ical
