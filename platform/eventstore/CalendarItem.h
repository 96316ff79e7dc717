#pragma once

#include "platform/eventstore/ItemAddress.h"
#include "platform/eventstore/ItemFields.h"
#include "platform/eventstore/StoreCalendar.h"

#include <QList>
#include <QSharedData>
#include <QString>

#include <memory>
#include <optional>

namespace talvor {

class ItemState;

// What events and reminders share. Items are shared objects: a store hands out new objects
// on every read, and a save writes back only the properties changed on the object since it
// was read. Copies of an object, and its fields as read, share one copy of the fields until
// one of them is written: a setter copies them first (copy on write).
class CalendarItem {
public:
    virtual ~CalendarItem() = default;

    EntityType entityType() const { return m_type; }

    // The store's own name of the item: the calendar's identifier and the file name; a
    // detached occurrence adds its recurrence identifier. Empty until saved.
    QString calendarItemIdentifier() const;
    // The UID, the same in every calendar that holds a copy and across rewrites.
    QString externalIdentifier() const { return m_address.uid; }

    // The calendar the item is in, or goes to on the next save.
    const std::optional<StoreCalendar> &calendar() const { return m_calendar; }
    void setCalendar(const StoreCalendar &calendar) { m_calendar = calendar; }

    const QString &title() const { return m_fields->title; }
    void setTitle(const QString &title) { m_fields->title = title; }
    const std::optional<QString> &location() const { return m_fields->location; }
    void setLocation(const std::optional<QString> &location) { m_fields->location = location; }
    const std::optional<QString> &notes() const { return m_fields->notes; }
    void setNotes(const std::optional<QString> &notes) { m_fields->notes = notes; }
    // The absolute text of the item's URL; empty without one.
    const QString &url() const { return m_fields->url; }
    void setUrl(const QString &url) { m_fields->url = url; }

    const QList<Alarm> &alarms() const { return m_fields->alarms; }
    void setAlarms(const QList<Alarm> &alarms) { m_fields->alarms = alarms; }
    void addAlarm(const Alarm &alarm) { m_fields->alarms.append(alarm); }
    void removeAlarm(qsizetype index) { m_fields->alarms.removeAt(index); }

    const QList<RecurrenceRule> &recurrenceRules() const { return m_fields->rules; }
    void setRecurrenceRules(const QList<RecurrenceRule> &rules) { m_fields->rules = rules; }
    bool hasRecurrenceRules() const { return !m_fields->rules.isEmpty(); }

    const QList<Attendee> &attendees() const { return m_fields->attendees; }
    void setAttendees(const QList<Attendee> &attendees) { m_fields->attendees = attendees; }

    std::optional<Date> creationDate() const { return m_address.creationDate; }
    std::optional<Date> lastModifiedDate() const { return m_address.lastModifiedDate; }

    bool isNew() const { return !m_address.isStored(); }
    // Whether a property or the calendar changed since the object was read or saved.
    bool hasChanges() const;

    const ItemFields &fields() const { return *m_fields; }

protected:
    explicit CalendarItem(EntityType type) : m_type(type) {}
    CalendarItem(const CalendarItem &) = default;

    // The fields with the count of the holders that share them.
    struct SharedFields : QSharedData, ItemFields {
        SharedFields() = default;
        explicit SharedFields(ItemFields fields) : ItemFields(std::move(fields)) {}
    };
    using FieldsPointer = QSharedDataPointer<SharedFields>;

    // Written only through its non-const access, which takes a copy of its own first.
    FieldsPointer m_fields {new SharedFields};

private:
    friend class ItemState;

    EntityType m_type;
    // Only ever replaced whole.
    FieldsPointer m_base {m_fields};
    ItemAddress m_address;
    std::optional<StoreCalendar> m_calendar;
};

using CalendarItemPtr = std::shared_ptr<CalendarItem>;

} // namespace talvor
