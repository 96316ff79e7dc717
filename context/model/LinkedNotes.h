#pragma once

#include "links/store/ObjectLink.h"
#include "notes/records/NoteItem.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

// How the context views show a note they reach by identifier: its title and whether it is a
// meeting transcript, from the notes list when the note is in it, else from what the link or
// the row carries.
namespace ContextNoteText {

// The title begins, in lower case, with "meeting transcript" or "транскрипция встречи".
bool hasTranscriptTitle(const QString &title);
// The note's kind when it is in `allNotes`; otherwise it is listed as a transcript or its
// title says so.
bool isTranscript(const QString &noteID, const QString &title, const QList<NoteItem> &allNotes,
                  const QSet<QString> &transcriptNoteIDs);
// The title of a row: "Untitled" when empty.
QString rowTitle(const QString &title);
// The title of a drag preview: "Note" when empty.
QString previewTitle(const QString &title);
// "Note “%@”" with the title as stored.
QString accessibleName(const QString &title);

} // namespace ContextNoteText

// A note linked to an event or a task, as its row shows it.
struct LinkedNote {
    ObjectLink link;
    // The note's name when it is in the notes list, else the link's "title", else empty.
    QString title;
    bool transcript = false;
    // The note's folder when it is in the notes list, else the link's "folderID"; none: the
    // row opens nothing.
    std::optional<QString> folderID;

    bool operator==(const LinkedNote &) const = default;
};

// The rows of note links, in the order given.
QList<LinkedNote> linkedNotes(const QList<ObjectLink> &noteLinks, const QList<NoteItem> &allNotes,
                              const QSet<QString> &transcriptNoteIDs);

// The links, newest `createdAt` first; equal times keep their order.
QList<ObjectLink> newestFirst(QList<ObjectLink> links);

} // namespace talvor
