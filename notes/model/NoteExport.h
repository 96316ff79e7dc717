#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class NotesViewModel;

// The Markdown export of the open note.
namespace NoteExport {

// The file name the export proposes for a note title: at most 100 characters, "/", NUL
// and control characters replaced by "-", a name of dots only replaced by the fallback.
QString fileName(const QString &title);
// The name of the open note, else "Talvor note".
QString openNoteTitle(const NotesViewModel &model);

// Asks where the export goes, given the proposed file name; an empty answer cancels.
using PathChooser = std::function<QString(const QString &proposedName)>;

// Exports the open note: its pending edits are saved first (when that fails nothing happens
// and nobody is asked), then `choosePath` is asked with the file name of the note's title as
// it is once saved, and the Markdown of its text is written there atomically. Answers the
// reason a write failed; none when it was written or nothing was to be written.
QCoro::Task<std::optional<QString>> exportMarkdown(NotesViewModel &model, PathChooser choosePath);

} // namespace NoteExport

} // namespace talvor
