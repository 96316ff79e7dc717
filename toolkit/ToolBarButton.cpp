/*
 * Paints a toolbar symbol over an optional rounded background and a focus ring. The enter, leave
 * and focus handlers only record flags and pass the event on to the base class; paintEvent() turns
 * the flags into the look.
 */
#include "toolkit/ToolBarButton.h"

#include "platform/symbols/SymbolIcon.h"
#include "toolkit/FocusRing.h"
#include "toolkit/ShellColors.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace talvor {

ToolBarButton::ToolBarButton(QString symbol, QWidget *parent) : QAbstractButton(parent), m_symbol(std::move(symbol))
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void ToolBarButton::setHighlighted(bool highlighted)
{
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

QSize ToolBarButton::sizeHint() const
{
    return frameSize;
}

void ToolBarButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Hover and highlight share one fill, so having both does not darken the background.
    if (m_hovered || m_highlighted) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(background, ShellColors::primary(palette(), 0.08));
    }
    // Being disabled fades the symbol alone, not the background.
    const QColor tint = ShellColors::primary(palette(), isEnabled() ? 1.0 : 0.3);
    const QPixmap symbol = SymbolIcon::pixmap(m_symbol, QSize(symbolSize, symbolSize), devicePixelRatioF(), tint);
    QRect target(QPoint(0, 0), QSize(symbolSize, symbolSize));
    // In the 38 × 34 frame the 16 px symbol starts at (11, 9), leaving equal margins on opposite
    // sides.
    target.moveCenter(rect().center());
    painter.drawPixmap(target.topLeft(), symbol);
    if (m_keyboardFocus)
        FocusRing::paint(painter, *this, QRectF(rect()), 7);
}

void ToolBarButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ToolBarButton::focusInEvent(QFocusEvent *event)
{
    // Decided anew at each focus-in: Tab and Shift+Tab count, while a click or a focus set by code
    // clears the flag.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ToolBarButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool ToolBarButton::hitButton(const QPoint &pos) const
{
    // The corners outside the rounded background take clicks too.
    return rect().contains(pos);
}

} // namespace talvor
