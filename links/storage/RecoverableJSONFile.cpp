#include "links/storage/RecoverableJSONFile.h"

#include "core/Quarantine.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>


namespace talvor {
namespace {

Q_LOGGING_CATEGORY(lcLocalFiles, "talvor.links.storage")

using namespace Qt::StringLiterals;

LocalStoreIssue blocking(const QString &message, const QString &path)
{
    return LocalStoreIssue{message, path, true};
}

Failure<RecoverableJSONFile::SaveFailure> saveFailure(const QString &message, const QString &path, bool blocksWrites)
{
    return Failure{RecoverableJSONFile::SaveFailure{LocalStoreIssue{message, path, blocksWrites}}};
}

// A document is never empty: an empty file is damaged, whatever the store's decoder thinks.
template <typename Decode>
Result<void, RecoverableJSONFile::DecodeFailure> decodeDocument(const QByteArray &bytes, const Decode &decode)
{
    if (bytes.isEmpty())
        return Failure{RecoverableJSONFile::DecodeFailure::damaged(u"The file is empty."_s)};
    return decode(bytes);
}

QString copyPathOr(const Result<QString, FileError> &copy, const QString &fallback)
{
    return copy ? copy.value() : fallback;
}

// Whether the write put its content in place: it succeeded, or only the sync of the folder
// after the rename failed. Then the file holds the new content, and a save that counted as
// failed would leave its store's state behind the disk (its next save refused as a change
// made elsewhere, a journal entry not found) while the change is there.
bool putInPlace(const Result<void, FileError> &written, const QString &path)
{
    if (written)
        return true;
    if (!written.error().inPlace)
        return false;
    qCWarning(lcLocalFiles, "The local file %s is saved; its folder could not be synced: %s", qPrintable(path),
              qPrintable(written.error().description));
    return true;
}

} // namespace

Result<QString, RecoverableJSONFile::SaveFailure> RecoverableJSONFile::fileURL(const QString &name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty())
        return Failure{SaveFailure{LocalStoreIssue{u"Application Support directory is unavailable."_s, std::nullopt, true}}};
    if (auto made = makePrivateFolder(folder); !made)
        return saveFailure(u"Cannot prepare local storage: "_s + made.error().description, folder, true);
    return QDir(folder).filePath(name);
}

Result<void, FileError> RecoverableJSONFile::writeDurably(const QByteArray &bytes, const QString &path)
{
    return writeFileDurably(path, bytes);
}

QString RecoverableJSONFile::backupPath(const QString &path)
{
    return path + u".backup"_s;
}

