#pragma once

#include "platform/objectstore/ObjectContext.h"
#include "platform/objectstore/ObjectModel.h"
#include "platform/objectstore/ObjectStore.h"
#include "planning/store/ObjectStoreFiles.h"
#include "planning/store/PersistenceStoreStatus.h"

#include <QString>

#include <memory>
#include <optional>

namespace talvor {

// The local object store "Slot" that keeps the reminders' schedule rows, opened once: the
// main database; a recovery database beside it that stays in use across launches once the
// main one was found damaged; or, last, an empty store in memory that refuses writes.
// Damaged files are copied aside before each fallback. A main database that fails to load
// without being damaged (a newer layout, a full disk, an I/O error) is left as it is: no
// store opens, writes are refused for the run and the status's issue says why. The status
// says which one is open. Opening removes the temporary files that interrupted writes left
// in the folder.
struct LocalObjectStore {
    // The main-thread context over the loaded store (without a store when none loaded).
    std::shared_ptr<ObjectContext> context;
    std::shared_ptr<PersistenceStoreStatus> status;

    // Seams for tests: failures of a load stage, and the write of the recovery marker.
    struct Seams {
        ObjectStore::FaultInjector faults;
        ObjectStoreFiles::DurableWrite writeMarker = writeFileDurably;
    };

    // The model "Slot": the entity ReminderSchedule.
    static std::shared_ptr<const ObjectModel> model();
    // "Slot.sqlite" in the application-support folder.
    static QString defaultStorePath();
};

// Runs the order of attempts and answers the store with its final status. `inMemory` opens
// an explicit in-memory store that accepts writes; `storePath` replaces the main database's
// location. Never fails: every failure ends in the status's mode and message.
LocalObjectStore openLocalObjectStore(bool inMemory, const std::optional<QString> &storePath = std::nullopt,
                                      const LocalObjectStore::Seams &seams = {});

// The store of the program, opened on first use (once, from the main thread).
const LocalObjectStore &sharedLocalObjectStore();

} // namespace talvor
