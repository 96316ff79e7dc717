#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class NotesViewModel;

// Opens a note in the notes workspace's model; why it is not open afterwards, none when it
// is. The context views open notes only through this, so that saving the note being edited
// before another one opens can join here without them changing.
using NoteOpener = std::function<QCoro::Task<std::optional<QString>>(QString noteID)>;

// Loads the note into `notes` (which selects its folder and the note). The model's own message
// when loading failed (the note is gone, or the store could not be read), "Note not found —
// it may have been deleted" when another note was selected meanwhile.
QCoro::Task<std::optional<QString>> openNoteInModel(NotesViewModel &notes, QString noteID);

} // namespace talvor
