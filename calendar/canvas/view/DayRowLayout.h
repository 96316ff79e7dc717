#pragma once

#include <QHBoxLayout>
#include <QList>

namespace talvor {

// A row of day widgets, the day headers or the day columns: each stands as wide as
// `dayColumnWidths` makes its day, so that a day keeps its width while the days step and its
// widget is neither resized nor painted again. The row's size hints are those of a row of
// equal stretch; until it knows a day for every widget, the widgets share the row in order.
class DayRowLayout : public QHBoxLayout {
public:
    using QHBoxLayout::QHBoxLayout;

    // The numbers of the days the widgets show, in the row's order (see `dayNumbers`).
    void setDayNumbers(QList<int> numbers);
    // The left edge of the widget at `index` once the row is laid out at its widget's present
    // width.
    int leftOf(qsizetype index) const;
    // Its width then.
    int widthOf(qsizetype index) const;

    void setGeometry(const QRect &rect) override;

private:
    QList<int> widths(int rowWidth) const;
    // Where the widgets go: the row's widget within the layout's margins.
    QRect rowArea() const;

    QList<int> m_dayNumbers;
};

} // namespace talvor
