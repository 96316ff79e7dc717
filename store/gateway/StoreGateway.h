#pragma once

#include "core/Clock.h"
#include "core/Result.h"
#include "diagnostics/DiagnosticVocabulary.h"
#include "platform/eventstore/DateComponents.h"
#include "platform/eventstore/EventStore.h"
#include "store/gateway/EventIdentityJournal.h"
#include "store/gateway/StoreGatewayError.h"
#include "store/gateway/EventLookupHints.h"
#include "store/gateway/EventResolver.h"
#include "store/gateway/ExternalEditRevision.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace talvor {

class DiagnosticsCenter;

// The one way into the calendar-and-reminder store: access, every read and write of events,
// reminders, calendars and lists, the revision checks before an edit or a deletion, and the
// resolution of event identities. It hands out the store's own objects and keeps no copies.
// The synchronous calls run on the caller's thread; the diagnostics that follow user writes
// are recorded on the diagnostics center's thread afterwards.
class StoreGateway : public QObject {
    Q_OBJECT
    Q_PROPERTY(talvor::StoreGateway::Access calendarAccess READ calendarAccess NOTIFY calendarAccessChanged)
    Q_PROPERTY(talvor::StoreGateway::Access reminderAccess READ reminderAccess NOTIFY reminderAccessChanged)

public:
    // Write-only and every other status but full access count as denied.
    enum class Access { NotDetermined, FullAccess, Denied };
    Q_ENUM(Access)

    struct RevisionCheck {
        enum class Outcome { Unchanged, Deleted, Changed };
        Outcome outcome = Outcome::Changed;
        // The item as the store holds it now; only when unchanged.
        CalendarItemPtr item;
    };

    // `storeOptions` choose the tree, the access and the clock (the program's own by default).
    explicit StoreGateway(DiagnosticsCenter &diagnostics, EventStore::Options storeOptions = {},
                             QObject *parent = nullptr);
    ~StoreGateway() override;

    EventStore &store() { return *m_store; }
    EventIdentityJournal &identityJournal() { return m_identityJournal; }
    // Saved at most once a second; what waits is saved when the service is destroyed at quit.
    EventLookupHints &lookupHints() { return m_lookupHints; }

    Access calendarAccess() const { return m_calendarAccess; }
    Access reminderAccess() const { return m_reminderAccess; }
    // Whether both calendar and reminder access are full.
    bool hasFullAccess() const
    {
        return m_calendarAccess == Access::FullAccess && m_reminderAccess == Access::FullAccess;
    }
    static Access accessOf(AuthorizationStatus status);

    // When the store was last reset; its users that reset it themselves set it too.
    Date lastReset() const { return m_lastReset; }
    void setLastReset(Date date) { m_lastReset = date; }

    // --- Access ---------------------------------------------------------------------------
    // Reads the current authorisation of events and of reminders.
    void refreshAccess();
    // Asks for full access to events, then to reminders, and records the outcome.
    QCoro::Task<> requestAccess();
    // Drops the store's cached state, at most once per 0.2 seconds.
    void resetStore();

    // --- Reads ----------------------------------------------------------------------------
    // Events of all calendars overlapping the range, indexed; empty without full access.
    QList<EventPtr> events(Date from, Date to);
    // The spans of the timed events of all calendars but the left-out ones overlapping the
    // range, in no order, without making event objects; empty without full access.
    QList<std::pair<Date, Date>> busyTimes(Date from, Date to, const QSet<QString> &leftOutCalendars);
    // Every reminder of every list; empty without full access.
    QCoro::Task<QList<ReminderPtr>> allReminders();
    // Every reminder, read only while the store reports full access before and after the
    // fetch (ReadUnavailable 1 and 2 otherwise), so an empty list is a real answer.
    QCoro::Task<Result<QList<ReminderPtr>, StoreGatewayError>> verifiedReminders();
    QCoro::Task<ReminderPtr> reminder(QString externalIdentifier);
    // The first event or reminder with that external identifier.
    CalendarItemPtr calendarItem(const QString &externalIdentifier);
    QList<StoreCalendar> writableEventCalendars();
    QList<StoreCalendar> writableReminderLists();
    std::optional<StoreCalendar> reminderList(const QString &identifier);
    // The item a revision names, re-read from a freshly reset store; none without one.
    CalendarItemPtr currentItem(const std::optional<ExternalEditRevision> &revision);
    // Re-reads the item a revision names and compares it with the revision.
    RevisionCheck checkRevision(const std::optional<ExternalEditRevision> &revision);
    // The store's current copy of the event an object was when it was last indexed; its
    // revision is remembered now.
    EventPtr refetchedEvent(const EventPtr &event);

    // --- Identity ---------------------------------------------------------------------------
    EventPtr resolveEvent(const QString &identityText) { return m_resolver.resolve(identityText); }
    void indexEvents(const QList<EventPtr> &events) { m_resolver.index(events); }

