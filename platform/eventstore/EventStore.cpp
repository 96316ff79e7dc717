// The store as an object: its access, and the watch of its tree, which tells of changes and
// schedules the check of what a first look took from the index.
#include "platform/eventstore/EventStore.h"

#include "core/TreeWatcher.h"
#include "platform/eventstore/internal/StoreLog.h"
#include "platform/eventstore/internal/StoreState.h"

#include <QtConcurrent/QtConcurrentRun>

namespace talvor {

EventStore::EventStore(QObject *parent) : EventStore(Options(), parent) {}

EventStore::EventStore(Options options, QObject *parent)
    : QObject(parent), d(std::make_shared<State>(options)), m_watcher(new TreeWatcher(options.changeDelayMilliseconds, this))
{
    d->storeWatcher = m_watcher;
    connect(m_watcher, &TreeWatcher::changed, this, &EventStore::onTreeChanged);
    if (!m_watcher->unavailableReason().isEmpty())
        qCWarning(eventStoreLog, "Calendar store: changes of other programs are not watched: %s",
                  qUtf8Printable(m_watcher->unavailableReason()));
}

EventStore::~EventStore()
{
    d->closing = true;
    d->checking.waitForFinished();
    d->relisting.waitForFinished();
    std::lock_guard guard(d->lock);
    // Nothing the program saved is left off the disk.
    d->landings.takeEnded(d->tree, true);
    d->storeWatcher = nullptr;
}

QString EventStore::root() const
{
    return d->tree.layout().root();
}

AuthorizationStatus EventStore::authorizationStatus(EntityType type) const
{
    return d->access->status(type);
}

QCoro::Task<bool> EventStore::requestFullAccess(EntityType type)
{
    std::shared_ptr<StoreAccess> access = d->access;
    QCoro::Task<bool> asking = access->request(type);
    const bool granted = co_await asking;
    co_return granted;
}

StoreAccess &EventStore::access() const
{
    return *d->access;
}

void EventStore::settle()
{
    std::unique_lock watching(d->watching);
    QStringList folders;
    bool report = false;
    bool check = false;
    {
        std::lock_guard guard(d->lock);
        report = d->ownChange || d->unreported;
        if (d->foldersChanged) {
            d->foldersChanged = false;
            folders = d->tree.folders();
            folders.prepend(d->tree.layout().root());
        }
        check = !d->checkScheduled && !d->checkHeldBack && d->needsCheck();
        d->checkScheduled = d->checkScheduled || check;
    }
    // Watched on the caller's thread: the system marks every entry of a folder it begins to
    // watch, which for a large folder takes a few milliseconds that a read on a worker keeps off
    // the window's thread.
    if (!folders.isEmpty())
        d->watched = m_watcher->watch(folders);
    watching.unlock();
    TreeWatcher *watcher = m_watcher;
    QMetaObject::invokeMethod(
        watcher,
        [this, watcher, report, check, state = d] {
            if (report)
                watcher->notify();
            // Once the folders are watched, so that no change falls between the check and the
            // watch, and once the caller is back in its event loop (after a view's first paint).
            if (check) {
                QMetaObject::invokeMethod(
                    watcher,
                    [this, watcher, state] {
                        // What a first read ahead left unread is told of as soon as it is
                        // taken in, before the rest of the check; the store waits for the
                        // check when it goes.
                        state->checking = QtConcurrent::run([this, state] {
                            return state->checkFiles([this] {
                                QMetaObject::invokeMethod(
                                    this,
                                    [this] {
                                        Q_EMIT firstReadCompleted();
                                        onTreeChanged({});
                                    },
                                    Qt::QueuedConnection);
                            });
                        });
                        state->checking.then(watcher, [watcher](bool changed) {
                            if (changed)
                                watcher->notify();
                        });
                    },
                    Qt::QueuedConnection);
            }
        },
        Qt::AutoConnection);
}

void EventStore::afterOwnChange()
{
    {
        std::lock_guard guard(d->lock);
        d->ownChange = true;
        ++d->revision;
    }
    settle();
    relistAfterLandings();
}

void EventStore::relistAfterLandings()
{
    QStringList relisted;
    {
        std::lock_guard guard(d->lock);
        relisted = d->relistsAfterLandings();
    }
    if (!relisted.isEmpty())
        onTreeChanged(relisted);
}

void EventStore::onTreeChanged(const QStringList &folders)
{
    QStringList listed;
    quint64 ownChanges = 0;
    {
        std::lock_guard guard(d->lock);
        if (!d->opened)
            return;
        for (const auto &collection : d->tree.collections()) {
            if (folders.contains(collection->folder.path))
                listed.append(collection->folder.path);
        }
        ownChanges = d->landings.changes();
    }
    const auto tell = [this](bool changedNow) {
        settle();
        if (changedNow)
            Q_EMIT changed();
        relistAfterLandings();
    };
    if (listed.isEmpty() && d->relistsUnderWay == 0) {
        bool changedNow = false;
        {
            std::lock_guard guard(d->lock);
            changedNow = d->takeTreeChange({}, ownChanges);
        }
        tell(changedNow);
        return;
    }
    // The folders are listed, their files stat-ed and the listings taken in on a worker: a
    // folder of many files costs this thread nothing (a look-up meanwhile waits for the lock).
    // One after another, so that `changed` tells of them in order.
    ++d->relistsUnderWay;
    // The store waits for them when it goes.
    QFuture<bool> taking = d->relists.submit([state = d.get(), listed, ownChanges] {
        State::Listings listings;
        for (const QString &folder : listed)
            listings.emplace_back(folder, CollectionIndex::listFolder(folder));
        std::lock_guard guard(state->lock);
        return state->takeTreeChange(listings, ownChanges);
    });
    d->relisting = taking;
    taking.then(this, [this, tell](bool changedNow) {
        --d->relistsUnderWay;
        tell(changedNow);
    });
}

quint64 EventStore::revision() const
{
    return d->revision;
}

void EventStore::checkIfAsked()
{
    if (!d->checkBeforeAnswering)
        return;
    bool unchecked = false;
    {
        std::lock_guard guard(d->lock);
        d->prepareFromIndex();
        unchecked = d->needsCheck();
    }
    // Outside the store's lock, which the check takes after its own.
    if (unchecked)
        d->checkFiles();
}

bool EventStore::checkFiles()
{
    const bool changed = d->checkFiles();
    settle();
    return changed;
}

void EventStore::holdBackCheck()
{
    std::lock_guard guard(d->lock);
    d->checkHeldBack = true;
}

void EventStore::releaseCheck()
{
    {
        std::lock_guard guard(d->lock);
        d->checkHeldBack = false;
    }
    settle();
}

void EventStore::reset()
{
    std::lock_guard guard(d->lock);
    d->pending.clear();
    d->ahead.reset();
    // While every folder is watched, the watcher tells of changes made outside the queries'
    // own checks (each query looks at the stamps of the files it reads); a relist of the
    // whole tree is left for when it cannot.
    d->deepRefresh = !d->watched;
}

} // namespace talvor
