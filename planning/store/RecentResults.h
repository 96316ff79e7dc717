#pragma once

#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <optional>
#include <utility>

namespace talvor {

// The last `Capacity` results of a costly function of its inputs alone, shared by every
// thread: a planning pass works the same things out from the same loads of the state several
// times, and the next pass mostly from the same again. A result is found only for inputs
// equal to those it was worked out from. The inputs are plain values whose copies share their
// data, so that keeping them costs little and comparing a copy with its original is quick.
template <typename Inputs, typename Value, qsizetype Capacity> class RecentResults {
public:
    std::optional<Value> find(const Inputs &inputs)
    {
        // Compared outside the lock: inputs that only look alike take a full comparison.
        const QList<Entry> entries = held();
        for (const Entry &entry : entries) {
            if (entry.inputs == inputs)
                return entry.value;
        }
        return std::nullopt;
    }

    // Keeps `value` as the newest result; the oldest one beyond the capacity goes.
    void remember(Inputs inputs, Value value)
    {
        QList<Entry> dropped;
        {
            const QMutexLocker locker(&m_mutex);
            m_entries.prepend(Entry {std::move(inputs), std::move(value)});
            while (m_entries.size() > Capacity)
                dropped.append(m_entries.takeLast());
        }
        // `dropped` is freed here, outside the lock.
    }

private:
    struct Entry {
        Inputs inputs;
        Value value;
    };

    QList<Entry> held()
    {
        const QMutexLocker locker(&m_mutex);
        return m_entries;
    }

    QMutex m_mutex;
    QList<Entry> m_entries;
};

} // namespace talvor
