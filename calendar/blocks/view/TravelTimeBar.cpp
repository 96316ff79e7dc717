/*
 * Paints a dashed line at one of two opacities, chosen by a hover flag. Enter and leave events set
 * the flag and call update(), so the change shows at the next paint.
 */
#include "calendar/blocks/view/TravelTimeBar.h"

#include "calendar/blocks/model/TravelTime.h"
#include "toolkit/ShellColors.h"

#include <QPainter>

namespace talvor {

TravelTimeBar::TravelTimeBar(QColor color, int minutes, QWidget *parent)
    : QWidget(parent), m_color(std::move(color)), m_minutes(minutes)
{
    setObjectName(u"calendar.travel"_qs);
    setToolTip(TravelTime::label(minutes));
    // Reads back the tooltip, so it must follow setToolTip().
    setAccessibleName(toolTip());
    setAttribute(Qt::WA_Hover);
}

void TravelTimeBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Round caps add 2.5 px to both ends of a dash, narrowing the 6 px gaps to about 1 px.
    QPen pen(ShellColors::withOpacity(m_color, m_hovered ? 1.0 : 0.65), 5, Qt::CustomDashLine, Qt::RoundCap,
             Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Dashes of 7 px with gaps of 6, in units of the pen's width.
    pen.setDashPattern({7.0 / 5, 6.0 / 5});
    painter.setPen(pen);
    painter.drawLine(TravelTime::dashLine(height()));
}

void TravelTimeBar::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QWidget::enterEvent(event);
}

void TravelTimeBar::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QWidget::leaveEvent(event);
}

} // namespace talvor
