#pragma once

#include <QProxyStyle>

namespace talvor {

// A style over another that gives check boxes a frame that shows in a dark palette: the
// platform style draws the box's frame from the window colour, darkened, which hardly stands
// out from a dark ground. Over a dark palette the frame is drawn again in a grey that keeps
// the contrast a control's edge needs against the window colour and the box's own fill; a
// light palette keeps the platform's box as it is.
class CheckBoxFrameStyle : public QProxyStyle {
public:
    // The contrast of the frame against the window colour and the box's fill.
    static constexpr double frameContrast = 3.0;

    // Over `base` (taken over), or over the platform's default style without one.
    explicit CheckBoxFrameStyle(QStyle *base = nullptr);

    // The colour of the frame over `palette`; invalid where the platform's frame stays.
    static QColor frameColor(const QPalette &palette);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

} // namespace talvor
