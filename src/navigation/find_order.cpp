#include "navigation/find_order.h"

#include <algorithm>

#include "calendar/block_place.h"
#include "calendar/block_time.h"
#include "calendar/level.h"
#include "navigation/block_place.h"

namespace navigation {

namespace {

// Each component one up, so that an unset one (a coarser block) sorts before
// every set value; the year's sign bit flipped, so that it sorts as unsigned.
uint64_t part(int32_t component) { return static_cast<uint64_t>(static_cast<uint8_t>(component + 1)); }

// The reference a step starts from: the middle block, or the quarter-hour of
// the present moment, after which come exactly the blocks that start later.
uint64_t reference_of(const calendar::t_block_key& middle, platform::t_date_time now)
{
    if (calendar::level_of(middle) >= 0)
        return find_order_key(middle);
    return find_order_key(calendar::key_of_moment(now));
}

std::vector<uint64_t> order_keys_of(const std::vector<calendar::t_block_key>& keys)
{
    std::vector<uint64_t> order;
    order.reserve(keys.size());
    for (const calendar::t_block_key& key : keys)
        order.push_back(find_order_key(key));
    return order;
}

}  // namespace

uint64_t find_order_key(const calendar::t_block_key& k)
{
    const uint64_t year = static_cast<uint32_t>(k.yr) ^ 0x80000000u;
    return year << 32 | part(k.mth) << 24 | part(k.day) << 16 | part(k.hr) << 8 | part(k.qtr_hr);
}

bool t_lit_blocks::lit(const calendar::t_block_key& key) const
{
    return std::binary_search(keys_.begin(), keys_.end(), find_order_key(key));
}

uint64_t enclosing_order_key(uint64_t order_key, int level)
{
    // The year and one byte per finer component: a coarser block has the
    // finer bytes zero, the form of an unset component.
    constexpr uint64_t masks[calendar::level_count] = {0xFFFFFFFF00000000u, 0xFFFFFFFFFF000000u,
                                                       0xFFFFFFFFFFFF0000u, 0xFFFFFFFFFFFFFF00u,
                                                       0xFFFFFFFFFFFFFFFFu};
    return order_key & masks[level];
}

t_find_order::t_find_order(std::vector<calendar::t_block_key> found)
    : t_find_order(found, order_keys_of(found))
{
}

t_find_order::t_find_order(std::vector<calendar::t_block_key> found, std::vector<uint64_t> order)
    : found_(std::move(found)), order_(std::move(order))
{
    // In find order a block's enclosing blocks come before it, and each is
    // added once, the first time one of its blocks comes: the lit keys come
    // out in order without a sort. A block differs from the one before in
    // its enclosing blocks from the coarsest that differs down.
    lit_.keys_.reserve(order_.size() * 2);
    uint64_t previous = 0;
    bool first = true;
    for (size_t i = 0; i < order_.size(); ++i) {
        const uint64_t key = order_[i];
        const int level = calendar::level_of(found_[i]);
        for (int l = 0; l <= level; ++l) {
            const uint64_t enclosing = enclosing_order_key(key, l);
            if (!first && enclosing_order_key(previous, l) == enclosing)
                continue;
            lit_.keys_.push_back(enclosing);
        }
        previous = key;
        first = false;
    }
}

size_t t_find_order::first_after(const calendar::t_block_key& middle, platform::t_date_time now) const
{
    const uint64_t reference = reference_of(middle, now);
    return static_cast<size_t>(std::upper_bound(order_.begin(), order_.end(), reference) - order_.begin());
}

size_t t_find_order::ahead(const calendar::t_block_key& middle, platform::t_date_time now) const
{
    return order_.size() - first_after(middle, now);
}

std::optional<t_find_step> t_find_order::step(const calendar::t_block_key& middle, platform::t_date_time now,
                                              bool forward) const
{
    if (found_.empty())
        return std::nullopt;
    if (forward) {
        const size_t next = first_after(middle, now);
        if (next == found_.size())
            return t_find_step{found_.front(), true};
        return t_find_step{found_[next], false};
    }
    const uint64_t reference = reference_of(middle, now);
    const size_t before = static_cast<size_t>(std::lower_bound(order_.begin(), order_.end(), reference) -
                                              order_.begin());
    if (before == 0)
        return t_find_step{found_.back(), true};
    return t_find_step{found_[before - 1], false};
}

bool show_found_block(t_block_mover& mover, const calendar::t_block_key& key, int first_year)
{
    const int level = calendar::level_of(key);
    if (level < 0 || !block_middle(mover, key, first_year))
        return false;
    mover.jump_magnify(level);
    return centre_block(mover, key, first_year);
}

}  // namespace navigation
