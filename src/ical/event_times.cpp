/*
 * Gives the times of a calendar the zones they are meant in. calendar_zone finds the calendar's
 * own zone, which t_event_times holds as its fallback; zoned then picks a zone for a property's
 * time and passes it on to meant. Both leave the clock fields as they are and change only the
 * zone; recurrence_start alone converts a time.
 */
#include "ical/event_times.h"

#include <string>
#include <string_view>

namespace ical {

icaltimetype t_event_times::zoned(icalproperty* p, icaltimetype t, bool& unknown_zone)
{
    if (t.is_date)
        return t;
    if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
        const char* name = icalparameter_get_tzid(tzid);
        icaltimezone* zone = name != nullptr ? zones_.zone(name) : nullptr;
        if (zone == nullptr) {
            unknown_zone = true;
            t.zone = nullptr;
            return t;
        }
        return meant(icaltime_set_timezone(&t, zone));
    }
    // Reached without a TZID only. A UTC time carries its zone already and stays UTC.
    if (t.zone == nullptr && calendar_zone_ != nullptr)
        return meant(icaltime_set_timezone(&t, calendar_zone_));
    return t;
}

icaltimetype t_event_times::meant(icaltimetype t) const
{
    if (t.is_date || t.zone == nullptr || t.zone == icaltimezone_get_utc_timezone())
        return t;
    t.zone = zones_.meant(const_cast<icaltimezone*>(t.zone), t);
    return t;
}

icaltimetype t_event_times::recurrence_start(const icaltimetype& start) const
{
    // With a calendar in Europe/Berlin, 20240701T080000Z becomes 10:00 there. A weekly rule then
    // stays at 10:00 when summer time ends, where in UTC it would move to 09:00.
    if (calendar_zone_ != nullptr && !start.is_date && start.zone == icaltimezone_get_utc_timezone())
        return icaltime_convert_to_zone(start, calendar_zone_);
    return start;
}

icaltimezone* calendar_zone(icalcomponent* calendar, t_zone_names& zones)
{
    for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        if (name == nullptr || std::string_view(name) != "X-WR-TIMEZONE")
            continue;
        // With VALUE=TEXT libical holds the value as text, not as the X value.
        const icalvalue* v = icalproperty_get_value(p);
        const char* value =
            v != nullptr && icalvalue_isa(v) == ICAL_TEXT_VALUE ? icalvalue_get_text(v) : icalproperty_get_x(p);
        // The first X-WR-TIMEZONE decides: no later one is tried, even when this one is blank or
        // names no zone.
        if (value == nullptr)
            return nullptr;
        std::string zone_name = value;
        const size_t first = zone_name.find_first_not_of(" \t");
        const size_t last = zone_name.find_last_not_of(" \t");
        return first == std::string::npos ? nullptr : zones.zone(zone_name.substr(first, last - first + 1));
    }
    return nullptr;
}

}  // namespace ical
