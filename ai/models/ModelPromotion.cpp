/*
 * Swaps a staged copy of a model into the installed place and repairs a swap that was interrupted.
 * promote renames the installed copy to a marked name beside it, renames the staged copy into its
 * place and then deletes the old one. Between the two renames the model has no installed folder,
 * and the marked name is the trace that recover looks for. recover then finishes the swap or puts
 * an old copy back, and clears away leftovers. Both call clearStaging first, so that stray files
 * do not travel with the staged copy.
 */
#include "ai/models/ModelPromotion.h"

#include "ai/models/ModelFolders.h"
#include "core/DurableFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>
#include <QUuid>


Q_DECLARE_LOGGING_CATEGORY(lcModels)

namespace talvor {
namespace {

// Shared by the naming and the search for set-aside copies, so the two have to change together.
// The leading dot makes the entries hidden, hence QDir::Hidden in the listing.
const QString setAsideMark = QStringLiteral(".old-");

} // namespace

// For a model "alpha" this gives "<root>/Installed/.old-alpha-", to which promote adds a fresh
// UUID.
QString ModelPromotion::setAsidePrefix(ModelID id) const
{
    return ModelFolders::installedParent(m_root) + u'/' + setAsideMark + modelIDRawValue(id) + u'-';
}

// Files and links with the mark are listed too, not just folders; recover restores only real
// folders.
QStringList ModelPromotion::setAsideFolders() const
{
    const QString parent = ModelFolders::installedParent(m_root);
    QStringList folders;
    for (const QString &name : QDir(parent).entryList({setAsideMark + u'*'}, QDir::AllEntries | QDir::Hidden | QDir::System))
        folders.append(parent + u'/' + name);
    return folders;
}

InstallResult<void> ModelPromotion::promote(const QString &staging, const Descriptor &descriptor) const
{
    const QString parent = ModelFolders::installedParent(m_root);
    if (InstallResult<void> made = ModelFolders::ensureDirectory(parent); !made)
        return Failure{made.error()};
    const QString target = ModelFolders::installedFolder(m_root, descriptor.id);
    // The UUID keeps the name from meeting an older copy that could not be deleted. Standing
    // beside the target, the copy needs just a rename to go there and back.
    const QString backup = setAsidePrefix(descriptor.id) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // All three paths are checked before the first change on disk.
    for (const QString &path : {staging, target, backup}) {
        if (!ModelFolders::liesBelow(path, m_root))
            return Failure{InstallError::storageFailure(QStringLiteral("%1 is not inside the models folder").arg(path))};
    }
    // What an earlier write cut short left in the folder would make the copy refused.
    if (!clearStaging(descriptor, staging, false))
        return Failure{InstallError::storageFailure(QStringLiteral("cannot clear %1").arg(staging))};
    // Remembered now, because after the renames the target exists in either case.
    const bool hadCopy = ModelFolders::existsAt(target);
    if (hadCopy && !ModelFolders::renamePath(target, backup))
        return Failure{InstallError::storageFailure(QStringLiteral("cannot move the installed copy aside"))};
    // If this fails, the copy set aside is moved back, so the model is not left without an
    // installed copy when the way back works.
    if (!ModelFolders::renamePath(staging, target)) {
        if (hadCopy)
            std::ignore = ModelFolders::renamePath(backup, target); // the old copy stays in place when it can
        return Failure{InstallError::storageFailure(QStringLiteral("cannot move %1 into place").arg(staging))};
    }
    // The renames are done; a failed sync only delays them.
    std::ignore = syncFolder(parent);
    // A rename between folders changes both of them: the entry appears in Installed and disappears
    // from Staging.
    std::ignore = syncFolder(QFileInfo(staging).path());
    // A set-aside copy that cannot go now goes at the next start.
    if (hadCopy && !ModelFolders::removeTree(backup))
        qCWarning(lcModels) << "Cannot delete the earlier copy" << backup;
    return {};
}

void ModelPromotion::recover(const QList<Descriptor> &descriptors, const VerifiedCopy &verified) const
{
    const QString parent = ModelFolders::installedParent(m_root);
    // A link on the way to the folder would make the renames and deletions below act outside the
    // root.
    if (!ModelFolders::isRealFolderChain(m_root, parent))
        return;
    QStringList setAside = setAsideFolders();
    if (setAside.isEmpty())
        return;
    for (const Descriptor &descriptor : descriptors) {
        const QString target = ModelFolders::installedFolder(m_root, descriptor.id);
        const QString prefix = setAsidePrefix(descriptor.id);
        QStringList own;
        for (const QString &folder : std::as_const(setAside)) {
            if (folder.startsWith(prefix) && ModelFolders::isRealDirectory(folder, false))
                own.append(folder);
        }
        // An installed folder means the second rename took place, so the old copies are mere
        // leftovers. With no copy set aside there is no interrupted swap to repair.
        if (ModelFolders::existsAt(target) || own.isEmpty())
            continue;
        // Cut short between the two renames: the staged copy goes on into place when it is
        // whole, else the copy set aside comes back (the one that checks out, when several do).
        const QString staging = ModelFolders::stagingFolder(m_root, descriptor);
        // Each condition guards the next: stray files go first, then the copy is verified, and
        // only a verified one is moved. Part files are kept because a copy that is not whole may
        // still be continued by a download.
        if (ModelFolders::isRealDirectory(staging, false) && clearStaging(descriptor, staging, true)
            && verified(descriptor, staging) && ModelFolders::renamePath(staging, target)) {
            qCInfo(lcModels) << "Finished the interrupted update of" << modelIDRawValue(descriptor.id);
        } else {
            // The first folder is the fallback when none verifies. The names end in random UUIDs,
            // so their order says nothing about age.
            QString restored = own.first();
            for (const QString &folder : std::as_const(own)) {
                if (verified(descriptor, folder)) {
                    restored = folder;
                    break;
                }
            }
            if (ModelFolders::renamePath(restored, target)) {
                qCInfo(lcModels) << "Put back the installed copy of" << modelIDRawValue(descriptor.id)
                                 << "that an interrupted update had set aside";
                setAside.removeAll(restored);
            }
        }
        std::ignore = syncFolder(parent);
    }
    // Covers old copies whose model was already in place, spares beyond the one restored, and
    // marked entries that match no given descriptor.
    for (const QString &folder : std::as_const(setAside)) {
        if (ModelFolders::existsAt(folder) && !ModelFolders::removeTree(folder))
            qCWarning(lcModels) << "Cannot delete the earlier copy" << folder;
    }
}

// Keeps the receipt and the manifest's files, matched by path relative to the folder. For
// "a/w.bin", `keepParts` also spares "a/w.bin.part", while "a/w.bin.tmp" goes in either case.
// Folders are not listed, so they stay even when emptied.
bool ModelPromotion::clearStaging(const Descriptor &descriptor, const QString &staging, bool keepParts)
{
    QSet<QString> kept{ModelReceipt::fileName()};
    for (const ManifestFile &file : descriptor.files) {
        kept.insert(file.path);
        if (keepParts)
            kept.insert(partPath(file.path));
    }
    const QString prefix = QDir::cleanPath(staging) + u'/';
    bool cleared = true;
    QDirIterator entries(staging, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = QDir::cleanPath(entries.next());
        if (!path.startsWith(prefix) || kept.contains(path.mid(prefix.size())))
            continue;
        // The deletion is the left operand so that it runs for the remaining files even after one
        // has failed.
        cleared = ModelFolders::removeTree(path) && cleared;
    }
    return cleared;
}

} // namespace talvor
