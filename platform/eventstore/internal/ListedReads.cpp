#include "platform/eventstore/internal/ListedReads.h"

#include <QFile>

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

bool ListedReads::run(const QString &path, size_t perThread, const std::function<void *(std::vector<QByteArray>)> &keep,
                      const std::function<void(void *)> &work)
{
    DIR *folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder)
        return false;
    static const size_t mostThreads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::mutex lock;
    std::condition_variable ready;
    std::deque<void *> waiting;
    bool ended = false;
    // Takes the batches handed out until the listing ended and none is left.
    const auto takeBatches = [&] {
        for (;;) {
            void *batch = nullptr;
            {
                std::unique_lock guard(lock);
                ready.wait(guard, [&] { return ended || !waiting.empty(); });
                if (waiting.empty())
                    return;
                batch = waiting.front();
                waiting.pop_front();
            }
            work(batch);
        }
    };
    const auto handOut = [&](std::vector<QByteArray> &names) {
        {
            std::lock_guard guard(lock);
            waiting.push_back(keep(std::move(names)));
        }
        ready.notify_one();
        names = {};
        names.reserve(batchSize);
    };

    std::vector<std::thread> helpers;
    std::vector<QByteArray> names;
    names.reserve(batchSize);
    size_t listed = 0;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArrayView name(entry->d_name);
        if (!isItemFileName(name))
            continue;
        names.emplace_back(name.data(), name.size());
        if (names.size() == batchSize)
            handOut(names);
        // One more thread for every `perThread` names listed; without one the system gives
        // no more, the others and this one share the reads.
        if (++listed % perThread == 0 && helpers.size() + 1 < mostThreads) {
            try {
                helpers.emplace_back(takeBatches);
            } catch (const std::system_error &) {
            }
        }
    }
    ::closedir(folder);
    {
        std::lock_guard guard(lock);
        if (!names.empty())
            waiting.push_back(keep(std::move(names)));
        ended = true;
    }
    ready.notify_all();
    takeBatches();
    for (std::thread &helper : helpers)
        helper.join();
    return true;
}

} // namespace talvor
