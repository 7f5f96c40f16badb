#pragma once
// The geometry every block shares: the grid its children fill, the title
// band above them and the margins between them. The display pass draws its
// blocks, and the window finds them, with these numbers alone, so that a
// block is found where it is drawn.
#include <array>
#include <cstdint>

#include "calendar/level.h"

namespace calendar {

struct t_cell {
    double x = 0, y = 0, w = 0, h = 0;
    double centre_x() const { return x + w * 0.5; }
    double centre_y() const { return y + h * 0.5; }
};

struct t_grid {
    int32_t cols, rows;
};

// The grids the blocks of each level fill inside their parent: the years in
// the top-level block, the months in a year, the days in a month, the hours
// in a day and the quarter-hours in an hour.
inline constexpr std::array<t_grid, level_count> child_grid = {{{2, 2}, {4, 3}, {7, 6}, {6, 4}, {2, 2}}};
inline constexpr int32_t years_shown = child_grid[level_year].cols * child_grid[level_year].rows;
inline constexpr int32_t minutes_per_qtr_hr = 15;

// The title band's share of a parent's height, in per cent, and the margins'
// share of its sides.
inline constexpr double title_band_percent = 20;
inline constexpr double margin_share = 0.016;

// A parent's title band and margins, in the one order of operations that
// every block is placed and drawn with.
inline double title_band_of(double parent_h) { return parent_h * title_band_percent * 0.01; }
inline double margin_of(double parent_side) { return parent_side * margin_share; }

// Cell index of a cols x rows grid inside the parent rectangle, below the
// parent's title band.
t_cell cell_in(int32_t index, double px, double py, double pw, double ph, int32_t cols, int32_t rows);

}  // namespace calendar
