/*
 * Boils an event or reminder down to a JSON payload, hashes it, and joins the digest to the item's
 * identity as a revision that can later be compared or used to find the event again. The payload
 * builders feed payloadDigest, and eventRevision and reminderRevision wrap its answer. Key names,
 * the conditions for leaving a key out and the numeric values of the enums all go into the digest,
 * so changing one of them makes untouched items look edited. The remembered revisions live in a
 * cache shared by the whole process.
 */
#include "store/gateway/StoreEditorRevision.h"

#include "core/CanonicalJson.h"
#include "core/Sha256.h"
#include "platform/eventstore/EventStore.h"
#include "store/gateway/DateComponentsJson.h"
#include "store/gateway/EventRevisionCache.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <algorithm>
#include <cmath>

namespace talvor::StoreEditorRevision {
namespace {

using namespace Qt::StringLiterals;

// Milliseconds since 1970, keeping fractions.
double milliseconds(Date date)
{
    return date.unixSeconds() * 1000.0;
}

// An absent text leaves the key out while an empty one is written as "", so the two states give
// different payloads.
void insertText(QJsonObject &object, QLatin1StringView key, const std::optional<QString> &text)
{
    if (text)
        object.insert(key, *text);
}

// The store keeps "none" of some texts as an empty text.
void insertNonEmpty(QJsonObject &object, QLatin1StringView key, const QString &text)
{
    if (!text.isEmpty())
        object.insert(key, text);
}

void insertDate(QJsonObject &object, QLatin1StringView key, const std::optional<Date> &date)
{
    if (date)
        object.insert(key, milliseconds(*date));
}

// Descends into arrays and objects to any depth. JSON has no number for NaN or an infinity, so one
// such value anywhere rules out the whole payload; texts, booleans and nulls pass.
bool allNumbersFinite(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double:
        return std::isfinite(value.toDouble());
    case QJsonValue::Array:
        return std::ranges::all_of(value.toArray(), allNumbersFinite);
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // Iterating a QJsonObject this way yields the members' values, not their keys.
        return std::all_of(object.begin(), object.end(), [](const auto &member) { return allNumbersFinite(member); });
    }
    default:
        return true;
    }
}

// Without coordinates the four geographic keys are left out, which keeps such a location apart
// from one at latitude 0, longitude 0. The radius is written in both cases.
QJsonObject locationPayload(const StructuredLocation &location)
{
    QJsonObject payload;
    insertNonEmpty(payload, "title"_L1, location.title);
    if (location.geo) {
        payload.insert("latitude"_L1, location.geo->latitude);
        payload.insert("longitude"_L1, location.geo->longitude);
        payload.insert("altitude"_L1, location.geo->altitude);
        payload.insert("horizontalAccuracy"_L1, location.geo->horizontalAccuracy);
    }
    payload.insert("radius"_L1, location.radius);
    return payload;
}

// The relative offset is written even when the alarm has an absolute date, so a change to either
// shows. The key for alarms relative to the end appears just when that is true, leaving the
// payload of start-relative alarms free of it.
QJsonObject alarmPayload(const Alarm &alarm)
{
    QJsonObject payload{
        {"relativeOffset"_L1, alarm.relativeOffset},
        {"proximity"_L1, int(alarm.proximity)},
        {"type"_L1, int(alarm.type)},
    };
    insertDate(payload, "absoluteDate"_L1, alarm.absoluteDate);
    insertText(payload, "emailAddress"_L1, alarm.emailAddress);
    insertText(payload, "soundName"_L1, alarm.soundName);
    if (alarm.structuredLocation)
        payload.insert("structuredLocation"_L1, locationPayload(*alarm.structuredLocation));
    // The store also knows alarms relative to the end; a change to one must show.
    if (alarm.relativeToEnd)
        payload.insert("relativeToEnd"_L1, true);
    return payload;
}

// Keeps the order in which the rule lists its values.
QJsonArray integers(const QList<int> &values)
{
    QJsonArray array;
    for (int value : values)
        array.append(value);
    return array;
}

