/*
 * Keeps parsed files in a list ordered by last use, with a hash from path to list position, both
 * guarded by one mutex. `load` looks there first, then reads and parses without holding the lock,
 * and stores the result. Splicing a list keeps its iterators valid, so moving a record to the
 * front needs no change in the hash.
 */
#include "platform/eventstore/internal/ParseCache.h"

#include <QFile>


namespace talvor {

ParseCache &ParseCache::shared()
{
    static ParseCache cache;
    return cache;
}

FileRecordPtr ParseCache::load(const QString &path, const QString &fileName, const FileCalls &calls, const FileStamp &expected,
                               const std::function<std::optional<FileSummary>()> &known)
{
    // Two threads that both miss the same path each read the file; the later `remember` replaces
    // the earlier record.
    if (FileRecordPtr cached = find(path, expected))
        return cached;
    FileRecordPtr record = read(path, fileName, calls, known);
    if (record && !record->transient)
        remember(path, record);
    return record;
}

FileRecordPtr ParseCache::read(const QString &path, const QString &fileName, const FileCalls &calls,
                               const std::function<std::optional<FileSummary>()> &known)
{
    const std::optional<FileSnapshot> snapshot = calls.snapshot(path, maximumFileSize);
    if (!snapshot)
        return nullptr;
    if (snapshot->problem.isEmpty()) {
        const std::optional<FileSummary> summary = known && snapshot->bytes.contains("COUNT=") ? known() : std::nullopt;
        return std::make_shared<FileRecord>(FileParser::parse(fileName, snapshot->stamp, snapshot->bytes, summary ? &*summary : nullptr));
    }
    // A file that could not be taken in still gets a record, which carries the problem in place of
    // parsed content. Unless it is transient, `load` keeps it like any other, so the file is not
    // read again while its stamp stays the same.
    auto record = std::make_shared<FileRecord>();
    record->fileName = fileName;
    record->stamp = snapshot->stamp;
    record->problem = snapshot->problem;
    record->transient = snapshot->transient;
    return record;
}

// The caller must hold `m_lock`. Replacing a record leaves the count as it was, so only a new path
// needs `trim`.
void ParseCache::keep(const QString &path, FileRecordPtr record)
{
    if (const auto found = m_records.constFind(path); found != m_records.constEnd()) {
        (*found)->second = std::move(record);
        m_order.splice(m_order.begin(), m_order, *found);
        return;
    }
    m_order.emplace_front(path, std::move(record));
    m_records.insert(path, m_order.begin());
    trim();
}

FileRecordPtr ParseCache::find(const QString &path, const FileStamp &stamp)
{
    if (!stamp.isValid())
        return nullptr;
    std::lock_guard guard(m_lock);
    const auto found = m_records.constFind(path);
    // A record with another stamp stays in place until it is replaced, forgotten or trimmed.
    if (found == m_records.constEnd() || (*found)->second->stamp != stamp)
        return nullptr;
    m_order.splice(m_order.begin(), m_order, *found);
    return (*found)->second;
}

void ParseCache::trim()
{
    // A negative capacity counts as 0 and empties the cache; cast directly to size_t it would
    // become a huge limit.
    while (m_order.size() > size_t(std::max<qsizetype>(m_capacity, 0))) {
        // The hash entry goes first, because its key is read from the list node that is dropped
        // next.
        m_records.remove(m_order.back().first);
        m_order.pop_back();
    }
}

void ParseCache::remember(const QString &path, FileRecordPtr record)
{
    std::lock_guard guard(m_lock);
    keep(path, std::move(record));
}

void ParseCache::forget(const QString &path)
{
    std::lock_guard guard(m_lock);
    if (const auto found = m_records.constFind(path); found != m_records.constEnd()) {
        m_order.erase(*found);
        m_records.erase(found);
    }
}

void ParseCache::clear()
{
    std::lock_guard guard(m_lock);
    m_records.clear();
    m_order.clear();
}

void ParseCache::setCapacity(qsizetype records)
{
    std::lock_guard guard(m_lock);
    m_capacity = records;
    trim();
}

qsizetype ParseCache::capacity() const
{
    std::lock_guard guard(m_lock);
    return m_capacity;
}

qsizetype ParseCache::size() const
{
    std::lock_guard guard(m_lock);
    return m_records.size();
}

} // namespace talvor
