/*
 * Turns the text of an iCalendar file into candidate messages, each a calendar block with its
 * text, and counts by reason what it leaves out. read_ical parses the bytes with libical and hands
 * each VCALENDAR to one t_reader, which fills the shared t_ical_reading. An event is either
 * restored from the record property of an export or read by its DTSTART, with a recurring one
 * expanded into its occurrences first. Both ways end in offer, which alone adds candidates and
 * drops blocks that have begun.
 */
#include "calendar/block_time.h"
#include "tool/ical_import.h"

#include <algorithm>
#include <map>

#include <libical/ical.h>

#include "messages/one_line.h"
#include "platform/error.h"
#include "tool/ical_component.h"
#include "tool/local_time.h"
#include "tool/record_identity.h"
#include "tool/text_forms.h"

namespace tool {

namespace {

constexpr const char* text_not_ical = "not an iCalendar file (no VCALENDAR could be read)";
constexpr const char* text_nul_bytes = "not an iCalendar file (it holds NUL bytes)";
// The years the calendar shows: this one and the three after it.
constexpr int years_shown = 4;
constexpr int minutes_per_quarter = 15;


// The start belongs to the window and the end does not. With now in 2025 it runs from 1 January
// 2025 up to, but without, 1 January 2029. Only the occurrences of recurring events are held to
// it; a single event may lie later.
struct t_window {
    platform::t_date_time start;  // 1 January of this year, local
    platform::t_date_time end;    // 1 January four years on
};

// The RECURRENCE-IDs of a calendar's overriding events, by UID.
using t_overrides = std::map<std::string, std::vector<icaltimetype>>;

bool same_occurrence(const icaltimetype& a, const icaltimetype& b)
{
    // When either side is a bare date only the days are compared, so a RECURRENCE-ID given as a
    // date matches a timed occurrence on that day.
    if (a.is_date || b.is_date)
        return icaltime_compare_date_only(a, b) == 0;
    return icaltime_compare(a, b) == 0;
}

// A property's TZID names a zone the file does not define.
bool zone_missing(icalproperty* prop, const icaltimetype& time)
{
    // A null zone alone also marks a floating time, which is valid; only together with a TZID does
    // it mean that the zone was not found. A bare date needs no zone.
    return icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER) != nullptr && time.zone == nullptr &&
           !time.is_date;
}

// Picks the block for an occurrence, with -1 in each field finer than the block. An all-day event
// that covers exactly a year or a month from its first day becomes that year's or month's block: 1
// February 2024 with 29 days gives February 2024. Other all-day events go to their first day,
// however long they are.
std::optional<t_block_key> key_of(const icaltimetype& occurrence, int all_day_days)
{
    const auto local = local_moment(occurrence);
    if (!local)
        return std::nullopt;
    const t_local_moment& m = *local;
    if (occurrence.is_date) {
        const int year_days = platform::is_leap_year(m.year) ? 366 : 365;
        if (m.month == 1 && m.day == 1 && all_day_days == year_days)
            return t_block_key{m.year, -1, -1, -1, -1};
        if (m.day == 1 && all_day_days == platform::days_in_month(m.year, m.month))
            return t_block_key{m.year, m.month, -1, -1, -1};
        return t_block_key{m.year, m.month, m.day, -1, -1};
    }
    // Only a time on the full hour gets the hour's block. Others are rounded down to a quarter:
    // 14:50 gives 50 / 15 * 15 = 45, and 9:10 gives minute 0, which is the first quarter and not
    // the hour (-1).
    if (m.minute == 0 && m.second == 0)
        return t_block_key{m.year, m.month, m.day, m.hour, -1};
    return t_block_key{m.year, m.month, m.day, m.hour, m.minute / minutes_per_quarter * minutes_per_quarter};
}

// How many days an all-day event spans: DTEND, else DURATION, else one day.
int all_day_days(icalcomponent* event, const icaltimetype& start)
{
    icaltimetype end = icaltime_null_time();
    if (icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY) != nullptr)
        end = icalcomponent_get_dtend(event);
    else if (icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY) != nullptr)
        end = icaltime_add(start, icalcomponent_get_duration(event));
    // Gives a day number, or nothing for a date outside the supported years or not in the
    // calendar. 1 January after last_year is let through as a number, because an event that ends
    // with the last supported day has it as its exclusive end.
    const auto day_count = [](const icaltimetype& t) -> std::optional<double> {
        if (t.year == platform::last_year + 1 && t.month == 1 && t.day == 1)
            return platform::encode_date(platform::last_year, 12, 31) + 1.0;
        if (t.year < platform::first_year || t.year > platform::last_year || t.month < 1 || t.month > 12 || t.day < 1 ||
            t.day > platform::days_in_month(t.year, t.month))
            return std::nullopt;
        return platform::encode_date(t.year, t.month, t.day);
    };
    const auto from = day_count(start);
    const auto to = icaltime_is_null_time(end) ? std::nullopt : day_count(end);
    // DTEND is the day after the last one, so 1 March to 3 March makes 2 days. An end that is
    // absent, unusable or not after the start counts as one day.
    if (!from || !to || *to <= *from)
        return 1;
    return static_cast<int>(*to - *from);
}

