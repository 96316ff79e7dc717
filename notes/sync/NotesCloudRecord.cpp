/*
 * Translates notes records to and from the cloud's JSON payload and decides whether a downloaded
 * document may be used. Encoding and acceptance share one object builder, and acceptance
 * re-encodes what it decoded to see that nothing was lost or added. Checks run from cheap to
 * costly: file size, bounded read, parsing, record rules, canonical form, then the cloud record's
 * own name and fingerprint. For uploads, a payload is written to a private temporary folder that
 * lives as long as the object owning it.
 */
#include "notes/sync/NotesCloudRecord.h"

#include "core/CanonicalJson.h"
#include "core/UuidText.h"
#include "core/json/JsonObjectReader.h"
#include "core/json/StrictJson.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

using Problem = NotesCloudRecord::Problem;

// Both the upload and the canonical comparison in accept use this object. A key added here must
// also be read in decodeObject, and payloads already stored without it would then be refused.
QJsonObject payloadObject(const NotesSyncRecord &record)
{
    QJsonObject object {{u"schemaVersion"_s, record.schemaVersion},
                        {u"id"_s, record.id},
                        {u"entity"_s, rawValue(record.entity)},
                        {u"name"_s, record.name},
                        {u"bodyHTML"_s, record.bodyHTML},
                        {u"kind"_s, rawValue(record.kind)},
                        {u"deleted"_s, record.deleted},
                        {u"createdAt"_s, record.createdAt.secondsSinceReference()},
                        {u"updatedAt"_s, record.updatedAt.secondsSinceReference()}};
    // The key is left out, not written as null, so a payload with a null folderID differs from its
    // re-encoding and is refused by accept.
    if (record.folderID)
        object.insert(u"folderID"_s, *record.folderID);
    return object;
}

std::optional<NotesSyncRecord> decodeObject(const QJsonValue &value)
{
    // The reader is asked for its error once, after all the fields; until then the values in the
    // record may not be used.
    JsonObjectReader reader(value);
    NotesSyncRecord record;
    record.schemaVersion = reader.integer("schemaVersion"_L1);
    record.id = reader.string("id"_L1);
    const QString entity = reader.string("entity"_L1);
    record.folderID = reader.optionalString("folderID"_L1);
    record.name = reader.string("name"_L1);
    record.bodyHTML = reader.string("bodyHTML"_L1);
    const QString kind = reader.string("kind"_L1);
    record.deleted = reader.boolean("deleted"_L1);
    record.createdAt = reader.date("createdAt"_L1);
    record.updatedAt = reader.date("updatedAt"_L1);
    if (reader.error())
        return std::nullopt;
    // An entity or kind that this program does not know fails the whole decoding and does not fall
    // back to the record's default of Note.
    const auto knownEntity = entityFromRawValue(entity);
    const auto knownKind = noteKindFromRawValue(kind);
    if (!knownEntity || !knownKind)
        return std::nullopt;
    record.entity = *knownEntity;
    record.kind = *knownKind;
    return record;
}

// Carries the payload bytes along, which the Unusable and ReadFailed problems leave empty.
Failure<Problem> rejected(const QByteArray &payload, const QString &detail)
{
    return Failure {Problem {Problem::Kind::Rejected, payload, detail}};
}

} // namespace

CloudZoneID NotesCloudRecord::zone(QStringView zoneName, const std::optional<QUuid> &verification)
{
    if (!verification)
        return CloudZoneID {zoneName.toString()};
    // With a verification UUID the trash zone becomes "TalvorVerification-<UUID>-TalvorTrashV1",
    // so such a run shares no zone name with ordinary syncing.
    return CloudZoneID {u"TalvorVerification-"_s + uuidText(*verification) + u'-' + zoneName.toString()};
}

QByteArray NotesCloudRecord::payload(const NotesSyncRecord &record)
{
    return canonicalJson(payloadObject(record), SlashEscaping::Escaped);
}

std::optional<NotesSyncRecord> NotesCloudRecord::decodePayload(const QByteArray &bytes)
{
    const auto parsed = parseStrictJson(bytes);
    if (!parsed)
        return std::nullopt;
    return decodeObject(*parsed);
}

std::optional<NoteTrashRecord> NotesCloudRecord::decodeTrashPayload(const QByteArray &bytes)
{
    const auto parsed = parseStrictJson(bytes);
    if (!parsed)
        return std::nullopt;
    JsonObjectReader reader(*parsed);
    NoteTrashRecord record;
    record.schemaVersion = reader.integer("schemaVersion"_L1);
    record.id = reader.string("id"_L1);
    record.originalID = reader.string("originalID"_L1);
    record.deletedAt = reader.date("deletedAt"_L1);
    record.restored = reader.boolean("restored"_L1);
    record.expired = reader.boolean("expired"_L1);
    if (reader.error())
        return std::nullopt;
    const QJsonValue document = parsed->toObject().value("document"_L1);
    // Only a missing key leaves the document out. A present value, null included, has to decode,
    // or the whole trash record is refused.
    if (!document.isUndefined()) {
        record.document = decodeObject(document);
        if (!record.document)
            return std::nullopt;
    }
    return record;
}

