/*
 * Draws one symbol in a colour that color() resolves from the current tone at each call, so
 * palette tones need no stored colour.
 */
#include "toolkit/SymbolView.h"

#include "platform/symbols/SymbolIcon.h"
#include "toolkit/ShellColors.h"

#include <QPainter>

namespace talvor {

SymbolView::SymbolView(QString symbol, int pixelSize, QWidget *parent)
    : QWidget(parent), m_symbol(std::move(symbol)), m_pixelSize(pixelSize)
{
    // Mouse events pass through to the widget beneath, so a symbol placed on a button does not
    // swallow its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(const QString &symbol)
{
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void SymbolView::setTone(Tone tone)
{
    m_tone = tone;
    update();
}

void SymbolView::setTint(const QColor &color)
{
    // The tone must switch too, since color() reads m_custom only for Custom; a later setTone()
    // with another tone leaves m_custom stored but unused.
    m_tone = Tone::Custom;
    m_custom = color;
    update();
}

QColor SymbolView::color() const
{
    switch (m_tone) {
    case Tone::Primary:
        return ShellColors::primary(palette());
    case Tone::Secondary:
        return ShellColors::secondaryText(palette());
    case Tone::Accent:
        return ShellColors::accent(palette());
    case Tone::Custom:
        return m_custom;
    }
    return {};
}

QSize SymbolView::sizeHint() const
{
    return {m_pixelSize, m_pixelSize};
}

void SymbolView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QPixmap pixmap = SymbolIcon::pixmap(m_symbol, QSize(m_pixelSize, m_pixelSize), devicePixelRatioF(), color());
    QRect target(QPoint(0, 0), QSize(m_pixelSize, m_pixelSize));
    // Centres the symbol when the widget is larger: 16 px in a 20 × 20 widget starts at (2, 2).
    target.moveCenter(rect().center());
    painter.drawPixmap(target.topLeft(), pixmap);
}

} // namespace talvor
