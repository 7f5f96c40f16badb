#pragma once
// Titles of hour and quarter-hour blocks (also the hour caption of the
// date/time panel) on the 12- or 24-hour clock, and the place of a month's
// days on its grid of day cells.
#include <cstdint>
#include <string>

namespace calendar {

// "0900" on the 24-hour clock, "9 am" on the 12-hour clock; "ERROR" for an
// hour outside 0..23 on the 12-hour clock.
std::string hr_title(int32_t hour, bool use_24_hr_clock);
// "0915" on the 24-hour clock, "9:15 am" on the 12-hour clock.
std::string qtr_hr_title(int32_t hour, int32_t minute, bool use_24_hr_clock);

// The same titles made once for the run, as every display pass titles its
// hours and quarter-hours; a time no block has is made afresh (valid until
// the next such call on the thread).
const std::string& kept_hr_title(int32_t hour, bool use_24_hr_clock);
const std::string& kept_qtr_hr_title(int32_t hour, int32_t minute, bool use_24_hr_clock);

// The cells of a month's grid (seven columns, Sunday first) that hold its
// first and its last day.
struct t_month_cells {
    uint16_t first = 0;
    uint16_t last = 0;
    bool operator==(const t_month_cells&) const = default;
};
t_month_cells month_cells(int32_t year, int32_t month);

// The ISO 8601 week (1..53) of the Monday in row `row` (0..5) of the month's
// grid; that Monday may lie in the month before or after.
int32_t week_of_row(int32_t year, int32_t month, int32_t row);

}  // namespace calendar
