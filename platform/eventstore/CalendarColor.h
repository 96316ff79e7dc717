#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// A calendar's colour as its folder's "color" file holds it: red, green and blue. The store
// keeps it as a plain value; views draw it through `qColor` (CalendarQColor.h).
struct CalendarColor {
    // 0xRRGGBB; none for a calendar without a colour of its own.
    std::optional<quint32> rgb;

    bool isValid() const { return rgb.has_value(); }
    // "#RGB", "#RRGGBB" or vdir's "#RRGGBBAA" (the alpha left out); none for any other text.
    static CalendarColor fromText(QStringView text);
    // "#RRGGBB" in capitals; empty without a colour.
    QString text() const;

    bool operator==(const CalendarColor &) const = default;
};

} // namespace talvor
