/*
 * Keeps one formatter with a key of what it was made for, and replaces it when a call brings
 * another key. Only the latest is held, so two patterns used in turn on one object remake it at
 * each call.
 */
#include "calendar/canvas/KeptDateFormatter.h"

#include <utility>

namespace talvor {

KeptDateFormatter::KeptDateFormatter(QString pattern) : m_pattern(std::move(pattern)) {}

QString KeptDateFormatter::format(Date date, const QLocale &language, const CivilCalendar &calendar)
{
    return format(date, m_pattern, language, calendar);
}

QString KeptDateFormatter::format(Date date, const QString &pattern, const QLocale &language,
                                  const CivilCalendar &calendar)
{
    QString key = pattern + u' ' + language.name() + u' ' + language.bcp47Name() + u' ' + calendar.timeZoneId() +
        u' ' + calendar.region().name();
    if (!m_formatter || key != m_madeFor) {
        m_formatter.emplace(pattern, language, calendar);
        m_madeFor = std::move(key);
    }
    return m_formatter->format(date);
}

} // namespace talvor
