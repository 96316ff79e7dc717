/*
 * Derives the shell's colours from the palette and works out which text colours can be read on a
 * given fill. inkOn, a choice between black and white, and readableOn, a stepwise change of
 * lightness, both rest on luminance and contrast. These look at red, green and blue only, so a
 * translucent colour has to be laid on a background with `over` before it is measured. readableOn
 * keeps its answers per thread.
 */
#include "toolkit/ShellColors.h"

#include "platform/desktop/ApplicationAppearance.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace talvor::ShellColors {

// Multiplies the alpha the colour already has: 0.5 at opacity 0.08 becomes 0.04.
QColor withOpacity(QColor color, qreal opacity)
{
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
    return withOpacity(palette.color(QPalette::Window), 0.97);
}

QColor over(const QColor &color, const QColor &background)
{
    const float alpha = color.alphaF();
    const auto mix = [alpha](float top, float bottom) { return top * alpha + bottom * (1 - alpha); };
    return QColor::fromRgbF(mix(color.redF(), background.redF()), mix(color.greenF(), background.greenF()),
                            mix(color.blueF(), background.blueF()));
}

namespace {

double luminance(const QColor &color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

} // namespace

// The order of the two does not matter. White and black give (1 + 0.05) / (0 + 0.05) = 21, equal
// colours give 1.
double contrast(const QColor &a, const QColor &b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor inkOn(const QColor &fill)
{
    const QColor opaque = fill.alpha() == 255 ? fill : over(fill, Qt::white);
    // Orange (255, 149, 0) has a luminance of about 0.43: white reaches about 2.2 against it and
    // black about 9.6, so it gets black. A tie goes to white.
    return contrast(Qt::white, opaque) >= contrast(Qt::black, opaque) ? QColor(Qt::white) : QColor(Qt::black);
}

namespace {

QColor readableOnWorkedOut(const QColor &text, const QColor &fill, double ratio)
{
    QColor candidate = text.toHsl();
    candidate.setAlpha(255);
    // Towards black on a fill that black reads better on, else towards white.
    const bool darken = contrast(Qt::black, fill) >= contrast(Qt::white, fill);
    // Fifty steps of 0.02 span the whole range of lightness, so even white text can be walked down
    // to black. Where the fill lets neither black nor white reach `ratio`, the walk ends at or
    // near that extreme with less.
    for (int step = 0; step < 50 && contrast(candidate, fill) < ratio; ++step) {
        const float lightness = candidate.lightnessF();
        candidate.setHslF(candidate.hslHueF(), candidate.hslSaturationF(),
                          darken ? std::max(lightness - 0.02f, 0.0f) : std::min(lightness + 0.02f, 1.0f));
    }
    return candidate.toRgb();
}

// Whether a colour's answer follows from its 16-bit channels alone: an HSL colour is walked from
// its own components and an extended one from its floats.
bool fromChannels(const QColor &color)
{
    return color.spec() != QColor::Invalid && color.spec() != QColor::Hsl && color.spec() != QColor::ExtendedRgb;
}

struct ReadableQuestion {
    QRgba64 text;
    QRgba64 fill;
    double ratio = 0;
    bool operator==(const ReadableQuestion &other) const
    {
        return text == other.text && fill == other.fill && ratio == other.ratio;
    }
};

// Equal questions must hash alike, so a field added to the question belongs here and in operator==
// both.
size_t qHash(const ReadableQuestion &question, size_t seed = 0)
{
    return qHashMulti(seed, quint64(question.text), quint64(question.fill), question.ratio);
}

} // namespace

QColor readableOn(const QColor &text, const QColor &fill, double ratio)
{
    if (!fromChannels(text) || !fromChannels(fill))
        return readableOnWorkedOut(text, fill, ratio);
    // Views ask for the same few pairs at every paint, and the walk takes up to fifty steps of
    // three powers each: each thread keeps the answers it worked out.
    thread_local QHash<ReadableQuestion, QColor> answers;
    const ReadableQuestion question {text.rgba64(), fill.rgba64(), ratio};
    if (const auto known = answers.constFind(question); known != answers.cend())
        return *known;
    // Emptied whole at 256 answers, which bounds the table. A change of palette needs no clearing,
    // since the colours themselves are the key.
    if (answers.size() >= 256)
        answers.clear();
    const QColor answer = readableOnWorkedOut(text, fill, ratio);
    answers.insert(question, answer);
    return answer;
}

bool isDark(const QPalette &palette)
{
    return ApplicationAppearance::appearanceOf(palette) == SystemAppearance::Appearance::Dark;
}

} // namespace talvor::ShellColors
