#pragma once
// The calendar's view as the settings file keeps it in [Top Block]: the
// zoom centre and the top-level block's position and size.
#include <cmath>

namespace settings {

struct t_view {
    double cen_x = 0, cen_y = 0, pos_x = 0, pos_y = 0, size_x = 100, size_y = 100;
};

// A saved view whose size is zero or less, or any of whose values is no
// finite number, cannot be scaled: such a view gives the default view.
inline bool view_is_usable(const t_view& v)
{
    for (double value : {v.cen_x, v.cen_y, v.pos_x, v.pos_y, v.size_x, v.size_y})
        if (!std::isfinite(value))
            return false;
    return v.size_x > 0 && v.size_y > 0;
}

}  // namespace settings
