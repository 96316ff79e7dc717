#include "calendar/model/KeptDayRun.h"

#include "core/CivilCalendar.h"

#include <algorithm>
#include <optional>

namespace talvor {

const QList<Date> &KeptDayRun::days(Date anchor, int count, const CivilCalendar &calendar)
{
    if (anchor == m_anchor && count == m_count)
        return m_days;
    // The kept days are shared only from a run the calendar reached to its end: in it, the day
    // `offset` days after a kept day is the kept day `offset` places further.
    const bool shares = !m_days.isEmpty() && m_days.size() == m_count;
    const Date first = calendar.startOfDay(anchor);
    QList<Date> days;
    days.reserve(count);
    if (const qsizetype kept = shares ? m_days.indexOf(first) : -1; kept >= 0)
        days = m_days.mid(kept, count);
    for (qsizetype offset = days.size(); offset < count;) {
        const std::optional<Date> day = calendar.addingDays(first, int(offset));
        if (!day) {
            ++offset;
            continue;
        }
        const Date start = calendar.startOfDay(*day);
        if (shares && start == m_days.first() && days.size() == offset) {
            // A step back: the kept run goes on from here.
            const qsizetype taken = std::min<qsizetype>(count - offset, m_days.size());
            days.append(m_days.first(taken));
            offset += taken;
            continue;
        }
        days.append(start);
        ++offset;
    }
    m_anchor = anchor;
    m_count = count;
    m_days = std::move(days);
    return m_days;
}

} // namespace talvor
