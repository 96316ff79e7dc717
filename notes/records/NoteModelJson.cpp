/*
 * Converts note items, folders and documents to JSON objects and back. The writers list their keys
 * directly and share insertKind for the optional kind. The readers fill a value key by key through
 * one JsonObjectReader without checking after each key, and leave it to the reader's result() to
 * give the value or an error. A key has to be spelled alike in a writer and its reader.
 */
#include "notes/records/NoteModelJson.h"

#include "core/json/JsonObjectReader.h"

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

void insertKind(QJsonObject &object, const std::optional<NoteKind> &kind)
{
    // Without a kind the key is not written at all, rather than written as null.
    if (kind)
        object.insert(u"documentKind"_s, rawValue(*kind));
}

std::optional<NoteKind> readKind(JsonObjectReader &reader)
{
    const std::optional<QString> raw = reader.optionalString("documentKind"_L1);
    // A missing kind is no error. When the reader already holds an error, the text is not
    // examined, so no second one is raised from here.
    if (!raw || reader.error())
        return std::nullopt;
    const std::optional<NoteKind> kind = noteKindFromRawValue(*raw);
    // Unknown text is rejected instead of being read as "no kind". The match is exact, so "Note"
    // with a capital fails where "note" passes.
    if (!kind)
        reader.reject("documentKind"_L1, u"Cannot initialize NoteKind from invalid String value %1"_s.arg(*raw));
    return kind;
}

} // namespace

QJsonObject toJson(const NoteItem &item)
{
    // The revision is cast because QJsonValue can be made from qint64 but has no constructor for
    // quint64.
    QJsonObject object {{u"id"_s, item.id},
                        {u"name"_s, item.name},
                        {u"folderID"_s, item.folderID},
                        {u"revision"_s, qint64(item.revision)},
                        {u"createdAt"_s, item.createdAt.secondsSinceReference()},
                        {u"updatedAt"_s, item.updatedAt.secondsSinceReference()}};
    insertKind(object, item.documentKind);
    return object;
}

QJsonObject toJson(const NoteFolder &folder)
{
    return {{u"id"_s, folder.id},
            {u"name"_s, folder.name},
            {u"account"_s, folder.account},
            {u"noteCount"_s, folder.noteCount},
            {u"revision"_s, qint64(folder.revision)},
            {u"createdAt"_s, folder.createdAt.secondsSinceReference()},
            {u"updatedAt"_s, folder.updatedAt.secondsSinceReference()}};
}

QJsonObject toJson(const LocalNoteDocument &document)
{
    // A document writes "title" where a list entry writes "name", so the two forms cannot be read
    // for each other.
    QJsonObject object {{u"id"_s, document.id},
                        {u"folderID"_s, document.folderID},
                        {u"title"_s, document.title},
                        {u"bodyHTML"_s, document.bodyHTML},
                        {u"revision"_s, qint64(document.revision)},
                        {u"createdAt"_s, document.createdAt.secondsSinceReference()},
                        {u"updatedAt"_s, document.updatedAt.secondsSinceReference()}};
    insertKind(object, document.documentKind);
    return object;
}

Result<NoteItem, JsonDecodeError> noteItemFromJson(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    NoteItem item;
    item.id = reader.string("id"_L1);
    item.name = reader.string("name"_L1);
    item.folderID = reader.string("folderID"_L1);
    item.revision = reader.unsignedInteger("revision"_L1);
    item.createdAt = reader.date("createdAt"_L1);
    item.updatedAt = reader.date("updatedAt"_L1);
    // Read after the required keys, since readKind gives up when the reader holds an error.
    item.documentKind = readKind(reader);
    return reader.result(item);
}

Result<NoteFolder, JsonDecodeError> noteFolderFromJson(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    NoteFolder folder;
    folder.id = reader.string("id"_L1);
    folder.name = reader.string("name"_L1);
    folder.account = reader.string("account"_L1);
    // The count is read as a signed integer, the revision below as an unsigned one.
    folder.noteCount = reader.integer("noteCount"_L1);
    folder.revision = reader.unsignedInteger("revision"_L1);
    folder.createdAt = reader.date("createdAt"_L1);
    folder.updatedAt = reader.date("updatedAt"_L1);
    return reader.result(folder);
}

Result<LocalNoteDocument, JsonDecodeError> noteDocumentFromJson(const QJsonValue &value, const QString &path)
{
    JsonObjectReader reader(value, path);
    LocalNoteDocument document;
    document.id = reader.string("id"_L1);
    document.folderID = reader.string("folderID"_L1);
    document.title = reader.string("title"_L1);
    document.bodyHTML = reader.string("bodyHTML"_L1);
    document.revision = reader.unsignedInteger("revision"_L1);
    document.createdAt = reader.date("createdAt"_L1);
    document.updatedAt = reader.date("updatedAt"_L1);
    document.documentKind = readKind(reader);
    return reader.result(document);
}

} // namespace talvor