RecoverableJSONFile::LoadOutcome RecoverableJSONFile::loadDecoding(const QString &path, const Decode &decode,
                                                                   const DurableWrite &write, const Read &read)
{
    const QString backup = backupPath(path);
    // Reads, decodes and writes the backup over the file; the failing step's description.
    const auto restoreFromBackup = [&]() -> Result<void, QString> {
        const auto bytes = read(backup);
        if (!bytes)
            return Failure{bytes.error().description};
        if (auto decoded = decodeDocument(bytes.value(), decode); !decoded)
            return Failure{decoded.error().description};
        if (auto written = write(bytes.value(), path); !putInPlace(written, path))
            return Failure{written.error().description};
        return {};
    };

    if (!QFileInfo::exists(path)) {
        if (!QFileInfo::exists(backup))
            return {};
        const auto restored = restoreFromBackup();
        if (restored)
            return {LocalStoreIssue{u"The primary local file was missing and was restored from its last-good backup."_s,
                                    backup, false},
                    true};
        const auto backupCopy = Quarantine::copy(backup);
        return {blocking(u"Neither the primary local file nor a readable backup is available: "_s + restored.error(),
                         copyPathOr(backupCopy, backup)),
                false, false, backupCopy.hasValue()};
    }

    const auto bytes = read(path);
    if (!bytes && QFileInfo(path).isFile())
        // An I/O error is not damage: nothing is copied aside or restored over the file, and
        // the next load reads it again.
        return {blocking(u"Cannot read the local file: "_s + bytes.error().description, path), false, true};
    const Result<void, DecodeFailure> decoded =
        bytes ? decodeDocument(bytes.value(), decode) : Failure{DecodeFailure::damaged(bytes.error().description)};
    if (decoded)
        return {std::nullopt, true};

    const DecodeFailure &failure = decoded.error();
    const auto copy = Quarantine::copy(path);
    if (failure.kind == DecodeFailure::Kind::IncompatibleFormat)
        return {blocking(u"The local file uses a newer unsupported format and was left untouched: "_s + failure.description,
                         copyPathOr(copy, path))};
    if (!copy)
        return {blocking(u"The local file is unreadable and could not be copied to quarantine. It was left untouched: "_s
                             + failure.description,
                         path)};
    if (!QFileInfo::exists(backup))
        return {blocking(u"The local file is unreadable. A quarantine copy was created; no empty replacement was written."_s,
                         copy.value()),
                false, false, true};
    if (restoreFromBackup())
        return {LocalStoreIssue{u"The local file was damaged and restored from its last-good backup."_s, copy.value(), false},
                true};
    const auto backupCopy = Quarantine::copy(backup);
    return {blocking(u"The local file and its backup are unreadable. Both were preserved; writing is blocked."_s,
                     copyPathOr(backupCopy, copy.value())),
            false, false, true};
}

Result<void, RecoverableJSONFile::SaveFailure> RecoverableJSONFile::saveEncoded(const Result<QByteArray, QString> &encoded,
                                                                                const QString &path, bool backupNewData,
                                                                                const CheckExisting &checkExisting,
                                                                                const DurableWrite &write)
{
    if (!encoded)
        return saveFailure(u"Cannot encode local data: "_s + encoded.error(), path, false);
    const QByteArray &bytes = encoded.value();
    const QString backup = backupPath(path);

    const bool existed = QFileInfo::exists(path);
    const bool backupExisted = QFileInfo::exists(backup);
    if (existed) {
        // The file on disk must still pass the store's check before the backup and the file
        // are replaced.
        const auto existing = readWholeFile(path);
        // A file that cannot be read this time (an I/O error, no descriptor left) stops only
        // this save: it is neither taken for damaged nor copied aside.
        if (!existing && QFileInfo(path).isFile())
            return saveFailure(u"Cannot read the local file before saving: "_s + existing.error().description, path, false);
        if (!existing || existing.value().isEmpty() || !checkExisting(existing.value())) {
            const auto copy = Quarantine::copy(path);
            return saveFailure(u"The local file changed or became unreadable before saving. It was not overwritten."_s,
                               copyPathOr(copy, path), true);
        }
        // The file is sound; a backup that cannot be written (a full disk) only stops this
        // save, so that the file is never ahead of a backup that failed.
        if (auto backedUp = write(backupNewData ? bytes : existing.value(), backup); !putInPlace(backedUp, backup))
            return saveFailure(u"Cannot update the local backup: "_s + backedUp.error().description, backup, false);
    } else if (auto initial = write(bytes, backup); !putInPlace(initial, backup)) {
        // The write may have failed after its rename (at the folder's sync): a backup of data
        // that was never saved must not come back at the next load.
        if (!backupExisted)
            QFile::remove(backup);
        return saveFailure(u"Cannot create the initial local backup: "_s + initial.error().description, backup, false);
    }

    if (auto saved = write(bytes, path); !putInPlace(saved, path)) {
        // A first save that failed leaves nothing a later load could take for its data: the
        // backup it made goes, and so does the file if its write got as far as the rename.
        if (!existed) {
            QFile::remove(path);
            if (!backupExisted)
                QFile::remove(backup);
        }
        return saveFailure(u"Cannot save local data: "_s + saved.error().description, path, false);
    }
    return {};
}

} // namespace talvor
