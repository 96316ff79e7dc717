/*
 * Carries out saves, moves and removals on the files of a collection tree. Each operation resolves
 * the collections involved, opens the file afresh, compares its content with what the object was
 * loaded from, edits the parsed components, writes, and only then updates the index and the
 * object. Saves split into new items, single items and occurrences of a series, and an occurrence
 * may lead to an override, a changed series or a series cut in two. The parsed components are
 * edited under the shared ical mutex. When an operation touches two files, the new one is written
 * first and taken back if the second step fails.
 */
#include "platform/eventstore/internal/ItemWriter.h"

#include "platform/eventstore/internal/ComponentWriter.h"
#include "platform/eventstore/internal/FileNames.h"
#include "platform/eventstore/internal/ItemState.h"
#include "platform/eventstore/internal/RecurrenceExpander.h"
#include "platform/eventstore/internal/SeriesEdits.h"
#include "platform/eventstore/internal/StoreLog.h"

#include <QUuid>

namespace talvor {
namespace {

StoreError error(StoreError::Code code, const QString &path = {}, const QString &detail = {})
{
    return StoreError{code, path, detail};
}

// The groups the caller changed, unless one of them also changed on disk to something else.
Result<ItemFieldSet, StoreError> changesOver(const ItemFields &disk, const ItemFields &base, const ItemFields &wanted,
                                             const QString &path)
{
    const ItemFieldSet changed = differingFields(base, wanted);
    // A group conflicts only when all three values differ. With base A and wanted B, a disk value
    // of C is refused, a disk value of B is accepted because both sides agree, and a disk value of
    // A is a plain change.
    const ItemFieldSet conflicting = changed & differingFields(disk, base) & differingFields(disk, wanted);
    if (conflicting)
        return Failure{error(StoreError::Code::ChangedOnDisk, path)};
    return changed;
}

// An end equal to the start passes, so an event of zero length can be saved; only an end before
// the start is inverted.
Result<void, StoreError> checkTiming(const ItemFields &fields)
{
    if (!fields.start)
        return Failure{error(StoreError::Code::NoStartDate)};
    if (!fields.end)
        return Failure{error(StoreError::Code::NoEndDate)};
    if (*fields.end < *fields.start)
        return Failure{error(StoreError::Code::DatesInverted)};
    return {};
}

QString newUid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// The collection the object should be in after the save, taken from the calendar the caller set on
// it. It must be writable and accept the item's type.
Result<Collection *, StoreError> ItemWriter::destination(const CalendarItem &item) const
{
    if (!item.calendar())
        return Failure{error(StoreError::Code::NoCalendar)};
    Collection *collection = m_tree.collection(item.calendar()->identifier);
    if (!collection)
        return Failure{error(StoreError::Code::NoCalendar)};
    if (!collection->calendar().allowsContentModifications)
        return Failure{error(StoreError::Code::CalendarReadOnly)};
    if (!collection->calendar().allows(item.entityType()))
        return Failure{error(item.entityType() == EntityType::Event ? StoreError::Code::CalendarDoesNotAllowEvents
                                                                    : StoreError::Code::CalendarDoesNotAllowReminders)};
    return collection;
}

// The collection the object was read from, taken from its address. It can differ from
// destination() after the caller picked another calendar, and that difference is what makes a save
// a move.
Result<Collection *, StoreError> ItemWriter::home(const CalendarItem &item) const
{
    const ItemAddress &address = ItemState::address(item);
    Collection *collection = m_tree.collection(address.calendarIdentifier);
    if (!collection)
        return Failure{error(StoreError::Code::ItemNotFound)};
    if (!collection->calendar().allowsContentModifications)
        return Failure{error(StoreError::Code::CalendarReadOnly)};
    return collection;
}

Result<QString, StoreError> ItemWriter::freeFileName(const Collection &collection, const QString &uid, const QString &preferred) const
{
    // The UID must be new to the collection whatever the file name, so this check comes before the
    // search for a name.
    const std::vector<QString> holders = collection.index->filesWithUid(uid);
    if (!holders.empty())
        return Failure{error(StoreError::Code::DuplicateItem, collection.index->filePath(holders.front()))};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The preferred name gets the first attempt only; after that the names are derived from
        // the UID and the attempt number, 1 to 99.
        const QString name = attempt == 0 && !preferred.isEmpty() ? preferred : FileNames::forUid(uid, attempt);
        // Both places are asked, because a file may exist on disk without being in the index, or
        // still be indexed when it is gone from disk.
        if (!FileStamp::of(collection.index->filePath(name)).isValid() && !collection.index->holds(name))
            return name;
    }
    return Failure{error(StoreError::Code::FileNotWritable, collection.index->path())};
}

// Rebuilds the object from a record just written, so that its fields, base and address match the
// file. The address must already carry the UID to look for.
void ItemWriter::reload(CalendarItem &item, Collection &collection, const FileRecordPtr &record, std::optional<Date> recurrenceId) const
{
    const ParsedItem *parsed = record->item(ItemState::address(item).uid);
    // If the record does not hold the UID, the object is left as it is.
    if (!parsed)
        return;
    CalendarItemPtr fresh;
    // An edit may have turned the series into a single event; the item is then loaded as a whole
    // even though an occurrence was asked for.
    if (recurrenceId && parsed->isSeries()) {
        // The instant is expressed in terms of the master's start as the record has it now, which
        // may differ from the start before the save.
        const CivilTime id = SeriesEdits::recurrenceIdAt(*recurrenceId, std::nullopt, *parsed->master->start);
        fresh = m_factory.occurrence(collection, *record, *parsed, id);
    } else {
        fresh = m_factory.item(collection, *record, *parsed);
    }
    ItemState::assign(item, *fresh);
}

Result<void, StoreError> ItemWriter::finish(CalendarItem &item, EditableFile &file, Collection &from, Collection &to,
                                            std::optional<Date> recurrenceId)
{
    // A copy is needed, because reload() replaces the address.
    const QString fileName = ItemState::address(item).fileName;
    if (&from == &to) {
        auto record = file.write();
        if (!record)
            return Failure{record.error()};
        from.index->update(fileName, *record);
        reload(item, from, *record, recurrenceId);
        return {};
    }
    // A move keeps the UID: the copy is written first and the original removed after it, so
    // that a failure leaves one of them in place. From a file that holds other items as well,
    // only this one moves.
    const QString uid = ItemState::address(item).uid;
    // The old file name is offered to the destination only when the whole file moves. A shared
    // file stays behind with its name, so the moved item gets one derived from its UID.
    const bool shared = file.holdsOtherItems(uid);
    auto name = freeFileName(to, uid, shared ? QString() : fileName);
    if (!name)
        return Failure{name.error()};
    if (shared)
        return moveOut(item, file, from, to, *name, recurrenceId);
    // The clone takes the calendar as edited in memory, so a move and the caller's changes reach
    // the disk in one write.
    EditableFile copy = EditableFile::create(to.index->filePath(*name), m_calls, ical::clone(file.calendar()));
    auto record = copy.write();
    if (!record)
        return Failure{record.error()};
    // If taking the copy back fails as well, the error of that second failure is returned, since
    // the item may then be in both places.
    if (auto removed = removeFile(file); !removed) {
        if (auto undone = copy.remove(); !undone)
            return Failure{undone.error()};
        return removed;
    }
    // Both indexes change only after both files did, so an early return leaves them as they were.
    from.index->update(fileName, nullptr);
    to.index->update(*name, *record);
    reload(item, to, *record, recurrenceId);
    return {};
}

Result<void, StoreError> ItemWriter::removeFile(EditableFile &file)
{
    auto removed = file.remove();
    // A failure is passed on only while the file still has a valid stamp, that is, while it still
    // exists.
    if (removed || FileStamp::of(file.path()).isValid())
        return removed;
    // Gone, though perhaps not for good: its folder did not sync. The removal took effect, and
    // telling it as failed would have the caller give up what it keeps of the item.
    qCWarning(eventStoreLog, "Calendar store: %s was removed, but the removal may not survive a crash: %s", qPrintable(file.path()),
             qPrintable(removed.error().detail));
    return {};
}

Result<void, StoreError> ItemWriter::moveOut(CalendarItem &item, EditableFile &file, Collection &from, Collection &to,
                                             const QString &name, std::optional<Date> recurrenceId)
{
    const QString uid = ItemState::address(item).uid;
    // The copy has to be taken before removeItem() drops the components from the file.
    EditableFile copy = EditableFile::create(to.index->filePath(name), m_calls, file.copyOf(uid));
    auto record = copy.write();
    if (!record)
        return Failure{record.error()};
    file.removeItem(uid);
    auto rest = file.write();
    // The rest of the file could not be written, so the original still holds the item on disk and
    // the copy is withdrawn.
    if (!rest) {
        if (auto undone = copy.remove(); !undone)
            return Failure{undone.error()};
        return Failure{rest.error()};
    }
    // The old file name is read from the address here, before reload() points it at the new file.
    from.index->update(ItemState::address(item).fileName, *rest);
    to.index->update(name, *record);
    reload(item, to, *record, recurrenceId);
    return {};
}

Result<void, StoreError> ItemWriter::create(CalendarItem &item, Collection &collection)
{
    ItemAddress &address = ItemState::address(item);
    // An object that was removed keeps its UID through ItemState::forget(), so saving it again
    // stores it under the same one. Only an object without a UID gets a new one.
    const QString uid = address.uid.isEmpty() ? newUid() : address.uid;
    auto name = freeFileName(collection, uid, QString());
    if (!name)
        return Failure{name.error()};
    EditableFile file = EditableFile::create(collection.index->filePath(*name), m_calls);
    {
        std::lock_guard lock(ical::mutex());
        auto created = ComponentWriter::create(file.calendar(), item.entityType(), uid, item.fields(), m_clock.now());
        if (!created)
            return Failure{created.error()};
    }
    auto record = file.write();
    if (!record)
        return Failure{record.error()};
    collection.index->update(*name, *record);
    // The address is touched only after the write succeeded, so a failed save leaves the object
    // new. The UID must be there before reload() searches by it.
    address.uid = uid;
    reload(item, collection, *record, std::nullopt);
    return {};
}

Result<void, StoreError> ItemWriter::saveSingle(CalendarItem &item, Collection &from, Collection &to)
{
    const ItemAddress &address = ItemState::address(item);
    auto file = EditableFile::open(from.index->filePath(address.fileName), m_calls);
    if (!file)
        return Failure{file.error()};
    std::lock_guard lock(ical::mutex());
    icalcomponent *component = file->master(address.uid);
    if (!component)
        return Failure{error(StoreError::Code::ItemNotFound, file->path())};
    const ComponentData disk = file->read(component);
    // Comparing with the file just read, not with the index, also catches changes the index has
    // not seen yet.
    auto changed = changesOver(disk.fields, ItemState::base(item), item.fields(), file->path());
    if (!changed)
        return Failure{changed.error()};
    // Without changes nothing is written and the file keeps its stamp. A move goes on even with an
    // empty change set.
    if (!*changed && &from == &to)
        return {};
    if (auto applied = ComponentWriter::apply(file->calendar(), component, disk, item.fields(), *changed,
                                              address.componentKey(), m_clock.now());
        !applied)
        return applied;
    return finish(item, *file, from, to, std::nullopt);
}

// Finds the occurrence in the file as it is now and gathers what a save or removal needs: the
// master, the override that applies and the occurrence's current fields. The address must carry a
// recurrence instant, which is dereferenced unchecked; callers test isOccurrence() first.
Result<ItemWriter::SeriesTarget, StoreError> ItemWriter::locate(EditableFile &file, const ItemAddress &address) const
{
    SeriesTarget target;
    target.master = file.master(address.uid);
    if (!target.master)
        return Failure{error(StoreError::Code::ItemNotFound, file.path())};
    target.series = file.read(target.master);
    // The series became a single event on disk, so the occurrence has nothing left to belong to.
    if (!target.series.isSeries())
        return Failure{error(StoreError::Code::ChangedOnDisk, file.path())};
    target.recurrenceId = SeriesEdits::recurrenceIdAt(*address.recurrenceInstant, address.recurrenceDay, *target.series.start);
    target.override = file.override(address.uid, target.recurrenceId.instant());
    // An override of its own settles the matter: it describes the occurrence completely, and
    // ranges are not considered.
    if (target.override) {
        target.occurrence = file.read(target.override);
        return target;
    }
    // The object was read from an override that is no longer in the file.
    if (address.detached)
        return Failure{error(StoreError::Code::ChangedOnDisk, file.path())};
    // The rules no longer produce this instance, or it has been excluded.
    if (!RecurrenceExpander::hasInstance(target.series, target.recurrenceId))
        return Failure{error(StoreError::Code::ItemNotFound, file.path())};
    // The occurrence as the series gives it: with its own length, or changed by an override
    // with RANGE=THISANDFUTURE.
    ParsedItem item{EntityType::Event, address.uid, target.series, {}, 0, 0};
    std::vector<icalcomponent *> ranges;
    for (icalcomponent *component : file.components(address.uid)) {
        if (!ical::firstProperty(component, ICAL_RECURRENCEID_PROPERTY))
            continue;
        ComponentData data = file.read(component);
        if (data.thisAndFuture && data.fields.start && data.recurrenceInstant) {
            // Both lists grow together, so the same index names the data and the component it was
            // read from.
            item.overrides.push_back(std::move(data));
            ranges.push_back(component);
        }
    }
    const Occurrence occurrence = RecurrenceExpander::occurrenceAt(item, target.recurrenceId);
    for (size_t i = 0; i < ranges.size(); ++i) {
        // The expander returns a pointer to the data it used. Comparing addresses shows which
        // override that was, and works only as long as the list is not changed after the
        // expansion.
        if (occurrence.data == &item.overrides[i])
            target.rangeOverride = ranges[i];
    }
    // Copied out, because the data belongs to the local item and ends with this function.
    target.occurrence = *occurrence.data;
    // The start takes the zone and all-day form of the component that shapes the occurrence. Under
    // a range override its time can differ from the recurrence id: an occurrence identified by
    // 10:00 may start at 11:00.
    target.occurrence.start = target.rangeOverride
        ? CivilTime::at(occurrence.start, occurrence.data->start->zone, occurrence.data->start->isDate)
        : target.recurrenceId;
    target.occurrence.fields.start = occurrence.start;
    target.occurrence.fields.end = occurrence.end;
    return target;
}

Result<void, StoreError> ItemWriter::saveOccurrence(Event &event, Span span, Collection &from, Collection &to)
{
    // Held by value, since the reload at the end overwrites the object's address while this one is
    // still in use.
    const ItemAddress address = ItemState::address(event);
    auto file = EditableFile::open(from.index->filePath(address.fileName), m_calls);
    if (!file)
        return Failure{file.error()};
    std::lock_guard lock(ical::mutex());
    auto located = locate(*file, address);
    if (!located)
        return Failure{located.error()};
    SeriesTarget &target = *located;
    // The comparison uses the occurrence as the file gives it now, so a change to the master that
    // shows in this occurrence counts as a change on disk.
    auto changed = changesOver(target.occurrence.fields, ItemState::base(event), event.fields(), file->path());
    if (!changed)
        return Failure{changed.error()};
    const bool moving = &from != &to;
    if (!*changed && !moving)
        return {};
    const Date now = m_clock.now();
    const QString key = address.componentKey();

    if (span == Span::ThisEvent) {
        // A single occurrence has no rules of its own and cannot live in another calendar than its
        // series, so both requests need the wider span.
        if ((*changed & ItemField::Rules) || moving)
            return Failure{error(StoreError::Code::InvalidSpan)};
        if (target.override) {
            if (auto applied = ComponentWriter::apply(file->calendar(), target.override, target.occurrence, event.fields(),
                                                      *changed, key, now);
                !applied)
                return applied;
        } else {
            // The new override starts from the component that shapes the occurrence now, so
            // properties outside ItemFields carry over from there.
            ical::Component override = SeriesEdits::makeOverride(
                *file, target.rangeOverride ? target.rangeOverride : target.master, target.recurrenceId);
            // Timing is applied even when the caller left it alone, so that the new component gets
            // the times of this occurrence and not those of its source.
            if (auto applied = ComponentWriter::apply(file->calendar(), override.get(), target.occurrence, event.fields(),
                                                      *changed | ItemField::Timing, key, now);
                !applied)
                return applied;
            // The calendar takes ownership here. Until then an early return frees the override and
            // leaves the calendar without it.
            icalcomponent_add_component(file->calendar(), override.release());
        }
        return finish(event, *file, from, to, target.recurrenceId.instant());
    }

    // From a later occurrence on, the earlier ones must keep their values, which takes a second
    // series.
    if (target.recurrenceId.instant() != target.series.start->instant())
        return splitSeries(event, *file, target, *changed, from, to);

    // This and future events from the first occurrence: the whole series changes.
    if (auto applied = ComponentWriter::apply(file->calendar(), target.master, target.series, event.fields(), *changed, key, now);
        !applied)
        return applied;
    // Read back after the change, because overrides refer to original start times. If the series
    // moves from 10:00 to 11:00, an override for 10:00 would no longer match an instance unless
    // its recurrence id moves too.
    const CivilTime newStart = *file->read(target.master).start;
    SeriesEdits::shiftRecurrenceIds(*file, address.uid, target.master, *target.series.start, newStart);
    // The first occurrence may have an override of its own, which would hide the change just made
    // to the master, so it receives the same change.
    if (target.override) {
        if (auto applied = ComponentWriter::apply(file->calendar(), target.override, target.occurrence, event.fields(),
                                                  *changed, key, now);
            !applied)
            return applied;
    }
    // The first occurrence is now identified by the new start; the old instant may not exist in
    // the series any more.
    return finish(event, *file, from, to, newStart.instant());
}

// Ends the old series before this occurrence and creates a second one, with its own UID and file,
// from it onwards. For a weekly series on 1, 8, 15 and 22 June split at the 15th, the old file
// keeps the 1st and 8th and the new one holds the 15th and 22nd. With a move, only the new series
// goes to the other collection.
Result<void, StoreError> ItemWriter::splitSeries(Event &event, EditableFile &file, SeriesTarget &target, ItemFieldSet changed,
                                                 Collection &from, Collection &to)
{
    const ItemAddress address = ItemState::address(event);
    const QString uid = newUid();
    auto name = freeFileName(to, uid, QString());
    if (!name)
        return Failure{name.error()};
    const Date now = m_clock.now();

    // The new series starts as this occurrence: a copy of its override, of the override that
    // governs it, or of the series.
    EditableFile split = EditableFile::create(to.index->filePath(*name), m_calls);
    // The components copied below may refer to time zones by TZID, so the definitions have to come
    // along.
    for (icalcomponent *definition : ical::children(file.calendar(), ICAL_VTIMEZONE_COMPONENT))
        icalcomponent_add_component(split.calendar(), icalcomponent_new_clone(definition));
    icalcomponent *shape = target.override ? target.override : target.rangeOverride ? target.rangeOverride : target.master;
    ical::Component master = ical::clone(shape);
    // An override names one instance and carries no repetition. To serve as a master it loses its
    // recurrence id and takes the rules, extra dates and exclusions of the old series.
    if (shape != target.master) {
        ical::removeProperties(master.get(), ICAL_RECURRENCEID_PROPERTY);
        for (icalproperty_kind kind : {ICAL_RRULE_PROPERTY, ICAL_RDATE_PROPERTY, ICAL_EXDATE_PROPERTY}) {
            for (icalproperty *property : ical::properties(target.master, kind))
                icalcomponent_add_property(master.get(), icalproperty_new_clone(property));
        }
    }
    SeriesEdits::setUid(master.get(), uid);
    // The new series is a new item, so the copied creation time is replaced by the current one, in
    // UTC.
    ical::removeProperties(master.get(), ICAL_CREATED_PROPERTY);
    icalcomponent_add_property(master.get(), icalproperty_new_created(
        icaltime_from_timet_with_zone(time_t(now.unixSeconds()), 0, icaltimezone_get_utc_timezone())));
    // The calendar owns the component from here on; the raw pointer stays usable for as long as
    // the split file does.
    icalcomponent *splitMaster = master.release();
    icalcomponent_add_component(split.calendar(), splitMaster);
    SeriesEdits::startAt(split, splitMaster, target.series, target.recurrenceId);
    // The comparison base is the occurrence, not the old master, and timing is always included so
    // that the caller's start and end reach the new master.
    if (auto applied = ComponentWriter::apply(split.calendar(), splitMaster, target.occurrence, event.fields(),
                                              changed | ItemField::Timing, address.componentKey(), now);
        !applied)
        return applied;

    // Later overrides go with the new series, moved along with its start.
    for (icalcomponent *component : file.components(address.uid)) {
        // The occurrence's own override has already become the new master; adding it again would
        // give the first occurrence two definitions.
        if (component == target.override || !ical::firstProperty(component, ICAL_RECURRENCEID_PROPERTY))
            continue;
        const ComponentData data = file.read(component);
        // Overrides before the split point stay with the old series. In the example, one for the
        // 8th stays and one for the 22nd is copied.
        if (*data.recurrenceInstant < target.recurrenceId.instant())
            continue;
        icalcomponent *copy = icalcomponent_new_clone(component);
        SeriesEdits::setUid(copy, uid);
        icalcomponent_add_component(split.calendar(), copy);
    }
    // The copied overrides still name times of the old series. They shift by as much as the caller
    // moved this occurrence, so the start is read after the changes were applied.
    SeriesEdits::shiftRecurrenceIds(split, uid, splitMaster, target.recurrenceId, *split.read(splitMaster).start);
    SeriesEdits::anchorOnRules(split, splitMaster, target.series, target.recurrenceId);

    // The old series is cut only now, after its later overrides were copied.
    SeriesEdits::endBefore(file, address.uid, target.master, target.series, target.recurrenceId);
    ComponentWriter::stamp(target.master, now, ItemField::Rules);

    // The new series is written before the old one is shortened, so that no failure between the
    // two loses the later occurrences. If shortening fails, the new file is removed and the old
    // series stands whole on disk.
    auto splitRecord = split.write();
    if (!splitRecord)
        return Failure{splitRecord.error()};
    auto record = file.write();
    if (!record) {
        if (auto undone = split.remove(); !undone)
            return Failure{undone.error()};
        return Failure{record.error()};
    }
    from.index->update(address.fileName, *record);
    to.index->update(*name, *splitRecord);
    // The object now belongs to the new series, and reload() has to look for the new UID.
    ItemState::address(event).uid = uid;
    const ParsedItem *parsed = (*splitRecord)->item(uid);
    // The occurrence to show is the first of the new series; without a master the item is loaded
    // as a whole.
    reload(event, to, *splitRecord, parsed && parsed->master ? parsed->master->fields.start : std::nullopt);
    return {};
}

Result<void, StoreError> ItemWriter::saveEvent(Event &event, Span span)
{
    auto to = destination(event);
    if (!to)
        return Failure{to.error()};
    // Timing is checked before any file is opened, for new and stored events alike.
    if (auto timing = checkTiming(event.fields()); !timing)
        return timing;
    if (event.isNew())
        return create(event, **to);
    auto from = home(event);
    if (!from)
        return Failure{from.error()};
    // An event loaded with a recurrence instant stands for one repetition, and only here does the
    // span matter.
    if (ItemState::address(event).isOccurrence())
        return saveOccurrence(event, span, **from, **to);
    return saveSingle(event, **from, **to);
}

// Takes the path of a single event but skips the timing check, so a reminder may be saved without
// a start or an end.
Result<void, StoreError> ItemWriter::saveReminder(Reminder &reminder)
{
    auto to = destination(reminder);
    if (!to)
        return Failure{to.error()};
    if (reminder.isNew())
        return create(reminder, **to);
    auto from = home(reminder);
    if (!from)
        return Failure{from.error()};
    return saveSingle(reminder, **from, **to);
}

// Removes every component of the UID, overrides included. The file itself goes only when it holds
// nothing else.
Result<void, StoreError> ItemWriter::removeWhole(CalendarItem &item, EditableFile &file, Collection &collection)
{
    const ItemAddress &address = ItemState::address(item);
    if (file.holdsOtherItems(address.uid)) {
        file.removeItem(address.uid);
        auto record = file.write();
        if (!record)
            return Failure{record.error()};
        collection.index->update(address.fileName, *record);
    } else {
        if (auto removed = removeFile(file); !removed)
            return removed;
        collection.index->update(address.fileName, nullptr);
    }
    // Comes last, because the address is a reference into the object and its file name is needed
    // for the index update.
    ItemState::forget(item);
    return {};
}

Result<void, StoreError> ItemWriter::removeReminder(Reminder &reminder)
{
    // The span has no effect here: the factory loads reminders without an occurrence, so the
    // removal takes the whole item.
    return remove(reminder, Span::ThisEvent);
}

Result<void, StoreError> ItemWriter::removeEvent(Event &event, Span span)
{
    return remove(event, span);
}

// Removes a whole item, one occurrence, or an occurrence and all that follow it. An object that
// was never stored is reported as not found.
Result<void, StoreError> ItemWriter::remove(CalendarItem &event, Span span)
{
    if (event.isNew())
        return Failure{error(StoreError::Code::ItemNotFound)};
    auto collection = home(event);
    if (!collection)
        return Failure{collection.error()};
    // A copy, since ItemState::forget() clears the object's own address.
    const ItemAddress address = ItemState::address(event);
    auto file = EditableFile::open((*collection)->index->filePath(address.fileName), m_calls);
    if (!file)
        return Failure{file.error()};
    std::lock_guard lock(ical::mutex());
    if (!address.isOccurrence()) {
        icalcomponent *component = file->master(address.uid);
        if (!component)
            return Failure{error(StoreError::Code::ItemNotFound, file->path())};
        // Stricter than a save: any difference between the file and what the caller saw stops the
        // removal, so that no unseen edit is deleted.
        if (differingFields(file->read(component).fields, ItemState::base(event)))
            return Failure{error(StoreError::Code::ChangedOnDisk, file->path())};
        return removeWhole(event, *file, **collection);
    }
    auto located = locate(*file, address);
    if (!located)
        return Failure{located.error()};
    SeriesTarget &target = *located;
    if (differingFields(target.occurrence.fields, ItemState::base(event)))
        return Failure{error(StoreError::Code::ChangedOnDisk, file->path())};
    // Removing all from the first occurrence on leaves nothing of the series, so the whole item is
    // removed instead of being ended before its start.
    const bool first = target.recurrenceId.instant() == target.series.start->instant();
    if (span == Span::FutureEvents && first)
        return removeWhole(event, *file, **collection);
    // For a daily series from 1 to 5 June, removing from the 3rd leaves the 1st and 2nd, while
    // removing only the 3rd leaves the other four.
    if (span == Span::FutureEvents)
        SeriesEdits::endBefore(*file, address.uid, target.master, target.series, target.recurrenceId);
    else
        SeriesEdits::excludeOccurrence(*file, address.uid, target.master, target.recurrenceId);
    // Both ways change the repetition of the series, so the master is stamped as modified in its
    // rules.
    ComponentWriter::stamp(target.master, m_clock.now(), ItemField::Rules);
    auto record = file->write();
    if (!record)
        return Failure{record.error()};
    (*collection)->index->update(address.fileName, *record);
    ItemState::forget(event);
    return {};
}

} // namespace talvor