QJsonObject recurrencePayload(const RecurrenceRule &rule)
{
    QJsonObject payload{
        {"calendarIdentifier"_L1, rule.calendarIdentifier},
        {"frequency"_L1, int(rule.frequency)},
        {"interval"_L1, rule.interval},
        {"firstDayOfTheWeek"_L1, rule.firstDayOfTheWeek},
    };
    if (rule.daysOfTheWeek) {
        QJsonArray days;
        for (const RecurrenceDay &day : *rule.daysOfTheWeek)
            days.append(QJsonObject{{"dayOfTheWeek"_L1, int(day.dayOfTheWeek)}, {"weekNumber"_L1, day.weekNumber}});
        payload.insert("daysOfTheWeek"_L1, days);
    }
    // The table points at the rule's own optional lists instead of copying them, hence the double
    // dereference below: first the pointer, then the optional.
    const std::pair<QLatin1StringView, const std::optional<QList<int>> *> lists[] = {
        {"daysOfTheMonth"_L1, &rule.daysOfTheMonth},   {"daysOfTheYear"_L1, &rule.daysOfTheYear},
        {"weeksOfTheYear"_L1, &rule.weeksOfTheYear},   {"monthsOfTheYear"_L1, &rule.monthsOfTheYear},
        {"setPositions"_L1, &rule.setPositions},
    };
    for (const auto &[key, list] : lists) {
        // A list that is not set leaves its key out; one that is set but empty is written as an
        // empty array.
        if (*list)
            payload.insert(key, integers(**list));
    }
    // The count is written for every rule that has an end, also for one that ends on a date; the
    // date is added when there is one.
    if (rule.end) {
        insertDate(payload, "endDate"_L1, rule.end->endDate);
        payload.insert("occurrenceCount"_L1, rule.end->occurrenceCount);
    }
    return payload;
}

QJsonObject participantPayload(const Attendee &participant)
{
    QJsonObject payload{
        {"url"_L1, participant.url},
        {"status"_L1, int(participant.status)},
        {"role"_L1, int(participant.role)},
        {"type"_L1, int(participant.type)},
        {"isCurrentUser"_L1, participant.isCurrentUser},
    };
    insertNonEmpty(payload, "name"_L1, participant.name);
    return payload;
}

// Applies one of the payload builders above to each element and keeps the elements' order.
template <typename T, typename Build>
QJsonArray payloads(const QList<T> &elements, Build build)
{
    QJsonArray array;
    for (const T &element : elements)
        array.append(build(element));
    return array;
}

// Holds what events and reminders share. The time zone is passed in because each caller reads it
// from its own type.
QJsonObject commonPayload(const CalendarItem &item, const QString &timeZone)
{
    QJsonObject payload{
        {"title"_L1, item.title()},
        {"alarms"_L1, payloads(item.alarms(), alarmPayload)},
        {"recurrences"_L1, payloads(item.recurrenceRules(), recurrencePayload)},
        {"attendees"_L1, payloads(item.attendees(), participantPayload)},
    };
    insertText(payload, "location"_L1, item.location());
    insertText(payload, "notes"_L1, item.notes());
    insertNonEmpty(payload, "url"_L1, item.url());
    insertNonEmpty(payload, "timeZoneIdentifier"_L1, timeZone);
    // The calendar enters by identifier alone: moving the item to another calendar changes the
    // payload, renaming the calendar does not.
    if (item.calendar())
        payload.insert("calendarIdentifier"_L1, item.calendar()->identifier);
    return payload;
}

std::optional<QJsonObject> eventPayload(const Event &event)
{
    // A single event has no occurrence date of its own; its start stands for it.
    const std::optional<Date> occurrence = event.occurrenceDate() ? event.occurrenceDate() : event.startDate();
    // Must come before the payload is built, which dereferences all three dates unchecked.
    if (!event.startDate() || !event.endDate() || !occurrence)
        return std::nullopt;
    QJsonObject payload{
        {"common"_L1, commonPayload(event, event.timeZone())},
        {"startDate"_L1, milliseconds(*event.startDate())},
        {"endDate"_L1, milliseconds(*event.endDate())},
        {"isAllDay"_L1, event.isAllDay()},
        {"availability"_L1, int(event.availability())},
        {"status"_L1, int(event.status())},
        {"isDetached"_L1, event.isDetached()},
        {"occurrenceDate"_L1, milliseconds(*occurrence)},
    };
    if (event.organizer())
        payload.insert("organizer"_L1, participantPayload(*event.organizer()));
    insertNonEmpty(payload, "birthdayContactIdentifier"_L1, event.birthdayContactIdentifier());
    if (event.structuredLocation())
        payload.insert("structuredLocation"_L1, locationPayload(*event.structuredLocation()));
    return payload;
}

// Unlike an event, a reminder may lack its dates; absent ones just leave their keys out, so there
// is always a payload.
QJsonObject reminderPayload(const Reminder &reminder)
{
    QJsonObject payload{
        {"common"_L1, commonPayload(reminder, reminder.timeZone())},
        {"isCompleted"_L1, reminder.isCompleted()},
        {"priority"_L1, reminder.priority()},
    };
    if (reminder.startDateComponents())
        payload.insert("startDateComponents"_L1, dateComponentsJson(*reminder.startDateComponents()));
    if (reminder.dueDateComponents())
        payload.insert("dueDateComponents"_L1, dateComponentsJson(*reminder.dueDateComponents()));
    insertDate(payload, "completionDate"_L1, reminder.completionDate());
    return payload;
}

