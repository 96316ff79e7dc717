/*
 * Names the file beside a container, makes fresh user record names, and reads or writes the one
 * line that file holds. `read` tells an absent file, which is a success without a name, from a
 * failure, so a caller can make a new name in the first case and leave the file alone in the
 * second.
 */
#include "platform/cloud/LocalUserIdentity.h"

#include "core/DurableFile.h"
#include "platform/cloud/CloudIdentifiers.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

namespace talvor {
namespace {

bool isUserRecordName(const QString &name)
{
    return name.size() > 1 && name.startsWith(u'_') && isValidCloudRecordName(name);
}

CloudError identityError(const QString &path, const QString &what)
{
    return CloudError::make(CloudErrorCode::InternalError, QStringLiteral("%1: %2").arg(path, what));
}

} // namespace

QString LocalUserIdentity::pathBeside(const QString &containerPath)
{
    const QFileInfo container(containerPath);
    // completeBaseName drops just the last suffix: "cloud-a.b.sqlite" gives "cloud-a.b.user".
    return container.dir().filePath(container.completeBaseName() + QStringLiteral(".user"));
}

QString LocalUserIdentity::newUserRecordName()
{
    QString name = QStringLiteral("_");
    // Four 32-bit numbers, each padded to 8 digits, make the 32; unpadded, 0x1f would add two
    // digits and shorten the name.
    for (int i = 0; i < 4; ++i)
        name += QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
    return name;
}

Result<std::optional<QString>, CloudError> LocalUserIdentity::read(const QString &path)
{
    const Result<QByteArray, FileError> bytes = readWholeFile(path);
    if (!bytes) {
        if (bytes.error().code == ENOENT)
            return std::optional<QString>();
        return Failure{identityError(path, bytes.error().description)};
    }
    // The trim takes off the newline that `write` adds, before the name is checked.
    const QString name = QString::fromUtf8(*bytes).trimmed();
    if (!isUserRecordName(name))
        return Failure{identityError(path, QStringLiteral("holds no user record name"))};
    return std::optional(name);
}

Result<void, CloudError> LocalUserIdentity::write(const QString &path, const QString &userRecordName)
{
    if (Result<void, FileError> written = writeFileDurably(path, userRecordName.toUtf8() + '\n'); !written)
        return Failure{identityError(path, written.error().description)};
    return {};
}

} // namespace talvor
