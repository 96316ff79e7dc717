/*
 * Joins a symbol and a wrapping text in one row and passes each setting on to the two child
 * widgets, which hold all the state. Both children are owned by this widget as their parent.
 */
#include "toolkit/SymbolLabel.h"

#include "toolkit/ShellLabel.h"
#include "toolkit/SymbolView.h"

#include <QHBoxLayout>

namespace talvor {

SymbolLabel::SymbolLabel(const QString &symbol, const QString &text, int pixelSize, QFont::Weight weight,
                         qreal opacity, QWidget *parent)
    : QWidget(parent), m_symbol(new SymbolView(symbol, pixelSize + 1, this)),
      m_text(new ShellLabel(text, pixelSize, weight, opacity, this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    // Top alignment keeps the symbol beside the first line when the text wraps.
    row->addWidget(m_symbol, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    setOpacity(opacity);
}

QString SymbolLabel::symbol() const
{
    return m_symbol->symbol();
}

void SymbolLabel::setSymbol(const QString &symbol)
{
    m_symbol->setSymbol(symbol);
}

QString SymbolLabel::text() const
{
    return m_text->text();
}

void SymbolLabel::setText(const QString &text)
{
    m_text->setText(text);
}

void SymbolLabel::setOpacity(qreal opacity)
{
    m_text->setOpacity(opacity);
    // The symbol knows tones, not opacities: 0.9 and 0.55 both give it Secondary, while the text
    // takes the exact value.
    m_symbol->setTone(opacity >= 1 ? SymbolView::Tone::Primary : SymbolView::Tone::Secondary);
}

void SymbolLabel::setColor(const QColor &color)
{
    // An opacity set earlier would otherwise still fade the text's new colour.
    m_text->setOpacity(1.0);
    m_text->setBaseColor(color);
    m_symbol->setTint(color);
}

QColor SymbolLabel::symbolColor() const
{
    return m_symbol->color();
}

} // namespace talvor
