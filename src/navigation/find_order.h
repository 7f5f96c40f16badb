#pragma once
// The blocks a find has found, in the order Enter and F3 visit them, and the
// blocks lit for it: every found block and every block whose time holds one.
// Made once per search, before painting; the display pass only looks a block
// up in it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "calendar/block_key.h"
#include "navigation/block_mover.h"
#include "platform/datetime.h"

namespace navigation {

// A block's place in the find order: by start time, and of blocks that start
// together the coarser first (a year before its January, January before its
// first day). Defined for keys of blocks the calendar draws.
uint64_t find_order_key(const calendar::t_block_key& key);
// The find order key of the block of the level (0 year .. 4 quarter-hour)
// that holds the block of this find order key.
uint64_t enclosing_order_key(uint64_t order_key, int level);

// The lit blocks, looked up once per drawn block.
class t_lit_blocks {
public:
    bool lit(const calendar::t_block_key& key) const;
    bool empty() const { return keys_.empty(); }
    size_t size() const { return keys_.size(); }

private:
    friend class t_find_order;
    std::vector<uint64_t> keys_;  // in find order, each once
};

struct t_find_step {
    calendar::t_block_key key;
    // The step went past the last found block to the first (or, backwards,
    // past the first to the last).
    bool wrapped = false;
};

class t_find_order {
public:
    t_find_order() = default;
    // found: the keys of the found blocks, each a block the calendar draws,
    // in find order and each once.
    explicit t_find_order(std::vector<calendar::t_block_key> found);
    // The same with each key's find_order_key beside it, as an index keeps them.
    t_find_order(std::vector<calendar::t_block_key> found, std::vector<uint64_t> order);

    size_t count() const { return found_.size(); }
    const std::vector<calendar::t_block_key>& found() const { return found_; }
    const t_lit_blocks& lit() const { return lit_; }

    // How many found blocks come after the reference: the block at the
    // middle, or, when the middle names no block, the present moment.
    size_t ahead(const calendar::t_block_key& middle, platform::t_date_time now) const;
    // The next found block after the reference (forward) or the last one
    // before it; past either end the other end, said so. None when nothing
    // was found.
    std::optional<t_find_step> step(const calendar::t_block_key& middle, platform::t_date_time now,
                                    bool forward) const;

private:
    size_t first_after(const calendar::t_block_key& middle, platform::t_date_time now) const;

    std::vector<calendar::t_block_key> found_;
    std::vector<uint64_t> order_;  // find_order_key of each found block
    t_lit_blocks lit_;
};

// Brings the block of key to the middle at its own level, as the Level
// menu's jump to that level and a click on the block would. False (and
// nothing moved) when the block is not among the years drawn.
bool show_found_block(t_block_mover& mover, const calendar::t_block_key& key, int first_year);

}  // namespace navigation
