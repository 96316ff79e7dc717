/*
 * Turns stored colour texts into colours, lifts dark ones for drawing and supplies the two
 * fallback colours that `PlannedItem::color` uses.
 */
#include "planning/item/ItemColors.h"

#include "core/SpacesAndTabs.h"

#include <QGuiApplication>
#include <QPalette>

#include <algorithm>

namespace talvor {
namespace {

std::optional<int> hexDigit(QChar character)
{
    const char16_t c = character.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return std::nullopt;
}

} // namespace

std::optional<QColor> colorFromHex(QStringView text)
{
    const QString trimmed = trimmedOfSpacesAndTabs(text);
    // A view into `trimmed`, which therefore has to stay a named local until the loop is done.
    QStringView digits = trimmed;
    if (digits.startsWith(u'#'))
        digits = digits.mid(1);
    if (digits.size() != 6)
        return std::nullopt;
    quint32 value = 0;
    for (QChar character : digits) {
        const std::optional<int> digit = hexDigit(character);
        if (!digit)
            return std::nullopt;
        // Each digit shifts the earlier ones up by four bits, so "#FF9500" gives 0xFF9500 and then
        // 255, 149, 0. Six digits fill 24 bits and cannot overflow.
        value = value << 4 | quint32(*digit);
    }
    return QColor::fromRgb(int(value >> 16 & 0xFF), int(value >> 8 & 0xFF), int(value & 0xFF));
}

QColor withMinimumBrightness(const QColor &color)
{
    if (!color.isValid())
        return color;
    const QColor hsv = color.toRgb().toHsv();
    // Brightness 0.5 becomes 0.72, while 0.9 stays.
    return QColor::fromHsvF(hsv.hsvHueF(), hsv.hsvSaturationF(), std::max(hsv.valueF(), float(minimumItemBrightness)));
}

QColor orangeColor()
{
    return QColor::fromRgb(0xFF, 0x95, 0x00);
}

QColor accentColor()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

} // namespace talvor
