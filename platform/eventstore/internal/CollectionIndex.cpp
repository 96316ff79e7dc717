#include "platform/eventstore/internal/CollectionIndex.h"

#include "core/Clock.h"
#include "core/DurableFile.h"
#include "platform/eventstore/internal/FolderFiles.h"
#include "platform/eventstore/internal/IndexDatabase.h"
#include "platform/eventstore/internal/ParseCache.h"
#include "platform/eventstore/internal/StoreLog.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <atomic>

namespace talvor {
namespace {

// Files re-read in one go are written to the index in batches of this many.
constexpr size_t saveBatch = 512;

// Whether a later change of the folder is sure to give it another stamp: its times are
// older than the clock's step and the file system's (whole seconds when it keeps no more).
bool isSettled(const FileStamp &folder)
{
    constexpr qint64 second = 1'000'000'000;
    const qint64 latest = std::max(folder.modifiedNanoseconds, folder.changedNanoseconds);
    const bool wholeSeconds = folder.modifiedNanoseconds % second == 0 && folder.changedNanoseconds % second == 0;
    return QDateTime::currentMSecsSinceEpoch() * 1'000'000 - latest > (wholeSeconds ? 2 * second : second / 10);
}

} // namespace

bool CollectionIndex::isItemFileName(const QString &name)
{
    return name.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive) && !name.startsWith(QLatin1Char('.'));
}

quint64 CollectionIndex::newVersion()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

std::vector<std::pair<QString, FileRecordPtr>> CollectionIndex::stagedHere() const
{
    return m_staged.isEmpty() ? std::vector<std::pair<QString, FileRecordPtr>>() : m_staged.in(m_path);
}

std::vector<IndexedFile> CollectionIndex::withStaged(std::vector<IndexedFile> files,
                                                     const std::function<bool(const FileRecord &)> &keep) const
{
    const auto staged = stagedHere();
    if (staged.empty())
        return files;
    std::erase_if(files, [&staged](const IndexedFile &file) {
        return std::any_of(staged.cbegin(), staged.cend(), [&file](const auto &held) { return held.first == file.name; });
    });
    for (const auto &[name, record] : staged) {
        if (record && keep(*record))
            files.push_back(IndexedFile{name, record->stamp});
    }
    std::sort(files.begin(), files.end(), IndexedFile::byName);
    return files;
}

void CollectionIndex::markUnreadable(const QString &fileName, FileSummary summary)
{
    m_unreadable.insert(fileName, std::move(summary));
    m_version = newVersion();
    // Not a fact about the file: the folder is listed again at the next look.
    m_folderStamp = FileStamp();
}

void CollectionIndex::take(const QString &fileName, const FileRecordPtr &record)
{
    take(fileName, record ? std::optional<FileSummary>(FileSummary::of(*record)) : std::nullopt);
}

void CollectionIndex::take(const QString &fileName, std::optional<FileSummary> summary)
{
    m_version = newVersion();
    m_unreadable.remove(fileName);
    m_unsaved.emplace_back(fileName, std::move(summary));
    m_held.reset();
    if (m_unsaved.size() >= saveBatch)
        save();
}

void CollectionIndex::save(const std::optional<IndexDatabase::Listing> &listing)
{
    if (m_unsaved.empty() && !listing)
        return;
    // Only this index's own write moves the revision it follows; a write of another store in
    // between leaves the two apart, which the check tells.
    const std::optional<qint64> before = m_database.write(m_key, m_unsaved, listing);
    if (before && m_revision == before)
        m_revision = *before + 1;
    m_unsaved.clear();
}

void CollectionIndex::catchUp()
{
    // The index may be made anew while the folder is listed again; then it is listed once more.
    for (int attempt = 0; attempt < 2 && m_generation != m_database.generation(); ++attempt) {
        m_generation = m_database.generation();
        m_unsaved.clear();
        m_held.reset();
        refresh(true);
    }
}

template <typename T> std::optional<T> CollectionIndex::ask(const std::function<IndexDatabase::Answer<T>()> &lookUp)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        catchUp();
        auto answer = lookUp();
        if (answer && m_generation == m_database.generation())
            return std::move(*answer);
    }
    return std::nullopt;
}

