#include "platform/eventstore/internal/FileCalls.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace talvor {
namespace {

FileError lastError(const QString &what, const QString &path)
{
    const int code = errno;
    return FileError{code, QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(code)))};
}

Result<void, FileError> unlinkFile(const QString &path)
{
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return Failure{lastError(QStringLiteral("Cannot remove"), path)};
    return {};
}

Result<void, FileError> renamePath(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return Failure{lastError(QStringLiteral("Cannot move %1 to").arg(from), to)};
    return {};
}

} // namespace

FileCalls FileCalls::system()
{
    return FileCalls{writeFileDurably, unlinkFile, talvor::syncFolder, renamePath};
}

Result<void, FileError> FileCalls::remove(const QString &path) const
{
    if (auto removed = unlink(path); !removed)
        return removed;
    return syncFolder(QFileInfo(path).absolutePath());
}

} // namespace talvor