// Keeps a reference to the reading it fills, so that object has to outlive the reader. The moment
// now is fixed at construction, and all events are judged against the same one.
class t_reader {
public:
    t_reader(platform::t_date_time now, t_ical_reading& out) : now_(now), out_(out)
    {
        const int year = platform::decode_date(now).year;
        window_.start = platform::encode_date(year, 1, 1);
        // When the fourth year on would pass last_year, the window ends with the day after its 31
        // December instead, as encode_date is not asked for a later year.
        window_.end = year + years_shown <= platform::last_year
                          ? platform::encode_date(year + years_shown, 1, 1)
                          : platform::encode_date(platform::last_year, 12, 31) + 1.0;
    }

    void read_calendar(icalcomponent* calendar)
    {
        // Collected in a pass of its own, because an overriding event may stand before or after
        // its series in the file, and expand needs all of them. An override without a UID cannot
        // be matched to a series and is left out here.
        t_overrides overrides;
        for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            icalproperty* id = icalcomponent_get_first_property(e, ICAL_RECURRENCEID_PROPERTY);
            const char* uid = icalcomponent_get_uid(e);
            if (id != nullptr && uid != nullptr)
                overrides[uid].push_back(icalproperty_get_datetime_with_component(id, e));
        }
        for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            // Counts each VEVENT once, overriding and skipped ones included, while the skip counts
            // can grow by several for one recurring event.
            ++out_.events;
            read_event(e, overrides);
        }
    }

