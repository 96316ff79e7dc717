/*
 * Parses the bytes of an item file into a record, and condenses a record into a summary that can
 * stand in for it in look-ups by time, type or UID. Parsing groups the components by UID and type
 * into a master and its overrides, then computes the time span of each item. A summary of the same
 * version can be handed back to the parser, which takes from it the ends of counted rules instead
 * of walking them again. The parser holds the iCalendar mutex for the whole of its work on the
 * tree.
 */
#include "platform/eventstore/internal/FileRecord.h"

#include "platform/eventstore/internal/RecurrenceExpander.h"

#include <algorithm>

namespace talvor {

double FileSummary::firstStart() const
{
    // Stays at `unbounded` for a file without items, as `lastEnd` stays at its negative: such a
    // span is inverted and overlaps nothing.
    double result = FileParser::unbounded;
    for (const ItemSummary &item : items)
        result = std::min(result, item.firstStart);
    return result;
}

double FileSummary::lastEnd() const
{
    double result = -FileParser::unbounded;
    for (const ItemSummary &item : items)
        result = std::max(result, item.lastEnd);
    return result;
}

EntityTypes FileSummary::types() const
{
    EntityTypes result;
    for (const ItemSummary &item : items)
        result |= entityTypeBit(item.type);
    return result;
}

// The type is part of the key because an event and a task with the same UID are kept as two items.
const ItemSummary *FileSummary::item(const QString &uid, EntityType type) const
{
    for (const ItemSummary &candidate : items) {
        if (candidate.uid == uid && candidate.type == type)
            return &candidate;
    }
    return nullptr;
}

FileSummary FileSummary::of(const FileRecord &record)
{
    FileSummary summary;
    summary.stamp = record.stamp;
    summary.problem = record.problem;
    summary.damaged = record.damaged;
    for (const ParsedItem &item : record.items) {
        ItemSummary entry{item.type, item.uid, item.firstStart, item.lastEnd, {}};
        // One text per rule, in the order of the rules, with an empty one where no end is known:
        // findCountedEnds matches them by position.
        if (item.isSeries()) {
            for (const std::optional<icaltimetype> &end : item.master->countedEnds) {
                QByteArray text;
                if (end) {
                    char *buffer = icaltime_as_ical_string_r(*end);
                    // The `_r` variant hands over a buffer the caller must free, so the text is
                    // copied out first.
                    text = buffer;
                    icalmemory_free_buffer(buffer);
                }
                entry.countedEnds.append(text);
            }
        }
        summary.items.push_back(std::move(entry));
    }
    return summary;
}

const ComponentData *ParsedItem::override(Date recurrenceId) const
{
    for (const ComponentData &candidate : overrides) {
        if (candidate.recurrenceInstant == recurrenceId)
            return &candidate;
    }
    return nullptr;
}

// The latest "this and future" override strictly before `recurrenceId`: with such overrides on the
// 3rd and the 10th, the 12th gives that of the 10th, and the 10th gives that of the 3rd.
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

// Finds where the COUNT rules of a series end: from `known` when it has them, else by walking.
void findCountedEnds(ComponentData &series, const ItemSummary *known)
{
    series.countedEnds.assign(series.rules.size(), std::nullopt);
    // With another number of rules the positions no longer match, so none of the known ends is
    // used.
    const bool usable = known && qsizetype(series.rules.size()) == known->countedEnds.size();
    for (size_t i = 0; i < series.rules.size(); ++i) {
        if (!series.rules[i].isCounted())
            continue;
        // An empty or unreadable text falls through to the walk below.
        if (usable && !known->countedEnds.at(qsizetype(i)).isEmpty()) {
            icaltimetype end = icaltime_from_string(known->countedEnds.at(qsizetype(i)).constData());
            if (!icaltime_is_null_time(end)) {
                // Parsing gives a text that ends in "Z" the UTC zone; the end is kept without one.
                end.zone = nullptr;
                series.countedEnds[i] = end;
                continue;
            }
        }
        series.countedEnds[i] = RecurrenceExpander::lastInstance(series.rules[i], *series.start);
    }
}

// Floating times and dates are instants only in the user's zone, which may be another at the
// next start while the index stays: their spans are widened by the most two zones differ.
constexpr double floatingSlack = 26 * 3600.0;

bool isFloating(const ComponentData &data)
{
    return (data.start && data.start->zone.kind() == CivilZone::Kind::Floating)
        || std::any_of(data.recurrenceDates.begin(), data.recurrenceDates.end(),
                       [](const RecurrenceDate &date) { return date.time.zone.kind() == CivilZone::Kind::Floating; });
}

void computeBounds(ParsedItem &item, const ItemSummary *known)
{
    // Fills the counted ends before the series' end is asked for below.
    if (item.isSeries())
        findCountedEnds(*item.master, known);
    // Both start inverted, so the first time included replaces them.
    double first = unbounded;
    double last = -unbounded;
    bool floating = false;
    const auto include = [&](const ComponentData &data) {
        floating = floating || isFloating(data);
        if (data.fields.start)
            first = std::min(first, data.fields.start->secondsSinceReference());
        // An RDATE may come before DTSTART.
        for (const RecurrenceDate &date : data.recurrenceDates)
            first = std::min(first, date.time.instant().secondsSinceReference());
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
        // A series without an end stays open. For one that ends, the slack is added to the rule's
        // end only, and a later end among the components still wins.
        last = seriesEnd ? std::max(last, seriesEnd->secondsSinceReference() + RecurrenceExpander::rangeSlack(item)) : unbounded;
    }
    item.firstStart = first;
    // An end before the start is raised to it, so the span is not inverted.
    item.lastEnd = std::max(first, last);
    if (floating) {
        // A floating start at 100000 seconds is stored as 6400, since the slack is 93600.
        item.firstStart -= floatingSlack;
        item.lastEnd += floatingSlack;
    }
}

} // namespace