std::function<std::optional<FileSummary>()> CollectionIndex::summaryOf(const QString &fileName)
{
    return [this, fileName] { return m_database.summary(m_key, fileName); };
}

void CollectionIndex::reload(const QString &fileName, const FileStamp &stamp)
{
    takeRead(fileName, ParseCache::shared().load(filePath(fileName), fileName, m_calls, stamp, summaryOf(fileName)));
}

bool CollectionIndex::readNow(const IndexedFile &file)
{
    const FileRecordPtr record = ParseCache::shared().load(filePath(file.name), file.name, m_calls, {}, summaryOf(file.name));
    if (record && !record->transient && record->stamp == file.stamp && !m_unreadable.contains(file.name))
        return false;
    takeRead(file.name, record);
    return true;
}

void CollectionIndex::takeRead(const QString &fileName, const FileRecordPtr &record)
{
    if (!record) {
        take(fileName, nullptr);
        return;
    }
    FileSummary summary = FileSummary::of(*record);
    if (!record->transient) {
        takeRead(fileName, std::move(summary));
        return;
    }
    warnOf(fileName, summary);
    // Nothing of it is stored.
    markUnreadable(fileName, FileSummary{record->stamp, {}, record->problem, false});
}

void CollectionIndex::takeRead(const QString &fileName, FileSummary summary)
{
    warnOf(fileName, summary);
    take(fileName, std::move(summary));
}

void CollectionIndex::warnOf(const QString &fileName, const FileSummary &summary) const
{
    if (!summary.problem.isEmpty())
        qCWarning(eventStoreLog, "Calendar store: %s: %s", qPrintable(filePath(fileName)), qPrintable(summary.problem));
}

void CollectionIndex::readListed(const QString &path, FolderListing &listing, const FileCalls &calls, const std::atomic<bool> &stop)
{
    // A folder of more files than the cache keeps is read past it, leaving the records of the
    // files read last (those the views show) where they are.
    const bool cached = qsizetype(listing.files.size()) <= ParseCache::shared().capacity();
    listing.summaries.assign(listing.files.size(), std::nullopt);
    for (size_t i = 0; i < listing.files.size(); ++i) {
        if (stop)
            return;
        const auto &[name, stamp] = listing.files[i];
        const QString fileName = QFile::decodeName(name);
        const QString filePath = path + QLatin1Char('/') + fileName;
        const FileRecordPtr record = cached ? ParseCache::shared().load(filePath, fileName, calls, stamp) : ParseCache::read(filePath, fileName, calls);
        // A file changed since the listing, or that could not be read now, is read again as
        // the listing is taken in.
        if (record && !record->transient && record->stamp == stamp)
            listing.summaries[i] = FileSummary::of(*record);
    }
}

CollectionIndex::FolderListing CollectionIndex::listFolder(const QString &path)
{
    FolderListing listing;
    listing.folder = FileStamp::of(path, true);
    listing.files = listItemFiles(path, &listing.unnamed, &listing.temporaries);
    return listing;
}

bool CollectionIndex::refresh(bool force)
{
    if (m_generation != m_database.generation()) {
        m_generation = m_database.generation();
        force = true;
    }
    const FileStamp folderStamp = FileStamp::of(m_path, true);
    if (!std::exchange(m_looked, true) && !force && folderStamp.isValid()) {
        // An index made just now holds no file nor listing: it is not waited for.
        const bool empty = m_database.isUntouchedNew();
        const auto listed = empty ? IndexDatabase::Answer<std::optional<FileStamp>>(std::nullopt) : m_database.listedFolder(m_key);
        const auto revision = empty ? IndexDatabase::Answer<qint64>(0) : m_database.revision(m_key);
        // The index never held a file of the folder, and files may have come since it was
        // listed (or it was never listed so that the next store may trust it): the index knows
        // none of them, the scan of their text does.
        if (listed && revision && *revision == 0 && *listed != folderStamp) {
            m_folderStamp = folderStamp;
            m_unchecked = true;
            m_unlisted = true;
            m_unindexed = true;
            m_revision = 0;
            return false;
        }
        if (listed && listed->has_value()) {
            m_folderStamp = folderStamp;
            m_unchecked = true;
            m_unlisted = **listed != folderStamp;
            // What interrupted writes left goes at the listing.
            m_swept = !m_unlisted;
            m_revision = revision ? std::optional<qint64>(*revision) : std::nullopt;
            return false;
        }
    }
    const bool folderChanged = folderStamp != m_folderStamp;
    if (!force && !folderChanged && folderStamp.isValid())
        return false;
    return takeListing(listFolder(m_path));
}

