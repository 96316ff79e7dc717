/*
 * Derives an avatar's two hues and its initials from the name alone, with no stored state.
 */
#include "people/model/Avatar.h"

#include <QStringList>
#include <QTextBoundaryFinder>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace talvor {

AvatarGradient avatarGradient(const QString &name)
{
    // The hash wraps around by design, so it is computed unsigned and read as signed.
    std::uint64_t hash = 5381;
    for (const char32_t scalar : name.toUcs4())
        hash = hash * 33 + scalar;
    return avatarGradientOfHash(hash);
}

AvatarGradient avatarGradientOfHash(std::uint64_t hash)
{
    std::int64_t h = std::bit_cast<std::int64_t>(hash);
    // The one value without a positive counterpart takes hue 0.
    if (h == std::numeric_limits<std::int64_t>::min())
        h = 0;
    else if (h < 0)
        h = -h;
    AvatarGradient gradient;
    // For the name "A" the hash is 5381 × 33 + 65 = 177638, the remainder 158 and the hue about
    // 0.439.
    gradient.hue1 = double(h % 360) / 360.0;
    double whole = 0;
    // Keeping only the fraction wraps the second hue round the colour circle: 0.95 + 0.07 = 1.02
    // becomes 0.02.
    gradient.hue2 = std::modf(gradient.hue1 + 0.07, &whole);
    return gradient;
}

QString avatarInitials(const QString &name)
{
    const QStringList words = name.split(u' ', Qt::SkipEmptyParts);
    QString initials;
    for (qsizetype i = 0; i < std::min<qsizetype>(words.size(), 2); ++i) {
        const QString &word = words.at(i);
        // Cutting at a grapheme boundary keeps a letter and its combining accent together, where
        // taking one code unit could split them.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
        const qsizetype end = graphemes.toNextBoundary();
        initials += word.first(end > 0 ? end : word.size());
    }
    return initials.isEmpty() ? QStringLiteral(u"\u2022") : initials.toUpper();
}

} // namespace talvor
