#pragma once
// What the display pass leaves for the window about the block at the middle:
// its key, the date/time panel's labels and its message. The centre tracker
// fills it; the window shows it.
#include <string>

#include "calendar/block_key.h"

namespace calendar {

struct t_centre_view {
    t_block_key centre_blk_key;
    std::string year_label;
    std::string month_label;
    std::string day_label;
    std::string hour_label;
    std::string message;
};

}  // namespace calendar
