/*
 * Shares list items between pool helpers and one awaiting thread through a state per item that
 * goes from Free to Begun to Done. Whoever swaps Free for Begun does the item, so startOn and
 * await may race for it without doing it twice.
 */
#include "notes/records/WorkAhead.h"

#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace talvor {

WorkAhead::WorkAhead(qsizetype count, std::function<void(qsizetype)> work, int mostHelpers)
    : m_count(count), m_work(std::move(work)),
      m_mostHelpers(mostHelpers >= 0 ? mostHelpers : QThread::idealThreadCount() - 1),
      m_states(new std::atomic<char>[size_t(std::max<qsizetype>(count, 1))])
{
    for (qsizetype i = 0; i < count; ++i)
        m_states[size_t(i)].store(Free, std::memory_order_relaxed);
}

WorkAhead::~WorkAhead()
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&] { return m_helping == 0; });
}

bool WorkAhead::doIfFree(qsizetype index)
{
    char expected = Free;
    if (!m_states[size_t(index)].compare_exchange_strong(expected, Begun))
        return false;
    m_work(index);
    // Done is stored under the lock, so that await cannot test the state, miss the signal and then
    // sleep on.
    const std::lock_guard guard(m_lock);
    m_states[size_t(index)].store(Done);
    m_changed.notify_all();
    return true;
}

void WorkAhead::startOn(qsizetype from, qsizetype to)
{
    from = std::max<qsizetype>(from, 0);
    to = std::min(to, m_count);
    if (from >= to)
        return;
    // A helper for every few items, on threads that are free: tryStart queues nothing, so every
    // helper started runs at once.
    const qsizetype helpers = (to - from + 7) / 8;
    // For 20 items this is (20 + 7) / 8 = 3 helpers; each walks the whole range and skips items
    // already begun.
    for (qsizetype started = 0; started < helpers; ++started) {
        {
            const std::lock_guard guard(m_lock);
            if (m_helping >= m_mostHelpers)
                return;
            ++m_helping;
        }
        const bool running = QThreadPool::globalInstance()->tryStart([this, from, to] {
            for (qsizetype i = from; i < to; ++i)
                doIfFree(i);
            // Signalling under the lock keeps the destructor from returning, and m_changed from
            // being destroyed, before notify_all is over.
            const std::lock_guard guard(m_lock);
            --m_helping;
            m_changed.notify_all();
        });
        if (!running) {
            const std::lock_guard guard(m_lock);
            --m_helping;
            break;
        }
    }
}

void WorkAhead::await(qsizetype index)
{
    if (doIfFree(index))
        return;
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&] { return m_states[size_t(index)].load() == Done; });
}

} // namespace talvor
