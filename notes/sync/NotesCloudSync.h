#pragma once

#include "core/Clock.h"
#include "core/async/SerialQueue.h"
#include "notes/sync/NotesCloudSyncing.h"
#include "platform/cloud/CloudContainer.h"
#include "platform/cloud/CloudIdentifiers.h"

#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace talvor {

// Keeps the notes store and the user's private cloud database in step: one call of `sync` is
// one pass, which proves the account the store is bound to, pulls the documents zone, merges
// what passed every check, runs the trash half and pushes what the cloud lacks. The engine
// keeps nothing between passes; the store's file remembers it all. A serial store: passes run
// on a thread of its own, one at a time, awaited by the caller.
class NotesCloudSync final : public NotesCloudSyncing {
public:
    using CloudOpener = std::function<Result<std::unique_ptr<CloudContainer>, CloudError>()>;

    struct Options {
        // Whether the running program may use the cloud at all.
        bool entitled = false;
        // Opens the container at the first pass that needs it.
        CloudOpener openCloud;
        // A verification run works in zones of its own.
        std::optional<QUuid> verification;
        // Judges trash dates; outlives the engine.
        const Clock *clock = &Clock::system();
    };

    explicit NotesCloudSync(Options options);
    // Cancels a pass under way and waits for it.
    ~NotesCloudSync() override;
    NotesCloudSync(const NotesCloudSync &) = delete;
    NotesCloudSync &operator=(const NotesCloudSync &) = delete;

    QCoro::Task<Result<NotesCloudPassResult, NotesSyncFailure>> sync(LocalNotesStore &store) override;
    // From any thread: the pass under way ends with the cloud's OperationCancelled at its
    // next check.
    void cancel() { m_cancelled.store(true); }

    const CloudZoneID &zoneID() const { return m_zoneID; }
    const CloudZoneID &trashZoneID() const { return m_trashZoneID; }

private:
    Result<NotesCloudPassResult, NotesSyncFailure> runPass(LocalNotesStore &store);

    Options m_options;
    const CloudZoneID m_zoneID;
    const CloudZoneID m_trashZoneID;
    // Touched on the queue only.
    std::unique_ptr<CloudContainer> m_container;
    std::atomic<bool> m_cancelled{false};
    // Last, so that it finishes its calls before anything they use goes away.
    SerialQueue m_queue;
};

} // namespace talvor
