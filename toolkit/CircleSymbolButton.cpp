/*
 * Paints a symbol centred on a faint disc and signals when the pointer enters. The side given at
 * construction fixes the widget's size, from which the disc and the focus ring follow.
 */
#include "toolkit/CircleSymbolButton.h"

#include "platform/symbols/SymbolIcon.h"
#include "toolkit/BandedPaint.h"
#include "toolkit/FocusRing.h"
#include "toolkit/ShellColors.h"

#include <QPainter>

namespace talvor {

CircleSymbolButton::CircleSymbolButton(QString symbol, int side, int symbolSize, QWidget *parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_symbolSize(symbolSize)
{
    setFixedSize(side, side);
    setCursor(Qt::PointingHandCursor);
}

void CircleSymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ShellColors::primary(palette(), 0.06));
    // Without a pen the ellipse stays within `rect()`, as the bands require. A side of 40 at scale
    // 1 is filled in three bands, and the lambda runs once for each.
    BandedPaint::paintInBands(painter, rect(), [&] { painter.drawEllipse(rect()); });
    const QSize size(m_symbolSize, m_symbolSize);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    painter.drawPixmap(target.topLeft(),
                       SymbolIcon::pixmap(m_symbol, size, devicePixelRatioF(), ShellColors::secondaryText(palette())));
    FocusRing::paint(painter, *this, QRectF(rect()), height() / 2.0);
}

void CircleSymbolButton::enterEvent(QEnterEvent *event)
{
    // Sent on every entry of the pointer, before the base class handles the event.
    Q_EMIT hovered();
    QAbstractButton::enterEvent(event);
}

} // namespace talvor
