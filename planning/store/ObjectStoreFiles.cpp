/*
 * Derives each path from the database path it is given, so the recovery database, its marker and
 * the folder of copies land in that database's own directory. The path functions chain: a main
 * path gives the recovery path, which gives the marker path. No state is kept between calls, so
 * the disk is looked at afresh each time.
 */
#include "planning/store/ObjectStoreFiles.h"

#include "core/UuidText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace talvor {
namespace {

const QString corruptStoresFolder = QStringLiteral("CorruptStores");
const QByteArray markerContent = QByteArrayLiteral("recovery");

QString besideWithName(const QString &path, const QString &name)
{
    return QFileInfo(path).dir().filePath(name);
}

} // namespace

QString ObjectStoreFiles::recoveryPath(const QString &mainPath)
{
    // Only the last extension is cut, so "a.b.sqlite" gives "a.b-recovery.sqlite".
    return besideWithName(mainPath, QFileInfo(mainPath).completeBaseName() + QStringLiteral("-recovery.sqlite"));
}

QString ObjectStoreFiles::markerPath(const QString &recoveryPath)
{
    return besideWithName(recoveryPath, QFileInfo(recoveryPath).completeBaseName() + QStringLiteral(".active"));
}

QStringList ObjectStoreFiles::databaseFiles(const QString &databasePath)
{
    return {databasePath, databasePath + QStringLiteral("-wal"), databasePath + QStringLiteral("-shm")};
}

std::optional<QString> ObjectStoreFiles::preserve(const QString &databasePath)
{
    QStringList existing;
    for (const QString &file : databaseFiles(databasePath)) {
        if (QFileInfo::exists(file))
            existing.append(file);
    }
    if (existing.isEmpty())
        return std::nullopt;
    const QFileInfo database(databasePath);
    // A new UUID per call keeps copies from different calls apart; QFile::copy does not overwrite
    // an existing file.
    const QString folder = database.dir().filePath(corruptStoresFolder + u'/' + database.completeBaseName() + u'-'
                                                   + newUuidText());
    if (!makePrivateFolder(folder))
        return std::nullopt;
    for (const QString &file : std::as_const(existing)) {
        const QString copy = QDir(folder).filePath(QFileInfo(file).fileName());
        if (!QFile::copy(file, copy))
            return std::nullopt;
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return folder;
}

Result<void, FileError> ObjectStoreFiles::createMarker(const QString &markerPath, const DurableWrite &write)
{
    auto folder = makePrivateFolder(QFileInfo(markerPath).path());
    // A failed folder result is passed on unchanged, so `write` runs only once the folder exists.
    auto written = folder ? write(markerPath, markerContent) : folder;
    if (!written) {
        // markerExists() does not read the content, so a partly written file would count as a
        // marker.
        QFile::remove(markerPath);
        return written;
    }
    return {};
}

bool ObjectStoreFiles::markerExists(const QString &markerPath)
{
    return QFileInfo(markerPath).isFile();
}

} // namespace talvor
