/*
 * Turns a series' rule into RRULE text and a parsed libical rule back into a rule, and converts
 * between blocks and iCalendar times. Both directions take the first block, because the rule
 * itself stores neither the weekday of a plain weekly series nor the position of a monthly one:
 * they are worked out from that block's date. What rule_of cannot express exactly it refuses, so
 * that its caller can keep the event as it is.
 */
#include "series/series_rule.h"

#include <algorithm>
#include <cstdio>

#include "calendar/block_time.h"
#include "platform/error.h"

namespace series {

namespace {

constexpr const char* day_codes[weekdays_per_week] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
// Blocks up to this level have no time of day and are written as dates; finer ones carry an hour.
constexpr int day_level = 2;
constexpr int last_position = -1;
constexpr int max_position = 4;

// libical counts weekdays from Sunday (1) to Saturday (7).
int weekday_of_ical(int ical) { return (ical + 5) % weekdays_per_week; }

const char* frequency_name(t_frequency f)
{
    switch (f) {
    case t_frequency::daily: return "DAILY";
    case t_frequency::weekly: return "WEEKLY";
    case t_frequency::monthly: return "MONTHLY";
    case t_frequency::yearly: return "YEARLY";
    }
    return "WEEKLY";
}

// libical ends a BY list with this mark, so a list that starts with it is empty.
bool is_set(const short* list) { return list[0] != ICAL_RECURRENCE_ARRAY_MAX; }

// The capacity bounds the scan, as a completely filled list need not hold an end mark.
int list_size(const short* list, int capacity)
{
    int n = 0;
    while (n < capacity && list[n] != ICAL_RECURRENCE_ARRAY_MAX)
        ++n;
    return n;
}

}  // namespace

int weekday_of(const t_block_key& key)
{
    const int day = key.day == calendar::unset ? 1 : key.day;
    return (platform::day_of_week(key.yr, key.mth, day) + 6) % weekdays_per_week;
}

// Needs a key with its day set. Day 14 gives 13 / 7 + 1 = 2; day 29 gives 5, which becomes -1. Day
// 25 gives 4 even in a month where it is also the last of its weekday.
int weekday_position_of(const t_block_key& key)
{
    const int position = (key.day - 1) / weekdays_per_week + 1;
    return position > max_position ? last_position : position;
}

std::string rrule_text(const t_rule& rule, const t_block_key& first)
{
    std::string text = std::string("FREQ=") + frequency_name(rule.frequency);
    if (rule.interval != 1)
        text += ";INTERVAL=" + std::to_string(rule.interval);
    if (rule.frequency == t_frequency::weekly) {
        text += ";BYDAY=";
        // An empty list stands for the first block's own weekday; it is written out all the same,
        // and rule_of turns it back into an empty list.
        if (rule.weekdays.empty()) {
            text += day_codes[weekday_of(first)];
        } else {
            for (size_t i = 0; i < rule.weekdays.size(); ++i) {
                if (i > 0)
                    text += ',';
                text += day_codes[rule.weekdays[i]];
            }
        }
    } else if (rule.frequency == t_frequency::monthly && rule.same_weekday_of_month) {
        text += ";BYDAY=" + std::to_string(weekday_position_of(first)) + day_codes[weekday_of(first)];
    }
    if (rule.end == t_end_kind::until) {
        const platform::t_date d = platform::decode_date(rule.until);
        char until[32];
        // A finer block needs the end of the day here, or occurrences later on the last day would
        // fall outside the rule.
        if (calendar::level_of(first) <= day_level)
            std::snprintf(until, sizeof until, ";UNTIL=%04d%02d%02d", d.year, d.month, d.day);
        else
            std::snprintf(until, sizeof until, ";UNTIL=%04d%02d%02dT235959", d.year, d.month, d.day);
        text += until;
    } else if (rule.end == t_end_kind::count) {
        text += ";COUNT=" + std::to_string(rule.count);
    }
    return text;
}

std::optional<t_rule> rule_of(const icalrecurrencetype& r, const t_block_key& first)
{
    t_rule rule;
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE: rule.frequency = t_frequency::daily; break;
    case ICAL_WEEKLY_RECURRENCE: rule.frequency = t_frequency::weekly; break;
    case ICAL_MONTHLY_RECURRENCE: rule.frequency = t_frequency::monthly; break;
    case ICAL_YEARLY_RECURRENCE: rule.frequency = t_frequency::yearly; break;
    default: return std::nullopt;
    }
    // An interval below 1 is read as every period.
    rule.interval = r.interval < 1 ? 1 : r.interval;
    if (is_set(r.by_second) || is_set(r.by_minute) || is_set(r.by_hour) || is_set(r.by_month_day) ||
        is_set(r.by_year_day) || is_set(r.by_week_no) || is_set(r.by_month) || is_set(r.by_set_pos))
        return std::nullopt;
    const int days = list_size(r.by_day, ICAL_BY_DAY_SIZE);
    if (rule.frequency == t_frequency::weekly) {
        // Where weeks begin matters only when some are skipped: with INTERVAL=2, another week
        // start can put a Sunday in a different week.
        if (rule.interval > 1 && r.week_start != ICAL_MONDAY_WEEKDAY && r.week_start != ICAL_NO_WEEKDAY)
            return std::nullopt;
        for (int i = 0; i < days; ++i) {
            if (icalrecurrencetype_day_position(r.by_day[i]) != 0)
                return std::nullopt;
            // Weekdays must come strictly ascending from Monday: MO,TH gives 0, 3 and passes,
            // while TH,MO or MO,MO is refused.
            const int d = weekday_of_ical(icalrecurrencetype_day_day_of_week(r.by_day[i]));
            if (rule.weekdays.empty() || rule.weekdays.back() < d)
                rule.weekdays.push_back(d);
            else
                return std::nullopt;  // out of order or repeated: not a form this program writes
        }
        // The counterpart of rrule_text: BYDAY=TU on a series that starts on a Tuesday is the
        // plain weekly rule, so equal rules have one form.
        if (rule.weekdays.size() == 1 && rule.weekdays[0] == weekday_of(first))
            rule.weekdays.clear();
    } else if (rule.frequency == t_frequency::monthly && days > 0) {
        // The one BYDAY must name the first block's own weekday and position, since only a flag is
        // kept. A first block on Friday the 25th matches 4FR but not -1FR, and one on the 29th
        // matches -1FR but not 5FR.
        if (days != 1 || calendar::level_of(first) < day_level ||
            icalrecurrencetype_day_position(r.by_day[0]) != weekday_position_of(first) ||
            weekday_of_ical(icalrecurrencetype_day_day_of_week(r.by_day[0])) != weekday_of(first))
            return std::nullopt;
        rule.same_weekday_of_month = true;
    } else if (days > 0) {
        return std::nullopt;
    }
    // COUNT is looked at first, so UNTIL is read only without it.
    if (r.count > 0) {
        rule.end = t_end_kind::count;
        rule.count = r.count;
    } else if (!icaltime_is_null_time(r.until)) {
        rule.end = t_end_kind::until;
        try {
            // Only the day of UNTIL is kept; rule_series in the import replaces it with one that
            // respects the time of day. A date that cannot be encoded makes the whole rule
            // refused.
            rule.until = platform::encode_date(r.until.year, r.until.month, r.until.day);
        } catch (const platform::t_error&) {
            return std::nullopt;
        }
    }
    if (rule_problem(rule, first))
        return std::nullopt;
    return rule;
}

