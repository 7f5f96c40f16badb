#pragma once
// Where a block lies: its cell chain placed from a top-level block at (0, 0)
// of size s, so that tests can centre a pass on any block.
#include <utility>

#include "calendar/blocks.h"
#include "calendar/titles.h"

namespace test_support {

struct t_block_rect {
    double x, y, w, h;
};

inline t_block_rect rect_of(calendar::t_pass& pass, const calendar::t_block_key& key, double s, int first_year)
{
    using calendar::unset;
    t_block_rect r{0, 0, s, s};
    const auto cell = [&](int index, int cols, int rows) {
        const calendar::t_block b(pass, index, r.x, r.y, r.w, r.h, cols, rows);
        r = {b.pos_x, b.pos_y, b.size_x, b.size_y};
    };
    cell(key.yr - first_year, 2, 2);
    if (key.mth != unset)
        cell(key.mth - 1, 4, 3);
    if (key.day != unset)
        cell(calendar::month_cells(key.yr, key.mth).first + key.day - 1, 7, 6);
    if (key.hr != unset)
        cell(key.hr, 6, 4);
    if (key.qtr_hr != unset)
        cell(key.qtr_hr / 15, 2, 2);
    return r;
}

inline std::pair<double, double> centre_of(calendar::t_pass& pass, const calendar::t_block_key& key, double s,
                                           int first_year)
{
    const t_block_rect r = rect_of(pass, key, s, first_year);
    return {r.x + r.w * 0.5, r.y + r.h * 0.5};
}

}  // namespace test_support
