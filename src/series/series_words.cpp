/*
 * Puts a rule into English sentences and lists a series' coming occurrences as lines. The sentence
 * is built in two parts, the period and then the end, and the end brings its own comma, so a rule
 * without one needs nothing added. As in the RRULE form, weekdays and positions the rule leaves
 * out come from the first block.
 */
#include "series/series_words.h"

#include "calendar/block_time.h"
#include "series/series_rule.h"

namespace series {

namespace {

constexpr const char* weekday_names[weekdays_per_week] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                          "Friday", "Saturday", "Sunday"};
constexpr const char* month_names[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
constexpr const char* short_month_names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Indexed by the weekday's position, 1 to 4, with slot 0 taken by the last one, whose position is
// -1.
constexpr const char* position_names[] = {"last", "first", "second", "third", "fourth"};

// "Monday", "Monday and Thursday", "Monday, Wednesday and Friday".
std::string joined(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        // With three names, the second gets a comma before it and the third "and"; with two, only
        // "and" is used.
        if (i > 0)
            text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

// "Every week", "Every 2 weeks".
std::string every(int interval, const char* unit)
{
    // The plural just adds an s, so a unit has to be a word that forms it that way.
    if (interval == 1)
        return std::string("Every ") + unit;
    return "Every " + std::to_string(interval) + " " + unit + "s";
}

std::string period_in_words(const t_rule& rule, const t_block_key& first)
{
    const bool month_block = first.day == calendar::unset;
    switch (rule.frequency) {
    case t_frequency::daily: return every(rule.interval, "day");
    case t_frequency::weekly: {
        std::vector<std::string> names;
        // Only one of the two sources adds names: the loop below has nothing to do when the list
        // is empty. Its entries index the table directly and must lie in 0 to 6.
        if (rule.weekdays.empty())
            names.push_back(weekday_names[weekday_of(first)]);
        for (int d : rule.weekdays)
            names.push_back(weekday_names[d]);
        return every(rule.interval, "week") + " on " + joined(names);
    }
    case t_frequency::monthly:
        // Has to come before the other monthly forms, which read the day that a month block does
        // not have.
        if (month_block)
            return every(rule.interval, "month");
        if (rule.same_weekday_of_month) {
            const int position = weekday_position_of(first);
            return every(rule.interval, "month") + " on the " + position_names[position < 0 ? 0 : position] + " " +
                   weekday_names[weekday_of(first)];
        }
        return every(rule.interval, "month") + " on day " + std::to_string(first.day);
    case t_frequency::yearly:
        if (month_block)
            return every(rule.interval, "year") + " in " + month_names[first.mth - 1];
        return every(rule.interval, "year") + " on " + std::to_string(first.day) + " " +
               month_names[first.mth - 1];
    }
    return {};
}

}  // namespace

std::string day_in_words(platform::t_date_time day)
{
    const platform::t_date d = platform::decode_date(day);
    return std::to_string(d.day) + " " + short_month_names[d.month - 1] + " " + std::to_string(d.year);
}

std::string rule_in_words(const t_rule& rule, const t_block_key& first)
{
    // Every 2 weeks with weekdays 0 and 3 and a count of 5 reads "Every 2 weeks on Monday and
    // Thursday, 5 times"; a count of 1 ends in ", once" instead.
    std::string text = period_in_words(rule, first);
    if (rule.end == t_end_kind::until)
        text += ", until " + day_in_words(rule.until);
    else if (rule.end == t_end_kind::count)
        text += rule.count == 1 ? ", once" : ", " + std::to_string(rule.count) + " times";
    return text;
}

std::vector<std::string> next_occurrences_in_words(const t_series& s, platform::t_date_time from)
{
    std::vector<std::string> lines;
    // Each line takes its text from the occurrence, not from the series, and there are as many
    // lines as next_occurrences returns, possibly none.
    for (const t_occurrence& o : next_occurrences(s, from, occurrences_shown))
        lines.push_back(calendar::block_in_words(o.key) + "  " + o.text);
    return lines;
}

}  // namespace series
