/*
 * Hashes note items, folders and documents by mixing their fields through qHashMulti, with dates
 * as their seconds and the optional kind as a number.
 */
#include "notes/records/LocalNoteDocument.h"
#include "notes/records/NoteFolder.h"
#include "notes/records/NoteItem.h"

#include <QHashFunctions>

namespace talvor {
namespace {

size_t kindHash(const std::optional<NoteKind> &kind)
{
    // An absent kind gives 0 and a present one its enum value plus one, so that "no kind" and
    // NoteKind::Note feed different numbers (0 and 1) into the hash.
    return kind ? size_t(*kind) + 1 : 0;
}

} // namespace

size_t qHash(const NoteItem &item, size_t seed)
{
    return qHashMulti(seed, item.id, item.name, item.folderID, item.revision, item.createdAt.secondsSinceReference(),
                      item.updatedAt.secondsSinceReference(), kindHash(item.documentKind));
}

size_t qHash(const NoteFolder &folder, size_t seed)
{
    return qHashMulti(seed, folder.id, folder.name, folder.account, folder.noteCount, folder.revision,
                      folder.createdAt.secondsSinceReference(), folder.updatedAt.secondsSinceReference());
}

size_t qHash(const LocalNoteDocument &document, size_t seed)
{
    return qHashMulti(seed, document.id, document.folderID, document.title, document.bodyHTML, document.revision,
                      document.createdAt.secondsSinceReference(), document.updatedAt.secondsSinceReference(),
                      kindHash(document.documentKind));
}

} // namespace talvor
