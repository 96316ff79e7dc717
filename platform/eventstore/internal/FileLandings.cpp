#include "platform/eventstore/internal/FileLandings.h"

#include "platform/eventstore/internal/ParseCache.h"
#include "platform/eventstore/internal/TreeIndex.h"

namespace talvor {

FileLandings::FileLandings(FileCalls calls) : m_calls(std::move(calls)) {}

Result<void, FileError> FileLandings::write(const QString &path, const QByteArray &bytes)
{
    if (m_staging && m_staged && m_staged->path == path) {
        m_staged->bytes = bytes;
        return {};
    }
    if (m_staging && !m_staged) {
        if (const FileStamp stamp = FileStamp::of(path); stamp.isValid()) {
            m_staged = std::make_shared<Landing>(Landing{path, bytes, stamp, {}, {}, {}});
            return {};
        }
    }
    return m_calls.write(path, bytes);
}

void FileLandings::stage()
{
    m_staging = true;
    m_staged.reset();
}

FileLandings::LandingPtr FileLandings::land()
{
    m_staging = false;
    LandingPtr landing = std::exchange(m_staged, nullptr);
    if (!landing)
        return nullptr;
    // One thread: the temporary files are written in the order of the saves.
    landing->written = m_thread.submit(
        [write = m_calls.writeTemporary, path = landing->path, bytes = landing->bytes] { return write(path, bytes); });
    m_landing.push_back(landing);
    ++m_started;
    return landing;
}

std::optional<QFuture<void>> FileLandings::next() const
{
    if (m_landing.empty())
        return std::nullopt;
    return QFuture<void>(m_landing.front()->written);
}

void FileLandings::takeEnded(TreeIndex &tree, bool wait)
{
    while (!m_landing.empty()) {
        Landing &landing = *m_landing.front();
        if (wait)
            landing.written.waitForFinished();
        else if (!landing.written.isFinished())
            return;
        takeIn(tree, landing);
        m_landing.pop_front();
    }
}

void FileLandings::takeIn(TreeIndex &tree, Landing &landing)
{
    const qsizetype slash = landing.path.lastIndexOf(QLatin1Char('/'));
    const QString folder = landing.path.left(slash);
    const QString fileName = landing.path.mid(slash + 1);
    CollectionIndex *index = nullptr;
    for (const auto &collection : tree.collections()) {
        if (collection->index->path() == folder)
            index = collection->index.get();
    }
    const Result<QString, FileError> written = landing.written.result();
    if (written) {
        // Another program's version since the save read the file is not replaced.
        if (!index) {
            landing.error = StoreError{StoreError::Code::NoCalendar, landing.path, {}};
        } else if (FileStamp::of(landing.path) != landing.staged) {
            landing.error = StoreError{StoreError::Code::ChangedOnDisk, landing.path, {}};
        } else if (auto renamed = m_calls.rename(*written, landing.path); !renamed) {
            landing.error = StoreError{StoreError::Code::FileNotWritable, landing.path, renamed.error().description};
        } else {
            index->update(fileName, std::make_shared<FileRecord>(FileParser::parse(fileName, FileStamp::of(landing.path), landing.bytes)));
            landing.synced = m_thread.submit([syncFolder = m_calls.syncFolder, folder, path = landing.path]() -> std::optional<StoreError> {
                if (auto synced = syncFolder(folder); !synced)
                    return StoreError{StoreError::Code::FileNotWritable, path, synced.error().description};
                return std::nullopt;
            });
            return;
        }
        // A temporary file that cannot go now goes with a later listing of the folder.
        std::ignore = m_calls.unlink(*written);
    } else {
        landing.error = StoreError{StoreError::Code::FileNotWritable, landing.path, written.error().description};
    }
    if (!index)
        return;
    // The disk holds what it held: the index follows it, not the text that did not land.
    ParseCache::shared().forget(landing.path);
    const FileRecordPtr disk = ParseCache::read(landing.path, fileName, m_calls);
    if (!disk || !disk->transient)
        index->update(fileName, disk);
}

} // namespace talvor
