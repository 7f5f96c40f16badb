#include "ical/recurrence.h"

#include <algorithm>

#include "ical/ical_import.h"
#include "ical/local_time.h"

namespace ical {

namespace {

constexpr long long seconds_per_day = 86400;
// How far before the window a moved start lies: zones differ by up to a day.
constexpr long long days_of_margin = 2;

long long wall_seconds(const icaltimetype& t)
{
    const long long days = static_cast<long long>(platform::encode_date(t.year, t.month, t.day) -
                                                  platform::encode_date(1970, 1, 1));
    return days * seconds_per_day + (t.is_date ? 0 : t.hour * 3600LL + t.minute * 60LL + t.second);
}

// The length of the rule's period where it is fixed; 0 for months and years.
long long period_seconds(icalrecurrencetype_frequency freq)
{
    switch (freq) {
    case ICAL_SECONDLY_RECURRENCE: return 1;
    case ICAL_MINUTELY_RECURRENCE: return 60;
    case ICAL_HOURLY_RECURRENCE: return 3600;
    case ICAL_DAILY_RECURRENCE: return seconds_per_day;
    case ICAL_WEEKLY_RECURRENCE: return 7 * seconds_per_day;
    default: return 0;
    }
}

bool has_by_parts(const icalrecurrencetype& r)
{
    const auto set = [](const short* list) { return list[0] != ICAL_RECURRENCE_ARRAY_MAX; };
    return set(r.by_second) || set(r.by_minute) || set(r.by_hour) || set(r.by_day) || set(r.by_month_day) ||
           set(r.by_year_day) || set(r.by_week_no) || set(r.by_month) || set(r.by_set_pos);
}

long long floor_div(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

int place_in(const t_window& window, const icaltimetype& t)
{
    const auto local = local_moment(t);
    if (!local)
        return t.year < 1 ? -1 : 1;
    const platform::t_date_time moment = date_time_of(*local);
    return moment < window.start ? -1 : moment < window.end ? 0 : 1;
}

bool follow_rule(icalrecurrencetype rule, const icaltimetype& start, const t_window& window, t_rule_walk& walk,
                 std::vector<icaltimetype>& out)
{
    const icaltimezone* zone = start.is_date ? nullptr : start.zone;
    icaltimetype wall = start;
    wall.zone = nullptr;
    // UNTIL as the wall clock the iterator walks.
    if (!icaltime_is_null_time(rule.until) && !rule.until.is_date && rule.until.zone != nullptr) {
        if (zone != nullptr) {
            rule.until = icaltime_convert_to_zone(rule.until, const_cast<icaltimezone*>(zone));
        } else if (const auto local = local_moment(rule.until)) {
            rule.until.year = local->year;
            rule.until.month = local->month;
            rule.until.day = local->day;
            rule.until.hour = local->hour;
            rule.until.minute = local->minute;
            rule.until.second = local->second;
        }
    }
    rule.until.zone = nullptr;

    // libical applies the BY parts of a rule finer than a day to every
    // period, not to every INTERVAL-th: such a rule is walked period by
    // period and the periods between are left out here, COUNT with them.
    const long long period = period_seconds(rule.freq);
    const long long interval = std::max<short>(1, rule.interval);
    const bool every_period = period > 0 && period < seconds_per_day && interval > 1 && has_by_parts(rule);
    const int count = rule.count;
    icalrecurrencetype walked = rule;
    if (every_period) {
        walked.interval = 1;
        walked.count = 0;
    }

    // A rule without COUNT starts from its last whole period before the
    // window instead of walking there from a start of long ago.
    icaltimetype from = wall;
    if (count == 0 && period > 0) {
        const platform::t_date d = platform::decode_date(window.start);
        icaltimetype edge = icaltime_null_time();
        edge.year = d.year;
        edge.month = d.month;
        edge.day = d.day;
        const long long ahead = wall_seconds(edge) - days_of_margin * seconds_per_day - wall_seconds(wall);
        if (ahead > 0) {
            const long long moved = ahead / (period * interval) * period * interval;
            icaltime_adjust(&from, static_cast<int>(moved / seconds_per_day), 0, 0,
                            static_cast<int>(moved % seconds_per_day));
        }
    }

    icalrecur_iterator* it = icalrecur_iterator_new(walked, from);
    if (it == nullptr)
        return false;
    const long long first_period = floor_div(wall_seconds(wall), period > 0 ? period : 1);
    int counted = 0;
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t); t = icalrecur_iterator_next(it)) {
        if (++walk.steps > max_recurrence_steps) {
            walk.stopped = true;
            break;
        }
        if (every_period) {
            if ((floor_div(wall_seconds(t), period) - first_period) % interval != 0)
                continue;
            if (count > 0 && ++counted > count)
                break;
        }
        t.zone = t.is_date ? nullptr : zone;
        const int where = place_in(window, t);
        if (where > 0)
            break;
        if (where == 0)
            out.push_back(t);
    }
    icalrecur_iterator_free(it);
    return true;
}

}  // namespace ical
