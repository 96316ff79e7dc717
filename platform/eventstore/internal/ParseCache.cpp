#include "platform/eventstore/internal/ParseCache.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace talvor {
namespace {

// One version of a file: its bytes and the stamp of the descriptor they were read through.
struct Snapshot {
    FileStamp stamp;
    QByteArray bytes;
    // Why the bytes could not be read; empty when they were.
    QString problem;
};

QString errorText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// Reads the file through one descriptor: open, fstat, read into a buffer of the file's size,
// fstat again. A file that changes while it is read is read again, so that the stamp describes
// the bytes. None when the file is gone.
std::optional<Snapshot> readSnapshot(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int descriptor = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (descriptor < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return std::nullopt;
            return Snapshot{FileStamp::of(path), {}, errorText(errno)};
        }
        Snapshot snapshot{FileStamp::ofDescriptor(descriptor), {}, {}};
        if (!snapshot.stamp.isValid()) {
            ::close(descriptor);
            return std::nullopt;
        }
        if (snapshot.stamp.size > ParseCache::maximumFileSize) {
            ::close(descriptor);
            snapshot.problem = QStringLiteral("larger than %1 bytes").arg(ParseCache::maximumFileSize);
            return snapshot;
        }
        // One byte more than the size tells a file that grew.
        snapshot.bytes.resize(qsizetype(snapshot.stamp.size) + 1);
        qsizetype filled = 0;
        int failure = 0;
        while (filled < snapshot.bytes.size()) {
            const ssize_t got = ::read(descriptor, snapshot.bytes.data() + filled, size_t(snapshot.bytes.size() - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                failure = errno;
            if (got <= 0)
                break;
            filled += got;
        }
        const FileStamp after = FileStamp::ofDescriptor(descriptor);
        ::close(descriptor);
        if (failure != 0)
            return Snapshot{snapshot.stamp, {}, errorText(failure)};
        if (after != snapshot.stamp || filled != qsizetype(snapshot.stamp.size))
            continue;
        snapshot.bytes.resize(filled);
        return snapshot;
    }
    return std::nullopt;
}

} // namespace

ParseCache &ParseCache::shared()
{
    static ParseCache cache;
    return cache;
}

FileRecordPtr ParseCache::load(const QString &path, const QString &fileName, const FileStamp &expected, const FileSummary *known)
{
    if (FileRecordPtr cached = find(path, expected))
        return cached;
    const std::optional<Snapshot> snapshot = readSnapshot(path);
    if (!snapshot)
        return nullptr;
    std::shared_ptr<FileRecord> record;
    if (snapshot->problem.isEmpty()) {
        record = std::make_shared<FileRecord>(FileParser::parse(fileName, snapshot->stamp, snapshot->bytes, known));
    } else {
        record = std::make_shared<FileRecord>();
        record->fileName = fileName;
        record->stamp = snapshot->stamp;
        record->problem = snapshot->problem;
    }
    remember(path, record);
    return record;
}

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
    if (found == m_records.constEnd() || (*found)->second->stamp != stamp)
        return nullptr;
    m_order.splice(m_order.begin(), m_order, *found);
    return (*found)->second;
}

void ParseCache::trim()
{
    while (m_order.size() > size_t(std::max<qsizetype>(m_capacity, 0))) {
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

qsizetype ParseCache::size() const
{
    std::lock_guard guard(m_lock);
    return m_records.size();
}

} // namespace talvor
