#pragma once

#include "core/DurableFile.h"
#include "core/Result.h"
#include "platform/cloud/CloudAsset.h"

#include <QByteArray>
#include <QString>

namespace talvor {

// The folder where fetched assets become files. Every file gets a new random name, so no
// part of its path comes from the server; it is removed with the last copy of its asset, and
// files a crashed process left behind are swept when a cache opens.
class CloudAssetCache {
public:
    // The default folder: "CloudAssets" in the program's cache location.
    static QString defaultFolder();

    // Creates the folder 0700 and removes files older than a day.
    static Result<CloudAssetCache, FileError> open(const QString &folder);

    const QString &folder() const { return m_folder; }
    // A new 0600 file holding `bytes`.
    Result<CloudAsset, FileError> store(const QByteArray &bytes) const;

private:
    explicit CloudAssetCache(QString folder) : m_folder(std::move(folder)) {}

    QString m_folder;
};

} // namespace talvor
