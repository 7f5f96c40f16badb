/*
 * Translates between the program's messages and iCalendar items, and edits items that came from a
 * server. read_item_events turns an item's bytes into at most one message per block, and
 * item_of_block goes the other way through the exporter. without_occurrence and with_summary parse
 * an item, change one event in it, stamp it and write the whole item out again, so what they do
 * not touch is carried along. The raw libical pointers used throughout belong to the parsed
 * calendar and are good only while its t_component_ptr lives.
 */
#include "sync/item_events.h"

#include <algorithm>
#include <set>

#include <libical/ical.h>

#include "ical/ical_component.h"
#include "ical/ical_export.h"
#include "ical/local_time.h"
#include "ical/record_identity.h"
#include "ical/text_forms.h"
#include "messages/mess_list.h"
#include "messages/one_line.h"
#include "platform/error.h"
#include "sync/sync_state.h"

namespace caldav_sync {

namespace {

constexpr const char* text_not_ical = "not iCalendar data";
constexpr const char* text_too_many = "more than 1,000 events in one item";

std::string text_of(icalcomponent* c)
{
    // The _r form hands over a buffer that the caller has to free, hence the copy into a string
    // first.
    char* text = icalcomponent_as_ical_string_r(c);
    std::string out(text != nullptr ? text : "");
    icalmemory_free_buffer(text);
    return out;
}

std::vector<icalcomponent*> events_of(icalcomponent* calendar)
{
    std::vector<icalcomponent*> out;
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        out.push_back(e);
    return out;
}

// A missing property or a null time gives 0, which loses to any later stamp when read_item_events
// takes the newest.
long long seconds_of(icalcomponent* event, icalproperty_kind kind)
{
    icalproperty* p = icalcomponent_get_first_property(event, kind);
    if (p == nullptr)
        return 0;
    const icaltimetype t = icalvalue_get_datetime(icalproperty_get_value(p));
    return icaltime_is_null_time(t) ? 0 : static_cast<long long>(icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone()));
}

// The SUMMARY form of a record's text, as the import reads it back.
std::string summary_form(const std::string& text)
{
    // Once the text is UTF-8, the bytes of a multi-byte character are all 0x80 or above, so
    // blanking control characters byte by byte cannot split one.
    std::string out = ical::utf8_or_latin1(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t')
            c = ' ';
    return messages::one_line_text(out);
}

using t_deadline = std::optional<std::chrono::steady_clock::time_point>;

ical::t_ical_reading import_of(const std::string& bytes, platform::t_date_time now, t_deadline deadline)
{
    ical::t_import_options options;
    options.now = now;
    options.deadline = deadline;
    return ical::read_ical(bytes, options);
}

}  // namespace

std::string own_uid(const t_block_key& key, const std::string& text)
{
    return own_uid_prefix + ical::record_uid({key, text, 0});
}

std::string item_of_block(const t_block_key& key, const std::string& text, const std::string& uid,
                          platform::t_date_time now)
{
    // The message goes through the exporter in a list of its own, so an item has the same form as
    // an exported file. The result is parsed again only to put the caller's UID in place of the
    // exporter's.
    messages::t_mess_list one;
    one.add(std::make_unique<messages::t_list_itm>(text, key.yr, key.mth, key.day, key.hr, key.qtr_hr));
    const std::string exported = ical::ical_text(one, now);
    ical::t_component_ptr calendar(icalparser_parse_string(exported.c_str()));
    if (!calendar)
        throw platform::t_error("the event of a message could not be made");
    icalcomponent* event = icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT);
    icalcomponent_set_uid(event, uid.c_str());
    return text_of(calendar.get());
}

