/*
 * Computes the views' colours from the palette handed in and keeps no state, so a changed palette
 * takes effect at the next call.
 */
#include "shell/toolkit/ShellColors.h"

#include "platform/desktop/ApplicationAppearance.h"

namespace talvor::ShellColors {

QColor withOpacity(QColor color, qreal opacity)
{
    // Scales the alpha the colour already has: 0.5 at an opacity of 0.5 becomes 0.25.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QColor primary(const QPalette &palette, qreal opacity)
{
    return withOpacity(palette.color(QPalette::WindowText), opacity);
}

QColor secondaryText(const QPalette &palette)
{
    return primary(palette, 0.55);
}

QColor accent(const QPalette &palette)
{
    return palette.color(QPalette::Highlight);
}

QColor glassFill(const QPalette &palette)
{
    return withOpacity(palette.color(QPalette::Window), 0.9);
}

bool isDark(const QPalette &palette)
{
    return ApplicationAppearance::appearanceOf(palette) == SystemAppearance::Appearance::Dark;
}

} // namespace talvor::ShellColors
