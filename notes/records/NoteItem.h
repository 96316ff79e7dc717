#pragma once

#include "core/Date.h"
#include "notes/records/LocalNoteDocument.h"
#include "notes/records/NoteKind.h"

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace talvor {

// A note as an entry of a note list, without its body.
struct NoteItem {
    QString id;
    QString name;
    QString folderID;
    quint64 revision = 0;
    Date createdAt;
    Date updatedAt;
    std::optional<NoteKind> documentKind;

    NoteItem() = default;
    NoteItem(QString id, QString name, QString folderID, quint64 revision, Date createdAt, Date updatedAt,
             std::optional<NoteKind> documentKind);
    // The entry of a document: its title as name, and the kind note where the document has
    // none, so that every list entry has a kind.
    explicit NoteItem(const LocalNoteDocument &document);

    bool operator==(const NoteItem &) const = default;
};

// Combines every field, so that equal values hash alike.
size_t qHash(const NoteItem &item, size_t seed = 0);

} // namespace talvor
