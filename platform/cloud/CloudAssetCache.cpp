/*
 * Turns fetched bytes into private files whose lifetime follows their assets. open prepares the
 * folder and sweeps it before a cache exists, and store then writes each value to a new file and
 * hands back an asset that owns it. The cache keeps only the folder's path, so assets stay valid
 * after it is gone.
 */
#include "platform/cloud/CloudAssetCache.h"

#include "core/UuidText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace talvor {
namespace {

constexpr qint64 staleAfterSeconds = 24 * 60 * 60;
constexpr QLatin1StringView suffix(".asset");

FileError assetFileError(int code)
{
    return FileError{code, QString::fromLocal8Bit(std::strerror(code))};
}

void removeStaleFiles(const QString &folder)
{
    const QDateTime limit = QDateTime::currentDateTimeUtc().addSecs(-staleAfterSeconds);
    // Only names with the suffix that store gives are looked at, so other files in the folder
    // stay.
    const QFileInfoList files = QDir(folder).entryInfoList({QStringLiteral("*.asset")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &file : files) {
        if (file.lastModified().toUTC() < limit)
            QFile::remove(file.filePath());
    }
}

} // namespace

QString CloudAssetCache::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/CloudAssets");
}

Result<CloudAssetCache, FileError> CloudAssetCache::open(const QString &folder)
{
    Result<void, FileError> made = makePrivateFolder(folder);
    if (!made)
        return Failure{made.error()};
    removeStaleFiles(folder);
    return CloudAssetCache(folder);
}

Result<CloudAsset, FileError> CloudAssetCache::store(const QByteArray &bytes) const
{
    const QString path = m_folder + u'/' + newUuidText() + suffix;
    // O_EXCL makes the call fail if the name is already taken. No asset exists yet at that point,
    // so the file that was there is not removed.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Failure{assetFileError(errno)};
    // Owned from here on, so that a failed write leaves no file behind.
    CloudAsset asset = CloudAsset::ownedFile(path);
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            const int code = errno;
            ::close(fd);
            return Failure{assetFileError(code)};
        }
        // A write may take fewer bytes than asked; the next round goes on after those already
        // written.
        written += count;
    }
    // Some file systems report a failed write only at close, so the asset is returned only after
    // close succeeds.
    if (::close(fd) != 0)
        return Failure{assetFileError(errno)};
    return asset;
}

} // namespace talvor
