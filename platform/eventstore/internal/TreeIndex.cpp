/*
 * Keeps an in-memory picture of the account and collection folders under one root and brings it up
 * to date on demand. refresh() drives the work: it compares the folder stamps with those of its
 * last run, scans the layout again when they differ, carries the existing file indexes over to the
 * new list, then lets each index refresh its own files. The look-ups and issues() read what the
 * last refresh left, so before the first one they find nothing. A new scan replaces the lists, and
 * pointers handed out earlier by collection() and source() end with them.
 */
#include "platform/eventstore/internal/TreeIndex.h"

#include "core/Clock.h"
#include "core/DurableFile.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace talvor {

TreeIndex::TreeIndex(StoreLayout layout) : m_layout(std::move(layout)) {}

// Opened when the first collection index is built, so a tree without collections leaves the
// pointer null and issues() has to test for that.
IndexDatabase &TreeIndex::database()
{
    if (!m_database)
        m_database = std::make_unique<IndexDatabase>(QDir::cleanPath(m_layout.root()));
    return *m_database;
}

// The order is root, accounts, collections. refresh() compares the whole vectors, so a folder
// added, gone or moved within the list counts as a change just as a new stamp does.
std::vector<std::pair<QString, FileStamp>> TreeIndex::structureStamps() const
{
    std::vector<std::pair<QString, FileStamp>> stamps;
    stamps.emplace_back(m_layout.root(), FileStamp::of(m_layout.root(), true));
    for (const QString &folder : folders())
        stamps.emplace_back(folder, FileStamp::of(folder, true));
    return stamps;
}

bool TreeIndex::refresh(bool force, bool deep)
{
    bool changed = false;
    // A scan that could not read some metadata is tried again at the next look.
    if (force || !m_scanned || !m_unreadable.empty() || structureStamps() != m_stamps) {
        QHash<QString, Collection *> previous;
        TreeScan known;
        known.sources = m_sources;
        for (const auto &collection : m_collections) {
            previous.insert(collection->folder.path, collection.get());
            known.collections.push_back(collection->folder);
        }
        TreeScan scan = m_layout.scan(known);
        m_unreadable = std::move(scan.unreadable);
        std::vector<SourceFolder> &sources = scan.sources;
        std::vector<CollectionFolder> &folders = scan.collections;
        // Repairs add up over the scans without duplicates, whereas the unreadable list above is
        // replaced by each scan.
        for (StoreIssue &issue : scan.issues) {
            if (std::find(m_repairs.begin(), m_repairs.end(), issue) == m_repairs.end())
                m_repairs.push_back(std::move(issue));
        }
        std::vector<std::unique_ptr<Collection>> collections;
        for (CollectionFolder &folder : folders) {
            auto collection = std::make_unique<Collection>();
            // Collections are matched by path. A known one hands its index over; an unknown path,
            // as after a rename, starts with a fresh index and counts as a change.
            Collection *before = previous.value(folder.path);
            changed = changed || !before || !(before->folder.calendar == folder.calendar);
            collection->index = before ? std::move(before->index)
                                       : std::make_unique<CollectionIndex>(folder.path, QDir(m_layout.root()).relativeFilePath(folder.path),
                                                                           database(), m_layout.calls(), m_staged);
            collection->folder = std::move(folder);
            collections.push_back(std::move(collection));
        }
        // A vanished collection shows up in no pass of the loop above, only in the count: 3
        // before, 2 now.
        changed = changed || collections.size() != m_collections.size() || !(sources.size() == m_sources.size());
        // Taken before the lists are replaced, and empty on the first scan so that every account
        // folder counts as new. The class name is needed because the local `folders` hides the
        // method.
        const QStringList before = m_scanned ? TreeIndex::folders() : QStringList();
        m_sources = std::move(sources);
        m_collections = std::move(collections);
        if (!m_scanned)
            removeLeftoverTemporaryFiles(m_layout.root(), Clock::system().now());
        // What interrupted writes left in an account folder first seen now; the collections
        // see to their own when they are listed.
        for (const SourceFolder &source : m_sources) {
            if (!before.contains(source.path))
                removeLeftoverTemporaryFiles(source.path, Clock::system().now());
        }
        m_scanned = true;
    }
    // The call stands left of || so that it runs for every collection, even once `changed` is
    // true.
    for (const auto &collection : m_collections)
        changed = collection->index->refresh(deep) || changed;
    // Stamped anew because the scan may have changed which folders are in the list.
    m_stamps = structureStamps();
    return changed;
}

Collection *TreeIndex::collection(const QString &identifier) const
{
    for (const auto &collection : m_collections) {
        if (collection->folder.calendar.identifier == identifier)
            return collection.get();
    }
    return nullptr;
}

const SourceFolder *TreeIndex::source(const QString &identifier) const
{
    for (const SourceFolder &source : m_sources) {
        if (source.source.identifier == identifier)
            return &source;
    }
    return nullptr;
}

QStringList TreeIndex::folders() const
{
    QStringList result;
    for (const SourceFolder &source : m_sources)
        result.append(source.path);
    for (const auto &collection : m_collections)
        result.append(collection->folder.path);
    return result;
}

std::vector<StoreIssue> TreeIndex::issues() const
{
    std::vector<StoreIssue> result = m_repairs;
    result.insert(result.end(), m_unreadable.begin(), m_unreadable.end());
    if (m_database && !m_database->problem().isEmpty())
        result.push_back(StoreIssue{m_database->path(), m_database->problem(), false});
    for (const auto &collection : m_collections) {
        for (const auto &[name, summary] : collection->index->filesWithProblems())
            result.push_back(StoreIssue{collection->index->filePath(name), summary.problem, summary.isSkipped()});
    }
    std::sort(result.begin(), result.end(), [](const StoreIssue &a, const StoreIssue &b) { return a.path < b.path; });
    return result;
}

} // namespace talvor
