#pragma once

#include "core/async/SerialQueue.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace talvor {

// Writes the values given to it on a worker thread, so that encoding them and syncing the disk
// never hold the caller's thread still. One write runs at a time; a value given meanwhile
// waits, and a newer one given before it starts takes its place, so what is written never goes
// back to an older value than one written before. Used from one thread, which runs an event
// loop for the outcomes.
template <typename Value, typename Outcome> class LatestValueWriter {
public:
    // Runs on the worker; what it refers to outlives the writer.
    using Write = std::function<Outcome(const Value &)>;
    // Runs on the caller's thread after each write, with what it gave.
    using Written = std::function<void(const Outcome &)>;

    LatestValueWriter(Write write, Written written) : m_write(std::move(write)), m_written(std::move(written))
    {
        QObject::connect(&m_writing, &QFutureWatcherBase::finished, &m_writing, [this] { onFinished(); });
    }
    // Waits for the write under way, then writes the value still waiting on the caller's thread;
    // their outcomes go to the futures alone.
    ~LatestValueWriter()
    {
        m_writing.waitForFinished();
        if (m_waiting)
            fulfil(*m_waiting->promise, m_write(m_waiting->value));
    }
    LatestValueWriter(const LatestValueWriter &) = delete;
    LatestValueWriter &operator=(const LatestValueWriter &) = delete;

    // The future ends with the outcome of the write that carried `value`, or of the one that
    // carried a newer value in its place.
    QFuture<Outcome> write(Value value)
    {
        if (m_waiting) {
            m_waiting->value = std::move(value);
        } else {
            auto promise = std::make_shared<QPromise<Outcome>>();
            promise->start();
            m_waiting = Waiting{std::move(value), std::move(promise)};
        }
        QFuture<Outcome> future = m_waiting->promise->future();
        if (!m_busy)
            startWaiting();
        return future;
    }

private:
    struct Waiting {
        Value value;
        std::shared_ptr<QPromise<Outcome>> promise;
    };

    static void fulfil(QPromise<Outcome> &promise, Outcome outcome)
    {
        promise.addResult(std::move(outcome));
        promise.finish();
    }

    void startWaiting()
    {
        m_busy = true;
        Waiting waiting = std::move(*std::exchange(m_waiting, std::nullopt));
        m_writing.setFuture(waiting.promise->future());
        m_queue.submit([&write = m_write, waiting = std::move(waiting)] {
            fulfil(*waiting.promise, write(waiting.value));
        });
    }

    void onFinished()
    {
        const Outcome outcome = m_writing.result();
        m_busy = false;
        if (m_waiting)
            startWaiting();
        m_written(outcome);
    }

    Write m_write;
    Written m_written;
    std::optional<Waiting> m_waiting;
    QFutureWatcher<Outcome> m_writing;
    // From the start of a write until its outcome is taken.
    bool m_busy = false;
    SerialQueue m_queue;
};

} // namespace talvor