std::optional<t_item_reading> read_item_events(const std::string& bytes, platform::t_date_time now,
                                               std::string& reason, t_deadline deadline)
{
    // The parser is given a C string and would stop at the first NUL, dropping the rest without a
    // word.
    if (bytes.find('\0') != std::string::npos) {
        reason = text_not_ical;
        return std::nullopt;
    }
    // libical can be set to abort the process on an error; this setting holds for the whole
    // process and makes it report errors instead.
    icalerror_set_errors_are_fatal(0);
    ical::t_component_ptr calendar(icalparser_parse_string(bytes.c_str()));
    if (!calendar || icalcomponent_isa(calendar.get()) != ICAL_VCALENDAR_COMPONENT) {
        reason = text_not_ical;
        return std::nullopt;
    }
    const std::vector<icalcomponent*> events = events_of(calendar.get());
    // An item that holds only tasks, say, is refused with the same reason as one that cannot be
    // parsed.
    if (events.empty()) {
        reason = text_not_ical;
        return std::nullopt;
    }
    // Checked before the import, so that an oversized item costs no more than its parsing.
    if (events.size() > static_cast<size_t>(max_events_per_item)) {
        reason = text_too_many;
        return std::nullopt;
    }
    t_item_reading out;
    bool own_record = false;
    for (icalcomponent* e : events) {
        if (const char* uid = icalcomponent_get_uid(e); uid != nullptr && out.uid.empty())
            out.uid = uid;
        // One event with a rule or extra dates makes the whole item a series, whatever its other
        // events are.
        out.series = out.series || icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY) != nullptr ||
                     icalcomponent_get_first_property(e, ICAL_RDATE_PROPERTY) != nullptr;
        out.modified = std::max<long long>({out.modified, seconds_of(e, ICAL_LASTMODIFIED_PROPERTY), seconds_of(e, ICAL_DTSTAMP_PROPERTY)});
        // The export's record property keeps a text's exact bytes, but another
        // client that changes SUMMARY keeps the old property: the item is read
        // without it, and the record is taken only where it says the same.
        for (icalproperty* p = icalcomponent_get_first_property(e, ICAL_X_PROPERTY); p;) {
            // Fetched before p is taken out and freed, after which p can no longer lead to its
            // neighbour.
            icalproperty* next = icalcomponent_get_next_property(e, ICAL_X_PROPERTY);
            const char* name = icalproperty_get_x_name(p);
            if (name != nullptr && std::string_view(name) == ical::record_property_name) {
                icalcomponent_remove_property(e, p);
                // Removing a property only detaches it; it must be freed separately.
                icalproperty_free(p);
                own_record = true;
            }
            p = next;
        }
    }
    try {
        out.skips = import_of(text_of(calendar.get()), now, deadline);
        // Passing the deadline alone is no failure: the reading is given up only if events were
        // also left unread.
        if (out.skips.events_not_read > 0 && deadline && !(std::chrono::steady_clock::now() < *deadline)) {
            reason = text_past_budget;
            return std::nullopt;
        }
        if (own_record && !out.series) {
            // The original bytes still hold the record property, so this second reading gives its
            // text. If another client changed SUMMARY to "Buy bread" while the record says "Buy
            // milk", the two forms differ and "Buy bread" stays. The block must agree too, so a
            // moved event does not take the old record.
            const ical::t_ical_reading exact = import_of(bytes, now, std::nullopt);
            if (exact.candidates.size() == 1 && out.skips.candidates.size() == 1 &&
                exact.candidates[0].key == out.skips.candidates[0].key &&
                summary_form(exact.candidates[0].text) == out.skips.candidates[0].text)
                out.skips.candidates[0].text = exact.candidates[0].text;
        }
    } catch (const platform::t_error&) {
        reason = text_not_ical;
        return std::nullopt;
    }
    // One message per block: the first occurrence in it gives the text.
    std::set<t_block_key, t_key_less> seen;
    // insert tells whether the block is new; a later candidate for the same block is dropped, so
    // the order of the candidates decides which text is kept.
    for (ical::t_import_candidate& c : out.skips.candidates)
        if (seen.insert(c.key).second)
            out.blocks.push_back(std::move(c));
    // The texts have been moved out, so these entries are spent; the rest of the import's account
    // stays in skips.
    out.skips.candidates.clear();
    return out;
}

}  // namespace caldav_sync

namespace caldav_sync {

namespace {

// Past this many occurrences the one sought is taken as none of the series'.
constexpr int max_occurrences_walked = 100'000;
// Moments are counted in days, so a second is 1/86400.
constexpr double one_second = 1.0 / 86400;

void stamp(icalcomponent* event, platform::t_date_time now)
{
    const icaltimetype utc = ical::ical_utc_of_local(now);
    icalcomponent_set_dtstamp(event, utc);
    // Starts again from the first property after each removal, so that several old stamps all go
    // before the single new one is added.
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_LASTMODIFIED_PROPERTY); p;
         p = icalcomponent_get_first_property(event, ICAL_LASTMODIFIED_PROPERTY)) {
        icalcomponent_remove_property(event, p);
        icalproperty_free(p);
    }
    icalcomponent_add_property(event, icalproperty_new_lastmodified(utc));
}

