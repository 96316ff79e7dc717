#pragma once

#include <QObject>

#include <atomic>

namespace talvor {

// The cancellation of one installation: set once from the main thread, read from any thread
// (a digest loop checks it before every read), announced to the transfer running on the main
// thread.
class CancelFlag : public QObject {
    Q_OBJECT

public:
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    void cancel()
    {
        if (!m_cancelled.exchange(true))
            Q_EMIT cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    std::atomic<bool> m_cancelled{false};
};

} // namespace talvor