// Each check relies on the ones before it, so their order matters. The record comes back only when
// all have passed; nothing is written here.
Result<NotesSyncRecord, Problem> NotesCloudRecord::accept(const CloudRecord &record)
{
    const auto asset = record.asset(payloadField.toString());
    if (!asset || asset->filePath().isEmpty())
        return Failure {Problem {Problem::Kind::Unusable, {}, u"the document has no payload file"_s}};
    // Asking for the size first refuses an oversized file without loading it into memory.
    const auto size = asset->fileSize();
    if (!size)
        return Failure {Problem {Problem::Kind::ReadFailed, {}, size.error().description}};
    if (*size > maximumPayloadBytes)
        return Failure {
            Problem {Problem::Kind::Unusable, {}, u"the payload is larger than %1 bytes"_s.arg(maximumPayloadBytes)}};
    // The size can change after it was read: one byte more than the limit tells.
    const auto bytes = asset->readUpTo(maximumPayloadBytes + 1);
    if (!bytes)
        return Failure {Problem {Problem::Kind::ReadFailed, {}, bytes.error().description}};
    // The read was allowed 25,000,001 bytes, so a file that grew past 25,000,000 shows here by its
    // length instead of being cut off unnoticed.
    if (bytes->size() > maximumPayloadBytes)
        return Failure {
            Problem {Problem::Kind::Unusable, {}, u"the payload is larger than %1 bytes"_s.arg(maximumPayloadBytes)}};

    const auto parsed = parseStrictJson(*bytes);
    if (!parsed)
        return rejected(*bytes, u"the payload is not JSON"_s);
    const std::optional<NotesSyncRecord> decoded = decodeObject(*parsed);
    if (!decoded)
        return rejected(*bytes, u"the payload is not a notes document"_s);
    // Decoding only proves the types of the fields; this applies the limits and the rules for each
    // entity.
    if (!decoded->validated())
        return rejected(*bytes, u"invalid cloud document"_s);
    // Both sides are encoded from parsed values, so spacing in the file does not matter. An
    // unknown key does: it is in the parsed value but not in the rebuilt object.
    if (canonicalJson(payloadObject(*decoded)) != canonicalJson(*parsed))
        return rejected(*bytes, u"the payload is not in its canonical form"_s);
    // A payload with entity "note" and id "A1" must sit in the record "note-A1"; otherwise it
    // could be merged under another document's key.
    if (record.recordID().recordName != decoded->documentKey())
        return rejected(*bytes, u"the record name is not the document's key"_s);
    // Only a fingerprint that can be read as a string is compared; a record without one is still
    // accepted.
    if (const auto fingerprint = record.string(fingerprintField.toString());
        fingerprint && *fingerprint != decoded->fingerprint())
        return rejected(*bytes, u"the fingerprint field does not match the payload"_s);
    return *decoded;
}

Result<std::unique_ptr<NotesCloudPayloadFile>, FileError>
NotesCloudPayloadFile::write(const QByteArray &payload, QStringView prefix, QStringView fileName)
{
    const QString folder = QDir(QDir::tempPath()).filePath(prefix.toString() + newUuidText());
    // Makes sure the parent exists, since mkdir creates just the last part of a path.
    if (auto made = makeFolder(QDir::tempPath()); !made)
        return Failure {made.error()};
    // mkdir fails on anything already there, so the folder is this call's own.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        // Saved at once, because building the message can call functions that change errno.
        const int code = errno;
        return Failure {FileError {
            code, u"Cannot create folder %1: %2"_s.arg(folder, QString::fromLocal8Bit(std::strerror(code)))}};
    }
    // The object takes over the folder before the file is written, so a failed write removes the
    // folder on return.
    std::unique_ptr<NotesCloudPayloadFile> file(
        new NotesCloudPayloadFile(folder, QDir(folder).filePath(fileName.toString())));
    if (auto written = writeFileDurably(file->filePath(), payload); !written)
        return Failure {written.error()};
    return file;
}

// The path handed out is dead after this, so a caller must hold the object until the upload has
// finished.
NotesCloudPayloadFile::~NotesCloudPayloadFile()
{
    QDir(m_folder).removeRecursively();
}

} // namespace talvor
