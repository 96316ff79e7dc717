/*
 * Paints a day number over an optional disc. The constructor fixes the frame and the font size;
 * `setLook` then changes disc, weight and text colour together and repaints. The validity of one
 * colour decides both whether the disc is drawn and whether the number is white.
 */
#include "toolkit/DayButton.h"

#include "toolkit/ShellColors.h"

#include <QPainter>

#include <algorithm>

namespace talvor {

DayButton::DayButton(const QString &number, QSize size, int pixelSize, QWidget *parent) : QAbstractButton(parent)
{
    setText(number);
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPixelSize(pixelSize);
    setFont(font);
}

void DayButton::setLook(const QColor &circle, bool bold, bool secondary)
{
    m_circle = circle;
    QFont font = this->font();
    font.setBold(bold);
    setFont(font);
    m_secondary = secondary;
    update();
}

void DayButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_circle.isValid()) {
        // The shorter side is the diameter: a 40 × 28 frame gets a 28 px circle.
        const int side = std::min(width(), height());
        QRect circle(0, 0, side, side);
        circle.moveCenter(rect().center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_circle);
        painter.drawEllipse(circle);
    }
    // A mark wins over `m_secondary`, which counts only without a circle.
    painter.setPen(m_circle.isValid()
                       ? QColor(Qt::white)
                       : (m_secondary ? ShellColors::secondaryText(palette()) : ShellColors::primary(palette())));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace talvor
