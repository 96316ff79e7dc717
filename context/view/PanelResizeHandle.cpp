/*
 * Turns mouse movement over a narrow strip into width writes through the binding. A press stores
 * only the pointer's global x; later moves hand the distance from it, with the current width, to
 * the drag object, and a width that comes back goes to the binding. Release and double click both
 * drop the press point and end the drag.
 */
#include "context/view/PanelResizeHandle.h"

#include "core/LocalizedText.h"
#include "toolkit/ShellColors.h"

#include <QMouseEvent>
#include <QPainter>

namespace talvor {

PanelResizeHandle::PanelResizeHandle(Binding binding, double lowerBound, double upperBound, bool growsRightward,
                                     QWidget *parent)
    : QWidget(parent), m_binding(std::move(binding)), m_drag(lowerBound, upperBound, growsRightward)
{
    setObjectName(u"context.resizeHandle"_qs);
    setFixedWidth(stripWidth);
    setAttribute(Qt::WA_Hover);
    // The strip's own cursor: shown while the pointer is over it, never the whole program's.
    setCursor(Qt::SizeHorCursor);
    setAccessibleName(localized(u"Изменить ширину панели", u"Resize panel"));
}

void PanelResizeHandle::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QWidget::enterEvent(event);
}

void PanelResizeHandle::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QWidget::leaveEvent(event);
}

void PanelResizeHandle::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_pressX = event->globalPosition().x();
}

void PanelResizeHandle::mouseMoveEvent(QMouseEvent *event)
{
    // Only a left press sets the point, so moves with another button held change nothing.
    if (!m_pressX)
        return;
    const bool wasDragging = m_drag.isDragging();
    // Measured in global x, since the strip may shift as the width changes, which would skew local
    // positions.
    if (const std::optional<double> width = m_drag.move(event->globalPosition().x() - *m_pressX, m_binding.width()))
        m_binding.setWidth(*width);
    if (wasDragging != m_drag.isDragging())
        update();
}

void PanelResizeHandle::mouseReleaseEvent(QMouseEvent *)
{
    m_pressX.reset();
    m_drag.end();
    update();
}

void PanelResizeHandle::mouseDoubleClickEvent(QMouseEvent *)
{
    m_pressX.reset();
    m_drag.end();
    m_binding.setWidth(m_binding.resetWidth);
}

void PanelResizeHandle::paintEvent(QPaintEvent *)
{
    if (!showsLine())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ShellColors::primary(palette(), 0.35));
    // With a strip width of 9 the line starts at x 3.5; a height of 100 draws 72, and 28 or less
    // draws nothing.
    painter.drawRoundedRect(QRectF((width() - 2) / 2.0, 14, 2, std::max(0, height() - 28)), 1, 1);
}

} // namespace talvor
