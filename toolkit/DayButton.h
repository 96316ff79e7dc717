#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace talvor {

// A day of a small month grid: its number centred in a fixed frame, white on a filled circle
// when marked, else in the primary (or the secondary) text colour.
class DayButton : public QAbstractButton {
    Q_OBJECT

public:
    DayButton(const QString &number, QSize size, int pixelSize, QWidget *parent = nullptr);

    // `circle` fills the mark; an invalid colour draws none.
    void setLook(const QColor &circle, bool bold, bool secondary);
    bool isMarked() const { return m_circle.isValid(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_circle;
    bool m_secondary = false;
};

} // namespace talvor
