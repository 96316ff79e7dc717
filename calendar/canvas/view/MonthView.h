#pragma once

#include "core/Date.h"
#include "planning/item/PlannedItem.h"

#include <QList>
#include <QWidget>

#include <optional>

class QGridLayout;
class QHBoxLayout;

namespace talvor {

class CanvasController;

// One day of the month grid: its number (white on a red circle on today, secondary outside
// the month), up to three of its items as rows named "calendar.month.item.<id>" that open
// their item, and "+N more". A click elsewhere in the cell shows that day in the day columns.
class MonthDayCell : public QWidget {
    Q_OBJECT

public:
    MonthDayCell(CanvasController &controller, QWidget *parent = nullptr);

    void setDay(Date day, const QList<PlannedItem> &items, bool inMonth);
    Date day() const { return m_day; }
    bool isInMonth() const { return m_inMonth; }
    int moreCount() const { return m_moreCount; }
    QList<QWidget *> itemRows() const { return m_rows; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    CanvasController &m_controller;
    Date m_day;
    bool m_inMonth = true;
    int m_moreCount = 0;
    QString m_number;
    QString m_moreText;
    QList<QWidget *> m_rows;
};

// The month mode: a row of weekday titles (the region's first weekday first, in the interface
// language) and the whole weeks of the anchor's month as day cells, four to six rows sharing
// the height. The cells' items are bucketed once per reload tick.
class MonthView : public QWidget {
    Q_OBJECT

public:
    explicit MonthView(CanvasController &controller, QWidget *parent = nullptr);

    void rebuild();
    const QList<MonthDayCell *> &cells() const { return m_cells; }
    QStringList weekdayTitles() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildTitles();

    CanvasController &m_controller;
    QHBoxLayout *m_titleRow;
    QGridLayout *m_grid;
    QList<MonthDayCell *> m_cells;
    std::optional<int> m_builtTick;
    QList<Date> m_builtDays;
};

} // namespace talvor
