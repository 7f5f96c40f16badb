#include "ical/ical_import.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include <libical/ical.h>

#include "calendar/block_time.h"
#include "ical/bounded_jobs.h"
#include "ical/event_times.h"
#include "ical/ical_component.h"
#include "ical/ical_parse.h"
#include "ical/local_time.h"
#include "ical/own_record.h"
#include "ical/quiet_stderr.h"
#include "ical/recurrence.h"
#include "ical/text_forms.h"
#include "messages/one_line.h"
#include "platform/error.h"

namespace ical {

namespace {

constexpr const char* text_not_ical = "not an iCalendar file (no VCALENDAR could be read)";
constexpr const char* text_nul_bytes = "not an iCalendar file (it holds NUL bytes)";
// The years the calendar shows: this one and the three after it.
constexpr int years_shown = 4;
constexpr int minutes_per_quarter = 15;

// What one event gives: the blocks of its occurrences that are to come
// (at most max_occurrences_per_event), and what it left out.
struct t_event_result {
    struct t_occurrence {
        t_block_key key;
        platform::t_date_time start;
    };
    std::vector<t_occurrence> occurrences;
    std::array<long long, skip_reason_count> skipped{};
    long long in_local_time = 0;
    bool lower_bound = false;

    long long& skip(t_skip_reason r) { return skipped[static_cast<size_t>(r)]; }
};

// The bytes a child process hands back for one event.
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

bool earlier(const icaltimetype& a, const icaltimetype& b)
{
    const auto la = local_moment(a), lb = local_moment(b);
    if (!la || !lb)
        return false;
    return date_time_of(*la) < date_time_of(*lb);
}

// Which of two versions of one event counts: the higher SEQUENCE, then the
// later LAST-MODIFIED, then the later DTSTAMP.
bool newer_version(icalcomponent* a, icalcomponent* b)
{
    const int sa = icalcomponent_get_sequence(a), sb = icalcomponent_get_sequence(b);
    if (sa != sb)
        return sa > sb;
    const auto stamp = [](icalcomponent* e, icalproperty_kind kind) {
        icalproperty* p = icalcomponent_get_first_property(e, kind);
        return p != nullptr ? icalproperty_get_datetime_with_component(p, e) : icaltime_null_time();
    };
    const int modified = icaltime_compare(stamp(a, ICAL_LASTMODIFIED_PROPERTY), stamp(b, ICAL_LASTMODIFIED_PROPERTY));
    if (modified != 0)
        return modified > 0;
    return icaltime_compare(stamp(a, ICAL_DTSTAMP_PROPERTY), stamp(b, ICAL_DTSTAMP_PROPERTY)) > 0;
}

std::string version_key(icalcomponent* event)
{
    const char* uid = icalcomponent_get_uid(event);
    if (uid == nullptr)
        return {};
    std::string key = uid;
    key += '\n';
    if (icalproperty* id = icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
        if (const char* value = icalproperty_get_value_as_string(id))
            key += value;
    return key;
}

bool recurs(icalcomponent* event)
{
    return icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY) == nullptr &&
           (icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY) != nullptr ||
            icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY) != nullptr);
}

struct t_calendar_zones {
    std::unique_ptr<t_zone_names> names;
    std::unique_ptr<t_event_times> times;
};

// One event to read, with the zones of its calendar.
struct t_event_entry {
    icalcomponent* event;
    t_event_times* times;
};

class t_reader {
public:
    t_reader(const t_import_options& options, t_ical_reading& out) : options_(options), out_(out)
    {
        const int year = platform::decode_date(options.now).year;
        window_.start = platform::encode_date(year, 1, 1);
        window_.end = year + years_shown <= platform::last_year
                          ? platform::encode_date(year + years_shown, 1, 1)
                          : platform::encode_date(platform::last_year, 12, 31) + 1.0;
    }

