#pragma once

#include "core/Date.h"
#include "core/Result.h"
#include "notes/records/NoteKind.h"
#include "notes/store/LocalNotesStoreError.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace talvor {

// One folder, note or deleted note (tombstone) as it travels to and from the cloud, and as
// the notes file keeps tombstones and trashed notes.
struct NotesSyncRecord {
    enum class Entity { Folder, Note };

    // The largest body, in UTF-8 bytes, and the longest name, in characters, a record may carry.
    static constexpr qsizetype maximumBodyBytes = 20'000'000;
    static constexpr qsizetype maximumNameCharacters = 10'000;

    qint64 schemaVersion = 1;
    QString id;
    Entity entity = Entity::Note;
    std::optional<QString> folderID;
    // A folder's name or a note's title.
    QString name;
    QString bodyHTML;
    NoteKind kind = NoteKind::Note;
    bool deleted = false;
    Date createdAt;
    Date updatedAt;

    // The document key: the entity's raw value, a hyphen and the id ("note-A1").
    QString documentKey() const;

    // 64 lower-case hexadecimal digits over the content without the dates: two versions that
    // differ only in their dates have the same fingerprint.
    QString fingerprint() const;

    // The record, or InvalidData "invalid cloud document" when it breaks a rule of the format
    // (a date the notes file cannot keep among them).
    Result<NotesSyncRecord, LocalNotesStoreError> validated() const;

    // Not empty, at most 128 characters, every scalar a letter, mark or number of any script,
    // "-" or "_".
    static bool isValidCloudIdentifier(QStringView text);
    // Whether the notes file can keep `date`: an instant of the years 1 to 9999, the years its
    // RFC 3339 dates are written in.
    static bool isStorableDate(Date date);

    bool operator==(const NotesSyncRecord &) const = default;
};

QString rawValue(NotesSyncRecord::Entity entity);
std::optional<NotesSyncRecord::Entity> entityFromRawValue(QStringView raw);

} // namespace talvor
