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
#include <vector>

namespace talvor {

class CollectionIndex;
class TreeIndex;

// The changes of item files whose disk work runs on a thread of its own while the caller goes
// on. While a save is staged, the writer's calls to write a file (new or not) and to remove one
// are kept here instead, and the files are held in the tree's staged files, which the store's
// look-ups give as the writer leaves them; the disk, the persistent index and the shared parse
// cache keep the versions on the disk (which other readers, and the next start after a crash,
// trust). The new texts are then written into temporary files beside them and synced on the
// landings' thread. When the landing is taken in, under the store's lock, each file is checked
// to be as the save read it (absent for a new one), then the temporary files are renamed over
// them and the removed ones unlinked, in the order the save made them, and the index takes in
// the new versions with their stamps (so that no look-up ever takes our rename for another
// program's); the folders are synced on the landings' thread after it. A landing that failed
// leaves the files as they were, or, once a change that cannot be undone was made, as far as
// it came; either way the index follows the disk again. The landings are taken
// in in the order they were staged; every call is made under the store's lock.
class FileLandings {
public:
    // One change of a file: its new text, none for a removal.
    struct Step {
        QString path;
        std::optional<QByteArray> bytes;
        // The stamp of the version the save read; invalid for a file the save creates.
        FileStamp staged;
    };
    // One save's changes; what its save awaits is read under the store's lock.
    struct Landing {
        std::vector<Step> steps;
        // The temporary files' paths, one per new text in the order of the steps, or why one
        // could not be written.
        QFuture<Result<std::vector<QString>, FileError>> written;
        // Once taken in: the sync of the folders after the renames, or why the landing failed.
        std::optional<QFuture<std::optional<StoreError>>> synced;
        std::optional<StoreError> error;
        // A landing that failed once some of its changes were made, which stay: its caller
        // keeps what the disk holds, not what it held before the save.
        bool partlyLanded = false;
    };
    using LandingPtr = std::shared_ptr<Landing>;

    // The disk work goes through `calls`.
    explicit FileLandings(FileCalls calls);

    // The writer's calls: at once, durably, but while staging, when they are kept for `land`
    // and count as done. A removal while staging is not synced now: the landing syncs the
    // folder.
    Result<void, FileError> write(const QString &path, const QByteArray &bytes);
    Result<void, FileError> unlink(const QString &path);
    Result<void, FileError> syncFolder(const QString &folder);
    // Stages the changes the writer makes until `land` or `drop`, holding their files in
    // `tree`'s staged files.
    void stage(TreeIndex &tree);
    // Starts the landing of what was staged; none when nothing was (the save wrote nothing).
    LandingPtr land();
    // Lets go of what was staged, for a save that failed: nothing of it lands.
    void drop();

    // Whether a landing was not taken in yet.
    bool busy() const { return !m_landing.empty(); }
    // How many times the disk was changed through these so far: each write or removal made at
    // once, each landing once it is taken in.
    quint64 changes() const { return m_changes; }
    // The end of the temporary files' write of the first landing not taken in yet, if any.
    std::optional<QFuture<void>> next() const;
    // Takes in the landings whose temporary files are written, in order: all of them when
    // `wait`, which waits for those writes.
    void takeEnded(TreeIndex &tree, bool wait);

private:
    // Lets go of the landing's files in the tree's staged files; `indexes` are those of the
    // collections that hold them, step by step.
    static void release(TreeIndex &tree, const Landing &landing, const std::vector<CollectionIndex *> &indexes);
    // Checks that the files are as the save read them and changes them, undoing what it did of
    // a failed landing where it can, and marking it partly landed where it cannot; answers the
    // error, if any. `indexes` are as for `release`; `temporaries` are those left.
    std::optional<StoreError> apply(Landing &landing, const std::vector<CollectionIndex *> &indexes,
                                    std::vector<QString> &temporaries);
    void takeIn(TreeIndex &tree, Landing &landing);

    FileCalls m_calls;
    // The tree whose staged files hold what is being staged, while a save is staged.
    TreeIndex *m_staging = nullptr;
    LandingPtr m_staged;
    std::deque<LandingPtr> m_landing;
    quint64 m_changes = 0;
    // Waits for what is left when it goes: a folder's sync after its rename is not cut short.
    SerialQueue m_thread;
};

} // namespace talvor
