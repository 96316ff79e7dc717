#pragma once

#include <QColor>
#include <QPalette>

namespace talvor {

// The colours of the shell's views, taken from the palette so that they follow light and
// dark: primary text is WindowText, text backgrounds Base, the accent Highlight, secondary text
// the primary at 55 %. The fixed red, green and orange live here and nowhere else.
namespace ShellColors {

inline const QColor red{255, 59, 48};
inline const QColor green{52, 199, 89};
inline const QColor orange{255, 149, 0};

// The palette's primary text colour at `opacity` (0 to 1).
QColor primary(const QPalette &palette, qreal opacity = 1.0);
QColor secondaryText(const QPalette &palette);
QColor accent(const QPalette &palette);
// The window colour of floating glass surfaces: nearly opaque, so that nothing behind a card
// shows through its text.
QColor glassFill(const QPalette &palette);
// Whether the palette is a dark one.
bool isDark(const QPalette &palette);
// `color` at `opacity`.
QColor withOpacity(QColor color, qreal opacity);
// The opaque colour `color` gives when drawn over the opaque `background`.
QColor over(const QColor &color, const QColor &background);
// The contrast ratio of two opaque colours, from 1 to 21.
double contrast(const QColor &a, const QColor &b);
// The contrast text is given against its fill: a little above the 4.5 that text needs, so that
// anti-aliased strokes keep it.
inline constexpr double textContrast = 5.0;
// `text` with its hue kept, darkened on a light fill or lightened on a dark one until it has at
// least `ratio` against the opaque `fill`; unchanged when it has already.
QColor readableOn(const QColor &text, const QColor &fill, double ratio = textContrast);
// The text colour for a coloured fill (a chip, a badge, a drag preview), chosen by the fill's
// luminance: white on a dark fill, black on a light one (yellow, orange, the overdue red),
// whichever reads better; every opaque fill has one of the two at 4.5:1 or more.
QColor inkOn(const QColor &fill);

} // namespace ShellColors

} // namespace talvor