// The master carries the rule and no RECURRENCE-ID; an event with a RECURRENCE-ID stands for one
// changed occurrence. A series made of RDATE alone has no master here, so without_occurrence gives
// nothing for it.
icalcomponent* master_of(icalcomponent* calendar)
{
    for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT))
        if (icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY) != nullptr &&
            icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY) == nullptr)
            return e;
    return nullptr;
}

// The occurrence of the master's rule that starts at the local moment.
std::optional<icaltimetype> occurrence_at(icalcomponent* master, platform::t_date_time start)
{
    const icaltimetype first = icalcomponent_get_dtstart(master);
    const icalrecurrencetype rule = icalproperty_get_rrule(icalcomponent_get_first_property(master, ICAL_RRULE_PROPERTY));
    icalrecur_iterator* walk = icalrecur_iterator_new(rule, first);
    if (walk == nullptr)
        return std::nullopt;
    std::optional<icaltimetype> found;
    for (int i = 0; i < max_occurrences_walked && !found; ++i) {
        icaltimetype t = icalrecur_iterator_next(walk);
        if (icaltime_is_null_time(t))
            break;
        // The occurrence takes the zone of DTSTART, which the conversion to local time below
        // depends on.
        t.zone = first.zone;
        const auto local = ical::local_moment(t);
        if (!local)
            continue;
        const platform::t_date_time at = ical::date_time_of(*local);
        // Occurrences come in rising order, so once one lies past the moment sought no later one
        // can match.
        if (at > start + one_second)
            break;
        // Moments are fractions of a day in floating point, so equality is too strict: for a start
        // of 09:00:00, anything less than a second away is taken.
        if (at > start - one_second)
            found = t;
    }
    // The iterator is not owned by a smart pointer; the loop is left by break, not return, so that
    // each way out comes through here.
    icalrecur_iterator_free(walk);
    return found;
}

}  // namespace

std::optional<std::string> without_occurrence(const std::string& item, platform::t_date_time start,
                                              platform::t_date_time now)
{
    ical::t_component_ptr calendar(icalparser_parse_string(item.c_str()));
    icalcomponent* master = calendar ? master_of(calendar.get()) : nullptr;
    if (master == nullptr)
        return std::nullopt;
    const std::optional<icaltimetype> occurrence = occurrence_at(master, start);
    if (!occurrence)
        return std::nullopt;
    // An EXDATE excludes an occurrence only if it is written in the form of DTSTART: the same
    // TZID, and VALUE=DATE for an all-day event. The parameter is cloned because the original
    // still belongs to DTSTART.
    icalproperty* exdate = icalproperty_new_exdate(*occurrence);
    icalproperty* dtstart = icalcomponent_get_first_property(master, ICAL_DTSTART_PROPERTY);
    if (icalparameter* tzid = icalproperty_get_first_parameter(dtstart, ICAL_TZID_PARAMETER))
        icalproperty_add_parameter(exdate, icalparameter_new_clone(tzid));
    if (occurrence->is_date)
        icalproperty_add_parameter(exdate, icalparameter_new_value(ICAL_VALUE_DATE));
    // From here the master owns the property, so it is not freed here.
    icalcomponent_add_property(master, exdate);
    stamp(master, now);
    return text_of(calendar.get());
}

std::string with_summary(const std::string& item, const std::string& text, platform::t_date_time now)
{
    ical::t_component_ptr calendar(icalparser_parse_string(item.c_str()));
    icalcomponent* event =
        calendar ? icalcomponent_get_first_component(calendar.get(), ICAL_VEVENT_COMPONENT) : nullptr;
    if (event == nullptr)
        throw platform::t_error("a server event could not be read again to change its text");
    // Only the first event's SUMMARY changes. A record property in the item keeps its old text,
    // but read_item_events compares it with SUMMARY in this same form and passes over it once they
    // differ.
    icalcomponent_set_summary(event, summary_form(text).c_str());
    stamp(event, now);
    return text_of(calendar.get());
}

}  // namespace caldav_sync
