#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace talvor {

class ShellLabel;
class SymbolView;

// A status in the shell's type: a symbol before a text, both in the text's colour (the
// primary text colour at an opacity, following the palette through light and dark, or a
// colour of its own). The text is plain and wraps.
class SymbolLabel : public QWidget {
    Q_OBJECT

public:
    SymbolLabel(const QString &symbol, const QString &text, int pixelSize, QFont::Weight weight = QFont::Normal,
                qreal opacity = 1.0, QWidget *parent = nullptr);

    QString symbol() const;
    void setSymbol(const QString &symbol);
    QString text() const;
    void setText(const QString &text);
    // The opacity of the primary colour both are drawn in.
    void setOpacity(qreal opacity);
    // Draws both in `color` (opaque) instead.
    void setColor(const QColor &color);
    // The colour the symbol is drawn in now.
    QColor symbolColor() const;

private:
    SymbolView *m_symbol;
    ShellLabel *m_text;
};

} // namespace talvor
