#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QLocale>
#include <QString>

namespace talvor {

// The words and formats of the calendar screen. `language` is the interface language's locale
// (texts and formats); `calendar` carries the system region (week numbers, where weeks start)
// and the time zone.
namespace CanvasTexts {

// The month and year of the anchor date, capitalised: "January 2026", "Январь 2026", "2026年1月".
QString headerTitle(Date anchor, const QLocale &language, const CivilCalendar &calendar);
// "W5": the week number of the anchor date by the week rules of the system region, whatever
// the interface language.
QString weekBadge(Date anchor, const CivilCalendar &calendar);
// "день" / "дня" / "дней", "day" / "days", ... for `count` days.
QString dayUnitWord(int count, const QLocale &language);
// "3 дня", "5 days".
QString dayCountText(int count, const QLocale &language);
// The abbreviated weekday of a day header ("EE"): "Mon", "пн".
QString weekdayShort(Date day, const QLocale &language, const CivilCalendar &calendar);
// The day of the month without a leading zero.
QString dayNumber(Date day, const CivilCalendar &calendar);

} // namespace CanvasTexts

} // namespace talvor
