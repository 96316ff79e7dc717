/*
 * Paints a checkable number entirely by itself, in layers: the fill while checked, the outline
 * while focused, then the digits on top. State and palette are read at each paint, so no look is
 * stored here.
 */
#include "toolkit/CountButton.h"

#include "toolkit/ShellColors.h"

#include <QPainter>

namespace talvor {

CountButton::CountButton(int count, QWidget *parent) : QAbstractButton(parent)
{
    setText(QString::number(count));
    setCheckable(true);
    setFixedSize(24, 22);
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
}

void CountButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ShellColors::accent(palette()));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    if (hasFocus()) {
        // The 1.5 px pen reaches 0.75 px to either side of its path, so the 1 px inset keeps the
        // outline inside the widget.
        painter.setPen(QPen(ShellColors::accent(palette()), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 5, 5);
    }
    painter.setPen(isChecked() ? QColor(Qt::white) : ShellColors::secondaryText(palette()));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace talvor
