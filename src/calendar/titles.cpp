#include "calendar/titles.h"

#include <cstdio>

#include <QDate>

#include "platform/datetime.h"

namespace calendar {

namespace {

// Every title fits in the short-string buffer, so building one never allocates.
constexpr const char* error_title = "ERROR";

template <typename... A>
std::string formatted(const char* format, A... args)
{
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
    const QDate monday = QDate(year, month, 1).addDays(monday_cell - month_cells(year, month).first);
    return monday.weekNumber();
}

}  // namespace calendar
