#pragma once
// One event of a calendar into the blocks of its occurrences: the checks
// every event passes, its start in its zone, its recurrence without what
// EXDATE, EXRULE and the events of its RECURRENCE-IDs take out.
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <libical/ical.h>

#include "ical/event_times.h"
#include "ical/ical_import.h"
#include "ical/recurrence.h"

namespace ical {

// What one event gives: the blocks of its occurrences that are to come (at
// most max_occurrences_per_event), or an export's own record, and what it left out.
struct t_event_result {
    struct t_occurrence {
        t_block_key key;
        platform::t_date_time start;
    };
    std::vector<t_occurrence> occurrences;
    std::optional<t_import_candidate> own;
    std::array<long long, skip_reason_count> skipped{};
    long long in_local_time = 0;
    bool lower_bound = false;

    long long& skip(t_skip_reason r) { return skipped[static_cast<size_t>(r)]; }
    size_t adds() const { return own ? 1 : occurrences.size(); }
};

// The block of an occurrence on the local clock: an all-day one of
// days days on its day, or on its month or year when it spans exactly
// that; a timed one on its hour, or its quarter-hour off the hour.
std::optional<t_block_key> occurrence_block(const icaltimetype& occurrence, int days);
// How many days an all-day event spans: DTEND, else DURATION, else one day.
int all_day_days(icalcomponent* event, const icaltimetype& start);

// DTSTART with its zone; nothing (and a skip in r) when there is none to use.
std::optional<icaltimetype> event_start(icalcomponent* event, t_event_times& times, t_event_result& r);

// The bytes a child process hands back for a recurring event, and back.
std::string encoded(const t_event_result& r);
std::optional<t_event_result> decoded(const std::string& bytes);

// The RECURRENCE-IDs of the events that replace occurrences, by UID.
using t_overrides = std::map<std::string, std::vector<icaltimetype>>;

class t_event_reader {
public:
    t_event_reader(const t_import_options& options, const t_overrides& overrides);

    // What an event gives that is read at once: an export's own record, a
    // single event, or one that fails the checks; text is its message.
    // Nothing for a recurring event, which read_recurring reads.
    std::optional<t_event_result> read_at_once(icalcomponent* event, t_event_times& times, std::string& text);

    t_event_result read_recurring(icalcomponent* event, t_event_times& times);

    // The text of the event's message, and whether it passes the checks
    // every event passes before its times are read (r counts why not).
    bool readable(icalcomponent* event, t_event_result& r, std::string& text) const;

private:
    std::optional<icaltimetype> start_of(icalcomponent* event, t_event_times& times, t_event_result& r) const;
    void add_occurrence(t_event_result& r, const icaltimetype& occurrence, int days) const;
    bool keep_block(t_event_result& r, const t_block_key& key) const;
    std::vector<icaltimetype> dates_of(icalcomponent* event, t_event_times& times, icalproperty_kind kind,
                                       t_event_result& r) const;
    bool expand(icalcomponent* event, t_event_times& times, const icaltimetype& start, t_event_result& r,
                std::vector<icaltimetype>& occurrences) const;

    t_import_options options_;
    const t_overrides& overrides_;
    t_window window_;
};

}  // namespace ical
