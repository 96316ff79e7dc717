#include "platform/eventstore/CalendarColor.h"

namespace talvor {

CalendarColor CalendarColor::fromText(QStringView text)
{
    if (!text.startsWith(QLatin1Char('#')))
        return {};
    QStringView digits = text.mid(1);
    if (digits.size() == 8)
        digits.truncate(6);
    if (digits.size() != 3 && digits.size() != 6)
        return {};
    quint32 value = 0;
    for (const QChar digit : digits) {
        const int nibble = QChar::fromLatin1('0') <= digit && digit <= QChar::fromLatin1('9') ? digit.unicode() - '0'
            : QChar::fromLatin1('a') <= digit.toLower() && digit.toLower() <= QChar::fromLatin1('f') ? digit.toLower().unicode() - 'a' + 10
                                                                                                      : -1;
        if (nibble < 0)
            return {};
        // Each of three digits stands for itself twice: #F80 is #FF8800.
        value = digits.size() == 3 ? value << 8 | quint32(nibble * 0x11) : value << 4 | quint32(nibble);
    }
    return CalendarColor{value};
}

QString CalendarColor::text() const
{
    if (!rgb)
        return {};
    return QStringLiteral("#%1").arg(*rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

} // namespace talvor
