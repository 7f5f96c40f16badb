/*
 * Checks the platform helpers for dates, times, locale names, the program folder and rounding
 * against tables of expected values. A moment is one double, whole days plus the time as a
 * fraction of a day, so the results of encode_date and encode_time are added, and decode_date and
 * decode_time each read their part of the sum. The test clock and test locale outlast the call
 * that sets them, so a test hands back nullopt before it ends, or later tests in the same process
 * would see them.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QTime>

#include "platform/datetime.h"
#include "platform/error.h"
#include "platform/locale_names.h"
#include "platform/program_folder.h"
#include "platform/rounding.h"

using namespace platform;

TEST(DateTime, DaysCountFromTheThirtiethOfDecember1899)
{
    // Day 0 is 30 December 1899, so 1 January 1900 is 2, and earlier dates count below zero. The
    // last two rows are the ends of the accepted years, 1 to 9999.
    const struct {
        int y, m, d;
        double days;
    } rows[] = {{1899, 12, 30, 0}, {1900, 1, 1, 2}, {2000, 3, 3, 36588}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465}};
    for (const auto& r : rows) {
        EXPECT_EQ(encode_date(r.y, r.m, r.d), r.days) << r.y;
        const t_date back = decode_date(r.days);
        EXPECT_EQ(back.year, r.y);
        EXPECT_EQ(back.month, r.m);
        EXPECT_EQ(back.day, r.d);
    }
}

TEST(DateTime, InvalidDatesAndTimesRaiseTheLibraryTexts)
{
    // 2100 is refused a 29 February because a century year is a leap year only if 400 divides it;
    // 2000 passes below.
    const struct {
        int y, m, d;
    } bad_dates[] = {{0, 1, 1}, {10000, 1, 1}, {1997, 0, 1}, {1997, 13, 1}, {1997, 4, 31}, {1997, 2, 29}, {2100, 2, 29}, {0, 0, 0}};
    for (const auto& b : bad_dates) {
        try {
            encode_date(b.y, b.m, b.d);
            ADD_FAILURE() << b.y << "-" << b.m << "-" << b.d;
        } catch (const t_error& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to date encode");
        }
    }
    EXPECT_NO_THROW(encode_date(2000, 2, 29));
    // Hour 24 is an error, not midnight of the next day.
    for (auto [h, m] : {std::pair{24, 0}, {-1, 0}, {0, 60}, {0, -1}}) {
        try {
            encode_time(h, m, 0, 0);
            ADD_FAILURE() << h << ":" << m;
        } catch (const t_error& e) {
            EXPECT_STREQ(e.what(), "Invalid argument to time encode");
        }
    }
}

TEST(DateTime, TimeOfDayRoundTrips)
{
    // The sum is about 35435.42188. Such a fraction is not exact in a double, so a decoder that
    // cut instead of rounding could give 249 milliseconds.
    const double t = encode_date(1997, 1, 5) + encode_time(10, 7, 30, 250);
    const t_time back = decode_time(t);
    EXPECT_EQ(back.hour, 10);
    EXPECT_EQ(back.minute, 7);
    EXPECT_EQ(back.second, 30);
    EXPECT_EQ(back.msec, 250);
    EXPECT_EQ(decode_date(t).day, 5);
}

TEST(DateTime, WeekdaysCountFromSunday)
{
    EXPECT_EQ(day_of_week(1997, 2, 1), 6);   // Saturday
    EXPECT_EQ(day_of_week(1997, 6, 1), 0);   // Sunday
    EXPECT_EQ(day_of_week(2000, 2, 1), 2);   // Tuesday
    EXPECT_EQ(day_of_week(1899, 12, 30), 6);
    // The day number is negative here, -693593. Day 0 is a Saturday, 6, so the weekday is (days +
    // 6) modulo 7; C++'s % gives -6 for this date, which has to be brought up to 1.
    EXPECT_EQ(day_of_week(1, 1, 1), 1);      // Monday, proleptic Gregorian
}

TEST(DateTime, TheTestClockReplacesTheSystemClock)
{
    const double moment = encode_date(1997, 1, 5) + encode_time(10, 7, 0, 0);
    set_test_clock(moment);
    EXPECT_EQ(now(), moment);
    set_test_clock(std::nullopt);
    EXPECT_GT(now(), encode_date(2020, 1, 1));
}

TEST(Locale, TestLocaleGivesEnglishShortNames)
{
    set_test_locale(t_test_locale{true});
    // Months count from 1 but weekdays from 0, as day_of_week returns them.
    EXPECT_EQ(short_month_name(3), "Mar");
    EXPECT_EQ(short_day_name(0), "Sun");
    EXPECT_EQ(short_day_name(3), "Wed");
    EXPECT_TRUE(system_uses_24_hr_clock());
    set_test_locale(t_test_locale{false});
    EXPECT_FALSE(system_uses_24_hr_clock());
    set_test_locale(std::nullopt);
}

TEST(Locale, LogTimesHoldTheTimeOfDayAloneInEveryLocale)
{
    // Long time formats that carry a time zone in brackets, a comma before it,
    // or a day-period field Qt cannot print.
    const struct {
        const char* locale;
        const char* shown;
    } rows[] = {
        {"zh_TW", "\u4e0b\u53486:53:08"},   // "Bh:mm:ss [t]": the locale's own pm word
        {"en_US", "6:53:08 PM"},
        {"de_DE", "18:53:08"},
        {"zh_CN", "18:53:08"},            // zone in front
        {"fa_IR", "\u06f1\u06f8:\u06f5\u06f3:\u06f0\u06f8"},   // zone in parentheses
        {"sq_AL", "6:53:08 E PASDITES"},  // comma before the zone
        {"bg_BG", "18:53:08 \u0447."},       // a quoted literal is kept
    };
    // The expected texts rest on Qt's own locale data, including native digits as for fa_IR.
    for (const auto& r : rows) {
        const QLocale locale{QString::fromLatin1(r.locale)};
        const QString shown = locale.toString(QTime(18, 53, 8), time_of_day_format(locale));
        EXPECT_EQ(shown.toStdString(), QString::fromUtf8(r.shown).toStdString()) << r.locale;
    }
    // Across every locale Qt knows: never a zone, a stray field letter or brackets.
    for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript,
                                                           QLocale::AnyTerritory)) {
        const QString format = time_of_day_format(locale);
        const QString shown = locale.toString(QTime(18, 53, 8), format);
        EXPECT_FALSE(format.contains(QLatin1Char('t')) || format.contains(QLatin1Char('B')))
            << locale.name().toStdString() << " " << format.toStdString();
        // Looking for the letters in the format is not enough: a zone taken out could leave its
        // brackets behind, so the printed text is searched too.
        for (const char* stray : {"[", "]", "(", ")", "UTC", "GMT"})
            EXPECT_FALSE(shown.contains(QLatin1String(stray))) << locale.name().toStdString() << " " << shown.toStdString();
    }
}

// The slash is kept, so a file name can be appended directly; a path without a slash gives an
// empty folder, and the name then stands alone.
TEST(ProgramFolder, IsTheExecutablePathCutAfterItsLastSlash)
{
    EXPECT_EQ(folder_of("/opt/quillmere/quillmere"), "/opt/quillmere/");
    EXPECT_EQ(folder_of("/quillmere"), "/");
    EXPECT_EQ(folder_of("quillmere"), "");
    EXPECT_EQ(folder_of("/a/b/"), "/a/b/");
}

// 1.5 and 2.5 both give 2. 1e12 does not fit 32 bits, and a plain cast of such a double is
// undefined in C++, so the result must stop at the nearer limit.
TEST(Rounding, HalvesGoToTheEvenIntegerAndHugeValuesSaturate)
{
    const struct {
        double value;
        int32_t expected;
    } rows[] = {{-0.5, 0}, {0.5, 0}, {1.5, 2}, {2.5, 2}, {-1.5, -2}, {316.4, 316}, {1e12, INT32_MAX}, {-1e12, INT32_MIN}};
    for (const auto& r : rows)
        EXPECT_EQ(round_int(r.value), r.expected) << r.value;
}
