#pragma once

#include "platform/eventstore/CalendarColor.h"

#include <QColor>

// For the views, which draw with Qt Gui's colours; the store itself does not use Qt Gui, and
// only the libraries that include this header link it.
namespace talvor {

// The opaque colour; invalid for a calendar without one.
inline QColor qColor(const CalendarColor &color)
{
    return color.rgb ? QColor::fromRgb(QRgb(0xFF000000u | *color.rgb)) : QColor();
}

// The red, green and blue of a valid colour (its alpha left out).
inline CalendarColor calendarColor(const QColor &color)
{
    return color.isValid() ? CalendarColor{quint32(color.rgb() & 0xFFFFFFu)} : CalendarColor{};
}

} // namespace talvor
