#include "toolkit/SegmentButton.h"

#include "toolkit/FocusRing.h"
#include "toolkit/ShellColors.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace talvor {

SegmentButton::SegmentButton(const QString &title, QWidget *parent) : QToolButton(parent)
{
    setText(title);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentButton::paintEvent(QPaintEvent *event)
{
    if (isChecked() && ShellColors::isDark(palette())) {
        // The style's pressed shade of a dark button is darker than the button by a step the
        // eye hardly tells: the chosen segment of a dark scheme is drawn lighter instead.
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.palette.setColor(QPalette::Button, palette().color(QPalette::Light).lighter(140));
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    } else {
        QToolButton::paintEvent(event);
    }
    QPainter painter(this);
    FocusRing::paint(painter, *this, QRectF(rect()), 5);
}

} // namespace talvor
