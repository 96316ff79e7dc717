#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>
#include <utility>

namespace talvor {

// The stored payloads of the process already decoded as Record, shared by every thread: a
// planning pass reads the same records from several loads of the state, and from one pass to
// the next only the records that changed have new payloads. Decoding is a function of the
// payload's bytes alone, so a payload decoded once is taken from here. It holds the payloads
// decoded last, about `capacity` of them and at most twice that: when the newer half fills,
// the older half goes and the newer one becomes the older. A payload that did not decode is
// not kept.
template <typename Record> class DecodedRecordCache {
public:
    // Enough for the records of every type a planning state of 50k items holds.
    static constexpr qsizetype capacity = 65'536;

    static DecodedRecordCache &shared()
    {
        static DecodedRecordCache cache;
        return cache;
    }

    std::optional<Record> find(const QByteArray &payload)
    {
        const QMutexLocker locker(&m_mutex);
        if (const auto recent = m_recent.constFind(payload); recent != m_recent.cend())
            return *recent;
        const auto older = m_older.constFind(payload);
        if (older == m_older.cend())
            return std::nullopt;
        Record record = *older;
        keep(payload, record);
        return record;
    }

    void remember(const QByteArray &payload, const Record &record)
    {
        const QMutexLocker locker(&m_mutex);
        keep(payload, record);
    }

private:
    DecodedRecordCache() = default;

    void keep(const QByteArray &payload, const Record &record)
    {
        if (m_recent.size() >= capacity)
            m_older = std::exchange(m_recent, {});
        m_recent.insert(payload, record);
    }

    QMutex m_mutex;
    QHash<QByteArray, Record> m_recent;
    QHash<QByteArray, Record> m_older;
};

} // namespace talvor
