#pragma once
// Reals become integers by the nearest integer, exact halves to the even one,
// and saturate at the ends of the integer range instead of wrapping; a value
// that is no number gives 0.
#include <cmath>
#include <cstdint>
#include <limits>

namespace platform {

inline int32_t round_int(double value)
{
    if (std::isnan(value))
        return 0;
    const double r = std::nearbyint(value);  // the default rounding mode ties to even
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

}  // namespace platform
