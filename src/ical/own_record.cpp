/*
 * Decides whether an event can be taken back as the record it was exported from. own_record_of
 * finds a usable record property, compares the event's summary with the one the record's text
 * would give, and then compares the event's times with the block named by the record's key. The
 * first test that fails ends the work with nothing. The exporter's summary and block times are
 * worked out anew here, so they must keep agreeing with what the export writes.
 */
#include "ical/own_record.h"

#include <string_view>

#include "calendar/block_time.h"
#include "ical/local_time.h"
#include "ical/text_forms.h"
#include "messages/message_entry.h"

namespace ical {

namespace {

// Blocks of a level below this are compared as dates, the others as times of day.
constexpr int first_timed_level = 3;

// A property of another name, one that does not parse, one with an empty text or one whose key
// names no block is passed over, so a later property can still serve. The first usable one wins.
std::optional<t_record_identity> record_property(icalcomponent* event)
{
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (name == nullptr || value == nullptr || std::string_view(name) != record_property_name)
            continue;
        auto record = parse_record_property(value);
        if (record && !record->text.empty() && messages::names_a_block(record->key))
            return record;
    }
    return std::nullopt;
}

// The property's moment on the local clock, as a date or a time.
std::optional<platform::t_date_time> moment_of(icalproperty* p, icaltimetype t, bool as_date, t_event_times& times)
{
    // A date where the block needs a time, or a time where it needs a date, is no match even at
    // the same midnight.
    if (icaltime_is_null_time(t) || t.is_date != as_date)
        return std::nullopt;
    bool unknown = false;
    const auto local = local_moment(times.zoned(p, t, unknown));
    if (!local || unknown)
        return std::nullopt;
    return date_time_of(*local);
}

// The values count days, so 1e-8 is 0.000864 seconds: rounding in the fraction of a day passes, a
// difference of one second (about 1.16e-5) does not. An empty a matches nothing.
bool same_moment(std::optional<platform::t_date_time> a, platform::t_date_time b)
{
    // Both whole seconds: a thousandth of a second tells them apart.
    return a && *a - b < 1e-8 && b - *a < 1e-8;
}

bool times_still_match(icalcomponent* event, const t_block_key& key, t_event_times& times)
{
    const bool as_date = calendar::level_of(key) < first_timed_level;
    const platform::t_date_time start = calendar::block_start_time(key);
    const platform::t_date_time end = calendar::block_end_time(key);
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    if (dtstart == nullptr)
        return false;
    const auto begins = moment_of(dtstart, icalproperty_get_dtstart(dtstart), as_date, times);
    if (!same_moment(begins, start))
        return false;
    // DTEND decides alone when it is there; DURATION is looked at only without it, and an event
    // with neither is no match.
    if (icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY))
        return same_moment(moment_of(dtend, icalproperty_get_dtend(dtend), as_date, times), end);
    if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const int seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
        // begins holds a value here, since same_moment is false for an empty one. Seconds become a
        // part of a day: 5400 / 86400.0 adds 0.0625.
        return same_moment(*begins + seconds / 86400.0, end);
    }
    return false;
}

}  // namespace

std::optional<t_own_record> own_record_of(icalcomponent* event, const std::string& summary, t_event_times& times)
{
    auto record = record_property(event);
    if (!record || summary != summary_of(record->text) || !times_still_match(event, record->key, times))
        return std::nullopt;
    // A CR or Ctrl-Z cannot stand in a line of the message file;
    // an LF can, and comes back as it went out.
    for (char& c : record->text)
        if (c == '\r' || c == 26)
            c = ' ';
    return t_own_record{record->key, record->text, record->ordinal};
}

}  // namespace ical
