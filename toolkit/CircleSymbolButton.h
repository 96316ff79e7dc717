#pragma once

#include <QAbstractButton>
#include <QString>

namespace talvor {

// A small round button: a symbol in the secondary colour on a faint circle of the primary
// colour, with the keyboard's focus ring. It tells when the pointer comes over it, for a card
// that opens on pointing. The caller gives the size and the accessible name.
class CircleSymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    CircleSymbolButton(QString symbol, int side, int symbolSize, QWidget *parent = nullptr);

Q_SIGNALS:
    void hovered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    QString m_symbol;
    int m_symbolSize;
};

} // namespace talvor
