/*
 * Turns cumulative pointer movement into a clamped width, holding the starting width until end()
 * clears it.
 */
#include "context/model/PanelResizeDrag.h"

#include <algorithm>
#include <cmath>

namespace talvor {

PanelResizeDrag::PanelResizeDrag(double lowerBound, double upperBound, bool growsRightward)
    : m_lower(lowerBound), m_upper(upperBound), m_growsRightward(growsRightward)
{
}

std::optional<double> PanelResizeDrag::move(double dx, double currentWidth)
{
    if (!m_startWidth) {
        if (std::abs(dx) < 1)
            return std::nullopt;
        m_startWidth = currentWidth;
    }
    // From 300 in the range 200 to 500, growing leftward, dx -50 gives 350 and dx 150 gives 150,
    // raised to 200.
    const double wanted = m_growsRightward ? *m_startWidth + dx : *m_startWidth - dx;
    return std::min(std::max(wanted, m_lower), m_upper);
}

} // namespace talvor
