/*
 * Opens the schedule store by trying databases in a fixed order and records the outcome in a
 * status snapshot. Each way of opening returns a store pointer together with its snapshot, and the
 * entry point publishes the snapshot and wraps the store in a context. On disk, a marker file
 * decides whether the main database is tried at all; damage there leads to copies, then the
 * marker, then the recovery database and at last memory. Load failures are not passed to the
 * caller as errors but show in the mode and message.
 */
#include "planning/store/LocalObjectStore.h"

#include "core/Clock.h"
#include "planning/store/ReminderSchedule.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <tuple>

namespace talvor {
namespace {

using Mode = PersistenceStoreStatus::Mode;
using Snapshot = PersistenceStoreStatus::Snapshot;

// The outcome of one way of opening. A null store goes together with the mode Unavailable; the
// other modes come with a loaded store.
struct Opened {
    std::shared_ptr<ObjectStore> store;
    Snapshot snapshot;
};

// What the user is told once schedule data was set aside; `where` holds the copies, or the
// damaged database itself when no copies could be made.
LocalStoreIssue setAsideIssue(Mode mode, bool continuing, const QString &where)
{
    QString message;
    // When continuing, the main database was not tried in this run and no copies of it were made
    // now, so the path named is that of the main database itself.
    if (mode == Mode::Recovery && continuing) {
        message = QStringLiteral("Talvor is still using the separate recovery database it switched to when the "
                                 "schedule database could not be loaded. Reminder durations and planned starts saved "
                                 "before that switch are set aside at %1.");
    } else if (mode == Mode::Recovery) {
        message = QStringLiteral("The schedule database could not be loaded and was set aside. Reminder durations and "
                                 "planned starts saved before are not shown; new ones are kept in a separate recovery "
                                 "database. The damaged files are preserved at %1.");
    } else {
        message = QStringLiteral("Neither the schedule database nor its recovery database could be loaded. Reminder "
                                 "durations and planned starts cannot be saved until storage is repaired and Talvor "
                                 "restarts. The damaged files are preserved at %1.");
    }
    // The flag is false for recovery alone, since new rows are still saved there. It is true for
    // the memory fallback, as it is in leftAlone.
    return LocalStoreIssue{message.arg(where), where, mode != Mode::Recovery};
}

// The main database failed to load without being damaged: it is left as it is and nothing
// is written this run, so that a later start, or a newer version, finds every row.
Opened leftAlone(const QString &mainPath, const ObjectStoreError &error)
{
    // Both texts end in a colon because the store's own description follows. The joined text
    // serves as the status message and as the issue.
    const QString why = error.kind == ObjectStoreError::Kind::NewerSchema
        ? QStringLiteral("The schedule database was written by a newer version of Talvor and was left as it is. "
                         "Reminder durations and planned starts cannot be changed until that version runs again: ")
        : QStringLiteral("The schedule database could not be loaded and was left as it is. Reminder durations and "
                         "planned starts cannot be changed in this run; Talvor tries the database again at the next "
                         "start: ");
    const QString message = why + error.description();
    return {nullptr, Snapshot{Mode::Unavailable, message, std::nullopt, std::nullopt, LocalStoreIssue{message, mainPath, true}}};
}

// A memory store that was asked for carries no message and no issue, which tells it apart from the
// emergency one of openOnDisk in the same mode MemoryOnly.
Opened openInMemory(const LocalObjectStore::Seams &seams)
{
    auto loaded = ObjectStore::load(StoreDescription::inMemory(), LocalObjectStore::model(), seams.faults);
    if (!loaded)
        return {nullptr, Snapshot{Mode::Unavailable,
                                  QStringLiteral("Preview store failed to load: ") + loaded.error().description(),
                                  std::nullopt, std::nullopt, std::nullopt}};
    return {std::move(loaded).value(), Snapshot{Mode::MemoryOnly, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
}

Opened openOnDisk(const QString &mainPath, const LocalObjectStore::Seams &seams)
{
    const auto model = LocalObjectStore::model();
    const QString recoveryPath = ObjectStoreFiles::recoveryPath(mainPath);
    const QString markerPath = ObjectStoreFiles::markerPath(recoveryPath);
    // A folder that cannot be made shows as a failed load of the main database.
    const QString folder = QFileInfo(mainPath).path();
    std::ignore = makePrivateFolder(folder);
    removeLeftoverTemporaryFiles(folder, Clock::system().now());

    // With the marker present the main database is skipped entirely: rows saved since the switch
    // are in the recovery database, and going back to the main one would hide them.
    const bool continuing = ObjectStoreFiles::markerExists(markerPath);
    // The branch below sets mainError on each path that leaves it without returning, so it holds a
    // value whenever continuing is false and recovery is reached.
    std::optional<QString> mainError;
    std::optional<QString> mainPreserved;
    std::optional<QString> recoveryError;
    bool markerCreated = false;
    if (!continuing) {
        // A database this load creates, or an empty one (its log included), holds nothing that
        // could be damaged.
        const bool hadContent = QFileInfo(mainPath).size() > 0 || QFileInfo(mainPath + QStringLiteral("-wal")).size() > 0;
        // After this load the file sizes no longer tell what was there before, since loading may
        // create or write the files; hadContent therefore has to be taken first.
        auto main = ObjectStore::load(StoreDescription::sqlite(mainPath), model, seams.faults);
        // What looks like damage may be a read that failed once: a second load tells.
        if (!main && hadContent && main.error().showsDamagedFile())
            main = ObjectStore::load(StoreDescription::sqlite(mainPath), model, seams.faults);
        if (main)
            return {std::move(main).value(), Snapshot{Mode::Primary, std::nullopt, mainPath, std::nullopt, std::nullopt}};
        // The empty suffix names the database itself. Its journal and log files go with it,
        // because SQLite could take leftovers for part of the next database at this path.
        if (!hadContent) {
            // Nothing of the user's is in it: the next start creates it afresh.
            for (const char *suffix : {"", "-journal", "-wal", "-shm"})
                QFile::remove(mainPath + QLatin1String(suffix));
            return leftAlone(mainPath, main.error());
        }
        // A failure without damage ends here, before any copy or marker is made, so the next start
        // tries the main database again.
        if (!main.error().showsDamagedFile())
            return leftAlone(mainPath, main.error());
        mainError = main.error().description();
        // The copies come first, then the marker, and only then the recovery load. If recovery
        // were used without a durable marker, the next start would try the main database again and
        // miss the rows saved in between.
        mainPreserved = ObjectStoreFiles::preserve(mainPath);
        if (auto marker = ObjectStoreFiles::createMarker(markerPath, seams.writeMarker); marker)
            markerCreated = true;
        else
            recoveryError = QStringLiteral("A durable recovery-store marker could not be created: ")
                            + marker.error().description;
    }

    std::optional<QString> preserved = mainPreserved;
    // An error set already means that the marker could not be written; the recovery database is
    // then not opened and the run goes on in memory.
    if (!recoveryError) {
        auto recovery = ObjectStore::load(StoreDescription::sqlite(recoveryPath), model, seams.faults);
        if (recovery) {
            const QString message =
                continuing ? QStringLiteral("Talvor is continuing with its previously activated recovery database.")
                           : QStringLiteral("The main local database could not be loaded. Talvor is using a separate "
                                            "recovery database: ")
                                 + *mainError;
            return {std::move(recovery).value(),
                    Snapshot{Mode::Recovery, message, recoveryPath, mainPreserved,
                             setAsideIssue(Mode::Recovery, continuing, mainPreserved.value_or(mainPath))}};
        }
        recoveryError = recovery.error().description();
        // The next launch tries the main database again unless an earlier launch chose recovery.
        if (markerCreated)
            QFile::remove(markerPath);
        // Copies of a damaged recovery database replace those of the main one as the preserved
        // path. If no copies could be made, the earlier path stays.
        if (recovery.error().showsDamagedFile()) {
            if (auto copies = ObjectStoreFiles::preserve(recoveryPath))
                preserved = copies;
        }
    }

    QString message;
    if (mainError)
        message = QStringLiteral("Main database error: ") + *mainError + QStringLiteral(". ");
    // Made before the memory load because both of its outcomes carry the same issue.
    const LocalStoreIssue issue = setAsideIssue(Mode::MemoryOnly, continuing, preserved.value_or(mainPath));
    auto memory = ObjectStore::load(StoreDescription::inMemory(), model, seams.faults);
    if (!memory)
        return {nullptr, Snapshot{Mode::Unavailable,
                                  QStringLiteral("Local databases and the emergency memory store failed to load: ")
                                      + memory.error().description(),
                                  std::nullopt, preserved, issue}};
    // recoveryError has a value here: either the marker or the recovery load failed, as a
    // successful recovery has returned. When continuing, there is no main error and the message
    // begins with this part.
    message += QStringLiteral("Recovery database error: ") + *recoveryError
               + QStringLiteral(". Changes are temporary until storage is repaired.");
    return {std::move(memory).value(), Snapshot{Mode::MemoryOnly, message, std::nullopt, preserved, issue}};
}

} // namespace

std::shared_ptr<const ObjectModel> LocalObjectStore::model()
{
    // Built once and shared, so the store loaded from the model and the context over it refer to
    // the same instance.
    static const auto slot = std::make_shared<const ObjectModel>(
        QStringLiteral("Slot"), 1, QList<std::shared_ptr<const EntityDescription>>{ReminderSchedule::entityDescription()});
    return slot;
}

QString LocalObjectStore::defaultStorePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Slot.sqlite");
}

LocalObjectStore openLocalObjectStore(bool inMemory, const std::optional<QString> &storePath,
                                      const LocalObjectStore::Seams &seams)
{
    auto status = std::make_shared<PersistenceStoreStatus>(inMemory);
    // The path matters only for a store on disk; with inMemory set it is ignored.
    Opened opened = inMemory ? openInMemory(seams) : openOnDisk(storePath.value_or(LocalObjectStore::defaultStorePath()), seams);
    // The snapshot is published before the result is returned, so a caller never sees the status
    // of an unfinished opening.
    status->store(std::move(opened.snapshot));
    return LocalObjectStore{std::make_shared<ObjectContext>(LocalObjectStore::model(), std::move(opened.store)),
                            std::move(status)};
}

const LocalObjectStore &sharedLocalObjectStore()
{
    // The outcome of the first call stays for the whole run: storage repaired meanwhile is picked
    // up only after a restart.
    static const LocalObjectStore shared = openLocalObjectStore(false);
    return shared;
}

} // namespace talvor
