#pragma once

#include "core/CivilCalendar.h"
#include "core/Clock.h"
#include "core/Date.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QGridLayout;
class QLabel;

namespace talvor {

// The month picker of the view switcher, 240 px wide: a month title between two arrows that
// page by months, weekday initials and the whole weeks of the month (neighbouring days in
// the secondary colour), today white on a red circle. It starts at the clock's month; a
// click on any day calls `onPick` with the start of that day.
class MiniMonthPopover : public QWidget {
    Q_OBJECT

public:
    static constexpr int cardWidth = 240;

    MiniMonthPopover(const Clock &clock, CivilCalendar calendar, std::function<void(Date day)> onPick,
                     QWidget *parent = nullptr);

    Date month() const { return m_month; }
    QString title() const;
    // The days of the grid, each the start of a day.
    const QList<Date> &days() const { return m_days; }
    void showPreviousMonth();
    void showNextMonth();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void page(int months);

    const Clock &m_clock;
    CivilCalendar m_calendar;
    std::function<void(Date)> m_onPick;
    Date m_month;
    QList<Date> m_days;
    QLabel *m_title;
    QGridLayout *m_grid;
};

// The small month grid of the menu-bar panel: the month of the chosen day with weekday
// initials, empty cells before the 1st, and one button per day; the chosen day is marked in
// the accent colour. Pressing a day chooses it.
class MiniMonth : public QWidget {
    Q_OBJECT

public:
    explicit MiniMonth(CivilCalendar calendar, QWidget *parent = nullptr);

    Date selection() const { return m_selection; }
    void setSelection(Date selection);
    // The cells below the weekday row: a day or an empty cell.
    const QList<std::optional<Date>> &cells() const { return m_cells; }

Q_SIGNALS:
    void selectionChanged(talvor::Date day);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    CivilCalendar m_calendar;
    Date m_selection;
    QList<std::optional<Date>> m_cells;
    QLabel *m_title;
    QGridLayout *m_grid;
};

} // namespace talvor
