#include "platform/eventstore/internal/CollectionIndex.h"

#include "platform/eventstore/internal/IndexDatabase.h"
#include "platform/eventstore/internal/ParseCache.h"

#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace talvor {
namespace {

// Spans up to a week long go into the sorted list.
constexpr double shortSpan = 7 * 86400.0;

// The item files of a folder with their stamps, from one listing and a stat of each.
std::vector<std::pair<QString, FileStamp>> listItemFiles(const QString &path)
{
    std::vector<std::pair<QString, FileStamp>> result;
    DIR *folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder)
        return result;
    const int descriptor = ::dirfd(folder);
    while (const dirent *entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!CollectionIndex::isItemFileName(name))
            continue;
        struct stat info {};
        if (::fstatat(descriptor, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        result.emplace_back(name, FileStamp::fromStat(info));
    }
    ::closedir(folder);
    return result;
}

} // namespace

bool CollectionIndex::isItemFileName(const QString &name)
{
    return name.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive) && !name.startsWith(QLatin1Char('.'));
}

void CollectionIndex::take(const QString &fileName, const FileRecordPtr &record)
{
    if (record) {
        FileSummary summary = FileSummary::of(*record);
        m_unsaved.insert(fileName, summary);
        m_files.insert(fileName, std::move(summary));
    } else if (m_files.remove(fileName) > 0) {
        m_unsaved.insert(fileName, std::nullopt);
    }
    m_spansCurrent = false;
}

void CollectionIndex::save()
{
    if (m_unsaved.isEmpty())
        return;
    if (m_database) {
        QList<std::pair<QString, FileSummary>> changed;
        QStringList gone;
        for (auto entry = m_unsaved.cbegin(); entry != m_unsaved.cend(); ++entry) {
            if (entry->has_value())
                changed.append({entry.key(), **entry});
            else
                gone.append(entry.key());
        }
        m_database->write(m_key, changed, gone);
    }
    m_unsaved.clear();
}

bool CollectionIndex::reload(const QString &fileName, const FileStamp &stamp)
{
    const auto current = m_files.constFind(fileName);
    if (current != m_files.constEnd() && current->stamp == stamp)
        return false;
    const FileRecordPtr record =
        ParseCache::shared().load(filePath(fileName), fileName, stamp, current != m_files.constEnd() ? &*current : nullptr);
    if (record && !record->problem.isEmpty())
        qWarning("Calendar store: %s: %s", qPrintable(filePath(fileName)), qPrintable(record->problem));
    take(fileName, record);
    return true;
}

bool CollectionIndex::refresh(bool force)
{
    const FileStamp folderStamp = FileStamp::of(m_path, true);
    if (!force && folderStamp == m_folderStamp && folderStamp.isValid())
        return false;
    m_folderStamp = folderStamp;
    if (!m_loaded) {
        m_loaded = true;
        if (m_database)
            m_files = m_database->summaries(m_key);
        m_spansCurrent = false;
    }
    bool changed = false;
    QSet<QString> previous;
    previous.reserve(m_files.size());
    for (auto file = m_files.cbegin(); file != m_files.cend(); ++file)
        previous.insert(file.key());
    for (const auto &[name, stamp] : listItemFiles(m_path)) {
        previous.remove(name);
        changed = reload(name, stamp) || changed;
    }
    for (const QString &gone : std::as_const(previous)) {
        take(gone, nullptr);
        ParseCache::shared().forget(filePath(gone));
        changed = true;
    }
    save();
    return changed;
}

bool CollectionIndex::revalidate(const std::vector<QString> &fileNames)
{
    bool changed = false;
    for (const QString &name : fileNames) {
        const FileStamp stamp = FileStamp::of(filePath(name));
        if (!stamp.isValid()) {
            if (m_files.contains(name)) {
                take(name, nullptr);
                changed = true;
            }
            continue;
        }
        changed = reload(name, stamp) || changed;
    }
    save();
    return changed;
}

FileRecordPtr CollectionIndex::record(const QString &fileName)
{
    const auto found = m_files.constFind(fileName);
    if (found == m_files.constEnd())
        return nullptr;
    FileRecordPtr record = ParseCache::shared().load(filePath(fileName), fileName, found->stamp, &*found);
    // Read now, the file may have changed since it was last looked at.
    if (!record || record->stamp != found->stamp) {
        take(fileName, record);
        save();
    }
    return record;
}

const FileSummary *CollectionIndex::summary(const QString &fileName) const
{
    const auto found = m_files.constFind(fileName);
    return found == m_files.constEnd() ? nullptr : &*found;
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
    m_folderStamp = FileStamp::of(m_path, true);
}

void CollectionIndex::rebuild()
{
    m_short.clear();
    m_long.clear();
    m_byUid.clear();
    m_held = {};
    for (auto file = m_files.cbegin(); file != m_files.cend(); ++file) {
        const FileSummary &summary = *file;
        if (summary.isSkipped())
            continue;
        for (const ItemSummary &item : summary.items) {
            m_byUid.insert(item.uid, file.key());
            m_held |= entityTypeBit(item.type);
        }
        const double start = summary.firstStart();
        const double end = summary.lastEnd();
        (end - start <= shortSpan ? m_short : m_long).push_back(Span{start, end, file.key()});
    }
    std::sort(m_short.begin(), m_short.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    m_spansCurrent = true;
}

std::vector<QString> CollectionIndex::filesOverlapping(Date from, Date to)
{
    if (!m_spansCurrent)
        rebuild();
    const double begin = from.secondsSinceReference();
    const double end = to.secondsSinceReference();
    const auto touches = [begin, end](const Span &span) { return span.start < end && span.end >= begin; };
    std::vector<QString> result;
    auto first = std::lower_bound(m_short.begin(), m_short.end(), begin - shortSpan,
                                  [](const Span &span, double value) { return span.start < value; });
    for (auto span = first; span != m_short.end() && span->start < end; ++span) {
        if (touches(*span))
            result.push_back(span->fileName);
    }
    for (const Span &span : m_long) {
        if (touches(span))
            result.push_back(span.fileName);
    }
    return result;
}

EntityTypes CollectionIndex::heldTypes()
{
    if (!m_spansCurrent)
        rebuild();
    return m_held;
}

std::vector<QString> CollectionIndex::filesWithUid(const QString &uid)
{
    if (!m_spansCurrent)
        rebuild();
    std::vector<QString> result;
    for (auto found = m_byUid.constFind(uid); found != m_byUid.constEnd() && found.key() == uid; ++found)
        result.push_back(*found);
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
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

} // namespace talvor
