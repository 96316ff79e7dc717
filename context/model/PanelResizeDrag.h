#pragma once

#include <optional>

namespace talvor {

// The drag of a resize strip over a width kept elsewhere: the width at the start of the drag
// plus the cumulative movement (minus when dragging left widens), clamped to the range. The
// start width is read once per drag, so the width follows the pointer without drift. A
// movement of less than one point does not start a drag.
class PanelResizeDrag {
public:
    PanelResizeDrag(double lowerBound, double upperBound, bool growsRightward);

    // The width to write for a movement of `dx` since the press, `currentWidth` being the
    // width as held now; none while the drag has not started.
    std::optional<double> move(double dx, double currentWidth);
    void end() { m_startWidth.reset(); }
    bool isDragging() const { return m_startWidth.has_value(); }

private:
    double m_lower;
    double m_upper;
    bool m_growsRightward;
    std::optional<double> m_startWidth;
};

} // namespace talvor
