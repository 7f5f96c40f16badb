/*
 * Orders blocks, finds series by UID, tells why a rule cannot follow a first block, and makes new
 * UIDs. The rule check stops at its first problem, so a caller gets one reason at a time.
 */
#include "series/series.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <tuple>

#include <cmath>

#include "calendar/block_time.h"

namespace series {

bool t_key_less::operator()(const t_block_key& a, const t_block_key& b) const
{
    return std::tie(a.yr, a.mth, a.day, a.hr, a.qtr_hr) < std::tie(b.yr, b.mth, b.day, b.hr, b.qtr_hr);
}

bool t_series::is_left_out(const t_block_key& key) const
{
    return std::find(left_out.begin(), left_out.end(), key) != left_out.end();
}

t_series* t_series_book::find(const std::string& uid)
{
    for (t_series& s : series)
        if (s.uid == uid)
            return &s;
    return nullptr;
}

const t_series* t_series_book::find(const std::string& uid) const
{
    // Casting const away is sound here because the other find only reads, and its result goes back
    // out as a pointer to const.
    return const_cast<t_series_book*>(this)->find(uid);
}

std::optional<std::string> rule_problem(const t_rule& rule, const t_block_key& first)
{
    const int level = calendar::level_of(first);
    if (level < first_series_level)
        return "a repeating message starts on a month, a day, an hour or a quarter-hour";
    if (rule.interval < 1 || rule.interval > max_interval)
        return "it repeats every 1 to " + std::to_string(max_interval) + " periods";
    if (rule.end == t_end_kind::count && (rule.count < 1 || rule.count > max_count))
        return "it repeats 1 to " + std::to_string(max_count) + " times";
    // The until value is a whole day while the first block may start within one, so the fraction
    // is dropped: a start of 46000.375 with an until of 46000 passes.
    if (rule.end == t_end_kind::until && rule.until < std::floor(calendar::block_start_time(first)))
        return "it ends before its first block";
    const bool month_block = level == first_series_level;
    if (month_block && (rule.frequency == t_frequency::daily || rule.frequency == t_frequency::weekly))
        return "a month repeats monthly or yearly";
    if (month_block && rule.same_weekday_of_month)
        return "a month has no weekday of its own";
    // The weekdays are checked for every frequency, though only a weekly rule uses them.
    for (int d : rule.weekdays)
        if (d < 0 || d >= weekdays_per_week)
            return "a weekday is one of Monday to Sunday";
    return std::nullopt;
}

std::string new_series_uid()
{
    std::random_device device;
    // The clock is mixed into the seed because a random_device may repeat its numbers on some
    // platforms.
    std::mt19937_64 mix(device() ^ static_cast<unsigned long long>(
                                        std::chrono::system_clock::now().time_since_epoch().count()));
    char text[64];
    // 16 and 8 hex digits and the 17 characters after them make 41, within the buffer.
    std::snprintf(text, sizeof text, "%016llx%08x@quillmere-series",
                  static_cast<unsigned long long>(mix()), static_cast<unsigned>(device()));
    return text;
}

}  // namespace series
