#pragma once

#include <QMutex>
#include <QMutexLocker>

#include <optional>
#include <utility>

namespace talvor {

// One value shared by every thread, replaced whole: it is read as a copy, and what a
// replacement pushes out is freed outside the lock.
template <typename T> class SharedLast {
public:
    std::optional<T> last() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_value;
    }

    void keep(std::optional<T> value)
    {
        {
            const QMutexLocker locker(&m_mutex);
            std::swap(m_value, value);
        }
        // The replaced value is freed here, outside the lock.
    }

private:
    mutable QMutex m_mutex;
    std::optional<T> m_value;
};

// The last result of a costly function of its inputs alone, shared by every thread: a
// planning pass works the same things out from the same loads of the state several times,
// and the next pass mostly from the same again. The result is found only for inputs equal to
// those it was worked out from. The inputs are plain values whose copies share their data,
// so that keeping them costs little and comparing a copy with its original is quick. One
// result only: each kept one holds what it was worked out from, states included.
template <typename Inputs, typename Value> class LastResult {
public:
    // The result for inputs equal to `inputs`. Those kept are then `inputs`: the next inputs
    // are mostly of the same loads as these, and copies of one load compare at once.
    std::optional<Value> find(const Inputs &inputs)
    {
        // Compared outside the lock: inputs that only look alike take a full comparison.
        std::optional<Entry> last = m_last.last();
        if (!last || !(last->inputs == inputs))
            return std::nullopt;
        m_last.keep(Entry {inputs, last->value});
        return std::move(last->value);
    }

    // Keeps `value` in place of the last result.
    void remember(Inputs inputs, Value value) { m_last.keep(Entry {std::move(inputs), std::move(value)}); }

private:
    struct Entry {
        Inputs inputs;
        Value value;
    };

    SharedLast<Entry> m_last;
};

} // namespace talvor
