/*
 * Checks whether a calendar item can be deleted with a complete undo, and builds the DeletedItem
 * snapshot for that undo. A planned item is sent down a reminder path or an event path, and both
 * paths read links, schedules, travel times and stored text from the same sources. The copying
 * half does not repeat the checks, so a successful copy alone does not show that the item can be
 * restored: ask for the cancellation reason first, then make the copy, then delete. Refusals come
 * back as localized text ready to show.
 */
#include "app/operations/UndoCopies.h"

#include "core/LocalizedText.h"
#include "links/model/LinksViewModel.h"
#include "planning/store/ScheduleStore.h"
#include "planning/store/TravelTimeStore.h"
#include "platform/eventstore/EventStore.h"
#include "store/gateway/EventLinkIdentity.h"
#include "core/SlotMarker.h"

#include <QUuid>

namespace talvor {
namespace {

// Keeps "no value" apart from an empty string in the copy. For the external identifier this also
// means an empty one is never used as a key for the schedule or travel time lookups.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

QString linkStorageUnavailable()
{
    return localized(u"Удаление отменено: локальное хранилище связей недоступно, поэтому Talvor не может доказать, "
                     u"что Undo будет полным.",
                     u"Deletion was cancelled because local link storage is unavailable, so Talvor can't prove that "
                     u"Undo would be complete.");
}

} // namespace

UndoCopies::UndoCopies(Sources sources) : m_sources(sources) {}

bool UndoCopies::isOccurrence(const Event &event)
{
    // Either sign is enough, so a detached occurrence counts even when it carries no recurrence
    // rules itself.
    return event.hasRecurrenceRules() || event.isDetached();
}

bool UndoCopies::linkStorageBlocked() const
{
    const std::optional<LocalStoreIssue> &issue = m_sources.links.storageIssue();
    // An issue that still allows writes does not stop a deletion; only one that blocks them does.
    return issue && issue->blocksWrites;
}

// Looks under up to two keys, the plain external identifier and the encoded link identity, and in
// both directions for each. That is at most four lookups, and the first link found ends the
// search. An event with neither key counts as having no links.
bool UndoCopies::hasLinks(const Event &event) const
{
    QStringList keys;
    if (!event.externalIdentifier().isEmpty())
        keys.append(event.externalIdentifier());
    if (const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(event))
        keys.append(identity->encoded());
    for (const QString &key : std::as_const(keys)) {
        if (!m_sources.links.outgoingLinks(LinkObjectType::Event, key).isEmpty() ||
            !m_sources.links.incomingLinks(LinkObjectType::Event, key).isEmpty())
            return true;
    }
    return false;
}

std::optional<QString> UndoCopies::deletionCancellationReason(const PlannedItem &item)
{
    if (const PlannedItem::ReminderCase *placed = item.asReminder())
        return deletionCancellationReason(*placed->reminder);
    // An item that is not a reminder is taken to be an event, so asEvent() is dereferenced without
    // a test.
    return eventCancellationReason(*item.asEvent()->event);
}

// The order of the tests decides which text is shown: blocked link storage first, then a schedule
// store that cannot answer, and the general refusal last.
std::optional<QString> UndoCopies::deletionCancellationReason(const Reminder &reminder)
{
    if (linkStorageBlocked())
        return linkStorageUnavailable();
    // Worked out here but used only at the end, so a schedule store failure is reported even for a
    // reminder that would be refused anyway.
    const bool restorable =
        reminder.attendees().isEmpty() && !reminder.hasRecurrenceRules() && alarmsAreRestorable(reminder);
    const QString externalID = reminder.externalIdentifier();
    if (!externalID.isEmpty()) {
        // The answer itself does not matter: the call proves the schedule store can be used.
        if (const auto contained = m_sources.schedules.containsSchedule(externalID); !contained)
            return localizedFormat(u"Удаление отменено: Talvor не смог безопасно проверить локальное расписание (%@).",
                                   u"Deletion was cancelled because Talvor couldn't safely verify local scheduling "
                                   u"data (%@).",
                                   {contained.error().description()});
    }
    // The external identifier is required because makeUndoCopy finds the reminder's schedule by
    // it; without one the copy would carry no schedule. Links that have not loaded yet also refuse
    // the deletion.
    if (restorable && !externalID.isEmpty() && m_sources.links.hasLoaded())
        return std::nullopt;
    return localized(u"Удаление отменено: Talvor не сможет без потерь восстановить все поля, расписание или связи "
                     u"этого напоминания. Удалите его в приложении напоминаний.",
                     u"Deletion was cancelled because Talvor couldn't losslessly restore all fields, scheduling "
                     u"metadata, or links for this reminder. Delete it in your reminders app.");
}

std::optional<QString> UndoCopies::eventCancellationReason(const Event &event) const
{
    if (linkStorageBlocked())
        return linkStorageUnavailable();
    // Recurrence is not tested here, unlike for reminders: an occurrence may pass and is then
    // copied as a standalone event. Missing notes are parsed as empty text.
    const bool restorable = event.attendees().isEmpty() && !event.organizer() &&
        !parseSlotMarker(event.notes().value_or(QString())).slotIdentifier && alarmsAreRestorable(event) &&
        !event.structuredLocation();
    // Comes before the general refusal, so a linked occurrence gets this advice even if it also
    // has guests. Finding no links settles nothing yet, because the next test still demands that
    // the links have loaded.
    if (isOccurrence(event) && hasLinks(event))
        return localized(u"Это повторение связано с другими записями. Сначала уберите связи: восстановление отдельной "
                         u"копией не вернёт её в исходную серию.",
                         u"This occurrence has links to other items. Remove the links first: restoring a separate "
                         u"copy will not rejoin the original series.");
    if (restorable && m_sources.links.hasLoaded() && !event.externalIdentifier().isEmpty())
        return std::nullopt;
    return localized(u"Удаление отменено: Talvor не сможет без потерь восстановить участников, повтор, будильник, "
                     u"геопозицию, время в пути или связи этого события. Удалите его в приложении календаря.",
                     u"Deletion was cancelled because Talvor couldn't losslessly restore this event's guests, "
                     u"recurrence, alarm, mapped location, travel time, or links. Delete it in your calendar app.");
}

Result<QString, QString> UndoCopies::storedText(const CalendarItem &item) const
{
    const Result<QByteArray, StoreError> text = m_sources.store.itemText(item);
    if (!text)
        return Failure{localizedFormat(u"Удаление отменено: Talvor не смог прочитать сохранённый элемент для Undo (%@).",
                                       u"Deletion was cancelled because Talvor couldn't read the stored item for "
                                       u"Undo (%@).",
                                       {text.error().description()})};
    // The size is measured in bytes before decoding, and the limit itself is allowed: 1048576
    // bytes pass, 1048577 are refused.
    if (text->size() > maximumItemTextBytes)
        return Failure{localized(u"Удаление отменено: элемент слишком велик для копии Undo. Удалите его в приложении "
                                 u"календаря.",
                                 u"Deletion was cancelled because the item is too large for an Undo copy. Delete it "
                                 u"in your calendar app.")};
    return QString::fromUtf8(*text);
}

Result<DeletedItem, QString> UndoCopies::makeUndoCopy(const PlannedItem &item)
{
    if (const PlannedItem::ReminderCase *placed = item.asReminder())
        return makeUndoCopy(*placed->reminder);
    return eventCopy(*item.asEvent()->event);
}

Result<DeletedItem, QString> UndoCopies::makeUndoCopy(const Reminder &reminder)
{
    // Read before anything else, so an unreadable or oversized item fails without a half-filled
    // copy.
    Result<QString, QString> text = storedText(reminder);
    if (!text)
        return Failure{text.error()};
    DeletedItem copy;
    // The copy gets an id of its own; the item's identity in the store is kept separately in
    // originalExternalID.
    copy.id = QUuid::createUuid();
    copy.deletedAt = m_sources.clock.now();
    copy.snapshotVersion = 3;
    copy.kind = DeletedItem::Kind::Reminder;
    copy.title = reminder.title();
    if (reminder.calendar())
        copy.calendarID = reminder.calendar()->identifier;
    copy.notes = reminder.notes().value_or(QString());
    copy.originalExternalID = nonEmpty(reminder.externalIdentifier());
    copy.dueComponents = reminder.dueDateComponents();
    // The due date is derived from the components, so a reminder without them has neither.
    copy.due = copy.dueComponents ? copy.dueComponents->date() : std::nullopt;
    // Null both when the reminder has no external identifier and when the store holds no schedule
    // for it. The three schedule fields then keep their defaults, and hasScheduleMetadata tells
    // that case from a schedule that was really there.
    const std::shared_ptr<ReminderSchedule> schedule =
        copy.originalExternalID ? m_sources.schedules.schedule(*copy.originalExternalID) : nullptr;
    if (schedule) {
        copy.plannedStart = schedule->plannedStart();
        copy.duration = schedule->duration();
        copy.isOnCalendar = schedule->isOnCalendar();
    }
    copy.restorableFields = RestorableFields::of(reminder);
    copy.hasScheduleMetadata = schedule != nullptr;
    copy.itemText = std::move(*text);
    return copy;
}

Result<DeletedItem, QString> UndoCopies::eventCopy(const Event &event) const
{
    const bool occurrence = isOccurrence(event);
    DeletedItem copy;
    // An occurrence never asks for its stored text, so neither a read failure nor the size limit
    // can cancel its copy; it depends entirely on the fields filled in below.
    if (!occurrence) {
        Result<QString, QString> text = storedText(event);
        if (!text)
            return Failure{text.error()};
        copy.itemText = std::move(*text);
    }
    copy.id = QUuid::createUuid();
    copy.deletedAt = m_sources.clock.now();
    copy.snapshotVersion = occurrence ? 4 : 3;
    copy.kind = DeletedItem::Kind::Event;
    copy.title = event.title();
    if (event.calendar())
        copy.calendarID = event.calendar()->identifier;
    copy.notes = event.notes().value_or(QString());
    copy.originalExternalID = nonEmpty(event.externalIdentifier());
    copy.start = event.startDate();
    copy.end = event.endDate();
    copy.isAllDay = event.isAllDay();
    copy.location = event.location();
    copy.url = nonEmpty(event.url());
    // Kept as the enum's number, so renumbering its values would change the meaning of copies that
    // hold the old ones.
    copy.availabilityRaw = qint64(event.availability());
    copy.travelMinutes = m_sources.travelTimes.minutes(copy.originalExternalID);
    copy.timeZoneIdentifier = nonEmpty(event.timeZone());
    copy.restorableFields = RestorableFields::of(event);
    // The same encoded form that hasLinks searches by. The key stays unset when the event yields
    // no link identity.
    if (const std::optional<EventLinkIdentity> identity = EventLinkIdentity::of(event))
        copy.originalEventLinkKey = identity->encoded();
    if (occurrence)
        copy.restoredAsStandaloneOccurrence = true;
    return copy;
}

} // namespace talvor
