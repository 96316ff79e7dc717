// The scan of a collection folder that the index never held a file of: a quick look at each
// file's text, which answers range look-ups until the folder's full read.
#include "platform/eventstore/internal/CollectionIndex.h"

#include "platform/eventstore/internal/FolderFiles.h"
#include "platform/eventstore/internal/ListedReads.h"
#include "platform/eventstore/internal/ParseCache.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <system_error>
#include <thread>

#include <malloc.h>

namespace talvor {
namespace {

// A scan of this many files or more gives the memory it no longer holds back to the system.
constexpr size_t scanTrimFiles = 4096;

} // namespace

const CollectionIndex::Scan &CollectionIndex::scanned()
{
    if (!m_scanned && scanFiles(std::numeric_limits<size_t>::max()) >= scanTrimFiles)
        trimAfterScans();
    return *m_scanned;
}

CollectionIndex::ScannedFile CollectionIndex::scanFile(const QString &path, const QByteArray &name, const FileCalls &calls,
                                                       const std::optional<std::pair<double, double>> &firstRange)
{
    const std::optional<QString> fileName = decodedFileName(name);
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
    Scan scan;
    scan.serial = ++serials;
    size_t listed = 0;
    const auto read = [this](const QByteArray &name) { return scanFile(m_path, name, m_calls, m_firstRange); };
    // Sized once for every file listed: the scan of a large folder is kept until its full read.
    const auto sized = [&scan, &listed](const ListedReads::Listed &found) {
        listed = found.names;
        scan.whole = found.whole;
        scan.files.reserve(found.names, found.nameBytes);
        scan.spans.reserve(found.names);
    };
    const auto take = [&scan](const QByteArray &name, ScannedFile &found) {
        if (!scan.whole)
            scan.listed.push_back(name);
        if (!found)
            return;
        const auto &[stamp, span] = *found;
        scan.files.append(name, stamp);
        scan.spans.push_back(span);
        scan.types |= span.types;
    };
    ListedReads::each<ScannedFile>(m_path, 1024, share, read, sized, take);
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
    if (!m_unindexed || !m_scanned || m_scanned->whole)
        return std::nullopt;
    ScanRest rest{m_scanned->serial, m_scanned->listed, m_firstRange, {}, {}};
    std::sort(rest.listed.begin(), rest.listed.end());
    return rest;
}

void CollectionIndex::readScanRest(const QString &path, ScanRest &rest, const FileCalls &calls, const std::atomic<bool> &stop)
{
    rest.names.clear();
    for (QByteArray &name : itemFileNames(path)) {
        if (!std::binary_search(rest.listed.cbegin(), rest.listed.cend(), name))
            rest.names.push_back(std::move(name));
    }
    rest.found.assign(rest.names.size(), std::nullopt);
    inShares(rest.names.size(), 1024, 64, [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end && !stop; ++i)
            rest.found[i] = scanFile(path, rest.names[i], calls, rest.firstRange);
    });
}

bool CollectionIndex::takeScanRest(const ScanRest &rest)
{
    // A listing since the scan took in every file, and a scan since then its own.
    if (!m_unindexed || !m_scanned || m_scanned->serial != rest.scan || m_scanned->whole || rest.found.size() != rest.names.size())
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
    scan.whole = true;
    scan.listed = {};
    m_version = newVersion();
    if (rest.names.size() >= scanTrimFiles)
        trimAfterScans();
    return true;
}

void CollectionIndex::readsFirst(Date from, Date to)
{
    m_firstRange.emplace(from.secondsSinceReference(), to.secondsSinceReference());
}

} // namespace talvor
