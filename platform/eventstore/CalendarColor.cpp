/*
 * Converts between a colour's text and its number; text that does not parse gives a colour without
 * a value.
 */
#include "platform/eventstore/CalendarColor.h"

#include <algorithm>

namespace talvor {

CalendarColor CalendarColor::fromText(QStringView text)
{
    if (!text.startsWith(QLatin1Char('#')))
        return {};
    QStringView digits = text.mid(1);
    // The last two of eight digits are the alpha: "#11223380" is read as 112233.
    if (digits.size() == 8)
        digits.truncate(6);
    if (digits.size() != 3 && digits.size() != 6)
        return {};
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // Checked by hand because `toUInt` would also accept a leading plus sign.
    if (!std::all_of(digits.begin(), digits.end(), isHexDigit))
        return {};
    quint32 value = digits.toUInt(nullptr, 16);
    if (digits.size() == 3) {
        // Each of three digits stands for itself twice: #F80 is #FF8800.
        value = ((value >> 8) & 0xF) * 0x110000 + ((value >> 4) & 0xF) * 0x1100 + (value & 0xF) * 0x11;
    }
    return CalendarColor{value};
}

QString CalendarColor::text() const
{
    if (!rgb)
        return {};
    // Padded to six digits, so 0x88 becomes "#000088".
    return QStringLiteral("#%1").arg(*rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace talvor
