/*
 * Paints the hour lines of a day column and the matching hour labels as two separate widgets. Both
 * take their positions from TimeGridGeometry and have the same height, so lines and labels agree
 * when the widgets are placed at the same top.
 */
#include "shell/chrome/TimeGrid.h"

#include "toolkit/ShellColors.h"

#include <QPaintEvent>
#include <QPainter>

namespace talvor {

namespace TimeGridGeometry {

qreal lineY(int hour)
{
    return qreal(hour) * hourHeight;
}

// A label is centred on its line, so one for hour 0 would be cut in half by the top edge. Hour 24
// is out of range as well.
bool hasLabel(int hour)
{
    return hour >= 1 && hour < hours;
}

QString labelText(int hour)
{
    if (!hasLabel(hour))
        return {};
    return QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

// For hour 9 and text 12 high, the line is at 504 and the rectangle runs from 498 to 510.
QRectF labelRect(int hour, qreal textHeight)
{
    return QRectF(0, lineY(hour) - textHeight / 2, rulerWidth, textHeight);
}

} // namespace TimeGridGeometry

TimeGrid::TimeGrid(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setMinimumHeight(TimeGridGeometry::dayHeight);
    // The fixed vertical policy holds the height at the size hint; the hint's width of 100 is just
    // a starting point, as the widget expands sideways.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TimeGrid::sizeHint() const
{
    return {100, TimeGridGeometry::dayHeight};
}

void TimeGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QColor line = ShellColors::primary(palette(), 0.06);
    for (int hour = 0; hour < TimeGridGeometry::hours; ++hour) {
        const QRectF band(0, TimeGridGeometry::lineY(hour), width(), 1);
        // Skips lines outside the area being repainted.
        if (band.intersects(event->rect()))
            painter.fillRect(band, line);
    }
}

HoursRuler::HoursRuler(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(sizeHint());
}

QSize HoursRuler::sizeHint() const
{
    return {TimeGridGeometry::rulerWidth + TimeGridGeometry::rulerPadding, TimeGridGeometry::dayHeight};
}

void HoursRuler::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont font = painter.font();
    font.setPixelSize(TimeGridGeometry::labelPixelSize);
    painter.setFont(font);
    painter.setPen(ShellColors::secondaryText(palette()));
    // Measured after setFont, so the height belongs to the label font and not to the widget's own.
    const int lineHeight = painter.fontMetrics().height();
    for (int hour = 1; hour < TimeGridGeometry::hours; ++hour)
        painter.drawText(TimeGridGeometry::labelRect(hour, lineHeight), Qt::AlignRight | Qt::AlignVCenter,
                         TimeGridGeometry::labelText(hour));
}

} // namespace talvor
