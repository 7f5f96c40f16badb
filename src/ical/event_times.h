#pragma once
// The times of an event's properties with the zones their TZIDs name, and
// the calendar's own zone (X-WR-TIMEZONE) for the times that name none.
#include <libical/ical.h>

#include "ical/zone_names.h"

namespace ical {

class t_event_times {
public:
    // calendar_zone: the X-WR-TIMEZONE's zone, or null.
    t_event_times(t_zone_names& zones, icaltimezone* calendar_zone) : zones_(zones), calendar_zone_(calendar_zone) {}

    // The property's time t with the zone its TZID names. A TZID naming no
    // zone leaves it floating, in local time, and sets unknown_zone. A
    // floating time of a calendar with a zone of its own is in that zone.
    icaltimetype zoned(icalproperty* p, icaltimetype t, bool& unknown_zone);

    // The time in the zone its own date calls for (t_zone_names::meant).
    icaltimetype meant(icaltimetype t) const;

    // The time a recurrence starts from: a UTC start of a calendar with a
    // zone of its own keeps its wall time in that zone.
    icaltimetype recurrence_start(const icaltimetype& start) const;

private:
    t_zone_names& zones_;
    icaltimezone* calendar_zone_;
};

// The X-WR-TIMEZONE of the calendar, or null. Its value may come with
// parameters (VALUE=TEXT) and in quotes.
icaltimezone* calendar_zone(icalcomponent* calendar, t_zone_names& zones);

}  // namespace ical
