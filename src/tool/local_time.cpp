/*
 * Converts between libical's times and the machine's local time. local_moment turns a calendar
 * time into local clock fields, or into nothing when its year is out of range; date_time_of makes
 * the program's date-time of those fields, and ical_utc_of_local goes back from a local date-time
 * to UTC.
 */
#include "tool/local_time.h"

#include <ctime>

namespace tool {

namespace {

constexpr int tm_year_base = 1900;

bool year_in_range(int year) { return year >= platform::first_year && year <= platform::last_year; }

}  // namespace

std::optional<t_local_moment> local_moment(const icaltimetype& time)
{
    if (icaltime_is_null_time(time) || !year_in_range(time.year))
        return std::nullopt;
    // A date alone has no zone to convert from and stands for midnight of that day.
    if (time.is_date)
        return t_local_moment{time.year, time.month, time.day, 0, 0, 0};
    // Without a zone the fields are taken as local time already.
    if (time.zone == nullptr)
        return t_local_moment{time.year, time.month, time.day, time.hour, time.minute, time.second};
    const time_t instant = icaltime_as_timet_with_zone(time, time.zone);
    std::tm local{};
    if (localtime_r(&instant, &local) == nullptr)
        return std::nullopt;
    const int year = local.tm_year + tm_year_base;
    // Checked again, as the conversion can change the year: 23:30 UTC on the last day of last_year
    // is already the next year in a zone one hour ahead.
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
    // -1 leaves it to mktime to find whether summer time holds then; a fixed 0 would put summer
    // moments out by the clock change.
    local.tm_isdst = -1;
    return icaltime_from_timet_with_zone(std::mktime(&local), 0, icaltimezone_get_utc_timezone());
}

}  // namespace tool
