#include "toolkit/SegmentButton.h"

#include "toolkit/FocusRing.h"

#include <QPainter>

namespace talvor {

SegmentButton::SegmentButton(const QString &title, QWidget *parent) : QToolButton(parent)
{
    setText(title);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SegmentButton::paintEvent(QPaintEvent *event)
{
    QToolButton::paintEvent(event);
    QPainter painter(this);
    FocusRing::paint(painter, *this, QRectF(rect()), 5);
}

} // namespace talvor
