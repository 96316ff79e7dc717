#include "platform/eventstore/internal/FileNames.h"

#include <QCryptographicHash>

namespace talvor::FileNames {
namespace {

// Safe characters are ASCII, one byte each, so the suffix still fits under the usual 255-byte
// limit for names.
constexpr qsizetype maximumLength = 200;

bool isSafe(const QString &uid)
{
    if (uid.isEmpty() || uid.size() > maximumLength || uid.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar character : uid) {
        const char16_t c = character.unicode();
        const bool safe = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
            || c == u'_' || c == u'.' || c == u'@' || c == u'+';
        if (!safe)
            return false;
    }
    return true;
}

} // namespace

QString forUid(const QString &uid, int attempt)
{
    // The hash gives 64 hexadecimal digits, whatever the UID's length.
    const QString stem = isSafe(uid) ? uid
                                     : QString::fromLatin1(QCryptographicHash::hash(uid.toUtf8(), QCryptographicHash::Sha256).toHex());
    return attempt == 0 ? stem + QStringLiteral(".ics") : QStringLiteral("%1-%2.ics").arg(stem).arg(attempt);
}

} // namespace talvor::FileNames
