/*
 * Reads a recurring event, or an event that replaces one occurrence, into a plain description with
 * its moments on the local clock. describe_recurring fills in what needs no start first, so an
 * event whose start cannot be read still comes back with its UID, text, bytes and skipped state,
 * but without block, rule or EXDATEs. describe_override needs only a RECURRENCE-ID and a UID.
 */
#include "ical/recurring_events.h"

#include "ical/local_time.h"

namespace ical {

namespace {

// Empty for a null time or one that local_moment cannot place, such as a year out of range.
std::optional<platform::t_date_time> local_of(const icaltimetype& t)
{
    const auto local = local_moment(t);
    if (!local)
        return std::nullopt;
    return date_time_of(*local);
}

int count_of(icalcomponent* event, icalproperty_kind kind)
{
    // The walk moves the event's own property cursor, so calling this inside another property loop
    // over the same event would upset that loop.
    int n = 0;
    for (icalproperty* p = icalcomponent_get_first_property(event, kind); p;
         p = icalcomponent_get_next_property(event, kind))
        ++n;
    return n;
}

// UNTIL on the local clock: a date as it stands, a floating time in the
// zone of the start (the wall clock the rule walks), a zoned one converted.
std::optional<platform::t_date_time> until_of(icaltimetype until, const icaltimetype& start)
{
    // A rule that ends by COUNT or not at all has a null UNTIL.
    if (icaltime_is_null_time(until))
        return std::nullopt;
    if (!until.is_date && until.zone == nullptr && !start.is_date)
        until.zone = start.zone;
    return local_of(until);
}

}  // namespace

t_recurring_event describe_recurring(icalcomponent* event, t_event_times& times, std::string_view bytes,
                                     const std::string& text, const t_event_result& r)
{
    t_recurring_event d;
    if (const char* uid = icalcomponent_get_uid(event))
        d.uid = uid;
    d.text = text;
    d.bytes = std::string(bytes);
    d.skipped = r.skipped;
    d.other_dates = count_of(event, ICAL_RDATE_PROPERTY) > 0 || count_of(event, ICAL_EXRULE_PROPERTY) > 0;
    // The start is read into a result that is then dropped; d.skipped keeps what r brought.
    t_event_result ignored;
    const std::optional<icaltimetype> start = event_start(event, times, ignored);
    if (!start)
        return d;
    d.floating = start->is_date || start->zone == nullptr;
    // A date start takes its length in days from the event; a timed one passes 0.
    d.first = occurrence_block(*start, start->is_date ? all_day_days(event, *start) : 0);
    icalproperty* rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    // With two or more RRULEs neither rrule nor until is filled in, just as with none.
    if (rule != nullptr && count_of(event, ICAL_RRULE_PROPERTY) == 1) {
        icalrecurrencetype recurrence = icalproperty_get_rrule(rule);
        d.until = until_of(recurrence.until, times.recurrence_start(*start));
        // The _r form hands over a buffer the caller must free, so the text is copied into d.rrule
        // first.
        if (char* as_text = icalrecurrencetype_as_string_r(&recurrence)) {
            d.rrule = as_text;
            icalmemory_free_buffer(as_text);
        }
    }
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        bool unknown = false;
        // An EXDATE with no local moment is left out, and the others still count.
        if (const auto moment = local_of(times.zoned(p, icalproperty_get_exdate(p), unknown)))
            d.exdates.push_back(*moment);
    }
    return d;
}

std::optional<t_override_event> describe_override(icalcomponent* event, t_event_times& times,
                                                   const std::string& text, const t_event_result& r)
{
    icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY);
    const char* uid = icalcomponent_get_uid(event);
    // Without a UID the replacement could not be tied to its recurring event.
    if (id == nullptr || uid == nullptr)
        return std::nullopt;
    t_override_event o;
    o.uid = uid;
    bool unknown = false;
    // This may stay empty when the RECURRENCE-ID has no local moment; the override is returned all
    // the same.
    o.replaces = local_of(times.zoned(id, icalproperty_get_recurrenceid(id), unknown));
    o.cancelled = icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED;
    o.text = text;
    o.skipped = r.skipped;
    return o;
}

}  // namespace ical