bool CollectionIndex::relist(const FolderListing &listing)
{
    // What another store wrote into the index before the listing is news even when the
    // listing finds it taken in already; from here on this index follows it, as the listing
    // takes in everything up to it.
    const auto known = m_database.revision(m_key);
    const bool others = !known || !m_revision || *known != *m_revision;
    if (known)
        m_revision = *known;
    m_generation = m_database.generation();
    m_looked = true;
    const bool changedHere = takeListing(listing);
    return others || changedHere;
}

bool CollectionIndex::takeListing(const FolderListing &listing)
{
    const bool folderChanged = listing.folder != m_folderStamp;
    m_folderStamp = listing.folder;
    m_unchecked = false;
    m_unlisted = false;
    m_unindexed = false;
    m_scanned.reset();
    // What interrupted writes left, at the first listing; a folder that still holds a temporary
    // file (of a write under way) is listed again by the next store.
    if (!std::exchange(m_swept, true) && listing.temporaries)
        removeLeftoverTemporaryFiles(m_path, Clock::system().now());
    // The listing and the index, both ordered by name, are walked side by side.
    m_unnamed = listing.unnamed;
    const std::vector<std::pair<QByteArray, FileStamp>> &files = listing.files;
    // The files not as indexed, by name and place in the listing.
    std::vector<std::pair<QString, size_t>> changed;
    std::vector<QString> gone;
    size_t next = 0;
    // Another store may write the index between this read and the write of what it gave.
    const auto readVersion = m_database.othersVersion();
    // An index that never followed the collection's revision starts to with a whole listing,
    // which takes in every write before it.
    const auto followed = m_revision ? IndexDatabase::Answer<qint64>(*m_revision) : m_database.revision(m_key);
    const auto passNew = [&](const QByteArray *until) {
        for (; next < files.size() && (!until || files[next].first < *until); ++next)
            changed.emplace_back(QFile::decodeName(files[next].first), next);
    };
    const auto indexed = m_database.forEachStamp(m_key, [&](const QByteArray &name, const FileStamp &stamp) {
        passNew(&name);
        if (next < files.size() && files[next].first == name) {
            if (files[next].second != stamp || m_unreadable.contains(QString::fromUtf8(name)))
                changed.emplace_back(QString::fromUtf8(name), next);
            ++next;
        } else {
            gone.push_back(QString::fromUtf8(name));
        }
    });
    if (!indexed) {
        // Every file is told again, to the index as it is now; a busy one is asked again next time.
        changed.clear();
        gone.clear();
        next = 0;
        m_generation = m_database.generation();
        m_folderStamp = FileStamp();
    }
    passNew(nullptr);
    // Followed from here, before the changes are taken in: a listing of many changes writes
    // them in batches as it goes, each of which moves the revision this index follows.
    if (followed && indexed)
        m_revision = *followed;
    for (const auto &[name, at] : changed) {
        if (at < listing.summaries.size() && listing.summaries[at])
            takeRead(name, *listing.summaries[at]);
        else
            reload(name, files[at].second);
    }
    // A listing made without holding the store may be older than a file written since.
    const OpenFolder folder(m_path);
    for (const QString &name : gone) {
        if (const FileStamp stamp = folder.stamp(name); stamp.isValid()) {
            revalidate(name, std::nullopt, stamp);
            continue;
        }
        take(name, nullptr);
        ParseCache::shared().forget(filePath(name));
    }
    const bool trusted = m_folderStamp.isValid() && m_generation == m_database.generation() && m_unreadable.isEmpty()
        && m_unnamed.isEmpty() && !listing.temporaries && isSettled(listing.folder);
    save(IndexDatabase::Listing{readVersion ? std::optional<qint64>(*readVersion) : std::nullopt,
                                trusted ? std::optional<FileStamp>(listing.folder) : std::nullopt});
    // Another store may have indexed the change already; the folder tells of it all the same.
    const bool news = folderChanged || !changed.empty() || !gone.empty();
    if (news) {
        m_held.reset();
        m_version = newVersion();
    }
    return news;
}

