#include "ical/event_reading.h"

#include <algorithm>
#include <cstring>

#include "calendar/block_time.h"
#include "ical/ical_parse.h"
#include "ical/local_time.h"
#include "ical/own_record.h"
#include "messages/one_line.h"
#include "platform/error.h"

namespace ical {

namespace {

// The years the calendar shows: this one and the three after it.
constexpr int years_shown = 4;
constexpr int minutes_per_quarter = 15;
constexpr int noon = 12;

}  // namespace

std::optional<t_block_key> occurrence_block(const icaltimetype& occurrence, int days)
{
    const auto local = local_moment(occurrence);
    if (!local)
        return std::nullopt;
    const t_local_moment& m = *local;
    if (occurrence.is_date) {
        const int year_days = platform::is_leap_year(m.year) ? 366 : 365;
        if (m.month == 1 && m.day == 1 && days == year_days)
            return t_block_key{m.year, -1, -1, -1, -1};
        if (m.day == 1 && days == platform::days_in_month(m.year, m.month))
            return t_block_key{m.year, m.month, -1, -1, -1};
        return t_block_key{m.year, m.month, m.day, -1, -1};
    }
    if (m.minute == 0 && m.second == 0)
        return t_block_key{m.year, m.month, m.day, m.hour, -1};
    return t_block_key{m.year, m.month, m.day, m.hour, m.minute / minutes_per_quarter * minutes_per_quarter};
}

int all_day_days(icalcomponent* event, const icaltimetype& start)
{
    icaltimetype end = icaltime_null_time();
    if (icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY) != nullptr)
        end = icalcomponent_get_dtend(event);
    else if (icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY) != nullptr)
        end = icaltime_add(start, icalcomponent_get_duration(event));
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
    if (!from || !to || *to <= *from)
        return 1;
    return static_cast<int>(*to - *from);
}

namespace {

// Two occurrences are one when their instants are; a date stands for its
// day as its own zone's clock shows it, so a date against a time compares
// the days each names.
bool same_occurrence(const icaltimetype& a, const icaltimetype& b)
{
    if (a.is_date || b.is_date)
        return a.year == b.year && a.month == b.month && a.day == b.day;
    const auto la = local_moment(a), lb = local_moment(b);
    if (!la || !lb)
        return false;
    return date_time_of(*la) == date_time_of(*lb);
}

// The day a time names when it stands for an occurrence of an all-day
// series: the day nearest to it on its own clock (a UTC time on the local
// clock). Programs write the midnight of the day in the zone of whoever
// made the series, which in another zone, or across a change of
// daylight-saving time, is an hour or more before or after the midnight.
std::optional<icaltimetype> day_named(icaltimetype t)
{
    if (t.zone == icaltimezone_get_utc_timezone()) {
        const auto local = local_moment(t);
        if (!local)
            return std::nullopt;
        t.year = local->year;
        t.month = local->month;
        t.day = local->day;
        t.hour = local->hour;
    }
    const bool next_day = t.hour >= noon;
    icaltimetype day = icaltime_null_date();
    day.year = t.year;
    day.month = t.month;
    day.day = t.day;
    if (next_day)
        icaltime_adjust(&day, 1, 0, 0, 0);
    return day;
}

// Whether an EXDATE, or the RECURRENCE-ID of an event that replaces an
// occurrence, names this occurrence.
bool takes_out(const icaltimetype& removal, const icaltimetype& occurrence)
{
    if (occurrence.is_date && !removal.is_date) {
        const auto day = day_named(removal);
        return day && same_occurrence(*day, occurrence);
    }
    return same_occurrence(removal, occurrence);
}

bool earlier(const icaltimetype& a, const icaltimetype& b)
{
    const auto la = local_moment(a), lb = local_moment(b);
    if (!la || !lb)
        return false;
    return date_time_of(*la) < date_time_of(*lb);
}

bool recurs(icalcomponent* event)
{
    return icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) == nullptr &&
           (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) != nullptr ||
            icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) != nullptr);
}

}  // namespace

std::string encoded(const t_event_result& r)
{
    std::string out;
    const auto put = [&](const auto& value) { out.append(reinterpret_cast<const char*>(&value), sizeof value); };
    put(r.occurrences.size());
    for (const auto& o : r.occurrences) {
        put(o.key);
        put(o.start);
    }
    put(r.skipped);
    put(r.in_local_time);
    put(r.lower_bound);
    return out;
}

