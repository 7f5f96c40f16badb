#pragma once
// Fetching a subscribed feed into its copy: vdirsyncer's read-only http
// storage carries the feed into a fresh folder beside the copy, on the
// sync's leash (memory, time without output, total time); the folder then
// has to read as a calendar by the import's rules and within the copies'
// caps, and only then replaces the copy in one step. Whatever fails, the
// last copy stays as it was.
#include <string>

#include "calendars/calendar_paths.h"
#include "sync/child_leash.h"

namespace tool {

// A feed says nothing while it downloads; a minute of that is a stalled server.
inline constexpr caldav_sync::t_leash feed_leash{caldav_sync::one_gigabyte, 60'000, 5 * 60 * 1000};

// The address vdirsyncer fetches: webcal:// read as https://, http:// and
// https:// as given. Raises platform::t_error for any other scheme, control
// characters or blanks.
std::string feed_address(const std::string& url);

struct t_fetch {
    bool ok = false;
    std::string failure;  // why not, for the user
    long long events = 0;
};

// Fetches the entry's feed and, when it reads, puts it in place as its copy.
// Raises nothing for the feed's faults: they are the result's failure.
t_fetch fetch_feed(const calendars::t_calendar_paths& paths, const calendars::t_calendar_entry& entry,
                   const caldav_sync::t_leash& leash = feed_leash, int seconds_per_recurrence = 3);

}  // namespace tool
