/*
 * Builds list entries, field by field or from a whole document.
 */
#include "notes/records/NoteItem.h"

namespace talvor {

NoteItem::NoteItem(QString id, QString name, QString folderID, quint64 revision, Date createdAt, Date updatedAt,
                   std::optional<NoteKind> documentKind)
    : id(std::move(id)),
      name(std::move(name)),
      folderID(std::move(folderID)),
      revision(revision),
      createdAt(createdAt),
      updatedAt(updatedAt),
      documentKind(documentKind)
{
}

NoteItem::NoteItem(const LocalNoteDocument &document)
    : NoteItem(document.id, document.title, document.folderID, document.revision, document.createdAt,
               document.updatedAt, document.documentKind.value_or(NoteKind::Note))
{
}

} // namespace talvor
