#pragma once
// Where a date's month and day blocks lie, as parts of a top-level block of
// size 1 whose first year is this year: the benchmarks centre their views on
// them with the calendar's own block geometry.
#include <QDate>

#include "calendar/block_geometry.h"

namespace bench {

using t_cell = calendar::t_cell;

// Child i of a parent with a cols x rows grid.
inline t_cell child(const t_cell& p, int i, int cols, int rows)
{
    return calendar::cell_in(i, p.x, p.y, p.w, p.h, cols, rows);
}

inline t_cell month_cell(QDate date)
{
    const t_cell unit{0, 0, 1, 1};
    const t_cell year = child(unit, date.year() - QDate::currentDate().year(), 2, 2);
    return child(year, date.month() - 1, 4, 3);
}

inline t_cell day_cell(QDate date)
{
    const int first_cell = QDate(date.year(), date.month(), 1).dayOfWeek() % 7;  // 0 = Sunday
    return child(month_cell(date), first_cell + date.day() - 1, 7, 6);
}

}  // namespace bench
