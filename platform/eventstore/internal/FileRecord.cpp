#include "platform/eventstore/internal/FileRecord.h"

#include "platform/eventstore/internal/RecurrenceExpander.h"

#include <QFile>

#include <sys/stat.h>

namespace talvor {

FileStamp FileStamp::of(const QString &path, bool folder)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !(folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode)))
        return {};
    FileStamp stamp;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNanoseconds = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNanoseconds = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    stamp.inode = quint64(info.st_ino);
    return stamp;
}

const ComponentData *ParsedItem::override(Date recurrenceId) const
{
    for (const ComponentData &candidate : overrides) {
        if (candidate.recurrenceInstant == recurrenceId)
            return &candidate;
    }
    return nullptr;
}

const ComponentData *ParsedItem::rangeOverride(Date recurrenceId) const
{
    const ComponentData *latest = nullptr;
    for (const ComponentData &candidate : overrides) {
        if (candidate.thisAndFuture && *candidate.recurrenceInstant < recurrenceId
            && (!latest || *latest->recurrenceInstant < *candidate.recurrenceInstant))
            latest = &candidate;
    }
    return latest;
}

const ParsedItem *FileRecord::item(const QString &uid) const
{
    for (const ParsedItem &candidate : items) {
        if (candidate.uid == uid)
            return &candidate;
    }
    return nullptr;
}

namespace FileParser {
namespace {

void computeBounds(ParsedItem &item)
{
    double first = unbounded;
    double last = -unbounded;
    const auto include = [&](const ComponentData &data) {
        if (data.fields.start)
            first = std::min(first, data.fields.start->secondsSinceReference());
        if (data.fields.end)
            last = std::max(last, data.fields.end->secondsSinceReference());
        else if (data.fields.start)
            last = std::max(last, data.fields.start->secondsSinceReference());
    };
    if (item.master)
        include(*item.master);
    for (const ComponentData &data : item.overrides)
        include(data);
    if (item.isSeries()) {
        const std::optional<Date> seriesEnd = RecurrenceExpander::seriesEnd(*item.master);
        last = seriesEnd ? std::max(last, seriesEnd->secondsSinceReference() + RecurrenceExpander::rangeSlack(item)) : unbounded;
    }
    item.firstStart = first;
    item.lastEnd = std::max(first, last);
}

} // namespace

std::vector<ParsedItem> items(icalcomponent *calendar, QString &refused)
{
    ZoneResolver zones(calendar);
    std::vector<ParsedItem> result;
    for (icalcomponent *component : ical::children(calendar, ICAL_ANY_COMPONENT)) {
        if (!ComponentReader::isItem(component))
            continue;
        ComponentData data = ComponentReader::read(component, zones);
        if (refused.isEmpty())
            refused = data.refusedProperty;
        if (data.uid.isEmpty())
            continue;
        auto found = std::find_if(result.begin(), result.end(), [&data](const ParsedItem &item) {
            return item.uid == data.uid && item.type == data.type;
        });
        if (found == result.end()) {
            result.push_back(ParsedItem{data.type, data.uid, std::nullopt, {}, 0, 0});
            found = result.end() - 1;
        }
        if (data.recurrenceId)
            found->overrides.push_back(std::move(data));
        else if (!found->master)
            found->master = std::move(data);
    }
    for (ParsedItem &item : result) {
        // An override needs its own times; a task has no occurrences of its own.
        if (item.type == EntityType::Reminder && !item.master && !item.overrides.empty())
            item.master = std::move(item.overrides.front());
        if (item.type == EntityType::Reminder)
            item.overrides.clear();
        std::erase_if(item.overrides, [](const ComponentData &data) { return !data.fields.start; });
        computeBounds(item);
    }
    std::erase_if(result, [](const ParsedItem &item) { return !item.master && item.overrides.empty(); });
    return result;
}

FileRecord parse(const QString &fileName, const FileStamp &stamp, const QByteArray &bytes)
{
    FileRecord record;
    record.fileName = fileName;
    record.stamp = stamp;
    std::lock_guard lock(ical::mutex());
    ical::Component root = ical::parse(bytes);
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        record.problem = QStringLiteral("not an iCalendar object");
        return record;
    }
    QString refused;
    record.items = items(root.get(), refused);
    if (record.items.empty()) {
        record.problem = QStringLiteral("no event or task with a UID");
        return record;
    }
    if (!refused.isEmpty()) {
        record.damaged = true;
        record.problem = QStringLiteral("invalid date or time in %1").arg(refused);
    } else if (ical::hasParseErrors(root.get())) {
        record.damaged = true;
        record.problem = QStringLiteral("parts of the file could not be read");
    }
    return record;
}

} // namespace FileParser

} // namespace talvor
