#pragma once
// What the import of repeating messages needs to know of a recurring event
// and of the events that replace its occurrences: read where the event's
// zones are known, and told on the local clock.
#include <optional>
#include <string>
#include <string_view>

#include <libical/ical.h>

#include "ical/event_reading.h"

namespace ical {

// The event with its one rule (or none), its first block and its EXDATEs;
// text is its message, r what its reading gave and skipped.
t_recurring_event describe_recurring(icalcomponent* event, t_event_times& times, std::string_view bytes,
                                     const std::string& text, const t_event_result& r);

// An event with a RECURRENCE-ID; nothing for any other.
std::optional<t_override_event> describe_override(icalcomponent* event, t_event_times& times,
                                                   const std::string& text, const t_event_result& r);

}  // namespace ical
