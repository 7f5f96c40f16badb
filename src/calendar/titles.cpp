/*
 * Makes the captions of hours and quarter-hours on both clocks and places a month's days on a
 * Sunday-first grid. The plain title functions format a new string at each call; the kept ones
 * look up a table filled by those same functions on first use, and fall back to a per-thread
 * string for times outside it. The month functions share nothing with the titles.
 */
#include "calendar/titles.h"

#include <cstdio>

#include <QDate>

#include "calendar/block_geometry.h"
#include "platform/datetime.h"

namespace calendar {

namespace {

// Every title fits in the short-string buffer, so building one never allocates.
constexpr const char* error_title = "ERROR";

template <typename... A>
std::string formatted(const char* format, A... args)
{
    // snprintf returns the length the whole text would need, so a result of 48 or more is cut back
    // to the 47 characters that fit; an error gives an empty string.
    char buf[48];
    const int n = std::snprintf(buf, sizeof buf, format, args...);
    return std::string(buf, n < 0 ? 0 : (n < int(sizeof buf) ? n : int(sizeof buf) - 1));
}

}  // namespace

std::string hr_title(int32_t hour, bool use_24_hr_clock)
{
    if (use_24_hr_clock)
        return formatted("%.2d00", hour);
    if (hour == 0)
        return "12 am";
    if (hour >= 1 && hour <= 11)
        return formatted("%d am", hour);
    if (hour == 12)
        return "12 pm";
    if (hour >= 13 && hour <= 23)
        return formatted("%d pm", hour - 12);
    return error_title;
}

std::string qtr_hr_title(int32_t hour, int32_t minute, bool use_24_hr_clock)
{
    if (use_24_hr_clock)
        return formatted("%.2d%.2d", hour, minute);
    if (hour == 0)
        return formatted("%s%.2d%s", "12:", minute, " am");
    if (hour >= 1 && hour <= 11)
        return formatted("%d%s%.2d%s", hour, ":", minute, " am");
    if (hour == 12)
        return formatted("%s%.2d%s", "12:", minute, " pm");
    if (hour >= 13 && hour <= 23)
        return formatted("%d%s%.2d%s", hour - 12, ":", minute, " pm");
    return error_title;
}

namespace {

constexpr int hours_per_day = 24;
constexpr int quarters_per_hour = 4;

struct t_kept_titles {
    // [clock][hour] and [clock][hour * 4 + quarter], clock 1 the 24-hour one.
    std::string hours[2][hours_per_day];
    std::string quarters[2][hours_per_day * quarters_per_hour];

    // Must call the plain title functions: the kept ones would enter this table's initialisation
    // again.
    t_kept_titles()
    {
        for (int clock = 0; clock < 2; ++clock)
            for (int h = 0; h < hours_per_day; ++h) {
                hours[clock][h] = hr_title(h, clock == 1);
                // Hour 9, quarter 3 goes to slot 9 * 4 + 3 = 39.
                for (int q = 0; q < quarters_per_hour; ++q)
                    quarters[clock][h * quarters_per_hour + q] = qtr_hr_title(h, q * minutes_per_qtr_hr, clock == 1);
            }
    }
};

const t_kept_titles& kept_titles()
{
    static const t_kept_titles titles;
    return titles;
}

// Both kept functions share this string, so a second call outside the table changes the text
// behind an earlier reference.
std::string& unkept_title()
{
    thread_local std::string title;
    return title;
}

}  // namespace

const std::string& kept_hr_title(int32_t hour, bool use_24_hr_clock)
{
    if (hour >= 0 && hour < hours_per_day)
        return kept_titles().hours[use_24_hr_clock ? 1 : 0][hour];
    return unkept_title() = hr_title(hour, use_24_hr_clock);
}

const std::string& kept_qtr_hr_title(int32_t hour, int32_t minute, bool use_24_hr_clock)
{
    // The sign of the minute needs its own test: a negative multiple of a quarter also leaves
    // remainder 0 and would index before the hour's slots.
    if (hour >= 0 && hour < hours_per_day && minute >= 0 && minute % minutes_per_qtr_hr == 0 &&
        minute / minutes_per_qtr_hr < quarters_per_hour)
        return kept_titles().quarters[use_24_hr_clock ? 1 : 0][hour * quarters_per_hour + minute / minutes_per_qtr_hr];
    return unkept_title() = qtr_hr_title(hour, minute, use_24_hr_clock);
}

t_month_cells month_cells(int32_t year, int32_t month)
{
    const int first = platform::day_of_week(year, month, 1);
    const int last = first + platform::days_in_month(year, month) - 1;
    return {static_cast<uint16_t>(first), static_cast<uint16_t>(last)};
}

int32_t week_of_row(int32_t year, int32_t month, int32_t row)
{
    // The grid starts on Sunday: the row's Monday is its second cell.
    constexpr int32_t days_per_row = 7;
    const int32_t monday_cell = row * days_per_row + 1;
    // With the 1st in cell 3, row 0 has its Monday in cell 1, so -2 days are added and the date
    // falls in the month before.
    const QDate monday = QDate(year, month, 1).addDays(monday_cell - month_cells(year, month).first);
    return monday.weekNumber();
}

}  // namespace calendar
