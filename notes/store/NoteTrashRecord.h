#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "notes/store/LocalNotesStoreError.h"
#include "notes/store/NotesSyncRecord.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace talvor {

// A trashed note, kept with its content until it expires. Its id is derived from the content,
// so the same note trashed on two devices gets the same id.
struct NoteTrashRecord {
    qint64 schemaVersion = 1;
    // 64 lower-case hexadecimal digits.
    QString id;
    QString originalID;
    Date deletedAt;
    // The note as it was trashed; present exactly while the record has not expired.
    std::optional<NotesSyncRecord> document;
    bool restored = false;
    bool expired = false;

    // A new record of `document` (a live note) trashed at `deletedAt`.
    NoteTrashRecord(const NotesSyncRecord &document, Date deletedAt);
    NoteTrashRecord() = default;

    // The identity the content gives: SHA-256 hex of "<entity>-<id>:<fingerprint>".
    static QString identity(const NotesSyncRecord &document);

    // The record when it is well formed and its id matches its content; InvalidData "invalid
    // trash record", "invalid trash identity" or the document's "invalid cloud document".
    Result<NoteTrashRecord, LocalNotesStoreError> checkedIdentity() const;

    // The union of two copies of one record: the earlier deletion, restored or expired when
    // either is, and of two documents the one whose canonical bytes come first. InvalidData
    // "trash identity collision" when the copies disagree about what they hold.
    Result<NoteTrashRecord, LocalNotesStoreError> merged(const NoteTrashRecord &other) const;

    // Compact JSON, keys sorted, "/" escaped, dates as seconds since 2001-01-01T00:00:00Z:
    // the bytes digested for the trash baselines and uploaded as the record's payload.
    QByteArray canonicalEncoding() const;
    // The SHA-256 hex of the canonical encoding.
    QString digest() const;
    // "trash-" + id.
    QString trashKey() const;

    bool operator==(const NoteTrashRecord &) const = default;
};

} // namespace talvor
