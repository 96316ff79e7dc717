#include "platform/eventstore/internal/ParseCache.h"

#include "core/DurableFile.h"

namespace talvor {

ParseCache &ParseCache::shared()
{
    static ParseCache cache;
    return cache;
}

FileRecordPtr ParseCache::load(const QString &path, const QString &fileName, const FileStamp &known)
{
    FileStamp stamp = known.isValid() ? known : FileStamp::of(path);
    if (!stamp.isValid())
        return nullptr;
    {
        std::lock_guard guard(m_lock);
        const auto found = m_records.constFind(path);
        if (found != m_records.constEnd() && (*found)->stamp == stamp)
            return *found;
    }
    // A file that changes while it is read is read again, so that the stamp kept describes the
    // bytes parsed.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (stamp.size > maximumFileSize) {
            auto record = std::make_shared<FileRecord>();
            record->fileName = fileName;
            record->stamp = stamp;
            record->problem = QStringLiteral("larger than %1 bytes").arg(maximumFileSize);
            remember(path, record);
            return record;
        }
        auto bytes = readWholeFile(path);
        const FileStamp after = FileStamp::of(path);
        if (!after.isValid())
            return nullptr;
        if (after != stamp) {
            stamp = after;
            continue;
        }
        auto record = std::make_shared<FileRecord>(bytes ? FileParser::parse(fileName, stamp, *bytes) : FileRecord());
        if (!bytes) {
            record->fileName = fileName;
            record->stamp = stamp;
            record->problem = bytes.error().description;
        }
        remember(path, record);
        return record;
    }
    return nullptr;
}

void ParseCache::remember(const QString &path, FileRecordPtr record)
{
    std::lock_guard guard(m_lock);
    m_records.insert(path, std::move(record));
}

void ParseCache::forget(const QString &path)
{
    std::lock_guard guard(m_lock);
    m_records.remove(path);
}

void ParseCache::clear()
{
    std::lock_guard guard(m_lock);
    m_records.clear();
}

} // namespace talvor
