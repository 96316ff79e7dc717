#pragma once

#include "notes/records/NoteItem.h"

namespace talvor {

// The order of a folder's note list: latest change first, equal times by id.
inline bool notesInNoteOrder(const NoteItem &a, const NoteItem &b)
{
    if (a.updatedAt != b.updatedAt)
        return a.updatedAt > b.updatedAt;
    return a.id < b.id;
}

} // namespace talvor