void CollectionIndex::Stamps::append(QByteArrayView name, const FileStamp &stamp)
{
    m_names.append(name);
    m_names.append('\0');
    m_files.emplace_back(m_names.size(), stamp);
}

void CollectionIndex::Stamps::reserve(size_t files, qsizetype nameBytes)
{
    m_files.reserve(m_files.size() + files);
    m_names.reserve(m_names.size() + nameBytes + qsizetype(files));
}

std::optional<CollectionIndex::Stamps> CollectionIndex::indexedStamps()
{
    Stamps result;
    if (!m_database.forEachStamp(m_key, [&result](const QByteArray &name, const FileStamp &stamp) { result.append(name, stamp); }))
        return std::nullopt;
    return result;
}

std::vector<QString> CollectionIndex::changedFiles(const QString &path, const Stamps &indexed)
{
    // By file, whether its stamp on disk is another.
    std::vector<char> changed(indexed.size(), 0);
    visitStamps(path, indexed.size(), [&indexed](size_t i) { return indexed.name(i); },
                [&indexed, &changed](size_t i, const FileStamp &stamp) { changed[i] = stamp != indexed.stamp(i); });
    std::vector<QString> result;
    for (size_t i = 0; i < indexed.size(); ++i) {
        if (changed[i])
            result.push_back(QString::fromUtf8(indexed.name(i)));
    }
    return result;
}

bool CollectionIndex::othersWroteSinceFirstLook()
{
    const auto revision = m_database.revision(m_key);
    return !revision || !m_revision || *revision != *m_revision;
}

bool CollectionIndex::checkFiles(const std::vector<QString> &changed)
{
    m_unchecked = false;
    // Asked once the files are taken in: another store may index them meanwhile, which leaves
    // nothing for this one to take in but is news to its callers all the same.
    const bool changedHere = revalidate(changed);
    return othersWroteSinceFirstLook() || changedHere;
}

bool CollectionIndex::checkListing(const FolderListing &listing)
{
    const bool changedHere = takeListing(listing);
    return othersWroteSinceFirstLook() || changedHere;
}

bool CollectionIndex::revalidate(const QString &fileName, const std::optional<FileStamp> &indexed, const FileStamp &stamp)
{
    if (!stamp.isValid()) {
        if (!indexed)
            return false;
        take(fileName, nullptr);
        return true;
    }
    if (indexed == stamp && !m_unreadable.contains(fileName))
        return false;
    reload(fileName, stamp);
    return true;
}

bool CollectionIndex::revalidate(const std::vector<QString> &fileNames)
{
    bool changed = false;
    const OpenFolder folder(m_path);
    for (const QString &name : fileNames) {
        // On its way to the disk, which holds the version indexed until it lands.
        if (m_staged.holds(filePath(name)))
            continue;
        auto indexed = m_database.stamp(m_key, name);
        changed = revalidate(name, indexed ? *indexed : std::nullopt, folder.stamp(name)) || changed;
    }
    save();
    return changed;
}

bool CollectionIndex::revalidate(const std::vector<IndexedFile> &files)
{
    bool changed = false;
    const OpenFolder folder(m_path);
    for (const IndexedFile &file : files) {
        if (m_staged.holds(filePath(file.name)))
            continue;
        if (ParseCache::shared().find(filePath(file.name), file.stamp))
            changed = revalidate(file.name, file.stamp, folder.stamp(file.name)) || changed;
        else
            changed = readNow(file) || changed;
    }
    save();
    return changed;
}