    void take_calendar(icalcomponent* calendar)
    {
        auto& zones = zones_.emplace_back();
        zones.names = std::make_unique<t_zone_names>(calendar);
        zones.times = std::make_unique<t_event_times>(*zones.names, calendar_zone(calendar, *zones.names));
        for (icalcomponent_kind kind : {ICAL_VTODO_COMPONENT, ICAL_VJOURNAL_COMPONENT})
            for (icalcomponent* c = icalcomponent_get_first_component(calendar, kind); c;
                 c = icalcomponent_get_next_component(calendar, kind))
                ++out_.skip(t_skip_reason::not_event);
        for (icalcomponent* e = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT); e;
             e = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            ++out_.events;
            const std::string key = version_key(e);
            if (!key.empty()) {
                auto [at, fresh] = newest_.emplace(key, e);
                if (!fresh && newer_version(e, at->second))
                    at->second = e;
            }
            entries_.push_back({e, zones.times.get()});
        }
    }

    void read_all()
    {
        std::erase_if(entries_, [&](const t_event_entry& entry) {
            const std::string key = version_key(entry.event);
            if (key.empty() || !newer_version(newest_.at(key), entry.event))
                return false;
            ++out_.skip(t_skip_reason::superseded);
            return true;
        });
        note_overrides();

        // Each event's text and, for all but recurring ones, its blocks here;
        // recurrences in a child process, each within its bound of time.
        std::vector<std::optional<t_event_result>> results(entries_.size());
        std::vector<std::string> texts(entries_.size());
        std::vector<size_t> recurring;
        long long total = 0;
        own_.resize(entries_.size());
        for (size_t i = 0; i < entries_.size(); ++i) {
            icalcomponent* e = entries_[i].event;
            if (const auto own = own_record(entries_[i])) {
                t_event_result& r = results[i].emplace();
                if (keep_block(r, own->key)) {
                    own_[i] = own;
                    ++total;
                }
                continue;
            }
            t_event_result& r = results[i].emplace();
            if (!readable(e, r, texts[i]))
                continue;
            if (recurs(e)) {
                results[i].reset();
                recurring.push_back(i);
                continue;
            }
            read_single(entries_[i], r);
            total += static_cast<long long>(r.occurrences.size());
        }
        if (!recurring.empty()) {
            const t_quiet_stderr quiet;
            run_bounded_jobs(
                recurring.size(), [&](size_t j) { return encoded(read_recurring(entries_[recurring[j]])); },
                options_.seconds_per_recurrence, [&](size_t j, std::optional<std::string> answer) {
                    std::optional<t_event_result> r = answer ? decoded(*answer) : std::nullopt;
                    if (!r) {
                        r.emplace();
                        ++r->skip(t_skip_reason::bad_rule);
                    }
                    total += static_cast<long long>(r->occurrences.size());
                    results[recurring[j]] = std::move(r);
                    return total < max_import_messages;
                });
        }
        gather(results, texts);
    }

