/*
 * Answers which blocks a series falls on by writing its rule as RRULE text, having libical parse
 * it, and walking it over a window. The times found are turned back into keys of the first block's
 * level. Left-out blocks and overrides are applied on top of that, so the rule's own blocks stay
 * the same whatever has been edited.
 */
#include "series/series_expand.h"

#include <algorithm>

#include "calendar/block_time.h"
#include "ical/recurrence.h"
#include "series/series_rule.h"

namespace series {

namespace {

// The spans the next occurrences are looked for in, each wider than the
// last, so that a daily rule walks a year and a rule of every ten years
// still finds its next few.
constexpr platform::t_date_time search_spans[] = {366, 3700, 36600, 3660000};
// The moment after the last day a date-time can hold.
const platform::t_date_time end_of_time = platform::encode_date(platform::last_year, 12, 31) + 1;

std::vector<icaltimetype> follow(const t_series& s, platform::t_date_time from, platform::t_date_time to)
{
    std::vector<icaltimetype> out;
    const std::string rrule = rrule_text(s.rule, s.first);
    const icalrecurrencetype rule = icalrecurrencetype_from_string(rrule.c_str());
    ical::t_rule_walk walk;
    // The walk is given the series' first block as its start even when the window opens later,
    // since intervals and counts are reckoned from there.
    ical::follow_rule(rule, ical_start_of(s.first), ical::t_window{from, std::min(to, end_of_time)}, walk, out);
    return out;
}

}  // namespace

std::vector<t_block_key> rule_blocks(const t_series& s, platform::t_date_time from, platform::t_date_time to)
{
    std::vector<t_block_key> blocks;
    for (const icaltimetype& t : follow(s, from, to))
        blocks.push_back(block_of(t, s.first));
    return blocks;
}

std::vector<t_occurrence> occurrences_in(const t_series& s, platform::t_date_time from, platform::t_date_time to)
{
    std::vector<t_occurrence> out;
    for (const t_block_key& key : rule_blocks(s, from, to)) {
        // Being left out wins over an override on the same block.
        if (s.is_left_out(key))
            continue;
        const auto own = s.own_texts.find(key);
        if (own != s.own_texts.end())
            out.push_back({key, own->second, true});
        else
            out.push_back({key, s.text, false});
    }
    return out;
}

std::vector<t_occurrence> next_occurrences(const t_series& s, platform::t_date_time from, int n)
{
    std::vector<t_occurrence> out;
    // Each round looks again from the same moment and replaces the earlier result, so nothing is
    // listed twice. For three occurrences of a yearly rule, 366 days are too few, while 3700 hold
    // about ten, which are then cut to three.
    for (platform::t_date_time span : search_spans) {
        out = occurrences_in(s, from, from + span);
        if (static_cast<int>(out.size()) >= n || from + span >= end_of_time)
            break;
    }
    // A series that ends early gives fewer than n.
    if (static_cast<int>(out.size()) > n)
        out.resize(static_cast<size_t>(n));
    return out;
}

std::optional<t_block_key> last_rule_block(const t_series& s)
{
    if (s.rule.end == t_end_kind::no_end)
        return std::nullopt;
    const platform::t_date_time start = calendar::block_start_time(s.first);
    // The window excludes its end, so a day is added: an until of 46000 gives 46001, which still
    // takes in a block at 46000.375.
    const platform::t_date_time to = s.rule.end == t_end_kind::until ? s.rule.until + 1 : end_of_time;
    const std::vector<t_block_key> blocks = rule_blocks(s, start, to);
    // A rule with an end thus gives a block in every case, and only one without end gives nothing.
    if (blocks.empty())
        return s.first;
    return blocks.back();
}

bool gives_block(const t_series& s, const t_block_key& key)
{
    // A day and its first hour start at the same moment, so the levels must agree before the
    // starts are looked at.
    if (calendar::level_of(key) != calendar::level_of(s.first))
        return false;
    const platform::t_date_time start = calendar::block_start_time(key);
    // The window is just the block asked about, which keeps the result short even for a series
    // without end.
    const std::vector<t_block_key> blocks = rule_blocks(s, start, calendar::block_end_time(key));
    return std::find(blocks.begin(), blocks.end(), key) != blocks.end();
}

}  // namespace series
