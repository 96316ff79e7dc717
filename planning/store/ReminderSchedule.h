#pragma once

#include "core/Date.h"
#include "platform/objectstore/EntityDescription.h"
#include "platform/objectstore/ManagedObject.h"

#include <QString>

#include <memory>
#include <optional>

namespace talvor {

// The planning metadata of one reminder in the local object store: how long it takes and
// where it is placed on the calendar. Rows are found by the reminder's external identifier;
// only ScheduleStore creates, changes and deletes them.
class ReminderSchedule : public ManagedObject {
public:
    using ManagedObject::ManagedObject;

    static inline const QString entityName = QStringLiteral("ReminderSchedule");
    // The entity: its attributes, their defaults (duration 0, off the calendar) and an index
    // on externalID, which is not unique: duplicates are found and merged by the store.
    static std::shared_ptr<const EntityDescription> entityDescription();

    // Never read or written by the program; kept so that the column survives.
    std::optional<QString> colorHex() const { return valueAs<QString>(ColorHex); }
    std::optional<Date> createdAt() const { return valueAs<Date>(CreatedAt); }
    // Seconds.
    double duration() const { return valueAs<double>(Duration).value_or(0); }
    // The calendar store's external identifier of the reminder; set once on insert.
    std::optional<QString> externalID() const { return valueAs<QString>(ExternalID); }
    bool isOnCalendar() const { return valueAs<bool>(IsOnCalendar).value_or(false); }
    std::optional<Date> plannedStart() const { return valueAs<Date>(PlannedStart); }
    std::optional<Date> updatedAt() const { return valueAs<Date>(UpdatedAt); }

    void setCreatedAt(std::optional<Date> date) { setOptional(CreatedAt, date); }
    void setDuration(double seconds) { setValue(Duration, seconds); }
    void setExternalID(std::optional<QString> id) { setOptional(ExternalID, id); }
    void setOnCalendar(bool onCalendar) { setValue(IsOnCalendar, onCalendar); }
    void setPlannedStart(std::optional<Date> date) { setOptional(PlannedStart, date); }
    void setUpdatedAt(std::optional<Date> date) { setOptional(UpdatedAt, date); }

private:
    // The attributes' positions in the entity.
    enum Attribute { ColorHex, CreatedAt, Duration, ExternalID, IsOnCalendar, PlannedStart, UpdatedAt };
};

} // namespace talvor
