#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "core/DateFormat.h"

#include <QLocale>
#include <QString>

#include <optional>

namespace talvor {

// A date formatter, made again only when the pattern, the language, the zone or the region it
// is asked for changes: views write their dates at every step of the period, and making an ICU
// formatter costs far more than writing a date with it. Not shared between threads.
class KeptDateFormatter {
public:
    KeptDateFormatter() = default;
    explicit KeptDateFormatter(QString pattern);

    QString format(Date date, const QLocale &language, const CivilCalendar &calendar);
    QString format(Date date, const QString &pattern, const QLocale &language, const CivilCalendar &calendar);

private:
    QString m_pattern;
    QString m_madeFor;
    std::optional<DateFormatter> m_formatter;
};

} // namespace talvor
