#include "tool/block_words.h"

#include <algorithm>
#include <cstdio>

namespace tool {

namespace {

constexpr const char* month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* weekday_names[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
// "Tue 23 Mar 2027 10:15", the longest block in words (of a four-digit year).
constexpr size_t words_width = 21;
constexpr double minutes_per_day = 24.0 * 60.0;

}  // namespace

int level_of(const t_block_key& key)
{
    const int32_t parts[5] = {key.yr, key.mth, key.day, key.hr, key.qtr_hr};
    int level = -1;
    for (int i = 0; i < 5; ++i)
        if (parts[i] != -1)
            level = i;
    return level;
}

platform::t_date_time block_end_time(const t_block_key& key)
{
    const platform::t_date_time start = messages::block_start_time(key);
    const platform::t_date d = platform::decode_date(start);
    switch (level_of(key)) {
    case 1:
        return start + platform::days_in_month(d.year, d.month);
    case 2:
        return start + 1.0;
    case 3:
        return start + 60.0 / minutes_per_day;
    case 4:
        return start + 15.0 / minutes_per_day;
    default:
        // A year; 1 January 10000 cannot be encoded, but its day count can.
        return d.year < platform::last_year ? platform::encode_date(d.year + 1, 1, 1)
                                  : start + (platform::is_leap_year(d.year) ? 366 : 365);
    }
}

std::string block_in_words(const t_block_key& key)
{
    const platform::t_date_time start = messages::block_start_time(key);
    const platform::t_date d = platform::decode_date(start);
    const platform::t_time t = platform::decode_time(start);
    char out[64];
    switch (level_of(key)) {
    case 1:
        std::snprintf(out, sizeof out, "%s %d", month_names[d.month - 1], d.year);
        break;
    case 2:
    case 3:
    case 4: {
        const int n = std::snprintf(out, sizeof out, "%s %d %s %d",
                                    weekday_names[platform::day_of_week(d.year, d.month, d.day)], d.day,
                                    month_names[d.month - 1], d.year);
        if (level_of(key) > 2)
            std::snprintf(out + n, sizeof out - n, " %02d:%02d", t.hour, t.minute);
        break;
    }
    default:
        std::snprintf(out, sizeof out, "%d", d.year);
    }
    return out;
}

std::string list_line(const t_block_key& key, const std::string& text)
{
    std::string line = block_in_words(key);
    if (line.size() < words_width)
        line.append(words_width - line.size(), ' ');
    line += "  ";
    line += text;
    return line;
}

std::string tsv_line(const t_block_key& key, const std::string& text)
{
    char numbers[80];
    std::snprintf(numbers, sizeof numbers, "%d\t%d\t%d\t%d\t%d\t", key.yr, key.mth, key.day, key.hr, key.qtr_hr);
    return numbers + text;
}

std::vector<int> time_order(const messages::t_mess_list& list)
{
    struct t_entry {
        platform::t_date_time start;
        int level;
        int index;
    };
    std::vector<t_entry> entries;
    entries.reserve(static_cast<size_t>(list.count()));
    for (int i = 0; i < list.count(); ++i)
        entries.push_back({messages::block_start_time(list[i].key()), level_of(list[i].key()), i});
    std::stable_sort(entries.begin(), entries.end(), [](const t_entry& a, const t_entry& b) {
        return a.start != b.start ? a.start < b.start : a.level < b.level;
    });
    std::vector<int> order;
    order.reserve(entries.size());
    for (const t_entry& e : entries)
        order.push_back(e.index);
    return order;
}

}  // namespace tool
