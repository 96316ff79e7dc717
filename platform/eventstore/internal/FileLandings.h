#pragma once

#include "core/Result.h"
#include "core/async/SerialQueue.h"
#include "platform/eventstore/internal/FileCalls.h"
#include "platform/eventstore/internal/FileRecord.h"
#include "platform/eventstore/StoreError.h"

#include <QFuture>

#include <deque>
#include <memory>
#include <optional>

namespace talvor {

class TreeIndex;

// The rewrites of item files whose disk work runs on a thread of its own while the caller goes
// on. A rewrite is staged while a save runs: the writer's call to replace a file that exists
// is kept here instead, and the parse cache takes in the new text as the writer leaves it,
// under the stamp the file still has, while the persistent index keeps the version on the
// disk (which other readers, and the next start after a crash, trust). The new text is then
// written into a temporary file beside it and synced on the landings' thread; the rename over
// the file and the index's take of the new text with its stamp happen together, under the
// store's lock, when the landing is taken in (so that no look-up ever takes our rename for
// another program's); the folder is synced on the landings' thread after it. A landing that failed leaves the file as
// it was, and the index follows the disk again. The landings are taken in in the order they
// were staged; every call is made under the store's lock.
class FileLandings {
public:
    // One rewrite; what its save awaits is read under the store's lock.
    struct Landing {
        QString path;
        QByteArray bytes;
        // The stamp of the version the new text was made from.
        FileStamp staged;
        // The temporary file's path, or why it could not be written.
        QFuture<Result<QString, FileError>> written;
        // Once taken in: the sync of the folder after the rename, or why the landing failed.
        std::optional<QFuture<std::optional<StoreError>>> synced;
        std::optional<StoreError> error;
    };
    using LandingPtr = std::shared_ptr<Landing>;

    // The disk work goes through `calls`.
    explicit FileLandings(FileCalls calls);

    // The writer's call to replace a file: at once, durably, but while staging the first
    // rewrite of a file that exists, which is kept for `land` and counts as done.
    Result<void, FileError> write(const QString &path, const QByteArray &bytes);
    // Stages the rewrites the writer makes until `land`.
    void stage();
    // Starts the landing of what was staged; none when nothing was (the save wrote nothing,
    // or wrote at once).
    LandingPtr land();

    // Whether a landing was not taken in yet.
    bool busy() const { return !m_landing.empty(); }
    // How many landings were started so far.
    quint64 started() const { return m_started; }
    // The end of the temporary file's write of the first landing not taken in yet, if any.
    std::optional<QFuture<void>> next() const;
    // Takes in the landings whose temporary files are written, in order: all of them when
    // `wait`, which waits for those writes.
    void takeEnded(TreeIndex &tree, bool wait);

private:
    void takeIn(TreeIndex &tree, Landing &landing);

    FileCalls m_calls;
    bool m_staging = false;
    LandingPtr m_staged;
    std::deque<LandingPtr> m_landing;
    quint64 m_started = 0;
    // Waits for what is left when it goes: a folder's sync after its rename is not cut short.
    SerialQueue m_thread;
};

} // namespace talvor
