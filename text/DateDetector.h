#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QStringView>

#include <optional>

namespace talvor {

// Finds the first date written in a free text, the way a desktop's natural-language date
// finder would, for the phrases the capture rules leave to it. It reads, in Russian and
// English (lower or upper case):
// - numeric dates: "2025-03-20", "20.03.2025", "20/03/25" (day first), each optionally followed
//   by a clock time ("2025-03-20 14:30", "20.03.2025 в 9:15");
// - a count of days, weeks or months ahead: "in 3 days", "in a week", "через 2 недели",
//   "через месяц";
// - the next week or month: "next week", "next month", "на следующей неделе", "в следующем
//   месяце" (now plus one week or one month).
// A date without a clock time is taken at 12:00; a count ahead keeps the time of `now`.
// Impossible dates ("31.02.2025") and counts beyond the calendar give nothing.
class DateDetector {
public:
    explicit DateDetector(CivilCalendar calendar = CivilCalendar());

    // The date of the match that starts first in the text, or none.
    std::optional<Date> firstDate(QStringView text, Date now) const;

private:
    CivilCalendar m_calendar;
};

} // namespace talvor
