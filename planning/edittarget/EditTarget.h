#pragma once

#include "core/CivilCalendar.h"
#include "core/Date.h"
#include "planning/item/PlannedItem.h"
#include "platform/eventstore/Attendee.h"
#include "platform/eventstore/DateComponents.h"
#include "platform/eventstore/RecurrenceRule.h"
#include "platform/eventstore/StoreTypes.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace talvor {

class StoreGateway;
class TravelTimeStore;

// What building an edit target reads beside the item.
struct EditTargetSources {
    // Re-finds an event in the store first, when given.
    StoreGateway *storeGateway = nullptr;
    // The event's travel time, when given.
    const TravelTimeStore *travelTimes = nullptr;
    // The user's calendar, for the recurrence test.
    CivilCalendar calendar;
};

// The editable copy of one event or reminder, or of a new event. A plain value: every holder
// has its own copy. Beside the editable fields it keeps the values it was built with for the
// fields a save may only write when the user changed them (alert, recurrence, availability,
// a reminder's due date), the revision of the item at that moment, and whether the item's
// recurrence fits the simple repeat choices at all.
struct EditTarget {
    struct Invitee {
        enum class Status { Pending, Accepted, Declined, Tentative };

        QString email;
        Status status = Status::Pending;

        // Unknown, delegated, completed and in-process answers read as pending.
        static Status statusOf(ParticipantStatus status);

        bool operator==(const Invitee &) const = default;
    };

    enum class RecurrenceFreq { None, Daily, EveryN, Weekly, Monthly };

    // What a recurrence rule means in the repeat choices.
    struct RecurrenceChoice {
        RecurrenceFreq recurrence = RecurrenceFreq::None;
        int interval = 2;
        std::optional<Date> end;

        bool operator==(const RecurrenceChoice &) const = default;
    };

    using Sources = EditTargetSources;

    // A fresh identity for every copy built.
    QUuid id = QUuid::createUuid();
    // None for a new event.
    std::optional<PlannedItem> item;
    QString title;
    // For a reminder its planned start, and that start plus its planned duration.
    Date start;
    Date end;
    // The event calendar or reminder list.
    std::optional<QString> calendarID;
    bool isAllDay = false;
    Availability availability = Availability::Busy;
    QString location;
    // The absolute text of the item's URL.
    QString url;
    // Without the slot marker.
    QString notes;
    // Minutes before the start of the one alert shown.
    std::optional<int> alertMinutes;
    std::optional<int> travelMinutes;
    QList<Invitee> invitees;
    // The slot identifier of a marker at the end of the event's notes: a meeting already sent.
    std::optional<QString> slotMarker;
    bool sendInvitations = false;
    RecurrenceFreq recurrence = RecurrenceFreq::None;
    // The day interval of the every-N-days choice.
    int recurrenceInterval = 2;
    std::optional<Date> recurrenceEnd;
    std::optional<int> loadedAlertMinutes;
    RecurrenceFreq loadedRecurrence = RecurrenceFreq::None;
    int loadedRecurrenceInterval = 2;
    std::optional<Date> loadedRecurrenceEnd;
    Availability loadedAvailability = Availability::Busy;
    // `start` as built; none for a new event.
    std::optional<Date> loadedStart;
    // A reminder's due date components as built, and the date they give.
    std::optional<DateComponents> dueComponents;
    std::optional<Date> dueDate;
    std::optional<ExternalEditRevision> revision;
    // The event has recurrence rules or is a detached occurrence.
    bool isRecurring = false;
    bool isDetached = false;
    // The repeat choices may change this item's recurrence.
    bool recurrenceEditable = true;
    Span span = Span::ThisEvent;

    // The copy of an event or a reminder placed in time. Never fails: what cannot be read
    // keeps its default.
    static EditTarget of(const PlannedItem &item, const Sources &sources = {});

    // The rule to store for the repeat choice, or none. A reminder copy without a due date to
    // write gets no rule.
    std::optional<RecurrenceRule> makeRecurrenceRule() const;
    // The repeat choice of an item's first rule.
    static RecurrenceChoice parseRecurrenceRule(const std::optional<RecurrenceRule> &rule);
    // Whether the repeat choice differs from the one built. A weekly or monthly series whose
    // stored rule names its weekday or day of the month changes too when the start moves to
    // another weekday or day (in `calendar`, the user's): the rule is then written again from
    // the new start.
    bool recurrenceChanged(const CivilCalendar &calendar) const;
    // The due date components to store for a reminder: the ones loaded while the start is the
    // loaded start (or the loaded due date), else minute components of `start` in the zone
    // of `calendar`.
    std::optional<DateComponents> reminderDueComponents(const CivilCalendar &calendar = {}) const;

private:
    // Whether a save keeps the due components as loaded.
    bool keepsLoadedDue() const;
    // Whether the start moved off the weekday or day of the month the stored rule names.
    bool startLeftStoredRuleDay(const CivilCalendar &calendar) const;
};

// Whether the rules can be represented by the repeat choices for an item starting at `start`:
// no rule, or one rule that does not end after a count and is daily every 1 to 60 days,
// weekly every week (on the start's weekday at most), or monthly every month (on the start's
// day at most).
bool recurrenceIsSimple(const QList<RecurrenceRule> &rules, Date start, const CivilCalendar &calendar);

} // namespace talvor
