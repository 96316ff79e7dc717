/*
 * Draws either a symbol or a text, as fixed at construction by one of the two factories. The
 * constructor is private, so `withSymbol` and `withText` are the ways in, and each fills in the
 * content its kind needs. Enter and leave events keep `m_hovered`, which the paint event reads for
 * the background.
 */
#include "toolkit/HeaderButton.h"

#include "platform/symbols/SymbolIcon.h"
#include "toolkit/FocusRing.h"
#include "toolkit/ShellColors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace talvor {

HeaderButton::HeaderButton(Content content, int pixelSize, bool secondary, QWidget *parent)
    : QAbstractButton(parent), m_content(content), m_pixelSize(pixelSize), m_secondary(secondary)
{
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click does not take the focus from where it was.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont font = this->font();
    font.setPixelSize(pixelSize);
    setFont(font);
}

HeaderButton *HeaderButton::withSymbol(const QString &name, int pixelSize, bool secondary, QWidget *parent)
{
    auto *button = new HeaderButton(Content::Symbol, pixelSize, secondary, parent);
    button->m_symbol = name;
    return button;
}

HeaderButton *HeaderButton::withText(const QString &text, int pixelSize, QWidget *parent)
{
    // Text buttons pass false for `secondary`, so they are drawn in the primary colour.
    auto *button = new HeaderButton(Content::Text, pixelSize, false, parent);
    button->setText(text);
    return button;
}

void HeaderButton::setSymbolName(const QString &name)
{
    m_symbol = name;
    // A repaint is enough: the size hint depends on the pixel size, not on the symbol's name.
    update();
}

QSize HeaderButton::sizeHint() const
{
    // A 16 px symbol asks for 26 × 26. A text at 16 px that is 40 px wide asks for 52 × 26, which
    // leaves 6 px at each end.
    if (m_content == Content::Symbol)
        return QSize(m_pixelSize + 10, m_pixelSize + 10);
    return QSize(QFontMetrics(font()).horizontalAdvance(text()) + 12, m_pixelSize + 10);
}

void HeaderButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovered) {
        QPainterPath background;
        background.addRoundedRect(QRectF(rect()), 5, 5);
        painter.fillPath(background, ShellColors::primary(palette(), 0.06));
    }
    // Painted after the hover background, which would otherwise tint the ring.
    FocusRing::paint(painter, *this, QRectF(rect()), 5);
    const QColor tint = m_secondary ? ShellColors::secondaryText(palette()) : ShellColors::primary(palette());
    if (m_content == Content::Text) {
        painter.setPen(tint);
        painter.drawText(rect(), Qt::AlignCenter, text());
        return;
    }
    const QSize size(m_pixelSize, m_pixelSize);
    QRect target(QPoint(0, 0), size);
    target.moveCenter(rect().center());
    painter.drawPixmap(target.topLeft(), SymbolIcon::pixmap(m_symbol, size, devicePixelRatioF(), tint));
}

void HeaderButton::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void HeaderButton::leaveEvent(QEvent *event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace talvor
