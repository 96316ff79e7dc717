#pragma once

#include <QColor>
#include <QString>

#include <cstdint>

namespace talvor {

// The two colours of a person's avatar disc, from the top-leading to the bottom-trailing
// corner. The same name always gives the same colours.
struct AvatarGradient {
    double hue1 = 0;
    double hue2 = 0;

    QColor first() const { return QColor::fromHsvF(float(hue1), 0.55f, 0.78f); }
    QColor second() const { return QColor::fromHsvF(float(hue2), 0.62f, 0.56f); }
};

AvatarGradient avatarGradient(const QString &name);
// The colours of a name's 64-bit hash (5381, then × 33 + each Unicode scalar, wrapping).
AvatarGradient avatarGradientOfHash(std::uint64_t hash);

// The first characters of the first two space-separated words, upper-cased; "•" when the
// name has no word.
QString avatarInitials(const QString &name);

} // namespace talvor
