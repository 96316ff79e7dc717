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
// The translucent window colour behind floating glass surfaces.
QColor glassFill(const QPalette &palette);
// Whether the palette is a dark one.
bool isDark(const QPalette &palette);
// `color` at `opacity`.
QColor withOpacity(QColor color, qreal opacity);

} // namespace ShellColors

} // namespace talvor
