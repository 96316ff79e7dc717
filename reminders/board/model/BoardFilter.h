#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"

#include <QString>

#include <array>
#include <optional>

namespace talvor {

// The board's due-date filter; the order of the cases is the order of its chips.
enum class BoardFilter { All, Today, Overdue, Tomorrow, NoDueDate };

inline constexpr std::array<BoardFilter, 5> allBoardFilters{BoardFilter::All, BoardFilter::Today, BoardFilter::Overdue,
                                                            BoardFilter::Tomorrow, BoardFilter::NoDueDate};

// The chip's title in the interface language.
QString boardFilterTitle(BoardFilter filter);

// The bounds of today and tomorrow at one moment, so that a pass over many rows reads the
// clock and the calendar once.
class BoardDays {
public:
    BoardDays(Date now, const CivilCalendar &calendar);

    // Whether a reminder with that due date passes the filter. Due earlier today is Today,
    // not Overdue; without a due date only All and NoDueDate pass.
    bool matches(BoardFilter filter, const std::optional<Date> &due) const
    {
        return filter == BoardFilter::All || narrowestFilter(due) == filter;
    }
    // The one filter besides All that a reminder with that due date passes; none when it is
    // due after tomorrow.
    std::optional<BoardFilter> narrowestFilter(const std::optional<Date> &due) const
    {
        if (!due)
            return BoardFilter::NoDueDate;
        if (isOverdue(*due))
            return BoardFilter::Overdue;
        if (isToday(*due))
            return BoardFilter::Today;
        if (isTomorrow(*due))
            return BoardFilter::Tomorrow;
        return std::nullopt;
    }
    bool isOverdue(Date due) const { return due < m_todayStart; }
    bool isToday(Date due) const { return m_todayStart <= due && due < m_tomorrowStart; }
    bool isTomorrow(Date due) const { return m_tomorrowStart <= due && due < m_dayAfterStart; }

private:
    Date m_todayStart;
    Date m_tomorrowStart;
    Date m_dayAfterStart;
};

} // namespace talvor
