/*
 * Awaits the loading of a note, then reads the model's selection and editor state to tell success
 * from failure.
 */
#include "context/model/NoteOpening.h"

#include "core/LocalizedText.h"
#include "notes/model/NotesViewModel.h"

#include <QPointer>

namespace talvor {

QCoro::Task<std::optional<QString>> openNoteInModel(NotesViewModel &notes, QString noteID)
{
    // The model may be destroyed while the coroutine is suspended; this pointer then turns null
    // and is checked before `notes` is touched again.
    QPointer<NotesViewModel> model(&notes);
    co_await notes.loadDocument(noteID);
    if (!model)
        co_return std::nullopt;
    const QString notFound =
        localized(u"Заметка не найдена — возможно, она была удалена", u"Note not found — it may have been deleted");
    if (notes.selectedNoteID() != noteID)
        co_return notFound;
    if (notes.editorState().kind == NotesViewModel::EditorStateKind::Failed) {
        const QString &reason = notes.editorState().message;
        co_return reason.isEmpty() ? notFound : reason;
    }
    co_return std::nullopt;
}

} // namespace talvor
