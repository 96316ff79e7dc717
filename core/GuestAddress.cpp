/*
 * Decides whether a text can serve as a guest's address and strips the scheme from calendar
 * addresses before the same check.
 */
#include "core/GuestAddress.h"

#include <QChar>
#include <QList>

namespace talvor {
namespace {

constexpr qsizetype maximumBytes = 254;

bool isForbidden(char32_t character)
{
    static constexpr QStringView specials = u"<>()[]\\,;:\"";
    // The range test must come before the cast, which would cut U+1003C down to '<'.
    if (character < 0x10000 && specials.contains(QChar(char16_t(character))))
        return true;
    switch (QChar::category(character)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return QChar::isSpace(character);
    }
}

} // namespace

bool isGuestAddress(QStringView address)
{
    // Validity comes first because the conversion to UTF-8 would replace lone surrogates.
    if (!address.isValidUtf16() || address.toUtf8().size() > maximumBytes)
        return false;
    const qsizetype at = address.indexOf(u'@');
    // Covers a missing '@' (-1), a leading one (0), a trailing one and a second one.
    if (at <= 0 || at == address.size() - 1 || address.indexOf(u'@', at + 1) >= 0)
        return false;
    // Goes by code points, so a character outside the basic plane is judged whole and not as two
    // surrogates.
    for (const uint character : address.toUcs4()) {
        if (isForbidden(character))
            return false;
    }
    return true;
}

std::optional<QString> guestAddress(QStringView calendarAddress)
{
    static constexpr QStringView scheme = u"mailto:";
    const QStringView address =
        calendarAddress.startsWith(scheme, Qt::CaseInsensitive) ? calendarAddress.mid(scheme.size()) : calendarAddress;
    if (!isGuestAddress(address))
        return std::nullopt;
    return address.toString();
}

} // namespace talvor
