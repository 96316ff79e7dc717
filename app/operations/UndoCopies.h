#pragma once

#include "core/Clock.h"
#include "planning/item/PlannedItem.h"
#include "platform/eventstore/Event.h"
#include "platform/eventstore/Reminder.h"
#include "core/Result.h"
#include "store/deleted/DeletedItem.h"

#include <QString>

#include <optional>

namespace talvor {

class EventStore;
class LinksViewModel;
class ScheduleStore;
class TravelTimeStore;

// What the checks and the copies read; all of it outlives the UndoCopies.
struct UndoCopySources {
    // Where the copies read the items' stored text.
    EventStore &store;
    LinksViewModel &links;
    ScheduleStore &schedules;
    TravelTimeStore &travelTimes;
    const Clock &clock;
};

// The two halves of a deletion that can be undone: the check, before anything is written,
// that an undo copy would bring the item back whole (the answer otherwise is the text that
// cancels the deletion), and the undo copy itself with the program's own data of the item
// (a reminder's schedule metadata, an event's travel minutes and link identity). Neither
// writes anything. Main thread only.
class UndoCopies {
public:
    using Sources = UndoCopySources;

    explicit UndoCopies(Sources sources);

    // None when the item may be deleted; a placed reminder is checked as a reminder.
    std::optional<QString> deletionCancellationReason(const PlannedItem &item);
    std::optional<QString> deletionCancellationReason(const Reminder &reminder);

    // Snapshot version 3 with the item's stored text, or 4 for an occurrence of a series (it
    // comes back on its own, from its fields). Fails with the text that cancels the deletion
    // when the stored text cannot be read or is too large to keep.
    Result<DeletedItem, QString> makeUndoCopy(const PlannedItem &item);
    Result<DeletedItem, QString> makeUndoCopy(const Reminder &reminder);

    // The most a kept item text may hold.
    static constexpr qsizetype maximumItemTextBytes = 1 << 20;

    // Whether the event is an occurrence of a series or a detached occurrence.
    static bool isOccurrence(const Event &event);

private:
    std::optional<QString> eventCancellationReason(const Event &event) const;
    Result<DeletedItem, QString> eventCopy(const Event &event) const;
    // The item's stored text, or the text that cancels the deletion.
    Result<QString, QString> storedText(const CalendarItem &item) const;
    bool linkStorageBlocked() const;
    bool hasLinks(const Event &event) const;

    Sources m_sources;
};

} // namespace talvor