FileRecordPtr CollectionIndex::record(const QString &fileName)
{
    if (m_staged.holds(filePath(fileName)))
        return m_staged.record(filePath(fileName));
    const auto indexed = ask<std::optional<FileStamp>>([&] { return m_database.stamp(m_key, fileName); });
    if (!indexed) {
        const FileStamp stamp = FileStamp::of(filePath(fileName));
        return stamp.isValid() ? record(IndexedFile{fileName, stamp}) : nullptr;
    }
    return *indexed ? record(IndexedFile{fileName, **indexed}) : nullptr;
}

FileRecordPtr CollectionIndex::record(const IndexedFile &file)
{
    const QString path = filePath(file.name);
    if (m_staged.holds(path))
        return m_staged.record(path);
    if (FileRecordPtr cached = ParseCache::shared().find(path, file.stamp))
        return cached;
    FileRecordPtr record = ParseCache::shared().load(path, file.name, m_calls, file.stamp, summaryOf(file.name));
    if (record && record->transient) {
        markUnreadable(file.name, FileSummary{record->stamp, {}, record->problem, false});
        return nullptr;
    }
    m_unreadable.remove(file.name);
    // Read now, the file may have changed since it was last looked at.
    if (!record || record->stamp != file.stamp) {
        take(file.name, record);
        save();
    }
    return record;
}

bool CollectionIndex::holds(const QString &fileName)
{
    if (m_staged.holds(filePath(fileName)))
        return m_staged.record(filePath(fileName)) != nullptr;
    const auto indexed = ask<std::optional<FileStamp>>([&] { return m_database.stamp(m_key, fileName); });
    return indexed ? indexed->has_value() : FileStamp::of(filePath(fileName)).isValid();
}

void CollectionIndex::update(const QString &fileName, FileRecordPtr record)
{
    // The disk still holds the version the index describes: another store, or the next start
    // after a crash, would take the staged text for the file's. The landing gives the index
    // and the parse cache the new version with its stamp.
    if (const QString path = filePath(fileName); m_staged.holds(path)) {
        m_staged.give(path, std::move(record));
        m_version = newVersion();
        m_held.reset();
        return;
    }
    if (record)
        ParseCache::shared().remember(filePath(fileName), record);
    else
        ParseCache::shared().forget(filePath(fileName));
    take(fileName, record);
    save();
    // The folder changed through our own write; its new stamp is not news.
    if (m_generation == m_database.generation())
        m_folderStamp = FileStamp::of(m_path, true);
}

void CollectionIndex::unstage(const QString &fileName)
{
    m_staged.release(filePath(fileName));
    m_version = newVersion();
    m_held.reset();
}

std::vector<FileRecordPtr> CollectionIndex::parseEvery(const std::function<bool(const FileRecord &)> &keep)
{
    qCWarning(eventStoreLog, "Calendar store: the index cannot answer; the files of %s are read instead", qPrintable(m_path));
    std::vector<FileRecordPtr> result;
    for (const auto &[name, stamp] : listItemFiles(m_path)) {
        if (FileRecordPtr found = record(IndexedFile{QFile::decodeName(name), stamp}); found && keep(*found))
            result.push_back(std::move(found));
    }
    return result;
}

std::vector<IndexedFile> CollectionIndex::parsedFiles(const std::function<bool(const FileRecord &)> &keep)
{
    std::vector<IndexedFile> result;
    for (const FileRecordPtr &found : parseEvery(keep))
        result.push_back(IndexedFile{found->fileName, found->stamp});
    return result;
}

std::vector<IndexedFile> CollectionIndex::filesOverlapping(Date from, Date to)
{
    const double start = from.secondsSinceReference();
    const double end = to.secondsSinceReference();
    return withStaged(indexedOverlapping(start, end), [start, end](const FileRecord &record) {
        const FileSummary summary = FileSummary::of(record);
        return summary.firstStart() < end && summary.lastEnd() >= start;
    });
}

std::vector<IndexedFile> CollectionIndex::indexedOverlapping(double start, double end)
{
    if (m_unindexed) {
        std::vector<IndexedFile> result;
        const Scan &scan = scanned();
        for (size_t i = 0; i < scan.spans.size(); ++i) {
            if (scan.spans[i].mayOverlap(start, end))
                result.push_back(IndexedFile{QString::fromUtf8(scan.files.name(i)), scan.files.stamp(i)});
        }
        // The scan keeps the listing's order; its answer comes in the index's, by name, so that
        // a first start lists what a later one does in the same order.
        std::sort(result.begin(), result.end(), IndexedFile::byName);
        return result;
    }
    if (auto found = ask<std::vector<IndexedFile>>([&] { return m_database.overlapping(m_key, start, end); }))
        return std::move(*found);
    return parsedFiles([&](const FileRecord &record) {
        const FileSummary summary = FileSummary::of(record);
        return summary.firstStart() < end && summary.lastEnd() >= start;
    });
}

