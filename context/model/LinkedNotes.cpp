/*
 * Turns note links into display rows, preferring the live note from the notes list and falling
 * back to what the link's metadata and the transcript identifiers say. The title helpers supply
 * the fallback wording for untitled notes, and newestFirst sets the link order that linkedNotes
 * then preserves.
 */
#include "context/model/LinkedNotes.h"

#include "core/LocalizedText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace talvor {
namespace {

// Returns a pointer into the caller's list, so it holds only while that list is unchanged; null
// when no note has the identifier.
const NoteItem *findNote(const QList<NoteItem> &notes, const QString &id)
{
    const auto found = std::find_if(notes.cbegin(), notes.cend(), [&](const NoteItem &note) { return note.id == id; });
    return found == notes.cend() ? nullptr : &*found;
}

} // namespace

bool ContextNoteText::hasTranscriptTitle(const QString &title)
{
    const QString lower = title.toLower();
    return lower.startsWith(u"транскрипция встречи"_s) || lower.startsWith(u"meeting transcript"_s);
}

bool ContextNoteText::isTranscript(const QString &noteID, const QString &title, const QList<NoteItem> &allNotes,
                                   const QSet<QString> &transcriptNoteIDs)
{
    // A listed note's kind is final: one of another kind is no transcript even if its title begins
    // "Meeting transcript".
    if (const NoteItem *note = findNote(allNotes, noteID))
        return note->documentKind == NoteKind::Transcript;
    return transcriptNoteIDs.contains(noteID) || hasTranscriptTitle(title);
}

QString ContextNoteText::rowTitle(const QString &title)
{
    return title.isEmpty() ? localized(u"Без названия", u"Untitled") : title;
}

QString ContextNoteText::previewTitle(const QString &title)
{
    return title.isEmpty() ? localized(u"Заметка", u"Note") : title;
}

QString ContextNoteText::accessibleName(const QString &title)
{
    return localizedFormat(u"Заметка «%@»", u"Note “%@”", {title});
}

QList<LinkedNote> linkedNotes(const QList<ObjectLink> &noteLinks, const QList<NoteItem> &allNotes,
                              const QSet<QString> &transcriptNoteIDs)
{
    QList<LinkedNote> rows;
    rows.reserve(noteLinks.size());
    for (const ObjectLink &link : noteLinks) {
        LinkedNote row{link, {}, false, std::nullopt};
        if (const NoteItem *note = findNote(allNotes, link.targetID)) {
            row.title = note->name;
            row.transcript = note->documentKind == NoteKind::Transcript;
            row.folderID = note->folderID;
        } else {
            row.title = link.metadata.value(u"title"_s);
            row.transcript = transcriptNoteIDs.contains(link.targetID) || ContextNoteText::hasTranscriptTitle(row.title);
            // Looking the key up, instead of taking value(), keeps an absent folder as none rather
            // than an empty string.
            if (const auto folder = link.metadata.constFind(u"folderID"_s); folder != link.metadata.constEnd())
                row.folderID = *folder;
        }
        rows.append(std::move(row));
    }
    return rows;
}

QList<ObjectLink> newestFirst(QList<ObjectLink> links)
{
    // The swapped comparison sorts descending, so times 10, 30, 30 become 30, 30, 10, with the two
    // equal links in their given order.
    std::stable_sort(links.begin(), links.end(),
                     [](const ObjectLink &a, const ObjectLink &b) { return b.createdAt < a.createdAt; });
    return links;
}

} // namespace talvor
