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

// Files re-read in one go are written to the index in batches of this many.
constexpr size_t saveBatch = 512;

// The item files of a folder (names as bytes) with their stamps, from one listing and a stat
// of each, ordered by name.
std::vector<std::pair<QByteArray, FileStamp>> listItemFiles(const QString &path)
{
    std::vector<std::pair<QByteArray, FileStamp>> result;
    DIR *folder = ::opendir(QFile::encodeName(path).constData());
    if (!folder)
        return result;
    const int descriptor = ::dirfd(folder);
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray name(entry->d_name);
        if (!name.endsWith(".ics") && !name.toLower().endsWith(".ics"))
            continue;
        if (!CollectionIndex::isItemFileName(QFile::decodeName(name)))
            continue;
        struct stat info {};
        if (::fstatat(descriptor, entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        result.emplace_back(name, FileStamp::fromStat(info));
    }
    ::closedir(folder);
    std::sort(result.begin(), result.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    return result;
}

} // namespace

bool CollectionIndex::isItemFileName(const QString &name)
{
    return name.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive) && !name.startsWith(QLatin1Char('.'));
}

void CollectionIndex::take(const QString &fileName, const FileRecordPtr &record)
{
    m_unsaved.emplace_back(fileName, record ? std::optional<FileSummary>(FileSummary::of(*record)) : std::nullopt);
    m_held.reset();
    if (m_unsaved.size() >= saveBatch)
        save();
}

void CollectionIndex::save()
{
    if (m_unsaved.empty())
        return;
    m_database.write(m_key, m_unsaved);
    m_unsaved.clear();
}

void CollectionIndex::reload(const QString &fileName, const FileStamp &stamp)
{
    const std::optional<FileSummary> known = m_database.summary(m_key, fileName);
    const FileRecordPtr record = ParseCache::shared().load(filePath(fileName), fileName, stamp, known ? &*known : nullptr);
    if (record && !record->problem.isEmpty())
        qWarning("Calendar store: %s: %s", qPrintable(filePath(fileName)), qPrintable(record->problem));
    take(fileName, record);
}

bool CollectionIndex::refresh(bool force)
{
    const FileStamp folderStamp = FileStamp::of(m_path, true);
    const bool folderChanged = folderStamp != m_folderStamp;
    if (!force && !folderChanged && folderStamp.isValid())
        return false;
    m_folderStamp = folderStamp;
    // The listing and the index, both ordered by name, are walked side by side.
    const std::vector<std::pair<QByteArray, FileStamp>> files = listItemFiles(m_path);
    std::vector<std::pair<QString, FileStamp>> changed;
    std::vector<QString> gone;
    size_t next = 0;
    const auto passNew = [&](const QByteArray *until) {
        for (; next < files.size() && (!until || files[next].first < *until); ++next)
            changed.emplace_back(QFile::decodeName(files[next].first), files[next].second);
    };
    m_database.forEachStamp(m_key, [&](const QByteArray &name, const FileStamp &stamp) {
        passNew(&name);
        if (next < files.size() && files[next].first == name) {
            if (files[next].second != stamp)
                changed.emplace_back(QString::fromUtf8(name), files[next].second);
            ++next;
        } else {
            gone.push_back(QString::fromUtf8(name));
        }
    });
    passNew(nullptr);
    for (const auto &[name, stamp] : changed)
        reload(name, stamp);
    for (const QString &name : gone) {
        take(name, nullptr);
        ParseCache::shared().forget(filePath(name));
    }
    save();
    // Another store may have indexed the change already; the folder tells of it all the same.
    const bool news = folderChanged || !changed.empty() || !gone.empty();
    if (news)
        m_held.reset();
    return news;
}

bool CollectionIndex::revalidate(const QString &fileName, const std::optional<FileStamp> &indexed)
{
    const FileStamp stamp = FileStamp::of(filePath(fileName));
    if (!stamp.isValid()) {
        if (!indexed)
            return false;
        take(fileName, nullptr);
        return true;
    }
    if (indexed == stamp)
        return false;
    reload(fileName, stamp);
    return true;
}

bool CollectionIndex::revalidate(const std::vector<QString> &fileNames)
{
    bool changed = false;
    for (const QString &name : fileNames)
        changed = revalidate(name, m_database.stamp(m_key, name)) || changed;
    save();
    return changed;
}

bool CollectionIndex::revalidate(const std::vector<IndexedFile> &files)
{
    bool changed = false;
    for (const IndexedFile &file : files)
        changed = revalidate(file.name, file.stamp) || changed;
    save();
    return changed;
}

FileRecordPtr CollectionIndex::record(const QString &fileName)
{
    const std::optional<FileStamp> indexed = m_database.stamp(m_key, fileName);
    return indexed ? record(IndexedFile{fileName, *indexed}) : nullptr;
}

FileRecordPtr CollectionIndex::record(const IndexedFile &file)
{
    const QString path = filePath(file.name);
    if (FileRecordPtr cached = ParseCache::shared().find(path, file.stamp))
        return cached;
    const std::optional<FileSummary> known = m_database.summary(m_key, file.name);
    FileRecordPtr record = ParseCache::shared().load(path, file.name, file.stamp, known ? &*known : nullptr);
    // Read now, the file may have changed since it was last looked at.
    if (!record || record->stamp != file.stamp) {
        take(file.name, record);
        save();
    }
    return record;
}

bool CollectionIndex::holds(const QString &fileName) const
{
    return m_database.stamp(m_key, fileName).has_value();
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

std::vector<IndexedFile> CollectionIndex::filesOverlapping(Date from, Date to) const
{
    return m_database.overlapping(m_key, from.secondsSinceReference(), to.secondsSinceReference());
}

std::vector<QString> CollectionIndex::filesWithUid(const QString &uid) const
{
    return m_database.withUid(m_key, uid);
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

std::vector<IndexedFile> CollectionIndex::filesHolding(EntityType type) const
{
    return m_database.holding(m_key, entityTypeBit(type));
}

std::vector<std::pair<QString, FileSummary>> CollectionIndex::filesWithProblems() const
{
    return m_database.withProblems(m_key);
}

EntityTypes CollectionIndex::heldTypes()
{
    if (!m_held)
        m_held = m_database.types(m_key);
    return *m_held;
}

} // namespace talvor
