#pragma once

#include <QColor>
#include <QStringView>

#include <optional>

namespace talvor {

// The colour a stored colour text names: six hexadecimal digits, after at most one "#", with
// blanks (spaces, tabs, Unicode space separators, not line breaks) around them; opaque sRGB.
// None for any other text.
std::optional<QColor> colorFromHex(QStringView text);

// The brightness below which colours of items are lifted before they are drawn.
inline constexpr double minimumItemBrightness = 0.72;

// The colour with its hue and saturation, at least the minimum brightness, and opaque; an
// invalid colour comes back unchanged.
QColor withMinimumBrightness(const QColor &color);

// The orange of reminders without a list colour.
QColor orangeColor();
// The desktop's accent colour: the highlight of the application's palette.
QColor accentColor();

} // namespace talvor
