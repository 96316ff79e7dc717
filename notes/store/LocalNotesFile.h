#pragma once

#include "core/Clock.h"
#include "core/DurableFile.h"
#include "core/Result.h"
#include "notes/store/LocalNotesStoreError.h"
#include "notes/store/NotesEnvelope.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace talvor {

// Where the notes file and its companions live.
struct NotesFileLocations {
    QString directory;
    // "local-notes-v1.json".
    QString primary;
    // "local-notes-v1.backup.json".
    QString backup;
};

// What tells one state of a file from another: any replacement or write changes it.
struct NotesFileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedNanoseconds = 0;

    // The identity of what is at `path` (a link itself, not its target); none when nothing is.
    static std::optional<NotesFileIdentity> of(const QString &path);

    bool operator==(const NotesFileIdentity &) const = default;
};

// How the notes file reaches the disk; tests substitute failing or interrupted calls.
struct NotesFileAccess {
    std::function<Result<QByteArray, FileError>(const QString &path)> read;
    // Replaces the file atomically and durably, mode 0600.
    std::function<Result<void, FileError>(const QString &path, const QByteArray &bytes)> write;

    // Regular files only (a link in place of a file is refused), written by writeFileDurably.
    static NotesFileAccess standard();
};

// The owner of the notes file: loads the envelope from the file or its backup, sets a damaged
// file aside, and commits changed envelopes after checking that nobody else wrote the file
// since. Every access to the files holds an exclusive lock on "local-notes-v1.lock", so that
// two processes cannot both pass the check and lose one commit. Not thread-safe: its owner
// runs one call at a time.
class LocalNotesFile {
public:
    static constexpr QStringView primaryName = u"local-notes-v1.json";
    static constexpr QStringView backupName = u"local-notes-v1.backup.json";
    static constexpr QStringView lockName = u"local-notes-v1.lock";
    // The id of the folder of a new store.
    static constexpr QStringView inboxFolderID = u"talvor-inbox";

    // `explicitBaseDirectory`: the store directory, used as it is; when absent,
    // "Notes" in the application's data folder.
    LocalNotesFile(std::optional<QString> explicitBaseDirectory, QString defaultFolderName,
                   const Clock &clock = Clock::system(), NotesFileAccess access = NotesFileAccess::standard());

    // The cached envelope, or the one of the file (recovered from the backup when the file is
    // damaged or missing), or the committed default envelope of a new store.
    Result<NotesEnvelope, LocalNotesStoreError> loadEnvelope();

    // Validates and writes `envelope` as the current version and caches it. The backup
    // receives the new bytes with `updatingBackup`, else the bytes the file held before. The
    // file on disk is read and checked again first, unless it is still the one this object
    // read or wrote last.
    // ChangedExternally when the file's store revision is not the cached one; the cache is
    // then dropped, so that the next load reads what the other process wrote.
    Result<void, LocalNotesStoreError> commit(NotesEnvelope envelope, bool updatingBackup);

    // The three locations, after creating the directory 0700 (set again each time).
    Result<NotesFileLocations, LocalNotesStoreError> fileLocations() const;
    // The store directory, not created; none when the application has no data folder. Safe
    // on any thread.
    std::optional<QString> directoryPath() const;

    NotesEnvelope defaultEnvelope() const;

    // Whether this object rebuilt the file from its backup.
    bool recoveredFromBackup() const { return m_recoveredFromBackup; }

    // The clock's time without its fraction of a second: the form in which times enter an
    // envelope, so that the cache and the file agree.
    Date now() const;

private:
    Result<NotesEnvelope, LocalNotesStoreError> loadFromDisk(const NotesFileLocations &locations);
    Result<void, LocalNotesStoreError> commitLocked(NotesEnvelope envelope, bool updatingBackup,
                                                    const NotesFileLocations &locations);
    Result<void, LocalNotesStoreError> recoverFromBackup(const QByteArray &data, const NotesEnvelope &envelope,
                                                         const NotesFileLocations &locations);
    // Keeps a copy of a refused file in quarantine, once per content.
    void keepRefusedFile(const QString &path, const QByteArray &bytes, const LocalNotesStoreError &why);
    void cache(NotesEnvelope envelope, QByteArray bytes, std::optional<NotesFileIdentity> file);
    void dropCache();

    std::optional<QString> m_explicitBaseDirectory;
    QString m_defaultFolderName;
    const Clock &m_clock;
    NotesFileAccess m_access;
    std::optional<NotesEnvelope> m_envelope;
    // The bytes of the file that gave or took the cached envelope: the same bytes on disk at a
    // commit need no decoding.
    QByteArray m_envelopeBytes;
    // Where those bytes are on disk: while the file keeps its inode, size and change times, it
    // holds them and a commit need not read it again.
    std::optional<NotesFileIdentity> m_envelopeFile;
    bool m_recoveredFromBackup = false;
    QString m_lastKeptDigest;
};

} // namespace talvor
