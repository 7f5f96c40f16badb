/*
 * Writes the message list as one VCALENDAR. ical_text builds the calendar, turns each record into
 * a VEVENT through event_of, appends the events the caller passes in and serializes the whole.
 * Each component is handed to the calendar, which then owns it and frees it with itself.
 */
#include "ical/ical_export.h"

#include <cstdio>

#include <libical/ical.h>

#include "calendar/block_time.h"
#include "ical/ical_component.h"
#include "ical/local_time.h"
#include "ical/record_identity.h"
#include "ical/text_forms.h"

namespace ical {

namespace {

constexpr const char* product_id = "-//Quillmere//quillmere-messages//EN";
constexpr int first_timed_level = 3;
constexpr int seconds_per_day = 86400;

// A date or floating date-time property. Built from its text form because
// libical's time values refuse years after 3000, which records may hold.
icalproperty* time_property(icalproperty_kind kind, platform::t_date_time moment, bool as_date)
{
    // The year is padded to four digits, as the iCalendar form requires: 5 March of the year 33
    // gives 00330305.
    const platform::t_date d = platform::decode_date(moment);
    const platform::t_time t = platform::decode_time(moment);
    char text[32];
    if (as_date)
        std::snprintf(text, sizeof text, "%04d%02d%02d", d.year, d.month, d.day);
    else
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d", d.year, d.month, d.day, t.hour, t.minute,
                      t.second);
    icalproperty* p = icalproperty_new(kind);
    icalproperty_set_value(p, icalvalue_new_from_string(as_date ? ICAL_DATE_VALUE : ICAL_DATETIME_VALUE, text));
    return p;
}

icalcomponent* event_of(const messages::t_list_itm& record, int ordinal, const icaltimetype& stamp)
{
    // UID and record property are both made from this one identity, so they agree on key, text and
    // ordinal.
    const t_record_identity identity{record.key(), record.mess, ordinal};
    const platform::t_date_time start = calendar::block_start_time(record.key());
    const platform::t_date_time end = block_end_time(record.key());
    const bool all_day = level_of(record.key()) < first_timed_level;

    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    icalcomponent_add_property(event, icalproperty_new_uid(record_uid(identity).c_str()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(stamp));
    icalcomponent_add_property(event, time_property(ICAL_DTSTART_PROPERTY, start, all_day));
    if (platform::decode_date(end).year <= platform::last_year) {
        icalcomponent_add_property(event, time_property(ICAL_DTEND_PROPERTY, end, all_day));
    } else {
        // The block ends with the year 9999, where DTEND cannot go.
        icaldurationtype length = icaldurationtype_null_duration();
        // Times count in days, so the difference is a fraction that may fall just short of a whole
        // second; the 0.5 rounds it. A quarter-hour is 1/96 of a day, thus 900 seconds and 15
        // minutes.
        const long long seconds = static_cast<long long>((end - start) * seconds_per_day + 0.5);
        if (all_day)
            length.days = static_cast<unsigned int>(seconds / seconds_per_day);
        else
            length.minutes = static_cast<unsigned int>(seconds / 60);
        icalcomponent_add_property(event, icalproperty_new_duration(length));
    }
    icalcomponent_add_property(event, icalproperty_new_summary(summary_of(record.mess).c_str()));
    icalproperty* own = icalproperty_new_x(record_property_value(identity).c_str());
    icalproperty_set_x_name(own, record_property_name);
    icalcomponent_add_property(event, own);
    return event;
}

}  // namespace

std::string ical_text(const messages::t_mess_list& list, platform::t_date_time now, std::vector<t_component_ptr> more)
{
    t_component_ptr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid(product_id));
    icalcomponent_add_property(calendar.get(), icalproperty_new_calscale("GREGORIAN"));
    // Taken once, so that all records of one export carry the same DTSTAMP.
    const icaltimetype stamp = ical_utc_of_local(now);
    // Worked out over the whole list and matched by index: ordinals[i] belongs to list[i], so the
    // list must not change in between.
    const std::vector<int> ordinals = ordinals_of(list);
    for (int i = 0; i < list.count(); ++i)
        icalcomponent_add_component(calendar.get(), event_of(list[i], ordinals[static_cast<size_t>(i)], stamp));
    // release gives up the caller's ownership because the calendar frees its children; keeping it
    // would free the event twice.
    for (t_component_ptr& event : more)
        icalcomponent_add_component(calendar.get(), event.release());
    // The _r form returns a buffer the caller owns, so it is copied into out and then freed.
    char* text = icalcomponent_as_ical_string_r(calendar.get());
    std::string out(text);
    icalmemory_free_buffer(text);
    return out;
}

}  // namespace ical
