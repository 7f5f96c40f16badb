/*
 * Finds a block's rectangle by descending from the top-level block one level at a time, each step
 * replacing the cell by one of its children until the key's finest level is reached. A part that
 * is out of range ends the descent with nothing. A second function shortens keys to a coarser
 * level.
 */
#include "calendar/block_place.h"

#include "calendar/block_time.h"
#include "calendar/level.h"
#include "calendar/titles.h"

namespace calendar {

std::optional<t_cell> block_cell(const t_block_key& key, int32_t first_year, const t_cell& top)
{
    const int level = level_of(key);
    if (level < 0)
        return std::nullopt;
    const int32_t parts[level_count] = {key.yr, key.mth, key.day, key.hr, key.qtr_hr};
    t_cell cell = top;
    for (int l = 0; l <= level; ++l) {
        if (parts[l] == -1)
            return std::nullopt;  // a gap above the finest set component
        int32_t index = 0;
        switch (l) {
        case level_year:
            index = key.yr - first_year;
            if (index < 0 || index >= years_shown)
                return std::nullopt;
            break;
        case level_month:
            if (key.mth < 1 || key.mth > 12)
                return std::nullopt;
            index = key.mth - 1;
            break;
        case level_day: {
            const t_month_cells cells = month_cells(key.yr, key.mth);
            // Days are counted from the cell of the month's first day: with first = 3, day 5 takes
            // index 7.
            index = cells.first + key.day - 1;
            if (key.day < 1 || index > cells.last)
                return std::nullopt;
            break;
        }
        case level_hour:
            if (key.hr < 0 || key.hr > 23)
                return std::nullopt;
            index = key.hr;
            break;
        default:
            if (key.qtr_hr < 0 || key.qtr_hr > 45 || key.qtr_hr % minutes_per_qtr_hr != 0)
                return std::nullopt;
            index = key.qtr_hr / minutes_per_qtr_hr;
            break;
        }
        // The cell just found is the parent of the next step. Hour 10 in the 6 x 4 grid takes
        // column 4 of row 1.
        cell = cell_in(index, cell.x, cell.y, cell.w, cell.h, child_grid[l].cols, child_grid[l].rows);
    }
    return cell;
}

t_block_key key_at_level(const t_block_key& key, int level)
{
    t_block_key cut = key;
    int32_t* parts[level_count] = {&cut.yr, &cut.mth, &cut.day, &cut.hr, &cut.qtr_hr};
    // A level of -1 unsets everything; a lower one would index before the array.
    for (int l = level + 1; l < level_count; ++l)
        *parts[l] = -1;
    return cut;
}

}  // namespace calendar