private:
    void offer(const t_block_key& key, const std::string& text, std::optional<int> ordinal)
    {
        platform::t_date_time start;
        try {
            // Serves as the check of the key too, since it throws for a block that does not exist.
            start = calendar::block_start_time(key);
        } catch (const platform::t_error&) {
            ++out_.skip(t_skip_reason::out_of_range);  // a day 30 of February, a month 13
            return;
        }
        // It is the block's start that counts, not the event's: an event at 14:50 offered at 14:46
        // belongs to the 14:45 block and is skipped as begun. A block starting exactly now has
        // begun as well.
        if (!(start > now_)) {
            ++out_.skip(t_skip_reason::begun);
            return;
        }
        out_.candidates.push_back({key, text, ordinal});
    }

    // The record property of an export, when it holds a record the calendar can keep.
    bool read_own_record(icalcomponent* event)
    {
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
            const char* name = icalproperty_get_x_name(p);
            const char* value = icalproperty_get_x(p);
            if (name == nullptr || value == nullptr || std::string_view(name) != record_property_name)
                continue;
            // A property that cannot be used, here or below, only moves the search on; if none
            // can, the event is read like one from any other program.
            auto record = parse_record_property(value);
            if (!record || record->text.empty())
                continue;
            // The key is tried before offer sees it, since offer would count a bad one as out of
            // range and the event's own DTSTART would no longer get its chance.
            try {
                calendar::block_start_time(record->key);
            } catch (const platform::t_error&) {
                continue;
            }
            // A CR or Ctrl-Z cannot stand in a line of the message file;
            // an LF can, and comes back as it went out.
            for (char& c : record->text)
                if (c == '\r' || c == 26)
                    c = ' ';
            offer(record->key, record->text, record->ordinal);
            // True even when offer skipped the record as begun, so that the event is not read a
            // second time by its DTSTART.
            return true;
        }
        return false;
    }

    // The checks run in order and the first that fails counts the event under its reason, so an
    // event turned away here adds one skip. An event with a usable record property passes none of
    // them, not even the one for cancelled events.
    void read_event(icalcomponent* event, const t_overrides& overrides)
    {
        if (read_own_record(event))
            return;
        if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) {
            ++out_.skip(t_skip_reason::cancelled);
            return;
        }
        icalproperty* start_prop = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
        if (start_prop == nullptr) {
            ++out_.skip(t_skip_reason::no_start);
            return;
        }
        const icaltimetype start = icalcomponent_get_dtstart(event);
        if (icaltime_is_null_time(start)) {
            ++out_.skip(t_skip_reason::no_start);
            return;
        }
        if (zone_missing(start_prop, start)) {
            ++out_.skip(t_skip_reason::unknown_zone);
            return;
        }
        if (!local_moment(start)) {
            ++out_.skip(t_skip_reason::out_of_range);
            return;
        }
        const char* summary = icalcomponent_get_summary(event);
        const std::string text = messages::one_line_text(summary != nullptr ? summary : "");
        if (text.empty()) {
            ++out_.skip(t_skip_reason::no_text);
            return;
        }
        // Measured once, from DTSTART, and used for all occurrences. Timed events get 0, which
        // key_of does not look at.
        const int days = start.is_date ? all_day_days(event, start) : 0;

        // An event with a RECURRENCE-ID stands for one occurrence of its series, so it is added
        // once even if it carries a rule.
        const bool recurs = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) == nullptr &&
                            (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) != nullptr ||
                             icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) != nullptr);
        if (!recurs) {
            add_occurrence(start, days, text);
            return;
        }
        std::vector<icaltimetype> occurrences;
        // When expand gives false it has already counted the reason.
        if (!expand(event, start, overrides, occurrences))
            return;
        size_t taken = 0;
        for (const icaltimetype& occurrence : occurrences) {
            if (taken == static_cast<size_t>(max_occurrences_per_event)) {
                // The rest are counted in one go: with a limit of 10,000, an event with 10,020
                // occurrences adds 20. Occurrences that offer skips as begun use up the limit too.
                out_.skip(t_skip_reason::over_limit) += static_cast<long long>(occurrences.size() - taken);
                break;
            }
            ++taken;
            add_occurrence(occurrence, days, text);
        }
    }

    void add_occurrence(const icaltimetype& occurrence, int days, const std::string& text)
    {
        std::optional<t_block_key> key = key_of(occurrence, days);
        if (!key) {
            ++out_.skip(t_skip_reason::out_of_range);
            return;
        }
        offer(*key, text, std::nullopt);
    }

    // Where an occurrence lies against the window: -1 before, 0 in, 1 after.
    int place(const icaltimetype& t) const
    {
        const auto local = local_moment(t);
        // A time without a local moment still needs a side: a year below 1 lies before the window,
        // anything else after it, which ends the walk along a rule.
        if (!local)
            return t.year < 1 ? -1 : 1;
        const platform::t_date_time moment = date_time_of(*local);
        return moment < window_.start ? -1 : moment < window_.end ? 0 : 1;
    }

    // The occurrences inside the window, in time order, without those that
    // EXDATE (or EXRULE) removes or a RECURRENCE-ID event replaces.
    bool expand(icalcomponent* event, icaltimetype start, const t_overrides& overrides,
                std::vector<icaltimetype>& occurrences)
    {
        // DTSTART is an occurrence whether or not the rule yields it. If the rule does, the
        // duplicate is removed after sorting.
        if (place(start) == 0)
            occurrences.push_back(start);
        // Shared by all the rules of the event, so several long rules together cannot exceed
        // max_recurrence_steps. Once it is reached, the remaining rules are not walked.
        long long steps = 0;
        bool stopped = false;
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p && !stopped;
             p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
            const icalrecurrencetype rule = icalproperty_get_rrule(p);
            icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
            if (it == nullptr) {
                ++out_.skip(t_skip_reason::bad_rule);
                return false;
            }
            // A rule without COUNT can start at the window (a day early, for
            // the zones' offsets) instead of walking there from a DTSTART of
            // long ago; a COUNT must be counted from the start.
            if (rule.count == 0 && place(start) < 0) {
                icaltimetype from = start;
                // One day before 1 January, so the walk begins at midnight on 31 December of the
                // year before.
                const platform::t_date d = platform::decode_date(window_.start - 1.0);
                from.year = d.year;
                from.month = d.month;
                from.day = d.day;
                from.hour = from.minute = from.second = 0;
                // Zero means that the start could not be moved; a new iterator then walks the rule
                // from DTSTART.
                if (icalrecur_iterator_set_start(it, from) == 0) {
                    icalrecur_iterator_free(it);
                    it = icalrecur_iterator_new(rule, start);
                }
            }
            for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                 t = icalrecur_iterator_next(it)) {
                if (++steps > max_recurrence_steps) {
                    stopped = true;
                    break;
                }
                const int where = place(t);
                // The iterator yields times in ascending order, so the first one past the window
                // ends this rule. This is also what ends a rule without COUNT or UNTIL, unless the
                // step limit comes first.
                if (where > 0)
                    break;
                if (where == 0)
                    occurrences.push_back(t);
            }
            icalrecur_iterator_free(it);
        }
        if (stopped) {
            // Followed as far as it may be: past the limit of messages it
            // only lowers a count; short of it, the event cannot be imported whole.
            if (occurrences.size() < static_cast<size_t>(max_occurrences_per_event)) {
                ++out_.skip(t_skip_reason::bad_rule);
                return false;
            }
            out_.over_limit_is_lower_bound = true;
        }
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_RDATE_PROPERTY)) {
            const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
            // An RDATE may hold a period instead of a time; its start is then the occurrence.
            icaltimetype t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
            // The zone is looked up among the VTIMEZONEs of the calendar and attached without
            // changing the clock time. An unknown one drops just this date, and the event's other
            // occurrences stay.
            if (icalparameter* tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER)) {
                icaltimezone* zone = icalcomponent_get_timezone(icalcomponent_get_parent(event),
                                                                icalparameter_get_tzid(tzid));
                if (zone == nullptr) {
                    ++out_.skip(t_skip_reason::unknown_zone);
                    continue;
                }
                t = icaltime_set_timezone(&t, zone);
            }
            if (place(t) == 0)
                occurrences.push_back(t);
        }
        // std::unique removes only neighbours, so equal times have to be brought together first.
        // The order also means that the limit in read_event keeps the earliest occurrences.
        std::stable_sort(occurrences.begin(), occurrences.end(), [](const icaltimetype& a, const icaltimetype& b) {
            return icaltime_compare(a, b) < 0;
        });
        occurrences.erase(std::unique(occurrences.begin(), occurrences.end(), same_occurrence), occurrences.end());

        const char* uid = icalcomponent_get_uid(event);
        const auto replaced = uid != nullptr ? overrides.find(uid) : overrides.end();
        // A replaced occurrence is dropped because its overriding event is read by itself and
        // would otherwise double it. If that event is cancelled, neither remains. The libical call
        // takes pointers to modifiable times, which is why start is a copy and t is not const.
        std::erase_if(occurrences, [&](icaltimetype& t) {
            if (icalproperty_recurrence_is_excluded(event, &start, &t))
                return true;
            if (replaced == overrides.end())
                return false;
            return std::any_of(replaced->second.begin(), replaced->second.end(),
                               [&](const icaltimetype& id) { return same_occurrence(id, t); });
        });
        return true;
    }

    platform::t_date_time now_;
    t_ical_reading& out_;
    t_window window_;
};

}  // namespace

