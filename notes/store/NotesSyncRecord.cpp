/*
 * Gives a record its cloud key, its content fingerprint and the checks it must pass. The key and
 * the fingerprint both build on the entity's raw value, so those strings are part of the stored
 * format. Validation combines the identifier and date checks with rules that differ for folders,
 * live notes and tombstones.
 */
#include "notes/store/NotesSyncRecord.h"

#include "core/CanonicalJson.h"
#include "core/Sha256.h"
#include "notes/records/NoteText.h"

#include <QJsonArray>

#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {

QString rawValue(NotesSyncRecord::Entity entity)
{
    return entity == NotesSyncRecord::Entity::Folder ? u"folder"_s : u"note"_s;
}

std::optional<NotesSyncRecord::Entity> entityFromRawValue(QStringView raw)
{
    if (raw == u"folder")
        return NotesSyncRecord::Entity::Folder;
    if (raw == u"note")
        return NotesSyncRecord::Entity::Note;
    return std::nullopt;
}

QString NotesSyncRecord::documentKey() const
{
    return rawValue(entity) + u'-' + id;
}

QString NotesSyncRecord::fingerprint() const
{
    // An array keeps the borders between fields, so text moved from the name to the body changes
    // the digest. An absent folderID and an empty one count the same.
    const QJsonArray parts {QString::number(schemaVersion),
                            id,
                            rawValue(entity),
                            folderID.value_or(QString()),
                            name,
                            bodyHTML,
                            rawValue(kind),
                            deleted ? u"deleted"_s : u"live"_s};
    return sha256Hex(canonicalJson(parts, SlashEscaping::Escaped));
}

bool NotesSyncRecord::isValidCloudIdentifier(QStringView text)
{
    if (text.isEmpty())
        return false;
    // Going by UCS-4 scalars lets a letter outside the basic plane, two UTF-16 units, be judged as
    // one.
    for (const char32_t scalar : text.toUcs4()) {
        const bool alphanumeric = QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
        if (!alphanumeric && scalar != U'-' && scalar != U'_')
            return false;
    }
    return characterCountUpTo(text, 128) <= 128;
}

bool NotesSyncRecord::isStorableDate(Date date)
{
    // 0001-01-01T00:00:00Z and 9999-12-31T23:59:59Z as Unix seconds.
    constexpr double earliest = -62135596800.0;
    constexpr double latest = 253402300799.0;
    // Rounding down keeps fractions of the last second: 253402300799.5 becomes 253402300799 and
    // passes. NaN and infinities stay what they are and fail the finite test.
    const double seconds = std::floor(date.unixSeconds());
    return std::isfinite(seconds) && seconds >= earliest && seconds <= latest;
}

Result<NotesSyncRecord, LocalNotesStoreError> NotesSyncRecord::validated() const
{
    const bool valid = [this] {
        if (schemaVersion != 1 || !isValidCloudIdentifier(id))
            return false;
        if (!isStorableDate(createdAt) || !isStorableDate(updatedAt))
            return false;
        if (name.size() > maximumNameCharacters &&
            characterCountUpTo(name, maximumNameCharacters) > maximumNameCharacters)
            return false;
        // A UTF-16 unit becomes at most three UTF-8 bytes.
        if (bodyHTML.size() * 3 > maximumBodyBytes && bodyHTML.toUtf8().size() > maximumBodyBytes)
            return false;
        // A folder has no tombstone form: a deleted folder is refused, and so is a blank name or a
        // body.
        if (entity == Entity::Folder)
            return !deleted && !name.trimmed().isEmpty() && bodyHTML.isEmpty();
        if (!deleted)
            return folderID && isValidCloudIdentifier(*folderID);
        // A tombstone must have shed its text; its folderID is not checked.
        return name.isEmpty() && bodyHTML.isEmpty();
    }();
    if (!valid)
        return Failure {LocalNotesStoreError::invalidData(u"invalid cloud document"_s)};
    return *this;
}

} // namespace talvor
