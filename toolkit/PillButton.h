#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace talvor {

// A capsule with a title at 13 px medium: the accent colour with white text when selected,
// the primary colour at 8 % otherwise. A leading symbol is drawn before the title when given.
class PillButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PillButton(const QString &title, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    void setTitle(const QString &title);
    void setLeadingSymbol(const QString &symbol);
    // Padding on the left and right (12 for the pills, 10 for the compact menu).
    void setHorizontalPadding(int padding);
    QSize sizeHint() const override;

Q_SIGNALS:
    // The pointer came over the pill.
    void hovered();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    bool m_selected = false;
    QString m_symbol;
    int m_padding = 12;
};

} // namespace talvor