    // --- Writes ---------------------------------------------------------------------------
    // Events are saved and removed with the span of this occurrence only.
    Result<void, StoreError> saveEvent(const EventPtr &event);
    // Moves the event to all day (true), to a time (false) or as it is (none), done once its
    // file is on the disk; the caller's event loop goes on while it lands.
    QCoro::Task<Result<void, StoreError>> moveEventAsync(EventPtr event, std::optional<bool> allDay, Date start, Date end);
    // Removes one event or occurrence; an all-day occurrence of a series only when it is as it
    // was shown, confirmed afterwards (GuardedEventDeletion).
    Result<void, StoreGatewayError> deleteEvent(const EventPtr &event);
    // The same, done once the event's file is on the disk; the caller's event loop goes on while
    // it lands (EventStore::removeEventAsync). A guarded removal runs at once.
    QCoro::Task<Result<void, StoreGatewayError>> deleteEventAsync(EventPtr event);

    // A new reminder in `list` (else the default list), due at the minute of `due`, or at
    // `storedDue` as given when those are given (a date only, a zone of their own).
    Result<ReminderPtr, StoreError> createReminder(const QString &title, const std::optional<StoreCalendar> &list,
                                                   std::optional<Date> due, const QString &notes,
                                                   const std::optional<RecurrenceRule> &rule,
                                                   std::optional<int> alarmMinutes,
                                                   const std::optional<DateComponents> &storedDue = std::nullopt);
    // The same, done once the new file is on the disk; the reminder reads at once.
    QCoro::Task<Result<ReminderPtr, StoreError>> createReminderAsync(QString title, std::optional<StoreCalendar> list,
                                                                     std::optional<Date> due, QString notes,
                                                                     std::optional<RecurrenceRule> rule,
                                                                     std::optional<int> alarmMinutes,
                                                                     std::optional<DateComponents> storedDue = std::nullopt);
    Result<void, StoreError> setReminderCompleted(const ReminderPtr &reminder, bool completed);
    QCoro::Task<Result<void, StoreError>> setReminderCompletedAsync(ReminderPtr reminder, bool completed);
    // Year, month, day, hour and minute of the date in the user's zone; none clears it.
    Result<void, StoreError> setReminderDueDate(const ReminderPtr &reminder, std::optional<Date> due);
    Result<void, StoreError> moveReminder(const ReminderPtr &reminder, const StoreCalendar &list);
    QCoro::Task<Result<void, StoreError>> moveReminderAsync(ReminderPtr reminder, StoreCalendar list);
    Result<void, StoreError> saveReminder(const ReminderPtr &reminder);
    // The same, done once the reminder's file is on the disk; the caller's event loop goes on
    // while it lands (EventStore::saveReminderAsync).
    QCoro::Task<Result<void, StoreError>> saveReminderAsync(ReminderPtr reminder);
    Result<void, StoreError> removeReminder(const ReminderPtr &reminder);
    QCoro::Task<Result<void, StoreError>> removeReminderAsync(ReminderPtr reminder);
    // Replaces the item's alarms by one at `minutesBefore` minutes before its start or due
    // date (none: no alarm). Does not save.
    static void setAlarm(std::optional<int> minutesBefore, CalendarItem &item);

    Result<StoreCalendar, StoreGatewayError> createReminderList(const QString &title, const std::optional<QColor> &color);
    // True when something differed and was saved.
    Result<bool, StoreError> updateReminderList(StoreCalendar &list, const std::optional<QString> &title,
                                                const std::optional<QColor> &color);
    Result<void, StoreError> removeReminderList(const StoreCalendar &list);

Q_SIGNALS:
    void calendarAccessChanged();
    void reminderAccessChanged();

private:
    void setCalendarAccess(Access access);
    void setReminderAccess(Access access);
    // Refreshes the sources and resets the store without the throttle.
    void resetForRevisionCheck();
    CalendarItemPtr findItem(const ExternalEditRevision &revision);
    // The save of a user write, with its diagnostic event.
    Result<void, StoreError> saveReminderRecorded(const ReminderPtr &reminder, DiagnosticOperation operation);
    QCoro::Task<Result<void, StoreError>> saveReminderRecordedAsync(ReminderPtr reminder, DiagnosticOperation operation);
    // The new reminder `createReminder` saves, not saved yet.
    Result<ReminderPtr, StoreError> unsavedReminder(const QString &title, const std::optional<StoreCalendar> &list,
                                                    std::optional<Date> due, const QString &notes,
                                                    const std::optional<RecurrenceRule> &rule, std::optional<int> alarmMinutes,
                                                    const std::optional<DateComponents> &storedDue);
    void recordWrite(DiagnosticFeature feature, DiagnosticOperation operation, bool succeeded);

    DiagnosticsCenter &m_diagnostics;
    EventStore::Options m_storeOptions;
    const Clock &m_clock;
    std::unique_ptr<EventStore> m_store;
    EventIdentityJournal m_identityJournal;
    EventLookupHints m_lookupHints;
    EventResolver m_resolver;
    Access m_calendarAccess = Access::NotDetermined;
    Access m_reminderAccess = Access::NotDetermined;
    Date m_lastReset;
};

} // namespace talvor