std::optional<t_event_result> decoded(const std::string& bytes)
{
    t_event_result r;
    size_t at = 0;
    const auto get = [&](auto& value) {
        if (at + sizeof value > bytes.size())
            return false;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return true;
    };
    size_t count = 0;
    if (!get(count) || count > static_cast<size_t>(max_occurrences_per_event))
        return std::nullopt;
    r.occurrences.resize(count);
    for (auto& o : r.occurrences)
        if (!get(o.key) || !get(o.start))
            return std::nullopt;
    if (!get(r.skipped) || !get(r.in_local_time) || !get(r.lower_bound) || at != bytes.size())
        return std::nullopt;
    return r;
}

t_event_reader::t_event_reader(const t_import_options& options, const t_overrides& overrides)
    : options_(options), overrides_(overrides)
{
    const int year = platform::decode_date(options.now).year;
    window_.start = platform::encode_date(year, 1, 1);
    window_.end = year + years_shown <= platform::last_year ? platform::encode_date(year + years_shown, 1, 1)
                                                            : platform::encode_date(platform::last_year, 12, 31) + 1.0;
}

std::optional<t_event_result> t_event_reader::read_at_once(icalcomponent* event, t_event_times& times,
                                                           std::string& text)
{
    t_event_result r;
    // The record property of an export, when the event still says what the
    // record says: another program's change makes it an event like any other.
    std::string storage;
    const char* summary = raw_summary(event, storage);
    if (const auto own = own_record_of(event, summary != nullptr ? summary : "", times)) {
        if (keep_block(r, own->key))
            r.own = t_import_candidate{own->key, own->text, own->ordinal, calendar::block_start_time(own->key)};
        return r;
    }
    if (!readable(event, r, text))
        return r;
    if (recurs(event))
        return std::nullopt;
    if (const auto start = start_of(event, times, r))
        add_occurrence(r, *start, start->is_date ? all_day_days(event, *start) : 0);
    return r;
}

bool t_event_reader::readable(icalcomponent* event, t_event_result& r, std::string& text) const
{
    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED) {
        ++r.skip(t_skip_reason::cancelled);
        return false;
    }
    if (icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY) == nullptr) {
        ++r.skip(t_skip_reason::no_start);
        return false;
    }
    std::string storage;
    const char* summary = raw_summary(event, storage);
    text = messages::one_line_text(summary != nullptr ? summary : "");
    if (text.find_first_not_of(" \t") == std::string::npos) {
        ++r.skip(t_skip_reason::no_text);
        return false;
    }
    return true;
}

std::optional<icaltimetype> t_event_reader::start_of(icalcomponent* event, t_event_times& times,
                                                     t_event_result& r) const
{
    return event_start(event, times, r);
}

std::optional<icaltimetype> event_start(icalcomponent* event, t_event_times& times, t_event_result& r)
{
    icalproperty* p = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    icaltimetype start = icalproperty_get_dtstart(p);
    if (icaltime_is_null_time(start)) {
        ++r.skip(t_skip_reason::no_start);
        return std::nullopt;
    }
    bool unknown = false;
    start = times.zoned(p, start, unknown);
    if (unknown)
        ++r.in_local_time;
    if (!local_moment(start)) {
        ++r.skip(t_skip_reason::out_of_range);
        return std::nullopt;
    }
    return start;
}

t_event_result t_event_reader::read_recurring(icalcomponent* event, t_event_times& times)
{
    t_event_result r;
    const auto start = start_of(event, times, r);
    if (!start)
        return r;
    std::vector<icaltimetype> occurrences;
    if (!expand(event, times, times.recurrence_start(*start), r, occurrences))
        return r;
    const int days = start->is_date ? all_day_days(event, *start) : 0;
    for (size_t i = 0; i < occurrences.size(); ++i) {
        if (r.occurrences.size() == static_cast<size_t>(max_occurrences_per_event)) {
            r.skip(t_skip_reason::over_limit) += static_cast<long long>(occurrences.size() - i);
            break;
        }
        add_occurrence(r, occurrences[i], days);
    }
    return r;
}

