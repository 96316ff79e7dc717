#pragma once

#include "ai/models/InstallError.h"
#include "ai/models/ModelCatalog.h"
#include "ai/models/ModelState.h"

#include <QString>

#include <optional>

namespace talvor {

// The folders of the local models under their root: "Installed/<model>" holds a verified copy
// with its receipt, "Staging/<model>-<version>" the files of an installation under way. Every
// folder is a real folder (never a symbolic link) created 0700, and nothing here follows a link.
class ModelFolders {
public:
    // Without `rootOverride`, the root is "Models" in the program's data folder.
    explicit ModelFolders(std::optional<QString> rootOverride = std::nullopt);

    // The root, created on request; fails with MODEL_STORAGE_FAILURE when the data folder or
    // the root is anything but a real folder. Without creation a missing root is accepted.
    InstallResult<QString> modelsRoot(bool create) const;

    // The folder whose free space counts: the override, or the program's data folder.
    QString measuredFolder() const;

    static QString stagingParent(const QString &root);
    static QString stagingFolder(const QString &root, const Descriptor &descriptor);
    // Deletes the staging folders of the model's other versions: an update that names a new
    // version leaves what an unfinished download of the older one fetched. Another model's
    // folders stay, and a link among them goes as a link. False when one cannot go.
    static bool removeOtherVersionsStaging(const QString &root, const Descriptor &descriptor);
    static QString installedParent(const QString &root);
    static QString installedFolder(const QString &root, ModelID id);

    // Creates a missing folder (and its parents) 0700; then it must be a real folder, which
    // is set to 0700. MODEL_STORAGE_FAILURE otherwise.
    static InstallResult<void> ensureDirectory(const QString &path);
    // Nothing at the path gives `missingAllowed`; otherwise a folder that is not a link.
    static bool isRealDirectory(const QString &path, bool missingAllowed);
    // Whether `path` lies strictly below `root`, both taken as clean paths.
    static bool liesBelow(const QString &path, const QString &root);
    // Whether every folder from `root` down to `folder` (both included) is a real folder.
    static bool isRealFolderChain(const QString &root, const QString &folder);

    // Whether anything is at the path, a link not followed.
    static bool existsAt(const QString &path);
    // rename(2): the entry at `from` takes the place of `to`.
    static bool renamePath(const QString &from, const QString &to);

    // Deletes what is at the path; folders with their content, links as links (never what
    // they point to).
    static bool removeTree(const QString &path);

    // Whether the folder holds exactly the catalogue's files with their sizes, besides the
    // receipt at its top, with no link anywhere.
    static bool installedFilesMatch(const Descriptor &descriptor, const QString &folder);

    // The bytes already in the staging folder, each file counted up to its catalogue size,
    // from the file or else its ".part" file.
    qint64 stagedBytes(const Descriptor &descriptor) const;
    // Whether the staging folder lists anything.
    bool hasStagedFiles(const Descriptor &descriptor) const;

private:
    std::optional<QString> m_rootOverride;
};

// The size of a regular file that is not a symbolic link; none otherwise.
std::optional<qint64> regularFileSize(const QString &path);

// A file's place while it arrives.
QString partPath(const QString &path);

} // namespace talvor
