#include "platform/eventstore/internal/CollectionIndex.h"

#include "platform/eventstore/internal/ParseCache.h"

#include <QDirIterator>

#include <algorithm>

namespace talvor {
namespace {

// Spans up to a week long go into the sorted list.
constexpr double shortSpan = 7 * 86400.0;

} // namespace

bool CollectionIndex::isItemFileName(const QString &name)
{
    return name.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive) && !name.startsWith(QLatin1Char('.'));
}

bool CollectionIndex::reload(const QString &fileName, const FileStamp &stamp)
{
    const FileRecordPtr current = m_records.value(fileName);
    if (current && current->stamp == stamp)
        return false;
    FileRecordPtr record = ParseCache::shared().load(filePath(fileName), fileName, stamp);
    if (record && !record->problem.isEmpty())
        qWarning("Calendar store: %s: %s", qPrintable(filePath(fileName)), qPrintable(record->problem));
    if (record)
        m_records.insert(fileName, record);
    else
        m_records.remove(fileName);
    m_spansCurrent = false;
    return true;
}

bool CollectionIndex::refresh(bool force)
{
    const FileStamp folderStamp = FileStamp::of(m_path, true);
    if (!force && folderStamp == m_folderStamp && folderStamp.isValid())
        return false;
    m_folderStamp = folderStamp;
    bool changed = false;
    QHash<QString, FileRecordPtr> previous = m_records;
    QDirIterator files(m_path, QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        files.next();
        const QString name = files.fileName();
        if (!isItemFileName(name))
            continue;
        previous.remove(name);
        const FileStamp stamp = FileStamp::of(filePath(name));
        if (stamp.isValid())
            changed = reload(name, stamp) || changed;
    }
    for (auto gone = previous.cbegin(); gone != previous.cend(); ++gone) {
        m_records.remove(gone.key());
        ParseCache::shared().forget(filePath(gone.key()));
        changed = true;
    }
    if (changed)
        m_spansCurrent = false;
    return changed;
}

bool CollectionIndex::revalidate(const std::vector<QString> &fileNames)
{
    bool changed = false;
    for (const QString &name : fileNames) {
        const FileStamp stamp = FileStamp::of(filePath(name));
        if (!stamp.isValid()) {
            changed = m_records.remove(name) > 0 || changed;
            m_spansCurrent = false;
            continue;
        }
        changed = reload(name, stamp) || changed;
    }
    return changed;
}

void CollectionIndex::update(const QString &fileName, FileRecordPtr record)
{
    if (record) {
        ParseCache::shared().remember(filePath(fileName), record);
        m_records.insert(fileName, std::move(record));
    } else {
        ParseCache::shared().forget(filePath(fileName));
        m_records.remove(fileName);
    }
    // The folder changed through our own write; its new stamp is not news.
    m_folderStamp = FileStamp::of(m_path, true);
    m_spansCurrent = false;
}

void CollectionIndex::rebuild()
{
    m_short.clear();
    m_long.clear();
    m_byUid.clear();
    m_held = {};
    for (const FileRecordPtr &record : std::as_const(m_records)) {
        if (record->isSkipped())
            continue;
        for (const ParsedItem &item : record->items) {
            m_byUid.insert(item.uid, record);
            m_held |= entityTypeBit(item.type);
        }
        double start = FileParser::unbounded;
        double end = -FileParser::unbounded;
        for (const ParsedItem &item : record->items) {
            start = std::min(start, item.firstStart);
            end = std::max(end, item.lastEnd);
        }
        (end - start <= shortSpan ? m_short : m_long).push_back(Span{start, end, record});
    }
    std::sort(m_short.begin(), m_short.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    m_spansCurrent = true;
}

std::vector<FileRecordPtr> CollectionIndex::recordsOverlapping(Date from, Date to)
{
    if (!m_spansCurrent)
        rebuild();
    const double begin = from.secondsSinceReference();
    const double end = to.secondsSinceReference();
    const auto touches = [begin, end](const Span &span) { return span.start < end && span.end >= begin; };
    std::vector<FileRecordPtr> result;
    auto first = std::lower_bound(m_short.begin(), m_short.end(), begin - shortSpan,
                                  [](const Span &span, double value) { return span.start < value; });
    for (auto span = first; span != m_short.end() && span->start < end; ++span) {
        if (touches(*span))
            result.push_back(span->record);
    }
    for (const Span &span : m_long) {
        if (touches(span))
            result.push_back(span.record);
    }
    return result;
}

EntityTypes CollectionIndex::heldTypes()
{
    if (!m_spansCurrent)
        rebuild();
    return m_held;
}

std::vector<FileRecordPtr> CollectionIndex::recordsWithUid(const QString &uid)
{
    if (!m_spansCurrent)
        rebuild();
    std::vector<FileRecordPtr> result;
    for (auto found = m_byUid.constFind(uid); found != m_byUid.constEnd() && found.key() == uid; ++found)
        result.push_back(*found);
    std::sort(result.begin(), result.end(), [](const FileRecordPtr &a, const FileRecordPtr &b) { return a->fileName < b->fileName; });
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

} // namespace talvor
