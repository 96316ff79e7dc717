#pragma once

#include "core/Result.h"
#include "notes/store/LocalNotesFile.h"
#include "notes/store/LocalNotesStoreError.h"
#include "notes/store/NoteTrashRecord.h"
#include "notes/store/NotesSyncRecord.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

namespace talvor {

// What the cloud sync remembers between passes, as it reads it at the start of one.
struct NotesCloudSyncState {
    QSet<QString> documentBaselineKeys;
    QSet<QString> trashBaselineKeys;
    QSet<QString> knownZones;

    bool operator==(const NotesCloudSyncState &) const = default;
};

// The operations of the notes store that the cloud sync calls: the account binding, the
// known zones, merging documents and trash records fetched from the cloud by content against
// the baselines last confirmed there, recording those baselines, setting records aside and
// the two questions of a pass. Each writes only when its value changes, like the note
// operations.
class LocalNotesCloudSide {
public:
    // The folder beside the notes file that keeps the payloads of unusable cloud records.
    static constexpr QStringView quarantineFolderName = u"CloudQuarantine";

    explicit LocalNotesCloudSide(LocalNotesFile &file) : m_file(file) {}

    // Binds the store to `account` on first use; AccountChanged for another one.
    Result<void, LocalNotesStoreError> bindCloudAccount(const QString &account);
    Result<NotesCloudSyncState, LocalNotesStoreError> cloudSyncState();
    Result<void, LocalNotesStoreError> rememberCloudZone(const QString &zone);

    // Merges fetched documents, folders first; returns the number of conflict copies made.
    // Nothing is written when one document is invalid or two share a key.
    Result<int, LocalNotesStoreError> applyCloudDocuments(QList<NotesSyncRecord> documents);
    Result<void, LocalNotesStoreError> recordDocumentBaseline(const NotesSyncRecord &document);
    Result<void, LocalNotesStoreError> mergeCloudTrash(const QList<NoteTrashRecord> &records);
    Result<void, LocalNotesStoreError> recordTrashBaseline(const NoteTrashRecord &record);
    Result<void, LocalNotesStoreError> setCloudQuarantine(const QSet<QString> &keys, bool quarantined);
    // What the quarantine folder keeps: the newest payloads up to a count and a size, none
    // older than an age.
    static constexpr int quarantineKeptFiles = 20;
    static constexpr qint64 quarantineKeptBytes = 200LL * 1024 * 1024;
    static constexpr double quarantineMaximumAge = 30.0 * 24 * 3600;

    // Keeps the raw payload once, named by its SHA-256, in the quarantine folder (0700, 0600),
    // then prunes the folder to its bounds.
    Result<void, LocalNotesStoreError> quarantineCloudPayload(const QByteArray &payload);

    // Whether a current document or trash record differs from its baseline.
    Result<bool, LocalNotesStoreError> hasUnconfirmedChanges();
    // Whether the note's current version, live or deleted with its trash, is confirmed in the
    // cloud, none of its keys held back or set aside.
    Result<bool, LocalNotesStoreError> isNoteConfirmedInCloud(const QString &id, const QSet<QString> &heldBackKeys);

    // Folders before notes, then by document key.
    static bool cloudDocumentOrder(const NotesSyncRecord &a, const NotesSyncRecord &b);
    // The copy that keeps a version a conflict would otherwise lose.
    static NotesSyncRecord conflictCopy(const NotesSyncRecord &source);

private:
    Result<void, LocalNotesStoreError> commitChange(NotesEnvelope &envelope, bool updatingBackup);

    LocalNotesFile &m_file;
};

} // namespace talvor
