/*
 * Answers an event's questions that depend on its stored address or its calendar, reaching the
 * address through `ItemState`.
 */
#include "platform/eventstore/Event.h"

#include "platform/eventstore/internal/ItemState.h"

namespace talvor {

QString Event::eventIdentifier() const
{
    const ItemAddress &address = ItemState::address(*this);
    if (!address.isStored())
        return {};
    // No recurrence suffix, unlike `calendarItemIdentifier`, so detached occurrences match their
    // series.
    return address.calendarIdentifier + QLatin1Char('/') + address.fileName;
}

Availability Event::availability() const
{
    // The calendar overrides the field here; a value set earlier stays in the fields.
    if (calendar() && calendar()->isSubscribed())
        return Availability::NotSupported;
    return m_fields->availability;
}

std::optional<Date> Event::occurrenceDate() const
{
    return ItemState::address(*this).occurrenceDate;
}

bool Event::isDetached() const
{
    return ItemState::address(*this).detached;
}

} // namespace talvor
