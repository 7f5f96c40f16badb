#pragma once
// A calendar's local copy, a vdir (a folder of .ics items), read into its
// events by the import's rules: the same block mapping, recurrences in a
// child process each within its bound of time, the same caps. Unlike an
// import, the blocks that have begun are kept: the copy shows this year
// whole. Only regular files ending in .ics are read, up to a size a feed
// may have, so that a hostile feed cannot take the window's memory.
#include <cstdint>
#include <string>

#include "calendars/calendar_events.h"
#include "ical/ical_import.h"

namespace calendars {

// A copy larger than this is refused whole (a country's public holidays are
// some kilobytes, a season's fixtures some hundreds).
inline constexpr long long max_copy_bytes = 20LL * 1024 * 1024;
inline constexpr long long max_copy_items = 50000;

// What tells that a copy changed: the names, sizes and change times of its items.
struct t_copy_stamp {
    long long items = 0;
    long long bytes = 0;
    uint64_t digest = 0;
    bool operator==(const t_copy_stamp&) const = default;
};
// Never raises: a missing folder is an empty copy.
t_copy_stamp stamp_of_copy(const std::string& folder);

// The items' bytes, one after the other. Raises platform::t_error for a copy
// over the caps or an item that cannot be read.
std::string copy_bytes(const std::string& folder);

struct t_copy_reading {
    t_calendar_events events;
    long long skipped = 0;  // events the import's rules leave out (no start, a rule that cannot be followed, ...)
};

// Raises platform::t_error when the copy is over the caps or its items are
// no iCalendar data.
t_copy_reading read_copy(const std::string& folder, platform::t_date_time now,
                         int seconds_per_recurrence = ical::default_seconds_per_recurrence);

// The same for bytes already read (a feed being checked).
t_copy_reading read_calendar_bytes(const std::string& bytes, platform::t_date_time now,
                                   int seconds_per_recurrence = ical::default_seconds_per_recurrence);

}  // namespace calendars
