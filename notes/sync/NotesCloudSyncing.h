#pragma once

#include "core/Result.h"
#include "notes/sync/NotesSyncError.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvor {

class LocalNotesStore;

// What one sync pass did.
struct NotesCloudPassResult {
    // Documents and trash records saved to the cloud.
    int pushedCount = 0;
    // Notes added to keep versions that a conflict would otherwise lose.
    int conflictCopies = 0;
    // A note for the user in the interface language, e.g. about records set aside.
    std::optional<QString> statusText;
};

// The sync engine as the notes model holds it: one pass over the store, which remembers
// everything a pass needs. The engine never calls back into the model.
class NotesCloudSyncing {
public:
    virtual ~NotesCloudSyncing() = default;
    virtual QCoro::Task<Result<NotesCloudPassResult, NotesSyncFailure>> sync(LocalNotesStore &store) = 0;
};

} // namespace talvor
