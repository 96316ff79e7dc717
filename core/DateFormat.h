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

// The dates and times the user reads, every one through here, so that they all follow one
// locale: pass localizedLocale(), the interface language's words in the formats of the user's
// region. A time reads as the locale's clock does ("13:00" in British English, "1:00 PM" in
// American English), a day in the locale's order ("28 Dec", "Dec 28", "12月28日").
namespace DateTexts {

QString time(Date date, const QLocale &locale, const CivilCalendar &calendar = CivilCalendar());
// The pattern time() writes with, for views that keep one formatter for many times.
QString timePattern(const QLocale &locale);
QString dayMonth(Date date, const QLocale &locale, const CivilCalendar &calendar = CivilCalendar());
QString dayMonthYear(Date date, const QLocale &locale, const CivilCalendar &calendar = CivilCalendar());
// "Mon 28 Dec", "Mon, Dec 28".
QString weekdayDayMonth(Date date, const QLocale &locale, const CivilCalendar &calendar = CivilCalendar());
// A due day and time as a reminder's chip shows it: "Today 13:00", "Tomorrow", "28 Dec 13:00",
// "7 Jan 2027" (the year only when it is not the year of `now`); the time only when the due
// has one, so a date-only due never reads "00:00".
QString due(Date due, bool hasTime, Date now, const QLocale &locale, const CivilCalendar &calendar = CivilCalendar());
// The pattern of a month's title: "LLLL yyyy" ("December 2026"), or the language's own order
// where it writes the year first ("y年M月": "2026年12月").
QString monthTitlePattern(const QLocale &locale);
// The display format (in QDateTimeEdit's letters) of a field that edits a date, or a date and
// a time: the locale's short form, with a four-digit year.
QString fieldPattern(const QLocale &locale, bool withTime);

} // namespace DateTexts

// The fixed "yyyy-MM-dd" key of the day of `date` in the calendar's time zone ("2026-12-16"),
// independent of language and region.
QString dayKey(Date date, const CivilCalendar &calendar = CivilCalendar());

} // namespace talvor
