#pragma once

#include "platform/eventstore/Event.h"
#include "platform/eventstore/internal/RecurrenceExpander.h"
#include "platform/eventstore/Reminder.h"
#include "platform/eventstore/internal/TreeIndex.h"

namespace talvor {

// Makes the objects a store hands out from the records of its files.
class ItemFactory {
public:
    explicit ItemFactory(quint64 storeToken) : m_token(storeToken) {}

    // One occurrence of an event found by a range look-up.
    EventPtr occurrence(const Collection &collection, const FileRecord &record, const ParsedItem &item,
                        const Occurrence &occurrence) const;
    // The occurrence of a series that originally starts at `recurrenceId`: its override when
    // there is one.
    EventPtr occurrence(const Collection &collection, const FileRecord &record, const ParsedItem &item,
                        const CivilTime &recurrenceId) const;
    // The single event, the series (as its first occurrence) or the reminder.
    CalendarItemPtr item(const Collection &collection, const FileRecord &record, const ParsedItem &item) const;

private:
    void load(CalendarItem &object, const Collection &collection, const FileRecord &record, const ParsedItem &item,
              const ComponentData &data, ItemFields fields, const Occurrence *occurrence) const;

    quint64 m_token;
};

} // namespace talvor
