#include "calendar/canvas/view/DayRowLayout.h"

#include "calendar/canvas/DayColumnWidths.h"

#include <QWidget>

#include <algorithm>
#include <numeric>
#include <utility>

namespace talvor {

void DayRowLayout::setDayNumbers(QList<int> numbers)
{
    if (numbers == m_dayNumbers)
        return;
    m_dayNumbers = std::move(numbers);
    invalidate();
}

QList<int> DayRowLayout::widths(int rowWidth) const
{
    if (m_dayNumbers.size() == count())
        return dayColumnWidths(rowWidth, m_dayNumbers);
    QList<int> inOrder(count());
    std::iota(inOrder.begin(), inOrder.end(), 0);
    return dayColumnWidths(rowWidth, inOrder);
}

QRect DayRowLayout::rowArea() const
{
    // The layout forgets its geometry when it is invalidated; it gets its widget's again.
    const QWidget *row = parentWidget();
    return (row ? row->contentsRect() : geometry()).marginsRemoved(contentsMargins());
}

int DayRowLayout::leftOf(qsizetype index) const
{
    const QRect area = rowArea();
    const QList<int> all = widths(area.width());
    return area.left() + std::accumulate(all.begin(), all.begin() + std::min(index, all.size()), 0);
}

int DayRowLayout::widthOf(qsizetype index) const
{
    return widths(rowArea().width()).value(index);
}

void DayRowLayout::setGeometry(const QRect &rect)
{
    // The box layout's own placing is skipped: it hands the odd pixels out by place in the row.
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const QList<int> all = widths(area.width());
    int left = area.left();
    for (int index = 0; index < count(); ++index) {
        itemAt(index)->setGeometry(QRect(left, area.top(), all.at(index), area.height()));
        left += all.at(index);
    }
}

} // namespace talvor
