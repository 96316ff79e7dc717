/*
 * Converts between QUuid and its text, upper case on the way out and by a strict layout check on
 * the way in.
 */
#include "core/UuidText.h"

namespace talvor {
namespace {
constexpr qsizetype uuidTextLength = 36;

bool isHyphenPosition(qsizetype index)
{
    return index == 8 || index == 13 || index == 18 || index == 23;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
} // namespace

QString uuidText(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

QString newUuidText()
{
    return uuidText(QUuid::createUuid());
}

bool isUuidText(QStringView text)
{
    // The length comes first, so the indexing below stays within the text.
    if (text.size() != uuidTextLength)
        return false;
    for (qsizetype i = 0; i < uuidTextLength; ++i) {
        if (isHyphenPosition(i) ? text[i] != u'-' : !isHexDigit(text[i]))
            return false;
    }
    return true;
}

std::optional<QUuid> parseUuidText(QStringView text)
{
    // QUuid::fromString also reads text in braces, so the layout is settled before it is called.
    if (!isUuidText(text))
        return std::nullopt;
    return QUuid::fromString(text);
}

} // namespace talvor
