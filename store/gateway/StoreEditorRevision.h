#pragma once

#include "platform/eventstore/Event.h"
#include "platform/eventstore/Reminder.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace talvor {

class EventStore;

// The revisions of events and reminders of the calendar store: a SHA-256 over the canonical
// JSON of what an editor can change, beside the item's identity and last-modified date, and
// the process-wide cache of the revisions that fetched event objects had.
namespace StoreEditorRevision {

// None when the payload cannot be encoded (a number that is not finite) or lacks its start,
// end or occurrence date.
std::optional<ExternalEditRevision> eventRevision(const Event &event);
std::optional<ExternalEditRevision> reminderRevision(const Reminder &reminder);

// The digest of a payload; none when it holds a number that is not finite.
std::optional<QString> payloadDigest(const QJsonObject &payload);

// Stores the revision `event` has now under that object (worked out when first asked for);
// nothing when it has none.
void rememberRevision(const EventPtr &event);
// The revision stored for the object, else the one it has now (not stored).
std::optional<ExternalEditRevision> rememberedRevision(const EventPtr &event);

// The event of `store` that a revision names: by identifier for a single event; for a
// repeating or detached one, the one event of its calendar within a day of its start (or
// occurrence date) with its identifier and occurrence date. None when none or several match.
EventPtr findEvent(const ExternalEditRevision &revision, EventStore &store);

} // namespace StoreEditorRevision

} // namespace talvor
