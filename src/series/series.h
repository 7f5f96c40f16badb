#pragma once
// A repeating message: a text, the block of its first occurrence and a rule
// for the blocks after it, with occurrences that have a text of their own or
// are left out. Stored as one recurring iCalendar event per series.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "calendar/block_key.h"
#include "platform/datetime.h"

namespace series {

using calendar::t_block_key;

enum class t_frequency { daily, weekly, monthly, yearly };

// How a rule ends: on a day (its last occurrence on or before it), after a
// number of occurrences, or never.
enum class t_end_kind { no_end, until, count };

// Weekdays as the week of the rules counts them: 0 Monday .. 6 Sunday.
inline constexpr int weekdays_per_week = 7;

struct t_rule {
    t_frequency frequency = t_frequency::weekly;
    int interval = 1;  // every N days, weeks, months or years
    // Weekly: the days it falls on (0 Monday .. 6 Sunday), in order; empty
    // means the first block's own weekday.
    std::vector<int> weekdays;
    // Monthly: on the same weekday of the month as the first ("second
    // Tuesday", "last Friday") rather than on the same day.
    bool same_weekday_of_month = false;
    t_end_kind end = t_end_kind::no_end;
    platform::t_date_time until = 0;  // a whole day, for t_end_kind::until
    int count = 0;                    // for t_end_kind::count

    bool operator==(const t_rule&) const = default;
};

// Bounds a rule is held to, so that no rule from a file or a command can
// make the expansion walk without end.
inline constexpr int max_interval = 999;
inline constexpr int max_count = 9999;

// Keys in time order of the blocks of one level (components compared from
// the year down).
struct t_key_less {
    bool operator()(const t_block_key& a, const t_block_key& b) const;
};

struct t_series {
    std::string uid;
    std::string text;
    t_block_key first;  // a month, day, hour or quarter-hour
    t_rule rule;
    // Occurrences by the block the rule gives them: with a text of their own
    // (an override) or left out (an empty text).
    std::map<t_block_key, std::string, t_key_less> own_texts;
    std::vector<t_block_key> left_out;  // kept in order, without repeats

    bool is_left_out(const t_block_key& key) const;
};

// The series of a program folder, in the order the file holds them, and the
// events of the file that are no series of this program's form, kept as
// their bytes so that a save writes them back unchanged.
struct t_series_book {
    std::vector<t_series> series;
    std::vector<std::string> kept_events;

    t_series* find(const std::string& uid);
    const t_series* find(const std::string& uid) const;
};

// The level of blocks a series may start on: month (1) to quarter-hour (4).
inline constexpr int first_series_level = 1;

// Whether the rule can follow a first block of this level: a month block
// repeats monthly (on its day 1) or yearly only; weekdays are those of a week.
// Gives the reason in words when it cannot.
std::optional<std::string> rule_problem(const t_rule& rule, const t_block_key& first);

// A new UID for a series, unlike any other program's.
std::string new_series_uid();

}  // namespace series
