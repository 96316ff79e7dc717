/*
 * Keeps a random token and a pending-erasure flag in a small JSON file, with a copy in memory.
 * open builds the store from the file, or empty when there is none, and refuses contents that
 * contradict each other. ensureToken creates the token on first need through save, which changes
 * memory after the disk write has succeeded. installationID derives a stable id from a token
 * without storing it.
 */
#include "diagnostics/DiagnosticsPrivacyStore.h"

#include "core/BoundedFileRead.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <cerrno>

namespace talvor {

namespace {

constexpr qint64 largestIdentityFile = 64 * 1024;

// EBADMSG marks a file that was read but whose content is unusable, as opposed to an error from
// reading it.
FileError corruptFile(const QString &path, const QString &why)
{
    return FileError{EBADMSG, QStringLiteral("%1: %2").arg(path, why)};
}

} // namespace

Result<std::unique_ptr<DiagnosticsPrivacyStore>, FileError> DiagnosticsPrivacyStore::open(const QString &directory)
{
    const QString file = QDir(directory).filePath(QStringLiteral("PrivateDiagnosticsV3/identity.json"));
    // exists() follows links and is false for a dangling one; the second test sends that case on
    // to the read instead of taking it for a first start.
    if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink())
        return std::unique_ptr<DiagnosticsPrivacyStore>(new DiagnosticsPrivacyStore(file, State{}));
    Result<QByteArray, FileError> bytes = readFileOfAtMost(file, largestIdentityFile);
    if (!bytes)
        return Failure{bytes.error()};
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Failure{corruptFile(file, QStringLiteral("not a JSON object"))};
    const QJsonObject object = document.object();
    const QJsonValue pending = object.value(QLatin1String("pendingErasure"));
    const QJsonValue token = object.value(QLatin1String("token"));
    if (!pending.isBool() || !(token.isUndefined() || token.isNull() || token.isString()))
        return Failure{corruptFile(file, QStringLiteral("a member is missing or of the wrong type"))};
    State state;
    state.pendingErasure = pending.toBool();
    if (token.isString())
        state.token = token.toString();
    // A pending erasure needs a token to refer to: a lone true flag is refused, while a false flag
    // without a token is a valid empty identity.
    if ((state.token && !isValidToken(*state.token)) || (!state.token && state.pendingErasure))
        return Failure{corruptFile(file, QStringLiteral("the identity does not hold together"))};
    return std::unique_ptr<DiagnosticsPrivacyStore>(new DiagnosticsPrivacyStore(file, std::move(state)));
}

Result<void, FileError> DiagnosticsPrivacyStore::save(const std::optional<QString> &token, bool pendingErasure)
{
    QJsonObject object{{QStringLiteral("pendingErasure"), pendingErasure}};
    if (token)
        object.insert(QStringLiteral("token"), *token);
    // The durable write makes the folder 0700 and the file 0600 from its first byte.
    const Result<void, FileError> folder = makePrivateFolder(QFileInfo(m_file).path());
    if (!folder)
        return folder;
    const Result<void, FileError> written =
        writeFileDurably(m_file, QJsonDocument(object).toJson(QJsonDocument::Compact));
    if (!written)
        return written;
    // Reached after both writes succeeded; on failure the old state stays in memory.
    m_state = State{token, pendingErasure};
    return {};
}

Result<QString, FileError> DiagnosticsPrivacyStore::ensureToken()
{
    if (m_state.token)
        return *m_state.token;
    // 32 random bytes become 64 lower-case hex digits, the form isValidToken demands when the file
    // is opened again.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    const QString token = QString::fromLatin1(bytes.toHex());
    const Result<void, FileError> saved = save(token, false);
    // An unsaved token is not handed out, since the next call would create a different one.
    if (!saved)
        return Failure{saved.error()};
    return token;
}

QUuid DiagnosticsPrivacyStore::installationID(const QString &token)
{
    QByteArray bytes = QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).left(16);
    // Sets the UUID version to 4 and, two bytes on, the standard variant: 0xAB becomes 0x4B here,
    // and 0xFF becomes 0xBF there. The same token gives the same id.
    bytes[6] = char((uchar(bytes[6]) & 0x0F) | 0x40);
    bytes[8] = char((uchar(bytes[8]) & 0x3F) | 0x80);
    return QUuid::fromRfc4122(bytes);
}

bool DiagnosticsPrivacyStore::isValidToken(const QString &token)
{
    if (token.size() != 64)
        return false;
    for (QChar character : token) {
        if (!((character >= u'0' && character <= u'9') || (character >= u'a' && character <= u'f')))
            return false;
    }
    return true;
}

} // namespace talvor
