/*
 * Draws a capsule-shaped button itself on top of QAbstractButton, which supplies the text, the
 * clicks and the focus. The setters store a value and ask for a new layout or, for the selection,
 * a repaint; sizeHint and paintEvent then work from the same font, symbol width and padding. Those
 * two must agree, since the fixed size policy makes the hint the pill's size in a layout.
 */
#include "toolkit/PillButton.h"

#include "platform/symbols/SymbolIcon.h"
#include "toolkit/BandedPaint.h"
#include "toolkit/FocusRing.h"
#include "toolkit/ShellColors.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace talvor {

PillButton::PillButton(const QString &title, QWidget *parent) : QAbstractButton(parent)
{
    setText(title);
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Medium);
    setFont(font);
}

// Selection changes colours only, so a repaint is enough and the layout is left alone.
void PillButton::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void PillButton::setTitle(const QString &title)
{
    if (title == text())
        return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
}

void PillButton::setLeadingSymbol(const QString &symbol)
{
    m_symbol = symbol;
    updateGeometry();
}

void PillButton::setHorizontalPadding(int padding)
{
    m_padding = padding;
    updateGeometry();
}

QSize PillButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // 13 for the symbol and 4 for the gap behind it, the same sum paintEvent uses: a title 40 wide
    // with a symbol and padding 12 gives 40 + 17 + 24 = 81.
    const int symbol = m_symbol.isEmpty() ? 0 : 13 + 4;
    return QSize(metrics.horizontalAdvance(text()) + symbol + 2 * m_padding, metrics.height() + 12);
}

void PillButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    const QRectF frame(rect());
    capsule.addRoundedRect(frame, frame.height() / 2, frame.height() / 2);
    const QColor fill = m_selected ? ShellColors::accent(palette()) : ShellColors::primary(palette(), 0.08);
    BandedPaint::paintInBands(painter, frame, [&] { painter.fillPath(capsule, fill); });
    const QColor ink = m_selected ? QColor(Qt::white) : ShellColors::primary(palette());
    QRect content = rect().adjusted(m_padding, 0, -m_padding, 0);
    // A pill given more room than its symbol and title need shows them in its middle.
    const int needed = (m_symbol.isEmpty() ? 0 : 13 + 4) + fontMetrics().horizontalAdvance(text());
    // Only the left edge moves: a pill 101 wide with padding 12 has 77 inside, so content needing
    // 57 starts 10 further right.
    if (needed < content.width())
        content.adjust((content.width() - needed) / 2, 0, 0, 0);
    if (!m_symbol.isEmpty()) {
        const QSize size(13, 13);
        painter.drawPixmap(QPoint(content.left(), (height() - size.height()) / 2),
                           SymbolIcon::pixmap(m_symbol, size, devicePixelRatioF(), ink));
        content.setLeft(content.left() + size.width() + 4);
    }
    // A pill squeezed below its width keeps its symbol and drops the title (which its accessible
    // name still carries) rather than showing part of a word.
    if (m_symbol.isEmpty() || fontMetrics().horizontalAdvance(text()) <= content.width()) {
        painter.setPen(ink);
        painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    // Painted last, so that the ring lies over the fill, and with the capsule's own radius.
    FocusRing::paint(painter, *this, frame, frame.height() / 2);
}

void PillButton::enterEvent(QEnterEvent *event)
{
    Q_EMIT hovered();
    QAbstractButton::enterEvent(event);
}

} // namespace talvor
