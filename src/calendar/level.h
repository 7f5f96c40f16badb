#pragma once
// The five calendar levels and the top-level block sizes from which each is
// drawn (at the default messages font size) and to which the level jumps go.
#include <array>

namespace calendar {

enum t_level : int { level_year = 0, level_month = 1, level_day = 2, level_hour = 3, level_qtr_hour = 4 };
inline constexpr int level_count = 5;

inline constexpr std::array<double, level_count> level_size = {175, 500, 4800, 26600, 95000};

// Display thresholds grow with the messages font size: size / 9 of the table.
inline double display_threshold(int level, int messages_font_size)
{
    return level_size[level] * messages_font_size * (1.0 / 9.0);
}

// The finest level the display pass draws at a top-level block of this size
// (a level is drawn once either side reaches its threshold); -1 below the years.
inline int finest_level_drawn(double size_x, double size_y, int messages_font_size)
{
    int finest = -1;
    for (int level = 0; level < level_count; ++level)
        if (size_x >= display_threshold(level, messages_font_size) ||
            size_y >= display_threshold(level, messages_font_size))
            finest = level;
    return finest;
}

}  // namespace calendar
