#pragma once
// What an iCalendar file brings: the messages its events give, and what it
// leaves out and why. Parsing, unescaping, time zones and the expansion of
// recurrences are libical's; unfolding, zone names and bounds are ours.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "messages/mess_list.h"

namespace ical {

using calendar::t_block_key;

// A recurring event gives at most this many messages; the rest are skipped.
inline constexpr int max_occurrences_per_event = 10000;
// How far one event's recurrence is followed, so that a rule of every second
// since year 1 cannot hold the import up. An event stopped there before it
// gave max_occurrences_per_event messages is skipped as bad_rule; one stopped
// after that only leaves its over_limit count a lower bound.
inline constexpr long long max_recurrence_steps = 500000;
// The time one recurring event's expansion may take, whatever libical does
// inside one step of its own; an event that takes longer is skipped as bad_rule.
inline constexpr int default_seconds_per_recurrence = 3;
// One import adds at most this many messages (the export of the largest
// message file gives back fewer); the events after that are not read.
inline constexpr long long max_import_messages = 200000;
// Larger files are refused before they are read: room for the export of
// 100,000 records of 2,000 bytes each.
inline constexpr long long max_ical_file_bytes = 512LL * 1024 * 1024;

enum class t_skip_reason {
    begun,          // the block has begun (the expiry rule would drop it next)
    no_start,       // no DTSTART
    out_of_range,   // a start outside the years 1 to 9999
    bad_rule,       // an RRULE libical cannot expand, or not as far as the years shown, or not in time
    over_limit,     // occurrences beyond max_occurrences_per_event
    no_text,        // no SUMMARY, or an empty one
    cancelled,      // STATUS:CANCELLED
    superseded,     // an older version (lower SEQUENCE, earlier change) of an event of the same UID
    not_event,      // a VTODO or VJOURNAL
    outside_dates,  // a block not within the --from and --to of the import
};
inline constexpr size_t skip_reason_count = 10;
const char* skip_reason_text(t_skip_reason reason);

struct t_import_candidate {
    t_block_key key;
    std::string text;
    // From the record property of an export: how many identical records come
    // before this one. Nothing for any other calendar's events.
    std::optional<int> ordinal;
    // When the event's occurrence starts, local time: the order of texts
    // that share a block.
    platform::t_date_time start = 0;
};

// A recurring event as the import of repeating messages reads it: its one
// rule, its times on the local clock, and the candidates it gave, so that a
// series made of it can take their place.
struct t_recurring_event {
    std::string uid;
    std::string text;
    std::string rrule;         // its RRULE as text; empty when it has none or more than one
    bool other_dates = false;  // RDATE or EXRULE besides the rule
    std::optional<t_block_key> first;  // the block of its DTSTART on the local clock
    bool floating = false;             // DTSTART a date or a floating time
    std::optional<platform::t_date_time> until;  // UNTIL on the local clock
    std::vector<platform::t_date_time> exdates;  // on the local clock
    std::string bytes;                           // the event as the file has it
    std::array<long long, skip_reason_count> skipped{};
    size_t first_candidate = 0;
    size_t candidate_count = 0;
};

// An event that replaces one occurrence of a recurring event (RECURRENCE-ID).
struct t_override_event {
    std::string uid;
    std::optional<platform::t_date_time> replaces;  // RECURRENCE-ID on the local clock
    bool cancelled = false;
    std::string text;
    std::optional<size_t> candidate;  // the candidate it gave, if any
    std::array<long long, skip_reason_count> skipped{};
};

struct t_ical_reading {
    std::vector<t_import_candidate> candidates;  // in file order, occurrences in time order
    // With t_import_options::describe_recurring: the recurring events read
    // and the events that replace their occurrences, in file order.
    std::vector<t_recurring_event> recurring;
    std::vector<t_override_event> overrides;
    std::array<long long, skip_reason_count> skipped{};
    // Some event's recurrence was not followed to its end (max_recurrence_steps),
    // so the over_limit count is a lower bound.
    bool over_limit_is_lower_bound = false;
    int events = 0;
    // Events with a TZID that names no zone, read in local time.
    long long in_local_time = 0;
    // Events left unread because the import reached max_import_messages.
    long long events_not_read = 0;

    long long& skip(t_skip_reason r) { return skipped[static_cast<size_t>(r)]; }
    long long skipped_total() const;
};

struct t_import_options {
    platform::t_date_time now = 0;
    // Only blocks that lie within these local days (from's start to to's end).
    std::optional<platform::t_date_time> from;
    std::optional<platform::t_date_time> to_end;
    int seconds_per_recurrence = default_seconds_per_recurrence;
    // Past this moment no recurrence is followed: the event being followed
    // then and the events after it are counted in events_not_read.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Blocks that have begun are kept too: a calendar shown beside the
    // messages shows this year whole, where an import adds only what is to come.
    bool keep_begun = false;
    // The reading describes its recurring events and their overrides (the
    // import that makes repeating messages of them).
    bool describe_recurring = false;
};

// Reads the file's bytes. Recurring events give their occurrences within the
// year of now and the three after it. Raises platform::t_error with a text
// for the user when the bytes are no iCalendar data.
t_ical_reading read_ical(std::string_view bytes, const t_import_options& options);
inline t_ical_reading read_ical(std::string_view bytes, platform::t_date_time now)
{
    return read_ical(bytes, t_import_options{now, std::nullopt, std::nullopt, default_seconds_per_recurrence, std::nullopt});
}

}  // namespace ical
