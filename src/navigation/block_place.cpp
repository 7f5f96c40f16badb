/*
 * Finds a block's middle in paint-box pixels by narrowing the mover's top-level rectangle through
 * year, month, day, hour and quarter, each a cell of its parent's grid. The first unset field ends
 * the descent, so a key with only year and month gives the month's middle.
 */
#include "navigation/block_place.h"

#include "calendar/titles.h"
#include "platform/datetime.h"

namespace navigation {

namespace {

struct t_rect {
    double x, y, w, h;
};

// Cell index of a cols x rows grid below the parent's title band, laid out
// as the display pass lays out its blocks.
t_rect cell(const t_rect& parent, int index, int cols, int rows)
{
    const double band = parent.h * 20 * 0.01;
    const double mx = parent.w * 0.016, my = parent.h * 0.016;
    const double w = (parent.w - mx * (cols + 1)) / cols;
    // Two margins lie above the first row, hence rows + 2. A 1000 x 1000 parent in 2 x 2 has a
    // band of 200, margins of 16 and cells of 476 x 368; index 3 starts at 508, 616.
    const double h = ((parent.h - band) - my * (rows + 2)) / rows;
    return {(parent.x + mx) + (w + mx) * (index % cols), (parent.y + my + my + band) + (h + my) * (index / cols), w,
            h};
}

bool in_range(int32_t value, int32_t first, int32_t last) { return value >= first && value <= last; }

}  // namespace

std::optional<std::pair<double, double>> block_middle(const t_block_mover& mover, const calendar::t_block_key& key,
                                                      int first_year)
{
    using calendar::unset;
    if (!in_range(key.yr, first_year, first_year + 3))
        return std::nullopt;
    t_rect r = cell({mover.get_pos_x(), mover.get_pos_y(), mover.get_size_x(), mover.get_size_y()},
                    key.yr - first_year, 2, 2);
    if (key.mth != unset) {
        if (!in_range(key.mth, 1, 12))
            return std::nullopt;
        r = cell(r, key.mth - 1, 4, 3);
        if (key.day != unset) {
            if (!in_range(key.day, 1, platform::days_in_month(key.yr, key.mth)))
                return std::nullopt;
            // The 1st sits at cell first: with first at 3, the 10th is index 12, column 5 of row
            // 1.
            r = cell(r, calendar::month_cells(key.yr, key.mth).first + key.day - 1, 7, 6);
            if (key.hr != unset) {
                if (!in_range(key.hr, 0, 23))
                    return std::nullopt;
                r = cell(r, key.hr, 6, 4);
                if (key.qtr_hr != unset) {
                    // Only quarter starts pass: 45 gives index 3.
                    if (!in_range(key.qtr_hr, 0, 59) || key.qtr_hr % 15 != 0)
                        return std::nullopt;
                    r = cell(r, key.qtr_hr / 15, 2, 2);
                }
            }
        }
    }
    return std::pair{r.x + r.w * 0.5, r.y + r.h * 0.5};
}

bool centre_block(t_block_mover& mover, const calendar::t_block_key& key, int first_year)
{
    const auto middle = block_middle(mover, key, first_year);
    if (!middle)
        return false;
    // The click shifts the calendar so that this point lands on the zoom centre, size unchanged.
    mover.click(middle->first, middle->second);
    return true;
}

}  // namespace navigation
