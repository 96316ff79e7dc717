#include "platform/eventstore/internal/CollectionIndex.h"

#include "core/Clock.h"
#include "core/DurableFile.h"
#include "platform/eventstore/internal/IndexDatabase.h"
#include "platform/eventstore/internal/ListedReads.h"
#include "platform/eventstore/internal/ParseCache.h"
#include "platform/eventstore/internal/StoreLog.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <limits>
#include <system_error>
#include <thread>
#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvor {
namespace {

// Files re-read in one go are written to the index in batches of this many.
constexpr size_t saveBatch = 512;
// A scan of this many files or more gives the memory it no longer holds back to the system.
constexpr size_t scanTrimFiles = 4096;

// A collection folder open for stat calls by name, which spares resolving its path for each
// file; the path is used when it cannot be opened.
class OpenFolder {
public:
    explicit OpenFolder(QString path)
        : m_path(std::move(path)), m_descriptor(::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~OpenFolder()
    {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    OpenFolder(const OpenFolder &) = delete;
    OpenFolder &operator=(const OpenFolder &) = delete;

    // The stamp of the regular file `name` in the folder; invalid when there is none.
    FileStamp stamp(const QString &name) const { return stamp(QFile::encodeName(name).constData()); }
    FileStamp stamp(const char *name) const
    {
        if (m_descriptor < 0)
            return FileStamp::of(m_path + QLatin1Char('/') + QFile::decodeName(name));
        struct stat info {};
        if (::fstatat(m_descriptor, name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            return {};
        return FileStamp::fromStat(info);
    }

private:
    QString m_path;
    int m_descriptor;
};

// Calls `work` for parts [begin, end) of [0, count) of at most `part` each: a count of
// `perThread` or more on up to eight threads (no more than the processor runs at once), since
// the system answers the calls on the files of one folder side by side. The threads take the
// next part as they end one, so that a thread slowed down by others does not leave the rest
// waiting.
void inShares(size_t count, size_t perThread, size_t part, const std::function<void(size_t, size_t)> &work)
{
    static const size_t mostThreads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
    const size_t threads = std::clamp<size_t>(count / perThread, 1, mostThreads);
    std::atomic<size_t> next{0};
    const auto takeParts = [&next, count, part, &work] {
        for (size_t begin = next.fetch_add(part); begin < count; begin = next.fetch_add(part))
            work(begin, std::min(count, begin + part));
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    try {
        for (size_t t = 1; t < threads; ++t)
            helpers.emplace_back(takeParts);
    } catch (const std::system_error &) {
        // The system gives no more threads: the parts are shared by those started and this one.
    }
    takeParts();
    for (std::thread &helper : helpers)
        helper.join();
}

// Hands `visit` the place and stamp of each of `count` regular files of the folder at `path`,
// named (as bytes) by `name`, invalid for a name that is none now; from several threads at once
// for a large folder, whose check waits for them.
void visitStamps(const QString &path, size_t count, const std::function<const char *(size_t)> &name,
                 const std::function<void(size_t, const FileStamp &)> &visit)
{
    inShares(count, 4096, 512, [&](size_t begin, size_t end) {
        const OpenFolder folder(path);
        for (size_t i = begin; i < end; ++i)
            visit(i, folder.stamp(name(i)));
    });
}

// The stamps of the regular files `names` of the folder at `path`, as `visitStamps` gives them.
std::vector<FileStamp> stampsOf(const QString &path, const std::vector<QByteArray> &names)
{
    std::vector<FileStamp> stamps(names.size());
    visitStamps(path, names.size(), [&names](size_t i) { return names[i].constData(); },
                [&stamps](size_t i, const FileStamp &stamp) { stamps[i] = stamp; });
    return stamps;
}

// The names (as bytes) of the item files of a folder, from one listing, in the folder's order;
// `temporaries` tells whether it holds a temporary file.
std::vector<QByteArray> itemFileNames(const QString &path, bool *temporaries = nullptr)
{
    std::vector<QByteArray> names;
    DIR *folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder)
        return {};
    while (const dirent *entry = ::readdir(folder)) {
        // What `isItemFileName` tells of the name once decoded, told by its bytes.
        const QByteArrayView name(entry->d_name);
        if (temporaries && name.startsWith('.') && name.endsWith(".tmp"))
            *temporaries = true;
        if (ListedReads::isItemFileName(name))
            names.emplace_back(name.data(), name.size());
    }
    ::closedir(folder);
    return names;
}

// The file name `name` (as bytes) decoded, when it is UTF-8 text, which the rest of the program
// can name.
std::optional<QString> nameOf(const QByteArray &name)
{
    QString decoded = QFile::decodeName(name);
    if (QFile::encodeName(decoded) != name)
        return std::nullopt;
    return decoded;
}

// The item files of a folder (names as bytes) with their stamps, from one listing and a stat
// of each, ordered by name. Files whose names are not UTF-8 text cannot be named to the rest
// of the program: they go to `unnamed`, shown as well as their names can be.
std::vector<std::pair<QByteArray, FileStamp>> listItemFiles(const QString &path, QHash<QString, FileSummary> *unnamed = nullptr,
                                                            bool *temporaries = nullptr)
{
    std::vector<QByteArray> names = itemFileNames(path, temporaries);
    const std::vector<FileStamp> stamps = stampsOf(path, names);
    std::vector<std::pair<QByteArray, FileStamp>> result;
    result.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        if (!stamps[i].isValid())
            continue;
        if (!nameOf(names[i])) {
            if (unnamed)
                unnamed->insert(QString::fromUtf8(names[i]),
                                FileSummary{stamps[i], {}, QStringLiteral("the file name is not UTF-8 text; the file is not read"), false});
            continue;
        }
        result.emplace_back(std::move(names[i]), stamps[i]);
    }
    std::sort(result.begin(), result.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return result;
}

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
    const auto indexed = ask<std::optional<FileStamp>>([&] { return m_database.stamp(m_key, fileName); });
    return indexed ? indexed->has_value() : FileStamp::of(filePath(fileName)).isValid();
}

void CollectionIndex::update(const QString &fileName, FileRecordPtr record)
{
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

const CollectionIndex::Scan &CollectionIndex::scanned()
{
    if (!m_scanned && scanFiles(std::numeric_limits<size_t>::max()) >= scanTrimFiles)
        trimAfterScans();
    return *m_scanned;
}

CollectionIndex::ScannedFile CollectionIndex::scanFile(const QString &path, const QByteArray &name, const FileCalls &calls,
                                                       const std::optional<std::pair<double, double>> &firstRange)
{
    const std::optional<QString> fileName = nameOf(name);
    if (!fileName)
        return std::nullopt;
    const QString filePath = path + QLatin1Char('/') + *fileName;
    // The read of each file gives its stamp: the listing does not stat them first.
    const auto snapshot = calls.snapshot(filePath, ParseCache::maximumFileSize);
    if (!snapshot)
        return std::nullopt;
    // What cannot be read now is given for any range, so that its read tells why; it holds no
    // item of any type, as its read finds none.
    ScanSpan span = ScanSpan::everything();
    if (snapshot->problem.isEmpty())
        span = ScanSpan::ofText(snapshot->bytes);
    else
        span.types = {};
    // The first read takes this file's record from the cache, of the same stamp.
    if (firstRange && snapshot->problem.isEmpty() && span.mayOverlap(firstRange->first, firstRange->second))
        ParseCache::shared().remember(filePath, std::make_shared<FileRecord>(FileParser::parse(*fileName, snapshot->stamp, snapshot->bytes)));
    return std::make_pair(snapshot->stamp, span);
}

size_t CollectionIndex::scanFiles(size_t share)
{
    static std::atomic<quint64> serials{0};
    // By file, what its scan found, or that it was left for the rest.
    struct Read {
        bool left = false;
        ScannedFile found;
    };
    Scan scan;
    scan.serial = ++serials;
    size_t listed = 0;
    std::atomic<size_t> begun{0};
    const auto read = [this, share, &begun](const QByteArray &name) -> Read {
        if (begun.fetch_add(1, std::memory_order_relaxed) >= share)
            return Read{true, std::nullopt};
        return Read{false, scanFile(m_path, name, m_calls, m_firstRange)};
    };
    // Sized once for every file listed: the scan of a large folder is kept until its full read.
    const auto sized = [&scan, &listed](const ListedReads::Listed &found) {
        listed = found.names;
        scan.files.reserve(found.names, found.nameBytes);
        scan.spans.reserve(found.names);
    };
    const auto take = [&scan](const QByteArray &name, Read &found) {
        if (found.left) {
            scan.rest.push_back(name);
            return;
        }
        if (!found.found)
            return;
        const auto &[stamp, span] = *found.found;
        scan.files.append(name, stamp);
        scan.spans.push_back(span);
        scan.types |= span.types;
    };
    ListedReads::each<Read>(m_path, 1024, read, sized, take);
    m_scanned = std::move(scan);
    return listed;
}

void CollectionIndex::trimAfterScans()
{
    // The names listed and the texts read were taken from the arenas of the threads that
    // scanned, which keep the pages they freed below what stays; those pages go back to the
    // system (a few milliseconds for the largest folders).
    ::malloc_trim(0);
}

void CollectionIndex::scanTogether(const std::vector<CollectionIndex *> &indexes, size_t firstShare)
{
    std::vector<CollectionIndex *> unscanned;
    for (CollectionIndex *index : indexes) {
        if (index->m_unindexed && !index->m_scanned)
            unscanned.push_back(index);
    }
    // What each scan listed; the memory goes back once, after every scan ended.
    std::vector<size_t> listed(unscanned.size(), 0);
    std::vector<std::thread> others;
    for (size_t i = 1; i < unscanned.size(); ++i) {
        try {
            others.emplace_back([index = unscanned[i], &files = listed[i], firstShare] { files = index->scanFiles(firstShare); });
        } catch (const std::system_error &) {
            // Without another thread the caller scans it and those after it, after the
            // first: the folders given threads stay the run right after the first.
            break;
        }
    }
    for (size_t i = 0; i < unscanned.size(); ++i) {
        if (i == 0 || i > others.size())
            listed[i] = unscanned[i]->scanFiles(firstShare);
    }
    for (std::thread &other : others)
        other.join();
    if (std::any_of(listed.cbegin(), listed.cend(), [](size_t files) { return files >= scanTrimFiles; }))
        trimAfterScans();
}

std::optional<CollectionIndex::ScanRest> CollectionIndex::scanRest() const
{
    if (!m_unindexed || !m_scanned || m_scanned->rest.empty())
        return std::nullopt;
    return ScanRest{m_scanned->serial, m_scanned->rest, m_firstRange, {}};
}

void CollectionIndex::readScanRest(const QString &path, ScanRest &rest, const FileCalls &calls, const std::atomic<bool> &stop)
{
    rest.found.assign(rest.names.size(), std::nullopt);
    inShares(rest.names.size(), 1024, 64, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end && !stop; ++i)
            rest.found[i] = scanFile(path, rest.names[i], calls, rest.firstRange);
    });
}

bool CollectionIndex::takeScanRest(const ScanRest &rest)
{
    // A listing since the scan took in every file, and a scan since then its own.
    if (!m_unindexed || !m_scanned || m_scanned->serial != rest.scan || m_scanned->rest.empty()
        || rest.found.size() != rest.names.size())
        return false;
    Scan &scan = *m_scanned;
    for (size_t i = 0; i < rest.names.size(); ++i) {
        if (!rest.found[i])
            continue;
        const auto &[stamp, span] = *rest.found[i];
        scan.files.append(rest.names[i], stamp);
        scan.spans.push_back(span);
        scan.types |= span.types;
    }
    scan.rest.clear();
    scan.rest.shrink_to_fit();
    m_version = newVersion();
    return true;
}

void CollectionIndex::readsFirst(Date from, Date to)
{
    m_firstRange.emplace(from.secondsSinceReference(), to.secondsSinceReference());
}

std::vector<IndexedFile> CollectionIndex::filesOverlapping(Date from, Date to)
{
    const double start = from.secondsSinceReference();
    const double end = to.secondsSinceReference();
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
    if (auto found = ask<std::vector<QString>>([&] { return m_database.withUid(m_key, uid); }))
        return std::move(*found);
    std::vector<QString> result;
    for (const FileRecordPtr &found : parseEvery([&uid](const FileRecord &record) { return record.item(uid) != nullptr; }))
        result.push_back(found->fileName);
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
    if (auto found = ask<std::vector<IndexedFile>>([&] { return m_database.withUids(m_key, uids); }))
        return std::move(*found);
    return parsedFiles([&uids](const FileRecord &record) {
        return std::any_of(record.items.cbegin(), record.items.cend(),
                           [&uids](const ParsedItem &item) { return uids.contains(item.uid); });
    });
}

std::vector<IndexedFile> CollectionIndex::filesHolding(EntityType type)
{
    if (auto found = ask<std::vector<IndexedFile>>([&] { return m_database.holding(m_key, entityTypeBit(type)); }))
        return std::move(*found);
    return parsedFiles([type](const FileRecord &record) { return bool(FileSummary::of(record).types() & entityTypeBit(type)); });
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
