#include "calendar/canvas/DayColumnWidths.h"

#include <algorithm>

namespace talvor {

QList<int> dayColumnWidths(int width, const QList<int> &dayNumbers)
{
    const qsizetype count = dayNumbers.size();
    if (count == 0)
        return {};
    const qint64 total = std::max(width, 0);
    // Where part `part` begins, rounded half up.
    const auto boundary = [total, count](qsizetype part) { return int((2 * part * total + count) / (2 * count)); };
    bool consecutive = true;
    for (qsizetype index = 1; index < count; ++index)
        consecutive = consecutive && dayNumbers.at(index) == dayNumbers.at(index - 1) + 1;
    QList<int> widths;
    widths.reserve(count);
    for (qsizetype index = 0; index < count; ++index) {
        const qsizetype part = consecutive ? ((dayNumbers.at(index) % count) + count) % count : index;
        widths.append(boundary(part + 1) - boundary(part));
    }
    return widths;
}

QList<int> dayNumbers(const QList<Date> &days, const CivilCalendar &calendar)
{
    QList<int> numbers;
    if (days.isEmpty())
        return numbers;
    // Counted from one fixed week, so that a day's number stays the same whatever else shows.
    const Date weekStart = calendar.startOfWeek(Date());
    numbers.reserve(days.size());
    for (Date day : days)
        numbers.append(calendar.daysBetween(weekStart, day));
    return numbers;
}

} // namespace talvor
