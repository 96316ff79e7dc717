/*
 * Paints a single symbol centred in the widget, reading tint, opacity and button state afresh at
 * each paint. Setters that change only the look request a repaint, while the frame width changes
 * the size hint and so goes through the layout.
 */
#include "toolkit/SymbolButton.h"

#include "platform/symbols/SymbolIcon.h"
#include "toolkit/FocusRing.h"
#include "toolkit/ShellColors.h"

#include <QPainter>

namespace talvor {

SymbolButton::SymbolButton(QString symbol, int pixelSize, QWidget *parent)
    : QAbstractButton(parent), m_symbol(std::move(symbol)), m_pixelSize(pixelSize)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setSymbol(const QString &symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolButton::setTint(Tint tint)
{
    m_tint = std::move(tint);
    update();
}

void SymbolButton::setFrameWidth(int width)
{
    m_frameWidth = width;
    updateGeometry();
}

void SymbolButton::setOpacity(qreal opacity)
{
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

QSize SymbolButton::sizeHint() const
{
    // With a 16 px symbol and no frame width this gives 20 × 20; a frame width of 30 gives 30 ×
    // 20.
    return {std::max(m_frameWidth, m_pixelSize + 4), m_pixelSize + 4};
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    // Returning here leaves out the focus ring as well.
    if (m_opacity <= 0)
        return;
    QPainter painter(this);
    // Disabled takes precedence over pressed: at opacity 0.5 a pressed button paints at 0.3, a
    // disabled one at 0.2.
    painter.setOpacity(m_opacity * (isEnabled() ? (isDown() ? 0.6 : 1.0) : 0.4));
    const QColor color = m_tint ? m_tint(palette()) : ShellColors::primary(palette());
    const QSize size(m_pixelSize, m_pixelSize);
    const QPoint origin((width() - m_pixelSize) / 2, (height() - m_pixelSize) / 2);
    painter.drawPixmap(origin, SymbolIcon::pixmap(m_symbol, size, devicePixelRatioF(), color));
    FocusRing::paint(painter, *this, QRectF(rect()), 4);
}

} // namespace talvor
