#pragma once

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace talvor {

// Work on the items of a list, done on idle threads of the global pool a stretch ahead of one
// thread that takes the items in order. That thread does any item no helper has begun and
// waits only for items a running helper is doing, so it finishes also when the pool has a
// single thread or none free. `work` must be safe to call from several threads at once, each
// item once.
class WorkAhead {
public:
    // At most `mostHelpers` helpers run at once (by default one fewer than the processors).
    WorkAhead(qsizetype count, std::function<void(qsizetype)> work, int mostHelpers = -1);
    // Waits for the helpers still running.
    ~WorkAhead();
    WorkAhead(const WorkAhead &) = delete;
    WorkAhead &operator=(const WorkAhead &) = delete;

    // Starts helpers on the pool threads idle right now for the items [from, to).
    void startOn(qsizetype from, qsizetype to);
    // Returns once item `index` is done, doing it on this thread when no helper has begun it.
    void await(qsizetype index);

private:
    enum State : char { Free, Begun, Done };

    // Does the item when nobody has begun it; whether it did.
    bool doIfFree(qsizetype index);

    qsizetype m_count;
    std::function<void(qsizetype)> m_work;
    int m_mostHelpers;
    std::unique_ptr<std::atomic<char>[]> m_states;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_helping = 0;
};

} // namespace talvor
