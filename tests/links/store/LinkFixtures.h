/*
 * Builds sample links and reads a file's inode, permission bits and bytes, so that tests can
 * compare what a store did on disk.
 */
#pragma once

#include "core/DurableFile.h"
#include "links/store/LinksDocument.h"
#include "links/store/ObjectLink.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace talvor::test {

inline ObjectLink makeLink(const QString &id, LinkObjectType sourceType, const QString &sourceID,
                           LinkObjectType targetType, const QString &targetID,
                           const QMap<QString, QString> &metadata = {}, Date createdAt = Date(700'000'000))
{
    return ObjectLink{id, sourceType, sourceID, targetType, targetID, createdAt, metadata};
}

// The file's inode: every durable write replaces it, so a changed inode means a write.
inline ino_t inodeOf(const QString &path)
{
    struct stat info {};
    // A file that cannot be examined gives 0, a value two missing files share.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_ino;
}

inline mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // The zeroed struct makes a failed stat yield mode 0.
    return info.st_mode & 0777;
}

inline QByteArray bytesOf(const QString &path)
{
    auto bytes = readWholeFile(path);
    // A failed read and an empty file look the same here.
    return bytes ? bytes.value() : QByteArray();
}

} // namespace talvor::test