private:
    // In file order, up to max_import_messages; an event not read (past the
    // limit, or whose recurrence was not run for it) and all after it are counted.
    void gather(std::vector<std::optional<t_event_result>>& results, const std::vector<std::string>& texts)
    {
        for (size_t i = 0; i < entries_.size(); ++i) {
            const size_t adds = own_[i] ? 1 : results[i] ? results[i]->occurrences.size() : 0;
            if (!results[i] || static_cast<long long>(out_.candidates.size() + adds) > max_import_messages) {
                out_.events_not_read += static_cast<long long>(entries_.size() - i);
                return;
            }
            const t_event_result& r = *results[i];
            for (size_t k = 0; k < skip_reason_count; ++k)
                out_.skipped[k] += r.skipped[k];
            out_.in_local_time += r.in_local_time;
            out_.over_limit_is_lower_bound = out_.over_limit_is_lower_bound || r.lower_bound;
            if (own_[i])
                out_.candidates.push_back(*own_[i]);
            for (const auto& o : r.occurrences)
                out_.candidates.push_back({o.key, texts[i], std::nullopt, o.start});
        }
    }

    // The RECURRENCE-IDs of the overriding events, by UID.
    void note_overrides()
    {
        for (const t_event_entry& entry : entries_) {
            icalproperty* id = icalcomponent_get_first_property(entry.event, ICAL_RECURRENCEID_PROPERTY);
            const char* uid = icalcomponent_get_uid(entry.event);
            if (id == nullptr || uid == nullptr)
                continue;
            bool unknown = false;
            overrides_[uid].push_back(entry.times->zoned(id, icalproperty_get_recurrenceid(id), unknown));
        }
    }

    // The record property of an export, when the event still says what the
    // record says: another program's change makes it an event like any other.
    std::optional<t_import_candidate> own_record(const t_event_entry& entry)
    {
        std::string storage;
        const char* summary = raw_summary(entry.event, storage);
        const std::optional<t_own_record> own = own_record_of(entry.event, summary != nullptr ? summary : "", *entry.times);
        if (!own)
            return std::nullopt;
        return t_import_candidate{own->key, own->text, own->ordinal, calendar::block_start_time(own->key)};
    }

    // The checks every event passes before its times are read; text is its message.
    bool readable(icalcomponent* event, t_event_result& r, std::string& text)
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

    // DTSTART with its zone; nothing (and a skip) when there is none to use.
    std::optional<icaltimetype> start_of(const t_event_entry& entry, t_event_result& r)
    {
        icalproperty* p = icalcomponent_get_first_property(entry.event, ICAL_DTSTART_PROPERTY);
        icaltimetype start = icalproperty_get_dtstart(p);
        if (icaltime_is_null_time(start)) {
            ++r.skip(t_skip_reason::no_start);
            return std::nullopt;
        }
        bool unknown = false;
        start = entry.times->zoned(p, start, unknown);
        if (unknown)
            ++r.in_local_time;
        if (!local_moment(start)) {
            ++r.skip(t_skip_reason::out_of_range);
            return std::nullopt;
        }
        return start;
    }

    void read_single(const t_event_entry& entry, t_event_result& r)
    {
        const auto start = start_of(entry, r);
        if (!start)
            return;
        add_occurrence(r, *start, start->is_date ? all_day_days(entry.event, *start) : 0);
    }

    t_event_result read_recurring(const t_event_entry& entry)
    {
        t_event_result r;
        const auto start = start_of(entry, r);
        if (!start)
            return r;
        std::vector<icaltimetype> occurrences;
        if (!expand(entry, entry.times->recurrence_start(*start), r, occurrences))
            return r;
        const int days = start->is_date ? all_day_days(entry.event, *start) : 0;
        for (size_t i = 0; i < occurrences.size(); ++i) {
            if (r.occurrences.size() == static_cast<size_t>(max_occurrences_per_event)) {
                r.skip(t_skip_reason::over_limit) += static_cast<long long>(occurrences.size() - i);
                break;
            }
            add_occurrence(r, occurrences[i], days);
        }
        return r;
    }

    void add_occurrence(t_event_result& r, const icaltimetype& occurrence, int days)
    {
        const std::optional<t_block_key> key = key_of(occurrence, days);
        if (!key) {
            ++r.skip(t_skip_reason::out_of_range);
            return;
        }
        if (keep_block(r, *key))
            r.occurrences.push_back({*key, date_time_of(*local_moment(occurrence))});
    }

    // Whether the block is one to import: it has not begun and lies within the dates asked for.
    bool keep_block(t_event_result& r, const t_block_key& key)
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
    std::vector<icaltimetype> dates_of(const t_event_entry& entry, icalproperty_kind kind, t_event_result& r)
    {
        std::vector<icaltimetype> out;
        for (icalproperty* p = icalcomponent_get_first_property(entry.event, kind); p;
             p = icalcomponent_get_next_property(entry.event, kind)) {
            icaltimetype t;
            if (kind == ICAL_RDATE_PROPERTY) {
                const icaldatetimeperiodtype rdate = icalproperty_get_rdate(p);
                t = icaltime_is_null_time(rdate.time) ? rdate.period.start : rdate.time;
            } else {
                t = icalproperty_get_exdate(p);
            }
            bool unknown = false;
            t = entry.times->zoned(p, t, unknown);
            if (unknown)
                ++r.in_local_time;
            out.push_back(t);
        }
        return out;
    }

    // The occurrences inside the window, in time order, without those that
    // EXDATE or EXRULE removes or a RECURRENCE-ID event replaces.
    bool expand(const t_event_entry& entry, const icaltimetype& start, t_event_result& r,
                std::vector<icaltimetype>& occurrences)
    {
        icalcomponent* event = entry.event;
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
        for (const icaltimetype& t : dates_of(entry, ICAL_RDATE_PROPERTY, r))
            if (place_in(window_, t) == 0)
                occurrences.push_back(t);
        std::stable_sort(occurrences.begin(), occurrences.end(), earlier);
        occurrences.erase(std::unique(occurrences.begin(), occurrences.end(), same_occurrence), occurrences.end());

        std::vector<icaltimetype> removed = dates_of(entry, ICAL_EXDATE_PROPERTY, r);
        t_rule_walk exclusion_walk;
        for (icalproperty* p = icalcomponent_get_first_property(event, ICAL_EXRULE_PROPERTY); p;
             p = icalcomponent_get_next_property(event, ICAL_EXRULE_PROPERTY))
            follow_rule(icalproperty_get_exrule(p), start, window_, exclusion_walk, removed);
        const char* uid = icalcomponent_get_uid(event);
        const auto replaced = uid != nullptr ? overrides_.find(uid) : overrides_.end();
        if (replaced != overrides_.end())
            removed.insert(removed.end(), replaced->second.begin(), replaced->second.end());
        std::erase_if(occurrences, [&](const icaltimetype& t) {
            return std::any_of(removed.begin(), removed.end(),
                               [&](const icaltimetype& x) { return same_occurrence(x, t); });
        });
        return true;
    }

    t_import_options options_;
    t_ical_reading& out_;
    t_window window_;
    std::vector<t_calendar_zones> zones_;
    std::vector<t_event_entry> entries_;
    std::map<std::string, icalcomponent*> newest_;
    std::map<std::string, std::vector<icaltimetype>> overrides_;
    std::vector<std::optional<t_import_candidate>> own_;
};

}  // namespace

