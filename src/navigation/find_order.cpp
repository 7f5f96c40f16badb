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

t_find_order::t_find_order(std::vector<calendar::t_block_key> found) : found_(std::move(found))
{
    order_.reserve(found_.size());
    // In find order a block's enclosing blocks come before it, and each is
    // added once, the first time one of its blocks comes: the lit keys come
    // out in order without a sort.
    std::optional<uint64_t> last_of_level[calendar::level_count];
    for (const calendar::t_block_key& key : found_) {
        order_.push_back(find_order_key(key));
        const int level = calendar::level_of(key);
        for (int l = 0; l <= level; ++l) {
            const uint64_t enclosing = find_order_key(calendar::key_at_level(key, l));
            if (last_of_level[l] == enclosing)
                continue;
            lit_.keys_.push_back(enclosing);
            last_of_level[l] = enclosing;
            for (int finer = l + 1; finer < calendar::level_count; ++finer)
                last_of_level[finer].reset();
        }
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
