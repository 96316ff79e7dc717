/*
 * Turns a parsed component, plus the occurrence chosen from it when there is one, into a new Event
 * or Reminder. The public methods choose which component's data supplies the fields and hand a
 * copy of them to load(). It fills in the storage address first, because the origin keys of
 * alarms, rules and attendees are derived from that address, and then passes everything to
 * ItemState::load(), which leaves the object without changes. The factory keeps only the store
 * token, so its results depend on the arguments alone.
 */
#include "platform/eventstore/internal/ItemFactory.h"

#include "platform/eventstore/internal/ItemState.h"

namespace talvor {

void ItemFactory::load(CalendarItem &object, const Collection &collection, const FileRecord &record, const ParsedItem &item,
                       const ComponentData &data, ItemFields fields, const Occurrence *occurrence) const
{
    const StoreCalendar calendar = collection.calendar();
    ItemAddress address;
    address.storeToken = m_token;
    address.calendarIdentifier = calendar.identifier;
    address.fileName = record.fileName;
    address.uid = item.uid;
    address.creationDate = data.creationDate;
    address.lastModifiedDate = data.lastModifiedDate;
    // Without a recurrence id the instant and the day stay unset, and the address names the item
    // as a whole.
    if (occurrence && occurrence->recurrenceId) {
        address.detached = occurrence->detached;
        address.recurrenceInstant = occurrence->recurrenceInstant;
        // An all-day occurrence is also addressed by its calendar day, next to the instant.
        if (occurrence->recurrenceId->isDate)
            address.recurrenceDay = occurrence->recurrenceId->date;
    }
    // The original start wins over the actual one: an occurrence due at 10:00 but moved to 14:00
    // keeps 10:00 here.
    address.occurrenceDate = address.recurrenceInstant ? address.recurrenceInstant : fields.start;

    const StoreSource &source = calendar.source;
    // The key is taken only once the address is complete. ItemWriter passes the same kind of key
    // to ComponentWriter::apply().
    const QString key = address.componentKey();
    for (Alarm &alarm : fields.alarms)
        alarm.origin.component = key;
    for (RecurrenceRule &rule : fields.rules)
        rule.origin.component = key;
    // Ownership is judged against the source of this calendar, so it is worked out on each load.
    for (Attendee &attendee : fields.attendees) {
        attendee.origin.component = key;
        attendee.isCurrentUser = source.isOwnAddress(attendee.url);
    }
    if (fields.organizer)
        fields.organizer->isCurrentUser = source.isOwnAddress(fields.organizer->url);
    ItemState::load(object, std::move(fields), address, calendar);
}

EventPtr ItemFactory::occurrence(const Collection &collection, const FileRecord &record, const ParsedItem &item,
                                 const Occurrence &occurrence) const
{
    auto event = std::make_shared<Event>();
    ItemFields fields = occurrence.data->fields;
    // The component's fields carry its own times, not those of this repetition. For a weekly
    // series from 1 June, the occurrence of 15 June would otherwise show 1 June. A detached
    // override already has its own times.
    if (occurrence.recurrenceId && !occurrence.detached) {
        fields.start = occurrence.start;
        fields.end = occurrence.end;
    }
    load(*event, collection, record, item, *occurrence.data, std::move(fields), &occurrence);
    return event;
}

EventPtr ItemFactory::occurrence(const Collection &collection, const FileRecord &record, const ParsedItem &item,
                                 const CivilTime &recurrenceId) const
{
    return occurrence(collection, record, item, RecurrenceExpander::occurrenceAt(item, recurrenceId));
}

CalendarItemPtr ItemFactory::item(const Collection &collection, const FileRecord &record, const ParsedItem &item) const
{
    if (item.type == EntityType::Reminder) {
        auto reminder = std::make_shared<Reminder>();
        load(*reminder, collection, record, item, *item.master, item.master->fields, nullptr);
        return reminder;
    }
    // Looking up by the master's start lets an override of the first occurrence take effect.
    if (item.isSeries())
        return occurrence(collection, record, item, *item.master->start);
    // With no master there must be at least one override, since front() is taken unchecked.
    if (!item.master)
        return occurrence(collection, record, item, RecurrenceExpander::detached(item.overrides.front()));
    auto event = std::make_shared<Event>();
    load(*event, collection, record, item, *item.master, item.master->fields, nullptr);
    return event;
}

} // namespace talvor