const char* skip_reason_text(t_skip_reason reason)
{
    switch (reason) {
    case t_skip_reason::begun: return "whose block has begun";
    case t_skip_reason::no_start: return "without DTSTART";
    case t_skip_reason::out_of_range: return "dated outside the years 1 to 9999";
    case t_skip_reason::bad_rule: return "with a recurrence that cannot be followed to the years shown";
    case t_skip_reason::over_limit: return "beyond 10,000 occurrences of one event";
    case t_skip_reason::no_text: return "without a SUMMARY";
    case t_skip_reason::cancelled: return "cancelled";
    case t_skip_reason::superseded: return "older versions of an event (a higher SEQUENCE of its UID counts)";
    case t_skip_reason::not_event: return "to-dos or journal entries, which are no events";
    case t_skip_reason::outside_dates: return "outside --from and --to";
    }
    return "";
}

long long t_ical_reading::skipped_total() const
{
    long long total = 0;
    for (long long n : skipped)
        total += n;
    return total;
}

t_ical_reading read_ical(std::string_view bytes, const t_import_options& options)
{
    if (bytes.find('\0') != std::string_view::npos)
        throw platform::t_error(text_nul_bytes);
    icalerror_set_errors_are_fatal(0);
    t_component_ptr root = parse_ical(bytes);
    if (!root)
        throw platform::t_error(text_not_ical);
    std::vector<icalcomponent*> calendars;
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
    t_reader reader(options, out);
    for (icalcomponent* calendar : calendars)
        reader.take_calendar(calendar);
    const t_quiet_stderr quiet;
    reader.read_all();
    return out;
}

}  // namespace ical