// Turns an empty identifier into an absent one, so that a revision never carries "" as an external
// identifier.
std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

// The check for finite numbers has to precede the encoding, since canonicalJson is given the
// payload as it is.
std::optional<QString> payloadDigest(const QJsonObject &payload)
{
    if (!allNumbersFinite(payload))
        return std::nullopt;
    const QByteArray digest = QCryptographicHash::hash(canonicalJson(payload), QCryptographicHash::Sha256);
    return sha256HexBytes(digest).join(QString());
}

std::optional<ExternalEditRevision> eventRevision(const Event &event)
{
    const std::optional<QJsonObject> payload = eventPayload(event);
    // A missing payload and a missing digest both end up as an empty optional, so one test below
    // covers the two.
    const std::optional<QString> digest = payload ? payloadDigest(*payload) : std::nullopt;
    if (!digest)
        return std::nullopt;
    const QString eventIdentifier = event.eventIdentifier();
    ExternalEditRevision revision;
    revision.kind = ExternalEditRevision::Kind::Event;
    // An event with no event identifier yet is named by its calendar item identifier instead.
    revision.identifier = eventIdentifier.isEmpty() ? event.calendarItemIdentifier() : eventIdentifier;
    revision.externalIdentifier = nonEmpty(event.externalIdentifier());
    revision.lastModifiedDate = event.lastModifiedDate();
    revision.digest = *digest;
    // Setting the occurrence date is what makes findEvent search a time window; without it the
    // event is looked up by identifier directly. A single event therefore must not get one here.
    if (event.hasRecurrenceRules() || event.isDetached())
        revision.occurrenceDate = event.occurrenceDate();
    if (event.calendar())
        revision.calendarIdentifier = event.calendar()->identifier;
    // Calendar and start date stand outside the digest as well, because findEvent needs them to
    // narrow its search.
    revision.startDate = event.startDate();
    return revision;
}

// Leaves occurrence, calendar and start unset: a reminder is found again by its identifier alone.
std::optional<ExternalEditRevision> reminderRevision(const Reminder &reminder)
{
    const std::optional<QString> digest = payloadDigest(reminderPayload(reminder));
    if (!digest)
        return std::nullopt;
    ExternalEditRevision revision;
    revision.kind = ExternalEditRevision::Kind::Reminder;
    revision.identifier = reminder.calendarItemIdentifier();
    revision.externalIdentifier = nonEmpty(reminder.externalIdentifier());
    revision.lastModifiedDate = reminder.lastModifiedDate();
    revision.digest = *digest;
    return revision;
}

// The cache gets a function instead of a finished revision, so the payload need not be built and
// hashed for events nobody asks about.
void rememberRevision(const EventPtr &event)
{
    EventRevisionCache::shared().remember(event, [](const Event &as) { return eventRevision(as); });
}

// The stored revision goes first because one worked out now would include edits made to the object
// since it was remembered.
std::optional<ExternalEditRevision> rememberedRevision(const EventPtr &event)
{
    if (!event)
        return std::nullopt;
    if (std::optional<ExternalEditRevision> remembered = EventRevisionCache::shared().revision(event))
        return remembered;
    return eventRevision(*event);
}

EventPtr findEvent(const ExternalEditRevision &revision, EventStore &store)
{
    if (!revision.occurrenceDate)
        return store.event(revision.identifier);
    // If the calendar has gone there is nothing to search, and the answer is none without querying
    // any events.
    if (!revision.calendarIdentifier || !store.calendar(*revision.calendarIdentifier))
        return nullptr;
    const std::optional<DateInterval> window = revision.lookupInterval();
    if (!window)
        return nullptr;
    EventPtr match;
    for (const EventPtr &event : store.events(window->start, window->end, {*revision.calendarIdentifier})) {
        // Occurrences of a series share their identifier, so the occurrence date has to agree too.
        // Events with an empty identifier are skipped, otherwise an empty one in the revision
        // would match them.
        if (event->eventIdentifier().isEmpty() || event->eventIdentifier() != revision.identifier
            || event->occurrenceDate() != revision.occurrenceDate)
            continue;
        // A second match makes the revision ambiguous, and giving back either event could let the
        // caller change the wrong one. This is why the loop runs on after the first match instead
        // of returning it.
        if (match)
            return nullptr;
        match = event;
    }
    return match;
}

} // namespace talvor::StoreEditorRevision
