/*
 * Translates commit numbers and zone names into file and folder names and back. The reverse
 * functions are strict: they return none for a name that the forward ones would not write, so
 * foreign entries in a server listing can be told apart from the layout's own. Fixed-width numbers
 * also sort by name in numeric order.
 */
#include "platform/webdav/WebDavLayout.h"

#include <limits>

namespace talvor {
namespace {

constexpr qsizetype numberDigits = 20;
constexpr QStringView jsonSuffix = u".json";
// Well inside the 255 bytes most file systems allow for one name.
constexpr qsizetype maximumFolderName = 200;

bool keptAsIs(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// Lower-case digits give -1: zoneFolder writes "~2F", so "~2f" is refused as a second spelling of
// the same name.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QString WebDavLayout::numberedFile(qint64 number)
{
    return QStringLiteral("%1").arg(number, int(numberDigits), 10, QChar(u'0')) + jsonSuffix.toString();
}

std::optional<qint64> WebDavLayout::numberOfFile(QStringView name)
{
    if (name.size() != numberDigits + jsonSuffix.size() || !name.endsWith(jsonSuffix))
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = 0; i < numberDigits; ++i) {
        const char16_t c = name[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        // Leaves room for any next digit: the largest value let through, 922337203685477579,
        // becomes at most 9223372036854775799, which still fits qint64.
        if (value > (std::numeric_limits<qint64>::max() - 9) / 10)
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

QString WebDavLayout::numberedFolder(qint64 number)
{
    return QStringLiteral("%1").arg(number, int(numberDigits), 10, QChar(u'0'));
}

std::optional<qint64> WebDavLayout::numberOfFolder(QStringView name)
{
    return name.size() == numberDigits ? numberOfFile(name.toString() + jsonSuffix.toString()) : std::nullopt;
}

std::optional<QString> WebDavLayout::zoneFolder(QStringView zoneName)
{
    // Works on UTF-8 bytes, not characters: "a b" becomes "a~20b" and "é" becomes "~C3~A9". The
    // length limit applies to the encoded name, so 66 escaped bytes (198 characters) fit and 67 do
    // not.
    const QByteArray bytes = zoneName.toUtf8();
    QString folder;
    for (char c : bytes) {
        if (keptAsIs(c))
            folder += QLatin1Char(c);
        else
            folder += QStringLiteral("~%1").arg(uchar(c), 2, 16, QChar(u'0')).toUpper();
    }
    if (folder.isEmpty() || folder.size() > maximumFolderName)
        return std::nullopt;
    return folder;
}

std::optional<QString> WebDavLayout::zoneNameOfFolder(QStringView folder)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < folder.size(); ++i) {
        const QChar c = folder[i];
        if (c == u'~') {
            // Both digits must be there: "a~2" is refused.
            if (i + 2 >= folder.size())
                return std::nullopt;
            const int high = hexValue(folder[i + 1]);
            const int low = hexValue(folder[i + 2]);
            if (high < 0 || low < 0)
                return std::nullopt;
            const char byte = char(high * 16 + low);
            // Only the form zoneFolder writes: a byte kept as it is is never escaped.
            if (keptAsIs(byte))
                return std::nullopt;
            bytes += byte;
            i += 2;
        } else if (c.unicode() < 128 && keptAsIs(char(c.unicode()))) {
            bytes += char(c.unicode());
        } else {
            return std::nullopt;
        }
    }
    const QString name = QString::fromUtf8(bytes);
    // Invalid UTF-8 decodes to replacement characters, so encoding the name again exposes it:
    // "~FF" comes back as the bytes EF BF BD and is refused.
    if (name.isEmpty() || name.toUtf8() != bytes)
        return std::nullopt;
    return name;
}

} // namespace talvor
