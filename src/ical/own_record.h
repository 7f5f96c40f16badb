#pragma once
// The record an exported event carries in its record property, taken in
// preference to DTSTART and SUMMARY only while they still say what the
// record says, so that an event moved or renamed in another program comes
// back as it is now.
#include <optional>
#include <string>

#include <libical/ical.h>

#include "ical/event_times.h"
#include "ical/record_identity.h"

namespace ical {

struct t_own_record {
    t_block_key key;
    std::string text;
    int ordinal;
};

// Nothing when the event has no record property of a key the calendar has
// and a text, or when its DTSTART, DTEND (or DURATION) and SUMMARY (summary,
// with its blanks) are no longer those the export wrote for the record.
std::optional<t_own_record> own_record_of(icalcomponent* event, const std::string& summary, t_event_times& times);

}  // namespace ical