// Takes no lock itself; `parse` calls it with the iCalendar mutex held. `refused` receives the
// first refused property found and is left alone once set.
std::vector<ParsedItem> items(icalcomponent *calendar, QString &refused, const FileSummary *known)
{
    ZoneResolver zones(calendar);
    std::vector<ParsedItem> result;
    for (icalcomponent *component : ical::children(calendar, ICAL_ANY_COMPONENT)) {
        if (!ComponentReader::isItem(component))
            continue;
        ComponentData data = ComponentReader::read(component, zones);
        // Noted before the UID check, so a component skipped for want of a UID still marks the
        // file as damaged if another item is kept.
        if (refused.isEmpty())
            refused = data.refusedProperty;
        if (data.uid.isEmpty())
            continue;
        auto found = std::find_if(result.begin(), result.end(), [&data](const ParsedItem &item) {
            return item.uid == data.uid && item.type == data.type;
        });
        if (found == result.end()) {
            // The two zeros are placeholder bounds, replaced by computeBounds once the components
            // are grouped.
            result.push_back(ParsedItem{data.type, data.uid, std::nullopt, {}, 0, 0});
            found = result.end() - 1;
        }
        // Of several components with the same UID and type but no RECURRENCE-ID, the first is the
        // master and the later ones are dropped.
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
        computeBounds(item, known ? known->item(item.uid, item.type) : nullptr);
    }
    // Overrides without a master are kept as an item; what goes is an item whose overrides were
    // all dropped for lack of a start.
    std::erase_if(result, [](const ParsedItem &item) { return !item.master && item.overrides.empty(); });
    return result;
}

FileRecord parse(const QString &fileName, const FileStamp &stamp, const QByteArray &bytes, const FileSummary *known)
{
    FileRecord record;
    record.fileName = fileName;
    record.stamp = stamp;
    std::lock_guard lock(ical::mutex());
    // Declared after the lock, so the tree is freed before the mutex is released.
    ical::Component root = ical::parse(bytes);
    if (!root || icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) {
        record.problem = QStringLiteral("not an iCalendar object");
        return record;
    }
    QString refused;
    // Counted ends are reused only when the stamps are equal, as another version may have other
    // rules under the same UID.
    record.items = items(root.get(), refused, known && known->stamp == stamp ? known : nullptr);
    if (record.items.empty()) {
        record.problem = QStringLiteral("no event or task with a UID");
        return record;
    }
    // A damaged record keeps the items that could be read. A refused property is reported ahead of
    // general parse errors because it can be named.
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
