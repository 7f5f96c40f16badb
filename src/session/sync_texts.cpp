/*
 * Words the time of the last successful sync, leaving out the parts of the date that the reader
 * can take from today's.
 */
#include "session/sync_texts.h"

#include <cstdio>

#include "platform/locale_names.h"

namespace session {

std::string not_synced_text(const std::optional<platform::t_date_time>& last_success, platform::t_date_time now)
{
    if (!last_success)
        return "not synced yet";
    const platform::t_date day = platform::decode_date(*last_success);
    const platform::t_date today = platform::decode_date(now);
    const platform::t_time t = platform::decode_time(*last_success);
    char clock[16];
    std::snprintf(clock, sizeof clock, "%02d:%02d", t.hour, t.minute);
    const bool same_day = day.year == today.year && day.month == today.month && day.day == today.day;
    if (same_day)
        return std::string("not synced since ") + clock;
    // The year appears only when it differs: a success on 31 December 2026 shows it on 1 January
    // 2027, one from yesterday in the same year does not.
    return "not synced since " + std::to_string(day.day) + " " + platform::short_month_name(day.month) +
           (day.year != today.year ? " " + std::to_string(day.year) : std::string()) + " " + clock;
}

}  // namespace session
