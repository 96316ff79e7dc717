#pragma once

#include "calendar/model/KeptDayRun.h"
#include "core/Date.h"

#include <QList>
#include <QObject>

#include <utility>

namespace talvor {

class CivilCalendar;

// The period the calendar shows: a mode, an anchor instant and a number of day columns, with
// the days, the range and the steps that follow from them in a civil calendar. Starts in the
// week mode with one day column. The days of the days and week modes are kept as last asked
// for, so that asking again or after a short step works out few days anew.
class CalendarPeriod {
    Q_GADGET

public:
    // `Days`: dayCount days from the anchor's day; `Week`: seven days from the anchor's day;
    // `Month`: the whole weeks that cover the anchor's month.
    enum class Mode { Days, Week, Month };
    Q_ENUM(Mode)

    static constexpr int maximumDayCount = 6;

    explicit CalendarPeriod(Date anchor) : m_anchor(anchor) {}

    Mode mode() const { return m_mode; }
    Date anchor() const { return m_anchor; }
    int dayCount() const { return m_dayCount; }
    // Each setter tells whether the value changed. The anchor is stored as given (not moved
    // to its day); the day count is clamped to 1...maximumDayCount.
    bool setMode(Mode mode) { return std::exchange(m_mode, mode) != mode; }
    bool setAnchor(Date anchor) { return std::exchange(m_anchor, anchor) != anchor; }
    bool setDayCount(int count);

    // The start of each visible day.
    QList<Date> visibleDays(const CivilCalendar &calendar) const;
    // From the first day of the week holding the anchor month's 1st to the last day of the week
    // holding its last day: 28, 35 or 42 days; empty when the calendar cannot form the month.
    QList<Date> monthGridDays(const CivilCalendar &calendar) const;
    // The range the visible days cover: from the start of the first (included) to the start
    // of the day after the last (excluded).
    Date rangeStart(const CivilCalendar &calendar) const;
    Date rangeEnd(const CivilCalendar &calendar) const;

    // The anchor moved by `days` days, or by whole periods of the mode (day columns, weeks or
    // months); the anchor as it is when the step goes beyond the calendar's range.
    Date shiftedAnchor(int days, const CivilCalendar &calendar) const;
    Date steppedAnchor(int periods, const CivilCalendar &calendar) const;

private:
    Mode m_mode = Mode::Week;
    Date m_anchor;
    int m_dayCount = 1;
    mutable KeptDayRun m_days;
};

} // namespace talvor