void t_event_reader::add_occurrence(t_event_result& r, const icaltimetype& occurrence, int days) const
{
    const std::optional<t_block_key> key = occurrence_block(occurrence, days);
    if (!key) {
        ++r.skip(t_skip_reason::out_of_range);
        return;
    }
    if (keep_block(r, *key))
        r.occurrences.push_back({*key, date_time_of(*local_moment(occurrence))});
}

// Whether the block is one to import: it has not begun and lies within the dates asked for.
bool t_event_reader::keep_block(t_event_result& r, const t_block_key& key) const
{
    platform::t_date_time start, end;
    try {
        start = calendar::block_start_time(key);
        end = calendar::block_end_time(key);
    } catch (const platform::t_error&) {
        ++r.skip(t_skip_reason::out_of_range);  // a day 30 of February, a month 13
        return false;
    }
    if (!options_.keep_begun && !(start > options_.now)) {
        ++r.skip(t_skip_reason::begun);
        return false;
    }
    if ((options_.from && start < *options_.from) || (options_.to_end && end > *options_.to_end)) {
        ++r.skip(t_skip_reason::outside_dates);
        return false;
    }
    return true;
}

// The times of a property kind (RDATE, EXDATE) with their zones.
std::vector<icaltimetype> t_event_reader::dates_of(icalcomponent* event, t_event_times& times,
                                                   icalproperty_kind kind, t_event_result& r) const
{
    std::vector<icaltimetype> out;
    for (icalproperty* p = icalcomponent_get_first_property(event, kind); p;
         p = icalcomponent_get_next_property(event, kind)) {
        icaltimetype t;
        if (kind == ICAL_RDATE_PROPERTY) {
            const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
            t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
        } else {
            t = icalproperty_get_exdate(p);
        }
        bool unknown = false;
        t = times.zoned(p, t, unknown);
        if (unknown)
            ++r.in_local_time;
        out.push_back(t);
    }
    return out;
}

// The occurrences inside the window, in time order, without those that
// EXDATE or EXRULE removes or a RECURRENCE-ID event replaces.
bool t_event_reader::expand(icalcomponent* event, t_event_times& times, const icaltimetype& start,
                            t_event_result& r, std::vector<icaltimetype>& occurrences) const
{
    if (place_in(window_, start) == 0)
        occurrences.push_back(start);
    t_rule_walk walk;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY); p && !walk.stopped;
         p = icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)) {
        if (!follow_rule(icalproperty_get_rrule(p), start, window_, walk, occurrences)) {
            ++r.skip(t_skip_reason::bad_rule);
            return false;
        }
    }
    if (walk.stopped) {
        // Followed as far as it may be: past the limit of messages it
        // only lowers a count; short of it, the event cannot be imported whole.
        if (occurrences.size() < static_cast<size_t>(max_occurrences_per_event)) {
            ++r.skip(t_skip_reason::bad_rule);
            return false;
        }
        r.lower_bound = true;
    }
    // The rule walks the wall clock of the start's zone; each time then
    // takes the zone its own date calls for.
    for (icaltimetype& t : occurrences)
        t = times.meant(t);
    for (const icaltimetype& t : dates_of(event, times, ICAL_RDATE_PROPERTY, r))
        if (place_in(window_, t) == 0)
            occurrences.push_back(t);
    std::stable_sort(occurrences.begin(), occurrences.end(), earlier);
    occurrences.erase(std::unique(occurrences.begin(), occurrences.end(), same_occurrence), occurrences.end());

    std::vector<icaltimetype> removed = dates_of(event, times, ICAL_EXDATE_PROPERTY, r);
    t_rule_walk exclusion_walk;
    for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXRULE_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_EXRULE_PROPERTY))
        follow_rule(icalproperty_get_exrule(p), start, window_, exclusion_walk, removed);
    const char* uid = icalcomponent_get_uid(event);
    const auto replaced = uid != nullptr ? overrides_.find(uid) : overrides_.end();
    if (replaced != overrides_.end())
        removed.insert(removed.end(), replaced->second.begin(), replaced->second.end());
    std::erase_if(occurrences, [&](const icaltimetype& t) {
        return std::any_of(removed.begin(), removed.end(), [&](const icaltimetype& x) { return takes_out(x, t); });
    });
    return true;
}

}  // namespace ical
