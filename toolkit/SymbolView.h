#pragma once

#include <QColor>
#include <QWidget>

namespace talvor {

// One symbol drawn at a fixed size, tinted from the palette at paint time (so that it follows
// light and dark) or in a colour of its own.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    enum class Tone { Primary, Secondary, Accent, Custom };

    // `pixelSize` is the symbol's side; the widget is at least that large.
    SymbolView(QString symbol, int pixelSize, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    Tone tone() const { return m_tone; }
    void setTone(Tone tone);
    // Tints in `color` (the Custom tone).
    void setTint(const QColor &color);
    // The colour the symbol is drawn in now.
    QColor color() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_pixelSize;
    Tone m_tone = Tone::Primary;
    QColor m_custom;
};

} // namespace talvor
