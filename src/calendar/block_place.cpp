#include "calendar/block_place.h"

#include "calendar/block_time.h"
#include "calendar/level.h"
#include "calendar/titles.h"

namespace calendar {

namespace {

// The title band's share of a parent's height, in per cent, and the
// margins' of its sides.
constexpr double title_band_percent = 20;
constexpr double margin_share = 0.016;

struct t_grid {
    int32_t cols, rows;
};
// The grids of the children of the top-level block, a year, a month, a day
// and an hour.
constexpr t_grid grids[level_count] = {{2, 2}, {4, 3}, {7, 6}, {6, 4}, {2, 2}};
constexpr int32_t years_shown = 4;
constexpr int32_t minutes_per_qtr_hr = 15;

}  // namespace

t_cell cell_in(int32_t i, double px, double py, double pw, double ph, int32_t cols, int32_t rows)
{
    // In this order of operations, to the last bit: the drawn blocks lie here.
    const double title_band = ph * title_band_percent * 0.01;
    const double margin_x = pw * margin_share;
    const double margin_y = ph * margin_share;
    t_cell c;
    c.w = (pw - margin_x * (cols + 1)) / cols;
    c.h = ((ph - title_band) - margin_y * (rows + 2)) / rows;
    c.x = (px + margin_x) + (c.w + margin_x) * (i % cols);
    c.y = (py + margin_y + margin_y + title_band) + (c.h + margin_y) * (i / cols);
    return c;
}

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
        cell = cell_in(index, cell.x, cell.y, cell.w, cell.h, grids[l].cols, grids[l].rows);
    }
    return cell;
}

t_block_key key_at_level(const t_block_key& key, int level)
{
    t_block_key cut = key;
    int32_t* parts[level_count] = {&cut.yr, &cut.mth, &cut.day, &cut.hr, &cut.qtr_hr};
    for (int l = level + 1; l < level_count; ++l)
        *parts[l] = -1;
    return cut;
}

}  // namespace calendar
