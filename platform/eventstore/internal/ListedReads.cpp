#include "platform/eventstore/internal/ListedReads.h"

#include <QFile>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include <dirent.h>

namespace talvor {
namespace {

// Names handed out at a time: small enough that the first reads begin early, large enough
// that the threads seldom meet at the lock.
constexpr size_t batchSize = 64;

} // namespace

bool ListedReads::isItemFileName(QByteArrayView name)
{
    return !name.startsWith('.') && name.size() >= 4 && qstrnicmp(name.data() + name.size() - 4, ".ics", 4) == 0;
}

size_t ListedReads::mostThreads()
{
    // The processors of the process's own affinity mask, not those of the machine.
    static const size_t threads = size_t(std::clamp(QThread::idealThreadCount() - 1, 1, 8));
    return threads;
}

bool ListedReads::run(const QString &path, size_t perThread, size_t mostNames, const std::function<void *(std::vector<QByteArray>)> &keep,
                      const std::function<void(void *)> &work, const std::function<void(const Listed &)> &listed,
                      const std::function<void(size_t)> &take)
{
    DIR *folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder)
        return false;
    const size_t mostThreads = ListedReads::mostThreads();
    std::mutex lock;
    // Tells the readers of a batch to read, and the caller of a batch read.
    std::condition_variable waitingBatch;
    std::condition_variable readBatch;
    // By place in the listing: the batch, and whether it was read.
    std::vector<void *> batches;
    std::vector<char> read;
    std::deque<size_t> waiting;
    bool ended = false;
    // Reads the batch at `at`, taken from `waiting` under the lock, which `guard` holds again after.
    const auto readOne = [&](std::unique_lock<std::mutex> &guard, size_t at) {
        void *batch = batches[at];
        guard.unlock();
        work(batch);
        guard.lock();
        read[at] = 1;
        readBatch.notify_one();
    };
    // Reads the batches handed out until the listing ended and none is left.
    const auto readBatches = [&] {
        std::unique_lock guard(lock);
        for (;;) {
            waitingBatch.wait(guard, [&] { return ended || !waiting.empty(); });
            if (waiting.empty())
                return;
            const size_t at = waiting.front();
            waiting.pop_front();
            readOne(guard, at);
        }
    };
    const auto handOut = [&](std::vector<QByteArray> &names) {
        {
            std::lock_guard guard(lock);
            batches.push_back(keep(std::move(names)));
            read.push_back(0);
            waiting.push_back(batches.size() - 1);
        }
        waitingBatch.notify_one();
        names = {};
        names.reserve(batchSize);
    };

    std::vector<std::thread> helpers;
    std::vector<QByteArray> names;
    names.reserve(batchSize);
    Listed found;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArrayView name(entry->d_name);
        if (!isItemFileName(name))
            continue;
        if (found.names == mostNames) {
            found.whole = false;
            break;
        }
        names.emplace_back(name.data(), name.size());
        found.nameBytes += name.size();
        if (names.size() == batchSize)
            handOut(names);
        // One more thread for every `perThread` names listed; without one the system gives
        // no more, the others and this one share the reads.
        if (++found.names % perThread == 0 && helpers.size() + 1 < mostThreads) {
            try {
                helpers.emplace_back(readBatches);
            } catch (const std::system_error &) {
            }
        }
    }
    ::closedir(folder);
    if (!names.empty())
        handOut(names);
    {
        std::lock_guard guard(lock);
        ended = true;
    }
    waitingBatch.notify_all();
    listed(found);
    // The batches are taken in order as they are read; while the next is not, this thread
    // reads one that waits.
    for (size_t next = 0; next < batches.size(); ++next) {
        {
            std::unique_lock guard(lock);
            while (!read[next]) {
                if (waiting.empty()) {
                    readBatch.wait(guard);
                    continue;
                }
                const size_t at = waiting.front();
                waiting.pop_front();
                readOne(guard, at);
            }
        }
        take(next);
    }
    for (std::thread &helper : helpers)
        helper.join();
    return true;
}

} // namespace talvor
