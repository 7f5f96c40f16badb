#include <gtest/gtest.h>

#include "calendar/titles.h"

using namespace calendar;

namespace {

struct t_title_case {
    int hour;
    int minute;  // -1: the hour title
    bool use_24;
    const char* text;
};

const t_title_case title_cases[] = {
    // 12-hour clock: midnight and noon are 12, the hour has no leading zero.
    {0, -1, false, "12 am"},
    {1, -1, false, "1 am"},
    {11, -1, false, "11 am"},
    {12, -1, false, "12 pm"},
    {13, -1, false, "1 pm"},
    {23, -1, false, "11 pm"},
    {24, -1, false, "ERROR"},
    {-1, -1, false, "ERROR"},
    {0, 0, false, "12:00 am"},
    {0, 45, false, "12:45 am"},
    {9, 0, false, "9:00 am"},
    {9, 45, false, "9:45 am"},
    {12, 0, false, "12:00 pm"},
    {12, 15, false, "12:15 pm"},
    {12, 30, false, "12:30 pm"},
    {13, 0, false, "1:00 pm"},
    {23, 45, false, "11:45 pm"},
    {24, 0, false, "ERROR"},
    // 24-hour clock: two digits each, no separator and no range check.
    {0, -1, true, "0000"},
    {9, -1, true, "0900"},
    {23, -1, true, "2300"},
    {24, -1, true, "2400"},
    {0, 0, true, "0000"},
    {9, 15, true, "0915"},
    {12, 30, true, "1230"},
    {23, 45, true, "2345"},
};

}  // namespace

TEST(Titles, HourAndQuarterHourTitlesOnBothClocks)
{
    for (const t_title_case& c : title_cases) {
        const std::string got =
            c.minute < 0 ? hr_title(c.hour, c.use_24) : qtr_hr_title(c.hour, c.minute, c.use_24);
        EXPECT_EQ(got, c.text) << "hour " << c.hour << " minute " << c.minute << " 24h " << c.use_24;
        const std::string kept =
            c.minute < 0 ? kept_hr_title(c.hour, c.use_24) : kept_qtr_hr_title(c.hour, c.minute, c.use_24);
        EXPECT_EQ(kept, c.text) << "kept: hour " << c.hour << " minute " << c.minute << " 24h " << c.use_24;
    }
}

// The titles made once are those made each time, for every hour and quarter
// on both clocks, and times no block has are made as ever.
TEST(Titles, KeptTitlesAreTheTitlesOfEveryHourAndQuarter)
{
    for (const bool use_24 : {false, true})
        for (int hour = -2; hour <= 25; ++hour) {
            EXPECT_EQ(kept_hr_title(hour, use_24), hr_title(hour, use_24)) << hour << " " << use_24;
            for (const int minute : {-15, 0, 7, 15, 30, 45, 60})
                EXPECT_EQ(kept_qtr_hr_title(hour, minute, use_24), qtr_hr_title(hour, minute, use_24))
                    << hour << ":" << minute << " " << use_24;
        }
}

TEST(Titles, MonthCellsPlaceTheFirstAndLastDay)
{
    struct t_case {
        int year, month;
        // Cells count from 0 at the first row's Sunday, and last = first + days - 1. August 1998
        // starts on a Saturday: 6 + 31 - 1 = 36, past cell 34 where the fifth row ends.
        t_month_cells cells;
        const char* why;
    };
    const t_case cases[] = {
        {1997, 2, {6, 33}, "starts on a Saturday"},
        {2000, 2, {2, 30}, "leap year divisible by 400"},
        {2100, 2, {1, 28}, "century that is no leap year"},
        {1997, 6, {0, 29}, "starts on a Sunday"},
        {1998, 8, {6, 36}, "needs the sixth row"},
        {1997, 1, {3, 33}, "starts on a Wednesday"},
        {1999, 2, {1, 28}, "common February"},
        {1996, 2, {4, 32}, "leap year divisible by 4"},
        {1997, 12, {1, 31}, "December"},
    };
    for (const t_case& c : cases)
        EXPECT_EQ(month_cells(c.year, c.month), c.cells) << c.year << "-" << c.month << ": " << c.why;
}

// The ISO week beside a row is that of the row's Monday, the grid's second
// cell, which may lie in the month before or after: the weeks where the ISO
// year and the calendar year part.
TEST(WeekOfRow, IsTheIsoWeekOfTheRowsMondayAcrossTheYearsEdges)
{
    const struct {
        int32_t year, month, row, week;
        const char* why;
    } rows[] = {
        {2026, 12, 0, 49, "Monday 30 November, in the month before"},
        {2026, 12, 4, 53, "Monday 28 December: 2026 has 53 weeks (it began on a Thursday)"},
        {2027, 1, 0, 53, "the same Monday seen from January 2027"},
        {2027, 1, 1, 1, "Monday 4 January 2027 begins week 1"},
        {2024, 12, 4, 1, "Monday 30 December 2024 is in week 1 of 2025"},
        {2025, 12, 4, 1, "Monday 29 December 2025 is in week 1 of 2026"},
        {2020, 12, 4, 53, "2020 began on a Wednesday of a leap year: 53 weeks"},
        {2027, 2, 0, 5, "a month that begins on a Monday"},
        {2026, 3, 5, 15, "Monday 6 April, in the month after"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(week_of_row(r.year, r.month, r.row), r.week) << r.year << "-" << r.month << " row " << r.row << ": " << r.why;
}
