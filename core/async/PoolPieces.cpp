/*
 * Splits a range into pieces that the caller and idle pool threads claim from one atomic counter.
 * The caller must outwait its helpers, since they use its local variables by reference.
 */
#include "core/async/PoolPieces.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace talvor {

void runPoolPieces(qsizetype count, qsizetype pieceSize, const std::function<void(qsizetype, qsizetype)> &work)
{
    if (count <= 0 || pieceSize <= 0)
        return;
    std::atomic<qsizetype> next = 0;
    const auto takePieces = [&] {
        // Each fetch_add gives a different start: count 10 with pieceSize 4 yields [0, 4), [4, 8)
        // and [8, 10).
        for (qsizetype begin = next.fetch_add(pieceSize); begin < count; begin = next.fetch_add(pieceSize))
            work(begin, std::min(begin + pieceSize, count));
    };

    std::mutex lock;
    std::condition_variable ended;
    int helping = 0;
    const qsizetype pieces = (count + pieceSize - 1) / pieceSize;
    const qsizetype helpers = std::min<qsizetype>(pieces - 1, QThread::idealThreadCount() - 1);
    // Only a thread that is free takes a helper (tryStart queues nothing), so every helper
    // started runs at once and the wait below ends.
    for (qsizetype started = 0; started < helpers; ++started) {
        {
            // Counted before the start, as a helper may finish before tryStart returns.
            const std::lock_guard guard(lock);
            ++helping;
        }
        const bool running = QThreadPool::globalInstance()->tryStart([&] {
            takePieces();
            const std::lock_guard guard(lock);
            // Notified under the lock, so the caller cannot return and destroy `ended` during the
            // call.
            if (--helping == 0)
                ended.notify_all();
        });
        if (!running) {
            const std::lock_guard guard(lock);
            --helping;
            break;
        }
    }
    takePieces();
    std::unique_lock guard(lock);
    ended.wait(guard, [&] { return helping == 0; });
}

} // namespace talvor
