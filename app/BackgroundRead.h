#pragma once

#include <QFuture>

#include <chrono>
#include <functional>
#include <memory>

class QSemaphore;

namespace talvor {

// A read run on a worker of Qt's pool that the caller awaits in its event loop, or waits for
// a short while outside it (before a window's first paint, so that the window is painted once,
// with what was read, instead of empty and again).
class BackgroundRead {
public:
    // None: ended at once.
    BackgroundRead() = default;
    explicit BackgroundRead(std::function<void()> read);

    // Blocks up to `timeout` for the read's end; answers whether it ended.
    bool waitFor(std::chrono::milliseconds timeout) const;
    // The end of the read, for `co_await`.
    QFuture<void> future() const { return m_future; }
    void waitForFinished() { m_future.waitForFinished(); }

private:
    QFuture<void> m_future;
    std::shared_ptr<QSemaphore> m_ended;
};

} // namespace talvor
