#pragma once

#include "ai/engine/LocalModel.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <optional>

namespace talvor {

namespace detail {

// Fires once: when the future finishes, the time is up or the caller cancels.
class FutureWaitSignal : public QObject {
    Q_OBJECT

Q_SIGNALS:
    void ended();
};

} // namespace detail

// The future's result if it arrives within `limit` and before `cancel` is set; none
// otherwise (the work itself goes on until it sees its own stop).
template <typename T>
QCoro::Task<std::optional<T>> awaitFuture(QFuture<T> future, std::chrono::milliseconds limit, CancelToken cancel)
{
    if (!future.isFinished() && limit.count() > 0 && !(cancel && cancel->isCancelled())) {
        detail::FutureWaitSignal signal;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &signal, &detail::FutureWaitSignal::ended);
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &signal, &detail::FutureWaitSignal::ended);
        if (cancel)
            QObject::connect(cancel.get(), &CancelFlag::cancelled, &signal, &detail::FutureWaitSignal::ended);
        watcher.setFuture(future);
        timer.start(limit);
        co_await qCoro(&signal, &detail::FutureWaitSignal::ended);
    }
    if (!future.isFinished() || (cancel && cancel->isCancelled()))
        co_return std::nullopt;
    co_return future.result();
}

} // namespace talvor
