#include "toolkit/CheckBoxFrameStyle.h"

#include "toolkit/ShellColors.h"

#include <QPainter>
#include <QStyleOption>

namespace talvor {

CheckBoxFrameStyle::CheckBoxFrameStyle(QStyle *base) : QProxyStyle(base) {}

QColor CheckBoxFrameStyle::frameColor(const QPalette &palette)
{
    if (!ShellColors::isDark(palette))
        return {};
    // Lightened from the window colour until it stands out from it; the box's fill is
    // darker still, so the frame stands out from that too.
    const QColor window = palette.color(QPalette::Window);
    const QColor fill = palette.color(QPalette::Base);
    QColor frame = ShellColors::readableOn(window, window, frameContrast);
    return ShellColors::readableOn(frame, fill, frameContrast);
}

void CheckBoxFrameStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                       const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox || !option)
        return;
    const QColor frame = frameColor(option->palette);
    // A focus shown by the keyboard keeps the platform's highlighted frame, and a box that
    // takes no click its faint one.
    if (!frame.isValid() || !(option->state & State_Enabled)
        || (option->state & State_HasFocus && option->state & State_KeyboardFocusChange))
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(frame, 1));
    painter->setBrush(Qt::NoBrush);
    // The platform's frame lies on the box's outermost pixels.
    painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
    painter->restore();
}

} // namespace talvor
