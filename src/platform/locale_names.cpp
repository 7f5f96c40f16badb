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

}  // namespace

QString time_of_day_format(const QLocale& locale)
{
    // The log shows the wall-clock time alone. The locale's long
    // time format is walked field by field: the time-zone field goes, with the
    // brackets or comma that held it; the day-period field of some locales
    // ("B", which Qt does not know and would print as a letter) becomes Qt's
    // am/pm field, so the locale keeps its own 12-hour form and word; quoted
    // literals are kept as they stand.
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype close = format.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype end = close < 0 ? format.size() : close + 1;
            out += format.mid(i, end - i);
            i = end;
            continue;
        }
        qsizetype run = i;
        while (run < format.size() && format[run] == c)
            ++run;
        if (c == QLatin1Char('t')) {
            // dropped
        } else if (c == QLatin1Char('B')) {
            out += QStringLiteral("AP");
        } else {
            out += format.mid(i, run - i);
        }
        i = run;
    }
    static const QRegularExpression empty_brackets(QStringLiteral("\\(\\s*\\)|\\[\\s*\\]"));
    out.remove(empty_brackets);
    static const QRegularExpression loose_ends(QStringLiteral("^[\\s,]+|[\\s,]+$"));
    out.remove(loose_ends);
    // A format with no hour field at all is no use: the plain 24-hour clock.
    if (!out.contains(QLatin1Char('h'), Qt::CaseInsensitive))
        return QStringLiteral("HH:mm:ss");
    return out;
}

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

bool locale_is_right_to_left()
{
    return user_locale().textDirection() == Qt::RightToLeft;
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
    const QString time = locale.toString(moment.time(), time_of_day_format(locale));
    return (date + QLatin1Char(' ') + time).toStdString();
}

void set_test_locale(std::optional<t_test_locale> locale)
{
    test_locale = locale;
}

}  // namespace platform
