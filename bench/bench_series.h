#pragma once
// Repeating messages for the benchmarks: weekly and daily series for ever,
// started on 1 January of this year, at the hours and quarter-hours (and a
// few on days) where a working week has them, and the lookup of their
// occurrences over the four years shown, as the window keeps it.
#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "platform/datetime.h"
#include "series/series_rule.h"
#include "series/occurrence_index.h"
#include "series/series.h"

namespace bench {

inline series::t_series_book spread_series(int weekly, int daily)
{
    constexpr int unset = calendar::unset;
    const int year = platform::decode_date(platform::now()).year;
    series::t_series_book book;
    const auto add = [&](series::t_frequency frequency, int i, calendar::t_block_key first) {
        series::t_series s;
        s.uid = "bench-" + std::to_string(int(frequency)) + "-" + std::to_string(i) + "@quillmere-series";
        s.text = (frequency == series::t_frequency::weekly ? "Weekly meeting " : "Daily round ") + std::to_string(i);
        s.first = first;
        s.rule.frequency = frequency;
        if (frequency == series::t_frequency::weekly) {
            // Two working days apart, Monday to Friday.
            const int a = i % 5, b = (i + 2) % 5;
            s.rule.weekdays = {std::min(a, b), std::max(a, b)};
        }
        s.first = series::first_on_rule(s.first, s.rule);
        book.series.push_back(std::move(s));
    };
    for (int i = 0; i < weekly; ++i)
        add(series::t_frequency::weekly, i,
            {year, 1, 1, 8 + i % 10, i % 2 == 0 ? unset : (i / 2 % 4) * 15});
    for (int i = 0; i < daily; ++i)
        add(series::t_frequency::daily, i,
            i < 4 ? calendar::t_block_key{year, 1, 1, unset, unset}
                  : calendar::t_block_key{year, 1, 1, 6 + i % 14, i % 2 == 0 ? unset : 30});
    return book;
}

// The lookup over the span the view shows now.
inline const series::t_occurrence_index& spread_occurrences(int weekly, int daily)
{
    static std::map<std::pair<int, int>, series::t_occurrence_index> made;
    const auto key = std::make_pair(weekly, daily);
    const auto found = made.find(key);
    if (found != made.end())
        return found->second;
    series::t_occurrence_index& index = made[key];
    const series::t_span span = series::view_span(platform::now());
    index.rebuild(spread_series(weekly, daily), span.from, span.to);
    return index;
}

}  // namespace bench
