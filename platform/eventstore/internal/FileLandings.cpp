#include "platform/eventstore/internal/FileLandings.h"

#include "platform/eventstore/internal/ParseCache.h"
#include "platform/eventstore/internal/TreeIndex.h"

#include <QHash>
#include <QSet>

namespace talvor {
namespace {

QString folderOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The index of the collection whose folder holds each step's file, in the order of the steps;
// none where the tree has no such collection.
std::vector<CollectionIndex *> indexesOf(TreeIndex &tree, const std::vector<FileLandings::Step> &steps)
{
    QHash<QString, CollectionIndex *> byFolder;
    for (const auto &collection : tree.collections())
        byFolder.insert(collection->index->path(), collection->index.get());
    std::vector<CollectionIndex *> indexes;
    indexes.reserve(steps.size());
    for (const FileLandings::Step &step : steps)
        indexes.push_back(byFolder.value(folderOf(step.path)));
    return indexes;
}

} // namespace

FileLandings::FileLandings(FileCalls calls) : m_calls(std::move(calls)) {}

Result<void, FileError> FileLandings::write(const QString &path, const QByteArray &bytes)
{
    if (!m_staging) {
        ++m_changes;
        return m_calls.write(path, bytes);
    }
    for (Step &step : m_staged->steps) {
        if (step.path == path) {
            step.bytes = bytes;
            return {};
        }
    }
    m_staged->steps.push_back(Step{path, bytes, FileStamp::of(path)});
    m_staging->staged().hold(path);
    return {};
}

Result<void, FileError> FileLandings::unlink(const QString &path)
{
    if (!m_staging) {
        ++m_changes;
        return m_calls.unlink(path);
    }
    for (auto step = m_staged->steps.begin(); step != m_staged->steps.end(); ++step) {
        if (step->path != path)
            continue;
        // A file this save created goes as if it never came (an undone copy, say).
        if (!step->staged.isValid()) {
            m_staged->steps.erase(step);
            m_staging->staged().release(path);
        } else {
            step->bytes.reset();
        }
        return {};
    }
    // A file that is gone already counts as removed.
    if (const FileStamp stamp = FileStamp::of(path); stamp.isValid()) {
        m_staged->steps.push_back(Step{path, std::nullopt, stamp});
        m_staging->staged().hold(path);
    }
    return {};
}

Result<void, FileError> FileLandings::syncFolder(const QString &folder)
{
    if (m_staging)
        return {};
    return m_calls.syncFolder(folder);
}

void FileLandings::stage(TreeIndex &tree)
{
    m_staging = &tree;
    m_staged = std::make_shared<Landing>();
}

void FileLandings::drop()
{
    if (m_staging && m_staged)
        release(*m_staging, *m_staged, indexesOf(*m_staging, m_staged->steps));
    m_staging = nullptr;
    m_staged.reset();
}

FileLandings::LandingPtr FileLandings::land()
{
    m_staging = nullptr;
    LandingPtr landing = std::exchange(m_staged, nullptr);
    if (!landing || landing->steps.empty())
        return nullptr;
    // One thread: the temporary files are written in the order of the saves.
    std::vector<std::pair<QString, QByteArray>> texts;
    for (const Step &step : landing->steps) {
        if (step.bytes)
            texts.emplace_back(step.path, *step.bytes);
    }
    landing->written = m_thread.submit([write = m_calls.writeTemporary, unlink = m_calls.unlink,
                                        texts = std::move(texts)]() -> Result<std::vector<QString>, FileError> {
        std::vector<QString> temporaries;
        for (const auto &[path, bytes] : texts) {
            auto written = write(path, bytes);
            if (!written) {
                for (const QString &temporary : temporaries)
                    std::ignore = unlink(temporary);
                return Failure{written.error()};
            }
            temporaries.push_back(*written);
        }
        return temporaries;
    });
    m_landing.push_back(landing);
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

void FileLandings::release(TreeIndex &tree, const Landing &landing, const std::vector<CollectionIndex *> &indexes)
{
    for (size_t i = 0; i < landing.steps.size(); ++i) {
        const QString &path = landing.steps[i].path;
        if (indexes[i])
            indexes[i]->unstage(fileNameOf(path));
        else
            tree.staged().release(path);
    }
}

std::optional<StoreError> FileLandings::apply(Landing &landing, const std::vector<CollectionIndex *> &indexes,
                                             std::vector<QString> &temporaries)
{
    // Another program's version since the save read a file is not replaced, nor a file that
    // came meanwhile where the save creates one.
    for (size_t i = 0; i < landing.steps.size(); ++i) {
        const Step &step = landing.steps[i];
        if (!indexes[i])
            return StoreError{StoreError::Code::NoCalendar, step.path, {}};
        if (FileStamp::of(step.path) != step.staged)
            return StoreError{step.staged.isValid() ? StoreError::Code::ChangedOnDisk : StoreError::Code::DuplicateItem, step.path, {}};
    }
    // The writer puts what cannot be undone (a rewrite, the removal of a moved item's original)
    // last: a failure before it takes back the files this landing created. Once one of those
    // is done, the files created before it stay with it (the new half of a split series, say).
    std::vector<QString> created;
    bool lasting = false;
    size_t next = 0;
    for (const Step &step : landing.steps) {
        Result<void, FileError> done;
        // The files created in other folders are on the disk before the first lasting change:
        // an item moved to another list is in both after a power cut, never in neither.
        if (!lasting && step.staged.isValid()) {
            QSet<QString> folders;
            for (const QString &path : created)
                folders.insert(folderOf(path));
            folders.remove(folderOf(step.path));
            for (auto folder = folders.cbegin(); done && folder != folders.cend(); ++folder)
                done = m_calls.syncFolder(*folder);
        }
        if (done && step.bytes) {
            done = m_calls.rename(temporaries[next], step.path);
            if (done)
                ++next;
        } else if (done) {
            done = m_calls.unlink(step.path);
        }
        if (!done) {
            // Done in part: after a lasting change, or with a created file that cannot go.
            landing.partlyLanded = lasting;
            if (!lasting) {
                for (const QString &path : created)
                    landing.partlyLanded |= !m_calls.unlink(path);
            }
            temporaries.erase(temporaries.begin(), temporaries.begin() + qsizetype(next));
            return StoreError{StoreError::Code::FileNotWritable, step.path, done.error().description};
        }
        if (step.staged.isValid())
            lasting = true;
        else
            created.push_back(step.path);
    }
    temporaries.clear();
    return std::nullopt;
}

void FileLandings::takeIn(TreeIndex &tree, Landing &landing)
{
    ++m_changes;
    const std::vector<CollectionIndex *> indexes = indexesOf(tree, landing.steps);
    const Result<std::vector<QString>, FileError> written = landing.written.result();
    if (written) {
        std::vector<QString> temporaries = *written;
        landing.error = apply(landing, indexes, temporaries);
        // A temporary file that cannot go now goes with a later listing of the folder.
        for (const QString &temporary : temporaries)
            std::ignore = m_calls.unlink(temporary);
    } else {
        landing.error = StoreError{StoreError::Code::FileNotWritable, landing.steps.front().path, written.error().description};
    }
    if (!landing.error) {
        QSet<QString> folders;
        for (size_t i = 0; i < landing.steps.size(); ++i) {
            const Step &step = landing.steps[i];
            const QString fileName = fileNameOf(step.path);
            FileRecordPtr record;
            if (step.bytes) {
                // What the look-ups gave while it landed, with the stamp it has now.
                auto landed = std::make_shared<FileRecord>();
                if (const FileRecordPtr staged = tree.staged().record(step.path))
                    *landed = *staged;
                else
                    *landed = FileParser::parse(fileName, {}, *step.bytes);
                landed->stamp = FileStamp::of(step.path);
                record = std::move(landed);
            }
            indexes[i]->unstage(fileName);
            indexes[i]->update(fileName, record);
            folders.insert(folderOf(step.path));
        }
        landing.synced = m_thread.submit([syncFolder = m_calls.syncFolder, folders, path = landing.steps.front().path]() -> std::optional<StoreError> {
            for (const QString &folder : folders) {
                if (auto synced = syncFolder(folder); !synced)
                    return StoreError{StoreError::Code::FileNotWritable, path, synced.error().description};
            }
            return std::nullopt;
        });
        return;
    }
    // The index follows the disk, not the texts that did not land: the files as they were, or
    // as a landing that was done in part left them.
    release(tree, landing, indexes);
    for (size_t i = 0; i < landing.steps.size(); ++i) {
        const QString &path = landing.steps[i].path;
        if (!indexes[i])
            continue;
        const FileRecordPtr disk = ParseCache::read(path, fileNameOf(path), m_calls);
        if (!disk || !disk->transient)
            indexes[i]->update(fileNameOf(path), disk);
    }
}

} // namespace talvor
