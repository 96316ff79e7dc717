#pragma once

#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>

#include <memory>
#include <type_traits>

namespace talvor {

// One worker thread that runs the calls given to it one at a time, in order: the thread of a
// serial store, which owns its state and touches it only there. The awaiting coroutine
// resumes on its own thread, which needs a running event loop.
class SerialQueue {
public:
    SerialQueue();
    // Waits for the calls still queued.
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    // Runs `function` on the queue's thread after the calls queued before it; its result is
    // the task's. What `function` refers to must outlive the call.
    template <typename Function> QCoro::Task<std::invoke_result_t<Function &>> run(Function function)
    {
        using Value = std::invoke_result_t<Function &>;
        // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a
        // co_await expression twice.
        QFuture<Value> future = submit(std::move(function));
        if constexpr (std::is_void_v<Value>) {
            co_await future;
        } else {
            Value value = co_await future;
            co_return value;
        }
    }

    // The same call for a thread that waits on the future itself instead of awaiting it. The
    // future is a promise's, not the pool's: waiting on a pool's future may run a call not yet
    // started on the waiting thread, out of the queue's order.
    template <typename Function> QFuture<std::invoke_result_t<Function &>> submit(Function function)
    {
        using Value = std::invoke_result_t<Function &>;
        auto promise = std::make_shared<QPromise<Value>>();
        QFuture<Value> future = promise->future();
        promise->start();
        auto call = std::make_shared<Function>(std::move(function));
        m_pool.start([promise, call] {
            if constexpr (std::is_void_v<Value>) {
                (*call)();
            } else {
                promise->addResult((*call)());
            }
            promise->finish();
        });
        return future;
    }

    // Whether the caller runs on the queue's thread.
    bool isCurrent() const;

private:
    QThreadPool m_pool;
};

} // namespace talvor
