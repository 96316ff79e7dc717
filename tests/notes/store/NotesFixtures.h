/*
 * Builds notes, folders, deletions and whole envelopes with fixed default values, and turns
 * envelopes into JSON and back into bytes. The defaults fit together: notes lie in folder "F",
 * which is the folder `envelopeWith` provides.
 */
#pragma once

#include "notes/store/NotesEnvelope.h"

#include <QJsonDocument>
#include <QJsonObject>

// Small values of the notes file for the tests.
namespace talvor::test {

// Nothing here depends on the clock or on chance, so a second call with the same arguments gives
// an equal document, and a test can take the expected fingerprint from it.
inline NotesSyncRecord noteDocument(const QString &id, const QString &folderID = QStringLiteral("F"),
                                    const QString &name = QStringLiteral("Title"),
                                    const QString &body = QStringLiteral("<div>Title</div>"),
                                    Date createdAt = Date(1000), Date updatedAt = Date(2000))
{
    NotesSyncRecord record;
    record.id = id;
    record.entity = NotesSyncRecord::Entity::Note;
    record.folderID = folderID;
    record.name = name;
    record.bodyHTML = body;
    record.createdAt = createdAt;
    record.updatedAt = updatedAt;
    return record;
}

inline NotesSyncRecord folderDocument(const QString &id, const QString &name, Date updatedAt = Date(2000))
{
    NotesSyncRecord record;
    record.id = id;
    record.entity = NotesSyncRecord::Entity::Folder;
    record.name = name;
    record.createdAt = Date(1000);
    record.updatedAt = updatedAt;
    return record;
}

// The deletion date is carried in `updatedAt`, while name and body stay empty.
inline NotesSyncRecord tombstone(const QString &id, Date deletedAt = Date(3000),
                                 const QString &folderID = QStringLiteral("F"))
{
    NotesSyncRecord record = noteDocument(id, folderID, QString(), QString(), Date(1000), deletedAt);
    record.deleted = true;
    return record;
}

inline LocalNoteDocument noteRecord(const QString &id, const QString &folderID = QStringLiteral("F"),
                                  quint64 revision = 1, Date updatedAt = Date(2000))
{
    // Filled by position, so the order must follow the members of LocalNoteDocument.
    return {id,        folderID,    QStringLiteral("Title"), QStringLiteral("<div>Title</div>"), revision, Date(1000),
            updatedAt, std::nullopt};
}

// One folder "F" named "Inbox" and the given notes.
inline NotesEnvelope envelopeWith(QList<LocalNoteDocument> notes = {})
{
    NotesEnvelope envelope;
    envelope.folders = {{QStringLiteral("F"), QStringLiteral("Inbox"), 1, Date(1000), Date(1000)}};
    envelope.notes = std::move(notes);
    return envelope;
}

// Bytes that do not parse as a JSON object give an empty object here, not an error.
inline QJsonObject jsonOf(const NotesEnvelope &envelope)
{
    return QJsonDocument::fromJson(envelope.encoded().value()).object();
}

// With `jsonOf` this lets a test change single fields of an encoded envelope and get bytes to load
// again. The text is indented, QJsonDocument's default.
inline QByteArray bytesOf(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

} // namespace talvor::test
