#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

namespace talvor {

// A borderless button that is one symbol, tinted at paint time by `tint` (the primary text
// colour when none), faded while disabled.
class SymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    using Tint = std::function<QColor(const QPalette &)>;

    SymbolButton(QString symbol, int pixelSize, QWidget *parent = nullptr);

    void setSymbol(const QString &symbol);
    QString symbol() const { return m_symbol; }
    void setTint(Tint tint);
    // The frame's width; the symbol is centred in it.
    void setFrameWidth(int width);
    // 0 hides the button's drawing (it still takes clicks unless disabled or hidden).
    void setOpacity(qreal opacity);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    int m_pixelSize;
    int m_frameWidth = 0;
    qreal m_opacity = 1;
    Tint m_tint;
};

} // namespace talvor
