#pragma once

#include "platform/eventstore/CalendarItem.h"

#include <memory>

namespace talvor {

// An event, or one occurrence of a repeating event.
class Event : public CalendarItem {
public:
    Event() : CalendarItem(EntityType::Event) {}

    // Shared by a series, its occurrences and its detached occurrences. Empty until saved.
    QString eventIdentifier() const;

    const std::optional<Date> &startDate() const { return m_fields->start; }
    void setStartDate(const std::optional<Date> &start) { m_fields->start = start; }
    // For an all-day event the start of the day after its last day.
    const std::optional<Date> &endDate() const { return m_fields->end; }
    void setEndDate(const std::optional<Date> &end) { m_fields->end = end; }
    bool isAllDay() const { return m_fields->allDay; }
    void setAllDay(bool allDay) { m_fields->allDay = allDay; }
    // "" for floating times (and all-day events), "UTC", or a zone identifier.
    const QString &timeZone() const { return m_fields->timeZone; }
    void setTimeZone(const QString &timeZone) { m_fields->timeZone = timeZone; }

    // NotSupported on calendars that cannot tell.
    Availability availability() const;
    void setAvailability(Availability availability) { m_fields->availability = availability; }
    EventStatus status() const { return m_fields->status; }
    void setStatus(EventStatus status) { m_fields->status = status; }

    const std::optional<Attendee> &organizer() const { return m_fields->organizer; }
    void setOrganizer(const std::optional<Attendee> &organizer) { m_fields->organizer = organizer; }
    const std::optional<StructuredLocation> &structuredLocation() const { return m_fields->structuredLocation; }
    void setStructuredLocation(const std::optional<StructuredLocation> &location) { m_fields->structuredLocation = location; }
    const QString &birthdayContactIdentifier() const { return m_fields->birthdayContactIdentifier; }

    // The original start of this occurrence; the start for a single event. None until saved.
    std::optional<Date> occurrenceDate() const;
    // An occurrence whose properties differ from its series.
    bool isDetached() const;
};

using EventPtr = std::shared_ptr<Event>;

} // namespace talvor
