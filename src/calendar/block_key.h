#pragma once
// The identity of a calendar block and the key of every message attached to
// it: year, month, day, hour and the start minute of the quarter-hour, each
// finer component than the block's level being unset (-1).
#include <cstdint>

namespace calendar {

inline constexpr int32_t unset = -1;

struct t_block_key {
    int32_t yr = unset;
    int32_t mth = unset;
    int32_t day = unset;
    int32_t hr = unset;
    int32_t qtr_hr = unset;
    bool operator==(const t_block_key&) const = default;
};

}  // namespace calendar
