#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace talvor {

// A file value of a record. An asset to be saved names a file of the caller's; an asset of a
// fetched record names a file the layer wrote into its own cache folder, under a name of its
// own, which is removed when the last copy of the asset goes away.
class CloudAsset {
public:
    // An asset of the caller's file; the file is read when the record is saved.
    static CloudAsset fromFile(const QString &path);
    QString filePath() const;

    // The size the file system reports.
    Result<qint64, FileError> fileSize() const;
    // Reads at most `maximumBytes` bytes from the start of the file: a caller that refuses files
    // above N bytes reads N + 1 and refuses when it got that many, so that no larger file is
    // ever read whole, whatever its size said before.
    Result<QByteArray, FileError> readUpTo(qint64 maximumBytes) const;

    bool operator==(const CloudAsset &other) const { return filePath() == other.filePath(); }

private:
    friend class CloudAssetCache;
    class File;
    // An asset of a file the layer created and owns: removed with the last copy.
    static CloudAsset ownedFile(const QString &path);

    explicit CloudAsset(std::shared_ptr<const File> file) : m_file(std::move(file)) {}

    std::shared_ptr<const File> m_file;
};

} // namespace talvor
