#include "ical/event_times.h"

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
        return icaltime_set_timezone(&t, zone);
    }
    if (t.zone == nullptr && calendar_zone_ != nullptr)
        return icaltime_set_timezone(&t, calendar_zone_);
    return t;
}

icaltimetype t_event_times::recurrence_start(const icaltimetype& start) const
{
    if (calendar_zone_ != nullptr && !start.is_date && start.zone == icaltimezone_get_utc_timezone())
        return icaltime_convert_to_zone(start, calendar_zone_);
    return start;
}

icaltimezone* calendar_zone(icalcomponent* calendar, t_zone_names& zones)
{
    for (icalproperty* p = icalcomponent_get_first_property(calendar, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(calendar, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (name != nullptr && value != nullptr && std::string_view(name) == "X-WR-TIMEZONE")
            return zones.zone(value);
    }
    return nullptr;
}

}  // namespace ical
