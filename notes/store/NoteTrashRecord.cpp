/*
 * Builds, checks and merges the records that stand for deleted notes. A record's id is a hash
 * derived from the deleted document, so the link between the two can be recomputed, and merging
 * checks both sides this way before it combines them. The canonical JSON written here serves two
 * ends: it breaks ties between documents in a merge, and it feeds the digest of a whole record.
 */
#include "notes/store/NoteTrashRecord.h"

#include "core/Sha256.h"
#include "core/json/CanonicalObjectWriter.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

void writeDocument(CanonicalJsonText &out, const NotesSyncRecord &document)
{
    // Keys are written in alphabetical order. Reordering or renaming one changes the bytes, and
    // with them every digest of a record that holds a document.
    CanonicalObjectWriter object(out);
    object.text(u"bodyHTML", document.bodyHTML);
    object.number(u"createdAt", document.createdAt.secondsSinceReference());
    object.boolean(u"deleted", document.deleted);
    object.text(u"entity", rawValue(document.entity));
    object.optionalText(u"folderID", document.folderID);
    object.text(u"id", document.id);
    object.text(u"kind", rawValue(document.kind));
    object.text(u"name", document.name);
    object.integer(u"schemaVersion", document.schemaVersion);
    object.number(u"updatedAt", document.updatedAt.secondsSinceReference());
}

QByteArray canonicalDocument(const NotesSyncRecord &document)
{
    CanonicalJsonText text;
    writeDocument(text, document);
    return text.bytes;
}

} // namespace

NoteTrashRecord::NoteTrashRecord(const NotesSyncRecord &document, Date deletedAt)
    : id(identity(document)), originalID(document.id), deletedAt(deletedAt), document(document)
{
}

QString NoteTrashRecord::identity(const NotesSyncRecord &document)
{
    // deletedAt takes no part, so deleting the same content at two times gives one id. The colon
    // marks the border: without it "ab" + "c" and "a" + "bc" would hash alike.
    return sha256Hex((document.documentKey() + u':' + document.fingerprint()).toUtf8());
}

Result<NoteTrashRecord, LocalNotesStoreError> NoteTrashRecord::checkedIdentity() const
{
    // `expired` must be true exactly when the document is gone: expired with a document fails, and
    // so does unexpired without one. The date must be finite because JSON has no form for NaN or
    // infinity.
    if (schemaVersion != 1 || !isSha256Hex(id) || originalID.isEmpty() ||
        !std::isfinite(deletedAt.secondsSinceReference()) || expired != !document.has_value())
        return Failure {LocalNotesStoreError::invalidData(u"invalid trash record"_s)};
    // An expired record has nothing left to hash, so its id can be checked for form only.
    if (!document)
        return *this;
    if (auto valid = document->validated(); !valid)
        return Failure {valid.error()};
    // The document must be a live note, and hashing it again must give the stored id; content
    // altered after the record was made fails here.
    if (document->deleted || document->entity != NotesSyncRecord::Entity::Note || document->id != originalID ||
        id != identity(*document))
        return Failure {LocalNotesStoreError::invalidData(u"invalid trash identity"_s)};
    return *this;
}

Result<NoteTrashRecord, LocalNotesStoreError> NoteTrashRecord::merged(const NoteTrashRecord &other) const
{
    if (auto checked = checkedIdentity(); !checked)
        return checked;
    if (auto checked = other.checkedIdentity(); !checked)
        return checked;
    if (id != other.id || originalID != other.originalID ||
        (document && other.document && document->fingerprint() != other.document->fingerprint()))
        return Failure {LocalNotesStoreError::invalidData(u"trash identity collision"_s)};

    // Each field is combined so that the order of the two sides does not matter: deletion times
    // 100 and 80 give 80, and `restored` and `expired` stay set once either side has them.
    NoteTrashRecord result = *this;
    result.deletedAt = std::min(deletedAt, other.deletedAt);
    result.restored = restored || other.restored;
    result.expired = expired || other.expired;
    // Expiry wins over content, which keeps the rule that an expired record has no document.
    // Otherwise both sides hold one, and the one with the smaller canonical bytes is kept, so both
    // merge directions agree.
    if (result.expired)
        result.document.reset();
    else if (document && other.document && !(canonicalDocument(*document) < canonicalDocument(*other.document)))
        result.document = other.document;
    return result;
}

QByteArray NoteTrashRecord::canonicalEncoding() const
{
    CanonicalJsonText text;
    {
        CanonicalObjectWriter object(text);
        object.number(u"deletedAt", deletedAt.secondsSinceReference());
        // An expired record leaves the key out altogether instead of writing a null.
        if (document)
            writeDocument(object.member(u"document"), *document);
        object.boolean(u"expired", expired);
        object.text(u"id", id);
        object.text(u"originalID", originalID);
        object.boolean(u"restored", restored);
        object.integer(u"schemaVersion", schemaVersion);
    }
    return text.bytes;
}

QString NoteTrashRecord::digest() const
{
    // Covers the whole record, so it changes when `restored` or `deletedAt` does, while the id
    // stays the same.
    return sha256Hex(canonicalEncoding());
}

QString NoteTrashRecord::trashKey() const
{
    return u"trash-"_s + id;
}

} // namespace talvor