std::vector<QString> CollectionIndex::filesWithUid(const QString &uid)
{
    const auto holdsIt = [&uid](const FileRecord &record) { return record.item(uid) != nullptr; };
    std::vector<IndexedFile> files;
    if (auto found = ask<std::vector<QString>>([&] { return m_database.withUid(m_key, uid); })) {
        files.reserve(found->size());
        for (QString &name : *found)
            files.push_back(IndexedFile{std::move(name), FileStamp()});
    } else {
        files = parsedFiles(holdsIt);
    }
    std::vector<QString> result;
    for (IndexedFile &file : withStaged(std::move(files), holdsIt))
        result.push_back(std::move(file.name));
    return result;
}

std::vector<FileRecordPtr> CollectionIndex::recordsWithUid(const QString &uid)
{
    std::vector<FileRecordPtr> result;
    for (const QString &name : filesWithUid(uid)) {
        if (FileRecordPtr found = record(name); found && found->item(uid))
            result.push_back(std::move(found));
    }
    return result;
}

std::vector<IndexedFile> CollectionIndex::filesWithUids(const QSet<QString> &uids)
{
    const auto holdsOne = [&uids](const FileRecord &record) {
        return std::any_of(record.items.cbegin(), record.items.cend(),
                           [&uids](const ParsedItem &item) { return uids.contains(item.uid); });
    };
    if (auto found = ask<std::vector<IndexedFile>>([&] { return m_database.withUids(m_key, uids); }))
        return withStaged(std::move(*found), holdsOne);
    return withStaged(parsedFiles(holdsOne), holdsOne);
}

std::vector<IndexedFile> CollectionIndex::filesHolding(EntityType type)
{
    const auto holdsType = [type](const FileRecord &record) { return bool(FileSummary::of(record).types() & entityTypeBit(type)); };
    if (auto found = ask<std::vector<IndexedFile>>([&] { return m_database.holding(m_key, entityTypeBit(type)); }))
        return withStaged(std::move(*found), holdsType);
    return withStaged(parsedFiles(holdsType), holdsType);
}

std::vector<std::pair<QString, FileSummary>> CollectionIndex::filesWithProblems()
{
    std::vector<std::pair<QString, FileSummary>> result;
    if (auto found = ask<std::vector<std::pair<QString, FileSummary>>>([&] { return m_database.withProblems(m_key); })) {
        result = std::move(*found);
    } else {
        for (const FileRecordPtr &found : parseEvery([](const FileRecord &record) { return !record.problem.isEmpty(); }))
            result.emplace_back(found->fileName, FileSummary::of(*found));
    }
    for (const QHash<QString, FileSummary> *files : {&m_unreadable, &m_unnamed}) {
        for (auto entry = files->cbegin(); entry != files->cend(); ++entry)
            result.emplace_back(entry.key(), *entry);
    }
    return result;
}

EntityTypes CollectionIndex::heldTypes()
{
    EntityTypes staged;
    for (const auto &[name, record] : stagedHere()) {
        if (record)
            staged |= FileSummary::of(*record).types();
    }
    return indexedTypes() | staged;
}

EntityTypes CollectionIndex::indexedTypes()
{
    if (m_generation != m_database.generation())
        m_held.reset();
    if (m_unindexed)
        return scanned().types;
    if (!m_held) {
        if (auto found = ask<EntityTypes>([&] { return m_database.types(m_key); })) {
            m_held = *found;
        } else {
            EntityTypes types;
            for (const FileRecordPtr &found : parseEvery([](const FileRecord &) { return true; }))
                types |= FileSummary::of(*found).types();
            return types;
        }
    }
    return *m_held;
}

} // namespace talvor