// The texts are phrases to follow a count or a noun, not whole sentences. The empty text after the
// switch is what a reason without a case would get.
const char* skip_reason_text(t_skip_reason reason)
{
    switch (reason) {
    case t_skip_reason::begun: return "whose block has begun";
    case t_skip_reason::no_start: return "without DTSTART";
    case t_skip_reason::out_of_range: return "dated outside the years 1 to 9999";
    case t_skip_reason::unknown_zone: return "with a TZID that no VTIMEZONE of the file defines";
    case t_skip_reason::bad_rule: return "with a recurrence that cannot be followed to the years shown";
    case t_skip_reason::over_limit: return "beyond 10,000 occurrences of one event";
    case t_skip_reason::no_text: return "without a SUMMARY";
    case t_skip_reason::cancelled: return "cancelled";
    }
    return "";
}

// Adds up events and single occurrences alike, so the total can exceed the number of events.
long long t_ical_reading::skipped_total() const
{
    long long total = 0;
    for (long long n : skipped)
        total += n;
    return total;
}

t_ical_reading read_ical(std::string_view bytes, platform::t_date_time now)
{
    // The parser gets a C string and would stop at the first NUL, silently losing the rest of the
    // file.
    if (bytes.find('\0') != std::string_view::npos)
        throw platform::t_error(text_nul_bytes);
    // Makes libical report errors through its return values instead of aborting the program. The
    // setting holds for the whole process.
    icalerror_set_errors_are_fatal(0);
    const std::string text(bytes);
    // Owns the whole component tree. The pointers gathered in calendars lead into it, so it has to
    // live until the last calendar is read.
    t_component_ptr root(icalparser_parse_string(text.c_str()));
    if (!root)
        throw platform::t_error(text_not_ical);
    std::vector<icalcomponent*> calendars;
    // The parser returns a lone VCALENDAR as it is, but wraps several top-level components in an
    // XROOT, whose calendars are then read in file order.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        calendars.push_back(root.get());
    } else if (icalcomponent_isa(root.get()) == ICAL_XROOT_COMPONENT) {
        for (icalcomponent* c = icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT); c;
             c = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT))
            calendars.push_back(c);
    }
    if (calendars.empty())
        throw platform::t_error(text_not_ical);
    t_ical_reading out;
    // One reader serves all calendars, so their results add up in out, while overrides are matched
    // only within their own calendar.
    t_reader reader(now, out);
    for (icalcomponent* calendar : calendars)
        reader.read_calendar(calendar);
    return out;
}

}  // namespace tool
