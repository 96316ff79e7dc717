/*
 * Builds the paths of the staging and installed folders under one root, and inspects, creates,
 * renames or deletes what stands there. modelsRoot yields the root that the path builders take as
 * their argument; stagedBytes and hasStagedFiles ask for it themselves without creating it.
 * Questions about what is at a path go through statOfPath, so a symbolic link is seen as a link
 * and does not pass for the folder or file behind it. The object's single piece of state is the
 * optional root override.
 */
#include "ai/models/ModelFolders.h"

#include "core/DurableFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>

#include <cstdio>
#include <sys/stat.h>

namespace talvor {
namespace {

// lstat: what is at the path itself, a link not followed.
std::optional<struct stat> statOfPath(const QString &path)
{
    // Any lstat failure gives none, so callers cannot tell a missing entry from one that could not
    // be examined.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace

bool ModelFolders::existsAt(const QString &path)
{
    return statOfPath(path).has_value();
}

// A folder can replace only an empty folder this way. Over one with content the call fails, which
// is why a promotion first moves the installed copy aside.
bool ModelFolders::renamePath(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

ModelFolders::ModelFolders(std::optional<QString> rootOverride) : m_rootOverride(std::move(rootOverride)) {}

// The data folder is checked before the "Models" folder in it, so a link at either place is
// refused. With an override, only the override itself is created and checked. When `create` is
// false the returned path may not exist yet.
InstallResult<QString> ModelFolders::modelsRoot(bool create) const
{
    QString root;
    if (m_rootOverride) {
        root = QDir::cleanPath(*m_rootOverride);
    } else {
        const QString product = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (product.isEmpty())
            return Failure{InstallError::failed(FailureCode::StorageFailure, QStringLiteral("no data folder"))};
        if (create) {
            if (InstallResult<void> made = ensureDirectory(product); !made)
                return Failure{made.error()};
        }
        if (!isRealDirectory(product, !create))
            return Failure{InstallError::failed(FailureCode::StorageFailure,
                                                QStringLiteral("%1 is not a real folder").arg(product))};
        root = QDir::cleanPath(product + QStringLiteral("/Models"));
    }
    if (create) {
        if (InstallResult<void> made = ensureDirectory(root); !made)
            return Failure{made.error()};
    }
    if (!isRealDirectory(root, !create))
        return Failure{InstallError::failed(FailureCode::StorageFailure, QStringLiteral("%1 is not a real folder").arg(root))};
    return root;
}

// Nothing is created or checked here, so the folder may still be missing.
QString ModelFolders::measuredFolder() const
{
    return m_rootOverride ? QDir::cleanPath(*m_rootOverride)
                          : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString ModelFolders::stagingParent(const QString &root)
{
    return QDir::cleanPath(root + QStringLiteral("/Staging"));
}

// A model "alpha" in version "1.2" gets "<root>/Staging/alpha-1.2". With the version in the name,
// bytes of one version are not continued as another's.
QString ModelFolders::stagingFolder(const QString &root, const Descriptor &descriptor)
{
    return stagingParent(root) + u'/' + modelIDRawValue(descriptor.id) + u'-' + descriptor.version;
}

bool ModelFolders::removeOtherVersionsStaging(const QString &root, const Descriptor &descriptor)
{
    const QString parent = stagingParent(root);
    if (!existsAt(parent))
        return true;
    // A linked folder on the way would lead the deletion out of the models folder.
    if (!isRealFolderChain(root, parent))
        return false;
    const QString own = QFileInfo(stagingFolder(root, descriptor)).fileName();
    const QString prefix = modelIDRawValue(descriptor.id) + u'-';
    bool removed = true;
    // Hidden brings in names with a leading dot, and System brings in links whose target is gone.
    for (const QString &name : QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // removeTree stands first in the condition so that it still runs after an earlier failure;
        // the other way round, one failure would leave the rest untouched.
        if (name.startsWith(prefix) && name != own)
            removed = removeTree(parent + u'/' + name) && removed;
    }
    return removed;
}

QString ModelFolders::installedParent(const QString &root)
{
    return QDir::cleanPath(root + QStringLiteral("/Installed"));
}

QString ModelFolders::installedFolder(const QString &root, ModelID id)
{
    return QDir::cleanPath(installedParent(root) + u'/' + modelIDRawValue(id));
}

// An existing folder also gets its mode set again, not just a new one.
InstallResult<void> ModelFolders::ensureDirectory(const QString &path)
{
    if (!existsAt(path)) {
        if (Result<void, FileError> made = makeFolder(path); !made)
            return Failure{InstallError::failed(FailureCode::StorageFailure, made.error().description)};
    }
    // Has to precede the chmod, which follows links and would change the mode of the folder behind
    // one.
    if (!isRealDirectory(path, false))
        return Failure{InstallError::failed(FailureCode::StorageFailure, QStringLiteral("%1 is not a real folder").arg(path))};
    if (::chmod(QFile::encodeName(path).constData(), 0700) != 0)
        return Failure{InstallError::failed(FailureCode::StorageFailure, QStringLiteral("cannot set the mode of %1").arg(path))};
    return {};
}

bool ModelFolders::isRealDirectory(const QString &path, bool missingAllowed)
{
    const std::optional<struct stat> info = statOfPath(path);
    if (!info)
        return missingAllowed;
    return S_ISDIR(info->st_mode);
}

// The added slash keeps siblings out: "/d/Models2/a" does not lie below "/d/Models", and neither
// does "/d/Models" itself. This compares text and resolves no links, so isRealFolderChain is
// needed where links matter.
bool ModelFolders::liesBelow(const QString &path, const QString &root)
{
    return QDir::cleanPath(path).startsWith(QDir::cleanPath(root) + u'/');
}

bool ModelFolders::isRealFolderChain(const QString &root, const QString &folder)
{
    const QString cleanRoot = QDir::cleanPath(root);
    QString current = QDir::cleanPath(folder);
    // Guarantees that the climb below meets the root. From a folder elsewhere it could reach "/",
    // whose parent is "/" again, and never end.
    if (current != cleanRoot && !liesBelow(current, cleanRoot))
        return false;
    while (true) {
        if (!isRealDirectory(current, false))
            return false;
        if (current == cleanRoot)
            return true;
        current = QFileInfo(current).path();
    }
}

// A path with nothing there counts as removed, so a repeated call succeeds. The type comes from
// lstat, so a link to a folder is unlinked and its target is not entered.
bool ModelFolders::removeTree(const QString &path)
{
    const std::optional<struct stat> info = statOfPath(path);
    if (!info)
        return true;
    const QByteArray native = QFile::encodeName(path);
    if (!S_ISDIR(info->st_mode))
        return ::unlink(native.constData()) == 0;
    const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    bool removed = true;
    for (const QString &entry : entries)
        removed = removeTree(path + u'/' + entry) && removed;
    // rmdir needs an empty folder, so it is tried only when all entries went.
    return removed && ::rmdir(native.constData()) == 0;
}

// Compares names and sizes, not contents. A missing file, an extra one or a size of 99 instead of
// 100 makes the two maps differ. Folders are not compared, so an empty extra one does not matter.
bool ModelFolders::installedFilesMatch(const Descriptor &descriptor, const QString &folder)
{
    if (!isRealDirectory(folder, false))
        return false;
    const QString prefix = QDir::cleanPath(folder) + u'/';
    QMap<QString, qint64> found;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = QDir::cleanPath(entries.next());
        const std::optional<struct stat> info = statOfPath(path);
        if (!info || S_ISLNK(info->st_mode))
            return false;
        if (S_ISDIR(info->st_mode))
            continue;
        if (!S_ISREG(info->st_mode) || !path.startsWith(prefix))
            return false;
        const QString relative = path.mid(prefix.size());
        // Paths are relative to the folder, so only a receipt at its top is passed over; one in a
        // subfolder counts as a file.
        if (relative == ModelReceipt::fileName())
            continue;
        found.insert(relative, info->st_size);
    }
    QMap<QString, qint64> expected;
    for (const ManifestFile &file : descriptor.files)
        expected.insert(file.path, file.size);
    return found == expected;
}

qint64 ModelFolders::stagedBytes(const Descriptor &descriptor) const
{
    const InstallResult<QString> root = modelsRoot(false);
    if (!root)
        return 0;
    const QString staging = stagingFolder(*root, descriptor);
    qint64 total = 0;
    for (const ManifestFile &file : descriptor.files) {
        const QString path = staging + u'/' + file.path;
        // The finished file goes before its part file, so a file present in both forms is not
        // counted twice.
        std::optional<qint64> onDisk = regularFileSize(path);
        if (!onDisk)
            onDisk = regularFileSize(partPath(path));
        // With a catalogue size of 100, 40 bytes on disk count as 40 and 120 count as 100, so the
        // total cannot exceed the sum of the catalogue sizes.
        total += std::min(onDisk.value_or(0), file.size);
    }
    return total;
}

bool ModelFolders::hasStagedFiles(const Descriptor &descriptor) const
{
    const InstallResult<QString> root = modelsRoot(false);
    if (!root)
        return false;
    const QString staging = stagingFolder(*root, descriptor);
    if (!isRealDirectory(staging, false))
        return false;
    return !QDir(staging).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}

// A link counts as none, so downloadFile takes a link at the part path for zero bytes held and
// starts from the beginning.
std::optional<qint64> regularFileSize(const QString &path)
{
    const std::optional<struct stat> info = statOfPath(path);
    if (!info || !S_ISREG(info->st_mode))
        return std::nullopt;
    return qint64(info->st_size);
}

// Only a suffix is added, so this works on the relative paths of a manifest as well as on full
// ones.
QString partPath(const QString &path)
{
    return path + QStringLiteral(".part");
}

} // namespace talvor
