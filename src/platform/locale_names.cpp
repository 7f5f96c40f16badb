#include "platform/locale_names.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace platform {

namespace {

std::optional<t_test_locale> test_locale;

QLocale user_locale()
{
    return test_locale ? QLocale::c() : QLocale::system();
}

// The long time format without its time-zone field: the log and the panel show
// the wall-clock time alone, as the system's own long time format does.
QString long_time_format(const QLocale& locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    static const QRegularExpression zone(QStringLiteral("\\s*\\bt+\\b"));
    format.remove(zone);
    return format.trimmed();
}

}  // namespace

std::string short_month_name(int month)
{
    return user_locale().monthName(month, QLocale::ShortFormat).toStdString();
}

std::string short_day_name(int weekday)
{
    // Qt counts Monday 1 .. Sunday 7.
    const int qt_day = weekday == 0 ? 7 : weekday;
    return user_locale().dayName(qt_day, QLocale::ShortFormat).toStdString();
}

bool system_uses_24_hr_clock()
{
    if (test_locale)
        return test_locale->use_24_hr_clock;
    const QString format = QLocale::system().timeFormat(QLocale::ShortFormat);
    if (format.isEmpty())
        return false;
    return !format.contains(QLatin1Char('a'), Qt::CaseInsensitive);
}

std::string format_short_date_long_time(const QDateTime& moment)
{
    const QLocale locale = user_locale();
    const QString date = locale.toString(moment.date(), QLocale::ShortFormat);
    const QString time = locale.toString(moment.time(), long_time_format(locale));
    return (date + QLatin1Char(' ') + time).toStdString();
}

void set_test_locale(std::optional<t_test_locale> locale)
{
    test_locale = locale;
}

}  // namespace platform
