/*
 * Puts the edited copy's values onto the store's objects and leaves saving to the caller. The
 * event form of `write` goes through the plain fields, then the guests, the alert and the
 * recurrence, and answers the span to save with; the reminder form covers fewer fields and has no
 * span to answer. Both share small helpers that compare before they set. The calendar has to be
 * written before the guests, because `writeGuests` reads the account's own addresses from the
 * event's calendar.
 */
#include "planning/edittarget/EditTargetWriter.h"

#include "core/GuestAddress.h"
#include "store/gateway/StoreGateway.h"
#include "core/SlotMarker.h"

#include <QUrl>

#include <algorithm>

namespace talvor::EditTargetWriter {
namespace {

// The title the copy showed when built from this object: the store's "Untitled" is not a
// title to write back.
void writeTitle(const EditTarget &target, const PlannedItem &shown, CalendarItem &item)
{
    if (target.title != shown.title())
        item.setTitle(target.title);
}

void writeCalendar(const std::optional<StoreCalendar> &calendar, CalendarItem &item)
{
    // Calendars are compared by identifier alone, so a calendar that differs only in its other
    // fields does not count as a move.
    if (calendar && (!item.calendar() || item.calendar()->identifier != calendar->identifier))
        item.setCalendar(*calendar);
}

void writeText(const QString &text, const std::optional<QString> &stored, CalendarItem &item,
               void (CalendarItem::*set)(const std::optional<QString> &))
{
    // A missing stored text and an empty one compare equal here, so an untouched empty field sets
    // nothing; a text the user cleared is stored as none, not as "".
    if (text != stored.value_or(QString()))
        (item.*set)(text.isEmpty() ? std::nullopt : std::optional(text));
}

void writeAlert(const EditTarget &target, CalendarItem &item)
{
    if (target.alertMinutes != target.loadedAlertMinutes)
        StoreGateway::setAlarm(target.alertMinutes, item);
}

bool listsGuest(const EditTarget &target, const QString &address)
{
    // Composed form makes "é" typed as one character equal to "e" plus a combining accent. Letter
    // case still counts.
    const QString wanted = address.normalized(QString::NormalizationForm_C);
    return std::any_of(target.invitees.begin(), target.invitees.end(), [&](const EditTarget::Invitee &invitee) {
        return invitee.email.normalized(QString::NormalizationForm_C) == wanted;
    });
}

} // namespace

void writeGuests(const EditTarget &target, Event &event)
{
    const StoreSource source = event.calendar() ? event.calendar()->source : StoreSource{};
    QList<Attendee> attendees;
    QStringList kept;
    // First pass: stored attendees that stay are copied whole and in their stored order, which
    // keeps the details the copy does not hold.
    for (const Attendee &attendee : event.attendees()) {
        const std::optional<QString> address = guestAddress(attendee.url);
        if (attendee.isCurrentUser || !address || listsGuest(target, *address)) {
            attendees.append(attendee);
            // Includes the user's own address, so listing oneself as a guest does not add a second
            // entry in the next pass.
            if (address)
                kept.append(address->normalized(QString::NormalizationForm_C));
        }
    }
    for (const EditTarget::Invitee &invitee : target.invitees) {
        if (kept.contains(invitee.email.normalized(QString::NormalizationForm_C)))
            continue;
        Attendee guest;
        guest.url = u"mailto:"_qs + invitee.email;
        guest.status = ParticipantStatus::Pending;
        guest.isCurrentUser = source.isOwnAddress(guest.url);
        attendees.append(guest);
    }
    // With no guest added or removed the rebuilt list equals the stored one, and the setter is not
    // called.
    if (attendees != event.attendees())
        event.setAttendees(attendees);
    if (!target.invitees.isEmpty() && !event.organizer() && !source.ownAddresses.isEmpty()) {
        Attendee organizer;
        organizer.url = u"mailto:"_qs + source.ownAddresses.first();
        organizer.isCurrentUser = true;
        event.setOrganizer(organizer);
    }
}

Span write(const EditTarget &target, const EventPtr &event, const std::optional<StoreCalendar> &calendar,
           const CivilCalendar &civil)
{
    writeTitle(target, PlannedItem::event(event), *event);
    event->setAllDay(target.isAllDay);
    event->setStartDate(target.start);
    event->setEndDate(target.end);
    writeCalendar(calendar, *event);
    if (target.availability != target.loadedAvailability)
        event->setAvailability(target.availability);
    writeText(target.location, event->location(), *event, &CalendarItem::setLocation);
    if (target.url != event->url())
        event->setUrl(QUrl(target.url, QUrl::StrictMode).isValid() ? target.url : QString());

    // The stored notes are split into visible text and marker because the copy holds them apart. A
    // change in either part writes both back together, so editing the text does not lose the
    // marker.
    const SlotMarker stored = parseSlotMarker(event->notes().value_or(QString()));
    if (stored.notes != target.notes || stored.slotIdentifier != target.slotMarker) {
        const QString notes = appendSlotMarker(target.notes, target.slotMarker);
        event->setNotes(notes.isEmpty() ? std::nullopt : std::optional(notes));
    }
    writeGuests(target, *event);
    writeAlert(target, *event);

    if (!target.recurrenceChanged(civil))
        return target.span;
    // Read before the rules are replaced, since the answer below depends on whether the event
    // repeated until now: a single event made weekly keeps the copy's span, a weekly one made
    // daily gets the future events.
    const bool repeats = event->hasRecurrenceRules();
    if (const std::optional<RecurrenceRule> rule = target.makeRecurrenceRule()) {
        event->setRecurrenceRules({*rule});
    } else if (repeats) {
        // "None" on a series ends it with this occurrence rather than dropping its rule.
        RecurrenceRule ended = event->recurrenceRules().first();
        ended.end = RecurrenceEnd::byDate(target.start);
        event->setRecurrenceRules({ended});
    } else {
        event->setRecurrenceRules({});
    }
    return repeats ? Span::FutureEvents : target.span;
}

void write(const EditTarget &target, const ReminderPtr &reminder, const std::optional<StoreCalendar> &list,
           const CivilCalendar &calendar)
{
    // The start and the zero duration only complete the item; `title()` reads neither.
    writeTitle(target, PlannedItem::reminder(reminder, target.start, 0), *reminder);
    writeText(target.notes, reminder->notes(), *reminder, &CalendarItem::setNotes);
    writeCalendar(list, *reminder);
    const std::optional<DateComponents> due = target.reminderDueComponents(calendar);
    if (due != reminder->dueDateComponents())
        reminder->setDueDateComponents(due);
    writeAlert(target, *reminder);
}

} // namespace talvor::EditTargetWriter
