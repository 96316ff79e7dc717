#pragma once

#include "core/Date.h"
#include "notes/records/NoteKind.h"

#include <QString>

#include <optional>

namespace talvor {

// A whole note with its body, as the notes store hands it out.
struct LocalNoteDocument {
    QString id;
    QString folderID;
    QString title;
    QString bodyHTML;
    quint64 revision = 0;
    Date createdAt;
    Date updatedAt;
    // Absent when the store never recorded a kind for the note.
    std::optional<NoteKind> documentKind;

    bool operator==(const LocalNoteDocument &) const = default;
};

// Combines every field, so that equal values hash alike.
size_t qHash(const LocalNoteDocument &document, size_t seed = 0);

} // namespace talvor
