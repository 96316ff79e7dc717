#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QLocale>
#include <QString>

#include <memory>

namespace talvor {

// Writes instants with UTS #35 date patterns ("d MMMM", "EEEE", "HH:mm", "LLLL") through
// ICU's SimpleDateFormat: texts (month and day names, their grammatical forms) come from the
// interface language; the time zone and the week rules (the "w" and "e" fields) from the
// calendar. Always Gregorian.
//
// Copies share one ICU formatter, used under a lock: calls from several threads are safe.
// Letters that are no pattern field write nothing; quoted text runs to its closing quote or
// to the end of the pattern.
class DateFormatter {
public:
    DateFormatter(const QString &pattern, const QLocale &language, const CivilCalendar &calendar = CivilCalendar());

    // The language's own pattern for the fields of a skeleton, in the language's order and
    // punctuation ("yMMMd" writes "Dec 16, 2026" in American English and "16. Dez. 2026" in
    // German; "jm" the hour and minute on the language's 12- or 24-hour clock).
    static DateFormatter fromSkeleton(const QString &skeleton, const QLocale &language,
                                      const CivilCalendar &calendar = CivilCalendar());

    QString pattern() const;
    QString format(Date date) const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

// One date written once; keep a DateFormatter where many dates are written.
QString formatDate(Date date, const QString &pattern, const QLocale &language, const CivilCalendar &calendar = CivilCalendar());

// The fixed "yyyy-MM-dd" key of the day of `date` in the calendar's time zone ("2026-12-16"),
// independent of language and region.
QString dayKey(Date date, const CivilCalendar &calendar = CivilCalendar());

} // namespace talvor
