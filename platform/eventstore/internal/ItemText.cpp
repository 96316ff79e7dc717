/*
 * Converts between a stored item and standalone iCalendar text. Reading out opens the item's file,
 * copies the components of its UID and serializes the copy, so the file is not written. Restoring
 * takes the opposite path: it parses the text, requires a single UID of the right kind, writes the
 * parsed calendar under a free name, updates the index and reloads the object from the new record.
 */
#include "platform/eventstore/internal/ItemWriter.h"

#include "platform/eventstore/internal/ItemState.h"

namespace talvor {
namespace {

Failure<StoreError> failed(StoreError::Code code, const QString &path = {}, const QString &detail = {})
{
    return Failure{StoreError{code, path, detail}};
}

// Every type other than Event maps to a to-do.
icalcomponent_kind componentKind(EntityType type)
{
    return type == EntityType::Event ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
}

// The UID of the one item the calendar holds, when it holds exactly one of the kind wanted.
QString soleUid(icalcomponent *calendar, EntityType type)
{
    QString uid;
    for (icalcomponent *child : ical::children(calendar, ICAL_ANY_COMPONENT)) {
        if (!ComponentReader::isItem(child))
            continue;
        const QString own = ical::valueText(ical::firstProperty(child, ICAL_UID_PROPERTY));
        // Several components may share the UID, as a series and its overrides do: A, A, A gives A,
        // while A, B gives an empty string. A component of the other kind or without a UID also
        // rejects the whole text.
        if (icalcomponent_isa(child) != componentKind(type) || own.isEmpty() || (!uid.isEmpty() && own != uid))
            return {};
        uid = own;
    }
    return uid;
}

} // namespace

Result<QByteArray, StoreError> ItemWriter::itemText(const CalendarItem &item) const
{
    const ItemAddress &address = ItemState::address(item);
    Collection *collection = m_tree.collection(address.calendarIdentifier);
    if (!collection || !address.isStored())
        return failed(StoreError::Code::ItemNotFound);
    auto file = EditableFile::open(collection->index->filePath(address.fileName), m_calls);
    if (!file)
        return Failure{file.error()};
    std::lock_guard lock(ical::mutex());
    // The copy is made only when a master component exists for the UID; otherwise the item counts
    // as not found.
    if (!file->master(address.uid))
        return failed(StoreError::Code::ItemNotFound, file->path());
    const ical::Component copy = file->copyOf(address.uid);
    return ical::serialize(copy.get());
}

Result<void, StoreError> ItemWriter::restoreText(CalendarItem &item, const QByteArray &text)
{
    auto collection = destination(item);
    if (!collection)
        return Failure{collection.error()};
    ical::Component calendar;
    QString uid;
    {
        // A text that fails to parse, is no VCALENDAR or has parse errors leaves the UID empty, so
        // one check below covers all these cases.
        std::lock_guard lock(ical::mutex());
        calendar = ical::parse(text);
        if (calendar && icalcomponent_isa(calendar.get()) == ICAL_VCALENDAR_COMPONENT &&
            !ical::hasParseErrors(calendar.get()))
            uid = soleUid(calendar.get(), item.entityType());
    }
    if (uid.isEmpty())
        return failed(StoreError::Code::FileDamaged, {}, QStringLiteral("not one item of its kind"));
    auto name = freeFileName(**collection, uid, QString());
    if (!name)
        return Failure{name.error()};
    // The parsed calendar itself becomes the file's content, which keeps properties that
    // ItemFields does not model.
    EditableFile file = EditableFile::create((*collection)->index->filePath(*name), m_calls, std::move(calendar));
    auto record = file.write();
    if (!record)
        return Failure{record.error()};
    (*collection)->index->update(*name, *record);
    // The UID has to be set before reload(), which finds the item in the record by the UID of its
    // address.
    ItemState::address(item).uid = uid;
    reload(item, **collection, *record, std::nullopt);
    return {};
}

} // namespace talvor