// A month begins on its day 1, and an hour without a quarter at minute 0.
icaltimetype ical_start_of(const t_block_key& key)
{
    icaltimetype t = icaltime_null_time();
    t.year = key.yr;
    t.month = key.mth;
    t.day = key.day == calendar::unset ? 1 : key.day;
    if (calendar::level_of(key) <= day_level) {
        t.is_date = 1;
    } else {
        t.hour = key.hr;
        t.minute = key.qtr_hr == calendar::unset ? 0 : key.qtr_hr;
    }
    return t;
}

// The fields set in first decide the level: for a month series the day of t is dropped, so its key
// equals the month's own. The minute is taken as it stands, without rounding to a quarter.
t_block_key block_of(const icaltimetype& t, const t_block_key& first)
{
    t_block_key key{t.year, t.month, calendar::unset, calendar::unset, calendar::unset};
    if (first.day != calendar::unset)
        key.day = t.day;
    if (first.hr != calendar::unset)
        key.hr = t.hour;
    if (first.qtr_hr != calendar::unset)
        key.qtr_hr = t.minute;
    return key;
}

}  // namespace series

namespace series {

t_block_key first_on_rule(const t_block_key& first, const t_rule& rule)
{
    if (rule.frequency != t_frequency::weekly || rule.weekdays.empty() || first.day == calendar::unset)
        return first;
    t_block_key key = first;
    // Seven steps try each weekday once. From a Tuesday with 0 and 3 chosen, two days are added
    // and Thursday is returned. Adding to the encoded date carries over the ends of months and
    // years.
    for (int step = 0; step < weekdays_per_week; ++step) {
        if (std::find(rule.weekdays.begin(), rule.weekdays.end(), weekday_of(key)) != rule.weekdays.end())
            return key;
        const platform::t_date next = platform::decode_date(platform::encode_date(key.yr, key.mth, key.day) + 1);
        key.yr = next.year;
        key.mth = next.month;
        key.day = next.day;
    }
    return first;
}

}  // namespace series
