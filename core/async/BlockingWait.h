#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include <QCoro/QCoroTask>

#include <optional>
#include <type_traits>

namespace talvor {

namespace detail {

template <typename T>
QCoro::Task<void> completeInto(QCoro::Task<T> &task, std::optional<T> &result, QEventLoop &loop)
{
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    T value = co_await task;
    result.emplace(std::move(value));
    loop.quit();
}

inline QCoro::Task<void> completeInto(QCoro::Task<void> &task, std::optional<bool> &done, QEventLoop &loop)
{
    co_await task;
    done.emplace(true);
    loop.quit();
}

} // namespace detail

// Waits for `task` on the calling thread, for code that has to answer synchronously (a sync
// engine's delegate, a test) but calls a serial store whose operations are tasks. A nested
// event loop runs on the calling thread until the task finishes; it must not be the thread
// the task's work needs, which a serial store's own worker never is.
template <typename T>
T waitForTask(QCoro::Task<T> &task)
{
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    QEventLoop loop;
    QCoro::Task<void> waiter = detail::completeInto(task, result, loop);
    if (!result)
        loop.exec();
    // What the finished await left for deletion, so that a thread without an event loop of its
    // own does not collect it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

template <typename T>
T waitForTask(QCoro::Task<T> &&task)
{
    QCoro::Task<T> pending = std::move(task);
    return waitForTask(pending);
}

} // namespace talvor
