/*
 * Turns block keys into moments and words, and a moment back into a key. The end and the words
 * both start from the key's start time and decode it again, so unset parts are already filled in
 * and a key that cannot be encoded fails there. What is added or printed then depends on the
 * finest set component.
 */
#include "calendar/block_time.h"

#include <cstdio>

#include "calendar/block_geometry.h"

namespace calendar {

namespace {

constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* weekday_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr double minutes_per_day = 24.0 * 60.0;

bool set(int32_t component) { return component != unset; }

}  // namespace

int level_of(const t_block_key& key)
{
    const int32_t parts[5] = {key.yr, key.mth, key.day, key.hr, key.qtr_hr};
    int level = -1;
    // Later components overwrite earlier ones, so a gap goes unnoticed: a year and a day without a
    // month still give 2.
    for (int i = 0; i < 5; ++i)
        if (parts[i] != unset)
            level = i;
    return level;
}

platform::t_date_time block_start_time(int32_t yr, int32_t mth, int32_t day, int32_t hr, int32_t qtr_hr)
{
    const auto or_default = [](int32_t component, int32_t fallback) {
        return set(component) ? component : fallback;
    };
    // The quarter-hour is kept as its start minute, so it serves as the minute unchanged.
    return platform::encode_date(or_default(yr, 1), or_default(mth, 1), or_default(day, 1)) +
           platform::encode_time(or_default(hr, 0), or_default(qtr_hr, 0), 0, 0);
}

platform::t_date_time block_end_time(const t_block_key& key)
{
    const platform::t_date_time start = block_start_time(key);
    const platform::t_date d = platform::decode_date(start);
    switch (level_of(key)) {
    case 1:
        // The length is the month's own: 1 February 2028 plus 29 days is 1 March.
        return start + platform::days_in_month(d.year, d.month);
    case 2:
        return start + 1.0;
    case 3:
        return start + 60.0 / minutes_per_day;
    case 4:
        return start + 15.0 / minutes_per_day;
    default:
        // A year; 1 January 10000 cannot be encoded, but its day count can.
        return d.year < platform::last_year ? platform::encode_date(d.year + 1, 1, 1)
                                            : start + (platform::is_leap_year(d.year) ? 366 : 365);
    }
}

std::string block_in_words(const t_block_key& key)
{
    const platform::t_date_time start = block_start_time(key);
    const platform::t_date d = platform::decode_date(start);
    const platform::t_time t = platform::decode_time(start);
    char out[64];
    switch (level_of(key)) {
    case 1:
        std::snprintf(out, sizeof out, "%s %d", month_names[d.month - 1], d.year);
        break;
    case 2:
    case 3:
    case 4: {
        const int n = std::snprintf(out, sizeof out, "%s %d %s %d",
                                    weekday_names[platform::day_of_week(d.year, d.month, d.day)], d.day,
                                    month_names[d.month - 1], d.year);
        // Continues at the end of the date. An hour key shows minute 00, because its unset
        // quarter-hour counts as 0.
        if (level_of(key) > 2)
            std::snprintf(out + n, sizeof out - n, " %02d:%02d", t.hour, t.minute);
        break;
    }
    default:
        std::snprintf(out, sizeof out, "%d", d.year);
    }
    return out;
}

t_block_key key_of_moment(platform::t_date_time moment)
{
    const platform::t_date d = platform::decode_date(moment);
    const platform::t_time t = platform::decode_time(moment);
    // The integer division drops the remainder: minute 44 gives 2, times 15 is 30.
    return {d.year, d.month, d.day, t.hour, t.minute / minutes_per_qtr_hr * minutes_per_qtr_hr};
}


std::string block_in_words_padded(const t_block_key& key)
{
    constexpr size_t longest = 21;
    std::string words = block_in_words(key);
    // Without this test the unsigned difference would wrap to a huge count for a longer text.
    if (words.size() < longest)
        words.append(longest - words.size(), ' ');
    return words;
}

}  // namespace calendar
