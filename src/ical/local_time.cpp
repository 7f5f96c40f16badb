#include "ical/local_time.h"

#include <ctime>

namespace ical {

namespace {

constexpr int tm_year_base = 1900;

constexpr long long seconds_per_day = 86400;

bool year_in_range(int year) { return year >= platform::first_year && year <= platform::last_year; }

// Seconds since 1970 of the time's fields read as UTC.
long long fields_as_seconds(const icaltimetype& t)
{
    const long long days = static_cast<long long>(platform::encode_date(t.year, t.month, t.day) -
                                                  platform::encode_date(1970, 1, 1));
    return days * seconds_per_day + t.hour * 3600LL + t.minute * 60LL + t.second;
}

int offset_at_utc(icaltimezone* zone, long long seconds)
{
    icaltimetype utc = icaltime_from_timet_with_zone(static_cast<time_t>(seconds), 0, icaltimezone_get_utc_timezone());
    int daylight = 0;
    return icaltimezone_get_utc_offset_of_utc_time(zone, &utc, &daylight);
}

// The instant of a wall-clock time of a zone. A time the clocks skip (in
// the hour they jump forward) is read with the offset before the jump, so
// that it moves on by the gap; a time they pass twice is its first passing.
long long instant_of(const icaltimetype& wall, icaltimezone* zone)
{
    const long long fields = fields_as_seconds(wall);
    const int before = offset_at_utc(zone, fields - seconds_per_day);
    const int after = offset_at_utc(zone, fields + seconds_per_day);
    long long best = 0;
    bool found = false;
    for (const int offset : {before, after}) {
        const long long u = fields - offset;
        if (offset_at_utc(zone, u) == offset && (!found || u < best)) {
            best = u;
            found = true;
        }
    }
    return found ? best : fields - before;
}

}  // namespace

std::optional<t_local_moment> local_moment(const icaltimetype& time)
{
    if (icaltime_is_null_time(time) || !year_in_range(time.year))
        return std::nullopt;
    if (time.is_date)
        return t_local_moment{time.year, time.month, time.day, 0, 0, 0};
    if (time.zone == nullptr)
        return t_local_moment{time.year, time.month, time.day, time.hour, time.minute, time.second};
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > platform::days_in_month(time.year, time.month))
        return std::nullopt;
    icaltimezone* zone = const_cast<icaltimezone*>(time.zone);
    const time_t instant = static_cast<time_t>(zone == icaltimezone_get_utc_timezone() ? fields_as_seconds(time)
                                                                                        : instant_of(time, zone));
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr)
        return std::nullopt;
    const int year = local.tm_year + tm_year_base;
    if (!year_in_range(year))
        return std::nullopt;
    return t_local_moment{year, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

platform::t_date_time date_time_of(const t_local_moment& m)
{
    // A leap second (60) is read as the last second of its minute.
    return platform::encode_date(m.year, m.month, m.day) +
           platform::encode_time(m.hour, m.minute, m.second > 59 ? 59 : m.second, 0);
}

icaltimetype ical_utc_of_local(platform::t_date_time moment)
{
    const platform::t_date d = platform::decode_date(moment);
    const platform::t_time clock = platform::decode_time(moment);
    std::tm local{};
    local.tm_year = d.year - tm_year_base;
    local.tm_mon = d.month - 1;
    local.tm_mday = d.day;
    local.tm_hour = clock.hour;
    local.tm_min = clock.minute;
    local.tm_sec = clock.second;
    local.tm_isdst = -1;
    return icaltime_from_timet_with_zone(std::mktime(&local), 0, icaltimezone_get_utc_timezone());
}

}  // namespace ical
