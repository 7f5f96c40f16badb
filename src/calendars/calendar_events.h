#pragma once
// One calendar's events, expanded and placed on their blocks, in the order
// of the blocks: what a block holds is one range found by two binary
// searches, so that the display pass pays the same for a block of a
// calendar of ten events as of a hundred thousand.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "calendar/block_key.h"
#include "platform/datetime.h"

namespace calendars {

using calendar::t_block_key;

struct t_event {
    t_block_key key;
    platform::t_date_time start = 0;  // local: the order of events on one block
    std::string text;
};

// The block's place in the order: coarser keys before the finer ones inside
// them, so that a block and all that lies inside it are one run of codes,
// from block_code to block_code_end.
uint64_t block_code(const t_block_key& key);
uint64_t block_code_end(const t_block_key& key);

class t_calendar_events {
public:
    t_calendar_events() = default;
    explicit t_calendar_events(std::vector<t_event> events);

    size_t size() const { return events_.size(); }
    const std::vector<t_event>& all() const { return events_; }

    // The events on the block or inside it, in block order and then by start.
    std::span<const t_event> in_block(const t_block_key& key) const;
    bool any_in(const t_block_key& key) const { return !in_block(key).empty(); }

private:
    std::vector<t_event> events_;
    std::vector<uint64_t> codes_;  // parallel to events_, for the searches
};

}  // namespace calendars
