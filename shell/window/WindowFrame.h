#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// The main window's stored frame, "{{x, y}, {width, height}}": its geometry in desktop
// coordinates without the desktop's decorations, in logical pixels.
namespace WindowFrame {

// Exactly that form: one space after each comma, decimal numbers with an optional minus sign
// and fraction, a width and height not below 0, everything within the range of pixels.
// Fractions are rounded to whole pixels. None for anything else.
std::optional<QRect> parse(QStringView text);
QString format(const QRect &frame);

// What to do with a window whose stored frame is read at start.
struct Restore {
    enum class Kind {
        // Nothing stored: the default size, centred on the primary screen.
        DefaultSize,
        // Keep the frame the desktop gave the window.
        KeepCurrent,
        // Apply `frame` as it is.
        Apply,
        // Apply only the size of `frame` (the desktop places windows itself).
        SizeOnly,
    };

    Kind kind = Kind::KeepCurrent;
    QRect frame;

    bool operator==(const Restore &) const = default;
};

// A stored frame must be larger than 300 × 200 to be used at all.
constexpr QSize minimumStoredSize{300, 200};
// The part of a frame that must lie on one screen; otherwise it is centred on the primary.
constexpr QSize minimumVisibleSize{100, 100};
constexpr QSize defaultSize{1180, 770};

// Decides the restore of `stored` (none when nothing is stored) on the screens present, given
// by their geometries, with the primary screen's available area. `sizeOnly` where the desktop
// does not let programs place their windows (Wayland).
Restore restore(const std::optional<QString> &stored, const QList<QRect> &screens, const QRect &primaryAvailable,
                bool sizeOnly);

} // namespace WindowFrame

} // namespace talvor
