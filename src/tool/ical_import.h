#pragma once
// What an iCalendar file brings: the messages its events give, and what it
// leaves out and why. Parsing, unfolding, unescaping, time zones and the
// expansion of recurrences are libical's.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/mess_list.h"

namespace tool {

using calendar::t_block_key;

// A recurring event gives at most this many messages; the rest are skipped.
inline constexpr int max_occurrences_per_event = 10000;
// How far one event's recurrence is followed, so that a rule of every second
// since year 1 cannot hold the import up. An event stopped there before it
// gave max_occurrences_per_event messages is skipped as bad_rule; one stopped
// after that only leaves its over_limit count a lower bound.
inline constexpr long long max_recurrence_steps = 500000;
// Larger files are refused before they are read.
inline constexpr long long max_ical_file_bytes = 32LL * 1024 * 1024;

enum class t_skip_reason {
    begun,          // the block has begun (the expiry rule would drop it next)
    no_start,       // no DTSTART
    out_of_range,   // a start outside the years 1 to 9999
    unknown_zone,   // a TZID that no VTIMEZONE of the file defines
    bad_rule,       // an RRULE libical cannot expand, or not as far as the years shown
    over_limit,     // occurrences beyond max_occurrences_per_event
    no_text,        // no SUMMARY, or an empty one
    cancelled,      // STATUS:CANCELLED
};
inline constexpr size_t skip_reason_count = 8;
const char* skip_reason_text(t_skip_reason reason);

struct t_import_candidate {
    t_block_key key;
    std::string text;
    // From the record property of an export: how many identical records come
    // before this one. Nothing for any other calendar's events.
    std::optional<int> ordinal;
};

struct t_ical_reading {
    std::vector<t_import_candidate> candidates;  // in file order, occurrences in time order
    std::array<long long, skip_reason_count> skipped{};
    // Some event's recurrence was not followed to its end (max_recurrence_steps),
    // so the over_limit count is a lower bound.
    bool over_limit_is_lower_bound = false;
    int events = 0;

    long long& skip(t_skip_reason r) { return skipped[static_cast<size_t>(r)]; }
    long long skipped_total() const;
};

// Reads the file's bytes. Recurring events give their occurrences within the
// year of now and the three after it. Raises platform::t_error with a text
// for the user when the bytes are no iCalendar data.
t_ical_reading read_ical(std::string_view bytes, platform::t_date_time now);

}  // namespace tool
