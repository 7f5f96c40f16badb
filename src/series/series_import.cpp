#include "series/series_import.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "calendar/block_time.h"
#include "platform/error.h"
#include "series/occurrence_index.h"
#include "series/series_edit.h"
#include "series/series_expand.h"
#include "series/series_file.h"
#include "series/series_rule.h"

namespace series {

namespace {

constexpr int month_level = 1;
constexpr int day_level = 2;
constexpr int quarter_level = 4;
constexpr int minutes_per_quarter = 15;
constexpr platform::t_date_time half_a_day = 0.5;
constexpr platform::t_date_time half_a_second = 0.5 / 86400;

using t_overrides_of = std::map<std::string, std::vector<const ical::t_override_event*>>;

// The block of the series' level that a moment of the local clock names: a
// day by its nearest midnight (programs write an all-day occurrence's
// midnight in their own zone), an hour or quarter-hour by the one it lies in.
t_block_key block_at(platform::t_date_time moment, const t_block_key& first)
{
    const int level = calendar::level_of(first);
    t_block_key key{0, 0, calendar::unset, calendar::unset, calendar::unset};
    if (level <= day_level) {
        const platform::t_date d = platform::decode_date(std::floor(moment + half_a_day));
        key.yr = d.year;
        key.mth = d.month;
        if (level == day_level)
            key.day = d.day;
        return key;
    }
    const platform::t_date d = platform::decode_date(moment + half_a_second);
    const platform::t_time t = platform::decode_time(moment + half_a_second);
    key = {d.year, d.month, d.day, t.hour, calendar::unset};
    if (level == quarter_level)
        key.qtr_hr = t.minute / minutes_per_quarter * minutes_per_quarter;
    return key;
}

bool expanded_whole(const ical::t_recurring_event& r)
{
    for (const ical::t_skip_reason reason :
         {ical::t_skip_reason::bad_rule, ical::t_skip_reason::over_limit, ical::t_skip_reason::out_of_range})
        if (r.skipped[static_cast<size_t>(reason)] > 0)
            return false;
    return true;
}

// The last day the rule may fall on: UNTIL's day, or the day before when
// UNTIL comes earlier in its day than the series' time of day.
platform::t_date_time until_day(platform::t_date_time until, const t_block_key& first)
{
    const platform::t_date_time day = std::floor(until + half_a_second);
    if (calendar::level_of(first) <= day_level)
        return day;
    const platform::t_date_time start = calendar::block_start_time(first);
    return until - day + half_a_second < start - std::floor(start) ? day - 1 : day;
}

// An event of our own export: its block level named, in floating time. Read
// as the series file reads its events, so that a month series stays one.
std::optional<t_series> own_series(const ical::t_recurring_event& r)
{
    if (!r.floating || r.bytes.find(block_property_name) == std::string::npos)
        return std::nullopt;
    try {
        t_series_book book = read_series_text("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + r.bytes +
                                              "\r\nEND:VCALENDAR\r\n");
        if (book.series.size() == 1)
            return std::move(book.series.front());
    } catch (const platform::t_error&) {
    }
    return std::nullopt;
}

std::optional<t_series> rule_series(const ical::t_recurring_event& r)
{
    if (r.rrule.empty() || r.other_dates || !r.first || calendar::level_of(*r.first) < month_level)
        return std::nullopt;
    const icalrecurrencetype recurrence = icalrecurrencetype_from_string(r.rrule.c_str());
    std::optional<t_rule> rule = rule_of(recurrence, *r.first);
    if (!rule)
        return std::nullopt;
    if (rule->end == t_end_kind::until) {
        if (!r.until)
            return std::nullopt;
        rule->until = until_day(*r.until, *r.first);
    }
    t_series s;
    s.uid = r.uid;
    s.text = r.text;
    s.first = *r.first;
    s.rule = *rule;
    for (platform::t_date_time moment : r.exdates) {
        const t_block_key key = block_at(moment, s.first);
        if (!s.is_left_out(key))
            s.left_out.push_back(key);
    }
    return s;
}

// Takes the overrides into the series; false when one cannot be placed.
// absorbed: those the series holds whole (in place, cancelled, or giving no
// message of their own); an override moved to another block stays a message.
bool take_overrides(t_series& s, const std::vector<const ical::t_override_event*>& overrides,
                    const std::vector<ical::t_import_candidate>& candidates,
                    std::vector<const ical::t_override_event*>& absorbed)
{
    for (const ical::t_override_event* o : overrides) {
        if (!o->replaces)
            return false;
        const t_block_key key = block_at(*o->replaces, s.first);
        const bool in_place = o->candidate && candidates[*o->candidate].key == key;
        if (in_place && !o->cancelled && !o->text.empty()) {
            change_this_one(s, key, o->text);
        } else {
            s.own_texts.erase(key);
            if (!s.is_left_out(key))
                s.left_out.push_back(key);
        }
        if (in_place || !o->candidate)
            absorbed.push_back(o);
    }
    return true;
}

// Whether the series gives, from now to the end of the import's years, the
// blocks the event's reading gave (those of its overrides in place aside).
bool same_blocks(const t_series& s, const ical::t_recurring_event& r,
                 const std::vector<ical::t_import_candidate>& candidates, platform::t_date_time now)
{
    std::vector<t_block_key> read;
    for (size_t i = r.first_candidate; i < r.first_candidate + r.candidate_count; ++i)
        read.push_back(candidates[i].key);
    std::vector<t_block_key> given;
    for (const t_occurrence& o : occurrences_in(s, now, view_span(now).to))
        if (!o.own_text && calendar::block_start_time(o.key) > now)
            given.push_back(o.key);
    const t_key_less less;
    std::sort(read.begin(), read.end(), less);
    std::sort(given.begin(), given.end(), less);
    return !read.empty() && read == given;
}

// A series checked as a new one would be (its text one line of UTF-8).
bool acceptable(const t_series& s)
{
    try {
        t_series_book scratch;
        const t_series& put = put_series(scratch, s);
        return put.first == s.first;
    } catch (const platform::t_error&) {
        return false;
    }
}

}  // namespace

t_series_import series_of_import(const ical::t_ical_reading& reading, const t_series_book& book,
                                 platform::t_date_time now)
{
    t_series_import out;
    out.taken.assign(reading.candidates.size(), false);
    t_overrides_of overrides;
    for (const ical::t_override_event& o : reading.overrides)
        overrides[o.uid].push_back(&o);
    std::set<std::string> uids;
    const auto no_longer_skipped = [&](const std::array<long long, ical::skip_reason_count>& skipped) {
        for (size_t k = 0; k < ical::skip_reason_count; ++k)
            out.no_longer_skipped[k] += skipped[k];
    };
    for (const ical::t_recurring_event& r : reading.recurring) {
        if (r.uid.empty() || r.text.empty() || !expanded_whole(r))
            continue;
        std::optional<t_series> s = own_series(r);
        const bool own = s.has_value();
        if (!own)
            s = rule_series(r);
        std::vector<const ical::t_override_event*> absorbed;
        const auto found = overrides.find(r.uid);
        if (!s || (found != overrides.end() && !take_overrides(*s, found->second, reading.candidates, absorbed)))
            continue;
        const bool to_come = own ? !next_occurrences(*s, now, 1).empty() : same_blocks(*s, r, reading.candidates, now);
        if (!to_come || !acceptable(*s))
            continue;
        for (size_t i = r.first_candidate; i < r.first_candidate + r.candidate_count; ++i)
            out.taken[i] = true;
        no_longer_skipped(r.skipped);
        for (const ical::t_override_event* o : absorbed) {
            if (o->candidate)
                out.taken[*o->candidate] = true;
            no_longer_skipped(o->skipped);
        }
        if (book.find(s->uid) != nullptr || !uids.insert(s->uid).second)
            ++out.already_present;
        else
            out.added.push_back(std::move(*s));
    }
    return out;
}

}  // namespace series
