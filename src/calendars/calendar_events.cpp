/*
 * Gives each block a number such that a block and everything inside it form one unbroken run, and
 * keeps a calendar's events sorted by it. The constructor sorts once; in_block then cuts out a
 * block's run.
 */
#include "calendars/calendar_events.h"

#include <algorithm>

#include "calendar/block_time.h"

namespace calendars {

namespace {

// Each component one above its value (so that unset is 0) in a field of its
// own; a level's next block adds one to its field.
constexpr int shift_of[] = {40, 32, 24, 16, 0};

// An unset component, -1, becomes 0 and so sorts before hour 0, which becomes 1.
uint64_t field(int32_t value) { return static_cast<uint64_t>(static_cast<int64_t>(value) + 1) & 0xFF; }

}  // namespace

uint64_t block_code(const t_block_key& key)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(key.yr + 1) & 0xFFFFFF) << shift_of[0]) |
           (field(key.mth) << shift_of[1]) | (field(key.day) << shift_of[2]) | (field(key.hr) << shift_of[3]) |
           field(key.qtr_hr);
}

uint64_t block_code_end(const t_block_key& key)
{
    const int level = calendar::level_of(key);
    // A key of no level has no next block, so its range runs on to the end.
    if (level < 0)
        return UINT64_MAX;
    // For day 5 this is the code of day 6; the hours of day 5 fill lower fields and stay below it.
    return block_code(key) + (uint64_t{1} << shift_of[level]);
}

t_calendar_events::t_calendar_events(std::vector<t_event> events) : events_(std::move(events))
{
    std::stable_sort(events_.begin(), events_.end(), [](const t_event& a, const t_event& b) {
        const uint64_t ca = block_code(a.key), cb = block_code(b.key);
        return ca != cb ? ca < cb : a.start < b.start;
    });
    // Filled only after the sort, so that both vectors share their indices.
    codes_.reserve(events_.size());
    for (const t_event& e : events_)
        codes_.push_back(block_code(e.key));
}

std::span<const t_event> t_calendar_events::in_block(const t_block_key& key) const
{
    const auto first = std::lower_bound(codes_.begin(), codes_.end(), block_code(key));
    const auto last = std::lower_bound(first, codes_.end(), block_code_end(key));
    const auto from = static_cast<size_t>(first - codes_.begin());
    // The span points into events_ and is valid only while that vector is unchanged.
    return {events_.data() + from, static_cast<size_t>(last - first)};
}

}  // namespace calendars
