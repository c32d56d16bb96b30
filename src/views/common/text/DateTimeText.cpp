#include "views/common/text/DateTimeText.h"

#include "common/NumberText.h"

namespace viruro::DateTimeText {

namespace {

// The locale's long time format without its time zone ("h:mm:ss AP t" → "h:mm:ss AP").
QString timeFormatWithSeconds(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString result;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            result += c;
    }
    return result.simplified();
}

// The locale's short time format without seconds, which some locales keep in it
// ("HH:mm:ss" → "HH:mm"): the seconds go with the separator before them.
QString timeFormatWithoutSeconds(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    QString result;
    QString pending; // separators not yet known to come before a field other than seconds
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            result += pending + c;
            pending.clear();
            continue;
        }
        if (!quoted && c == QLatin1Char('s')) {
            pending.clear();
            continue;
        }
        if (quoted || c.isLetter()) {
            result += pending;
            pending.clear();
            result += c;
        } else {
            pending += c;
        }
    }
    return (result + pending).simplified();
}

// Whether the locale writes the day before the month.
bool dayFirst(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    return day >= 0 && month >= 0 && day < month;
}

} // namespace

QDateTime local(Date date)
{
    const auto milliseconds = NumberText::roundedInteger(DateText::unixSeconds(date) * 1000);
    if (!milliseconds)
        return {};
    return QDateTime::fromMSecsSinceEpoch(*milliseconds, Qt::LocalTime);
}

QString timeOfDay(Date date, const QLocale& locale)
{
    const QDateTime time = local(date);
    return time.isValid() ? locale.toString(time.time(), timeFormatWithSeconds(locale)) : QString();
}

QString weekdayAndTime(Date date, const QLocale& locale)
{
    const QDateTime time = local(date);
    if (!time.isValid())
        return {};
    const QString day = locale.toString(time.date(),
        dayFirst(locale) ? QStringLiteral("ddd d MMM") : QStringLiteral("ddd, MMM d"));
    return day + QStringLiteral(", ") + locale.toString(time.time(), timeFormatWithoutSeconds(locale));
}

QString dateAndShortTime(Date date, const QLocale& locale)
{
    const QDateTime time = local(date);
    if (!time.isValid())
        return {};
    return locale.toString(time.date(), QLocale::LongFormat) + QStringLiteral(", ")
        + locale.toString(time.time(), timeFormatWithoutSeconds(locale));
}

} // namespace viruro::DateTimeText
