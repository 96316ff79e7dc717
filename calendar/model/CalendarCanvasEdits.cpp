// Moving and resizing items on the canvas, and the block actions of reminders.

#include "calendar/model/CalendarViewModel.h"

#include "core/QuarterHour.h"
#include "core/LocalizedText.h"
#include "planning/store/ScheduleStore.h"
#include "store/gateway/StoreGateway.h"

#include <QPointer>
#include <QTimer>

namespace talvor {
namespace {

// An all-day bar dropped onto the time grid becomes an hour long.
constexpr double droppedEventSeconds = 3600;
// dropReminder sets the mark and clearRecentlyScheduledLater takes it off after this delay.
constexpr int recentlyScheduledMilliseconds = 700;

} // namespace

// The gate that the move and resize paths for events pass before they write. An organizer is
// enough to refuse, even when the attendee list is empty. The refusal shows its own message, so
// callers simply return without writing or reloading.
bool CalendarViewModel::allowsCanvasEdit(const Event &event)
{
    if (event.attendees().isEmpty() && !event.organizer())
        return true;
    showError(localized(u"Встречу с участниками нельзя переносить или растягивать на полотне. Измените её в "
                        u"приложении календаря, чтобы гости получили корректное обновление.",
                        u"A meeting with guests can't be moved or resized on the canvas. Edit it in your calendar "
                        u"app so guests receive a correct update."));
    return false;
}

// Runs the two halves of a reminder change in a fixed order: the store write first, then the local
// schedule metadata. The result tells callers how far it got: NotWritten means the store write did
// not succeed, MetadataFailed means the store took the change but the local record did not. Errors
// are presented here, so callers need not report them again.
CalendarViewModel::ReminderWrite CalendarViewModel::writeReminder(const QString &externalID,
                                                                  const StoreWrite &storeWrite,
                                                                  const MetadataWrite &metadataWrite)
{
    // Checked before the store is touched: otherwise the reminder could get a new due date while
    // its planned duration has nowhere to be kept.
    if (auto writable = m_scheduleStore.ensureWritable(); !writable) {
        presentSaveError(writable.error().description());
        return ReminderWrite::NotWritten;
    }
    // The schedule record is keyed by this identifier, so a reminder without one is turned away
    // before either half runs.
    if (externalID.isEmpty()) {
        presentSaveError(ScheduleMutationError::missingStableIdentifier().description());
        return ReminderWrite::NotWritten;
    }
    if (auto written = storeWrite(); !written) {
        presentSaveError(written.error().description());
        return ReminderWrite::NotWritten;
    }
    // The store write is not rolled back when this half fails, which is why the message and the
    // result differ from those of a failed store write.
    if (auto kept = metadataWrite(); !kept) {
        presentLocalMetadataError(kept.error().description());
        return ReminderWrite::MetadataFailed;
    }
    return ReminderWrite::Written;
}

// The metadata half that moveItem, resizeItemStart and dropReminder hand to writeReminder. The
// final true is the same argument that saveReminderEdit fills with its onCalendar value.
Result<void, ScheduleMutationError> CalendarViewModel::placeOnCalendar(const QString &externalID, Date start,
                                                                      double duration)
{
    if (auto placed = m_scheduleStore.setSchedule(externalID, start, duration, true); !placed)
        return Failure{placed.error()};
    return {};
}

// The shared last step of the event edits on the canvas: save, report a failure, then reload. The
// reload also runs after a failed save, so the canvas goes back to what the store holds. Plain
// moves and resizes pass no allDay value; the all-day operations pass true or false.
QCoro::Task<> CalendarViewModel::saveCanvasEvent(EventPtr event, std::optional<bool> allDay, Date start, Date end)
{
    // An all-day event has no zone; as a timed one it keeps its instant wherever the user goes.
    if (allDay == false && event->isAllDay() && event->timeZone().isEmpty())
        event->setTimeZone(timedEventZone());
    // The view model may be destroyed while the save is suspended. The guarded pointer is checked
    // before any member is used again.
    const QPointer self(this);
    QCoro::Task<Result<void, StoreError>> saving = m_storeGateway.moveEventAsync(event, allDay, start, end);
    const Result<void, StoreError> saved = co_await saving;
    if (!self)
        co_return;
    if (!saved)
        presentSaveError(saved.error().description());
    QCoro::Task<> reloading = reload();
    co_await reloading;
}

// Keeps the item's length and changes only where it begins. A reminder takes its length from the
// stored duration; an event takes it from its shown bounds, so one from 10:00 to 11:30 (5400
// seconds) moved to 14:00 ends at 15:30.
QCoro::Task<> CalendarViewModel::moveItem(PlannedItem item, Date newStart)
{
    const Date start = snappedToQuarterHour(newStart);
    if (const PlannedItem::ReminderCase *placed = item.asReminder()) {
        const ReminderPtr reminder = placed->reminder;
        const QString externalID = reminder->externalIdentifier();
        const double duration = placed->duration;
        writeReminder(
            externalID, [&] { return m_storeGateway.setReminderDueDate(reminder, start); },
            [&] { return placeOnCalendar(externalID, start, duration); });
        QCoro::Task<> reloading = reload();
        co_await reloading;
        co_return;
    }
    const EventPtr event = item.asEvent()->event;
    if (!allowsCanvasEdit(*event))
        co_return;
    const double length = item.end().secondsSince(item.start());
    QCoro::Task<> saving = saveCanvasEvent(event, std::nullopt, start, start.addingSeconds(length));
    co_await saving;
}

// Moves the start while the end stays put. A reminder stores a duration rather than an end, so the
// end is worked out first: one at 10:00 lasting 3600 seconds ends at 11:00, and dragging its start
// to 9:30 stores 5400 seconds.
QCoro::Task<> CalendarViewModel::resizeItemStart(PlannedItem item, Date newStart)
{
    const Date start = snappedToQuarterHour(newStart);
    if (const PlannedItem::ReminderCase *placed = item.asReminder()) {
        // A reminder without a positive duration gets the fallback length here; with a zero length
        // there would be no end to drag away from.
        const double duration = placed->duration > 0 ? placed->duration : PlannedItem::fallbackReminderDuration;
        const Date end = placed->start.addingSeconds(duration);
        // Tested after snapping, because snapping may bring the start onto the end.
        if (!(start < end))
            co_return;
        const ReminderPtr reminder = placed->reminder;
        const QString externalID = reminder->externalIdentifier();
        writeReminder(
            externalID, [&] { return m_storeGateway.setReminderDueDate(reminder, start); },
            [&] { return placeOnCalendar(externalID, start, end.secondsSince(start)); });
        QCoro::Task<> reloading = reload();
        co_await reloading;
        co_return;
    }
    const EventPtr event = item.asEvent()->event;
    if (!allowsCanvasEdit(*event) || !(start < item.end()))
        co_return;
    QCoro::Task<> saving = saveCanvasEvent(event, std::nullopt, start, item.end());
    co_await saving;
}

// Moves the end while the start stays put. For a reminder this touches only the planned duration:
// a start of 10:00 and a new end of 11:45 store 6300 seconds, and the due date in the store is not
// written.
QCoro::Task<> CalendarViewModel::resizeItemEnd(PlannedItem item, Date newEnd)
{
    const Date end = snappedToQuarterHour(newEnd);
    if (const PlannedItem::ReminderCase *placed = item.asReminder()) {
        if (!(end > placed->start))
            co_return;
        // Only the metadata changes, so any failure leaves everything as it was.
        const QString externalID = placed->reminder->externalIdentifier();
        if (externalID.isEmpty()) {
            presentSaveError(ScheduleMutationError::missingStableIdentifier().description());
        } else if (auto kept = m_scheduleStore.setSchedule(externalID, placed->start, end.secondsSince(placed->start), true);
                   !kept) {
            presentSaveError(kept.error().description());
        }
        QCoro::Task<> reloading = reload();
        co_await reloading;
        co_return;
    }
    const EventPtr event = item.asEvent()->event;
    if (!allowsCanvasEdit(*event) || !(end > item.start()))
        co_return;
    QCoro::Task<> saving = saveCanvasEvent(event, std::nullopt, item.start(), end);
    co_await saving;
}

// The former length in days is dropped: a three-day bar released at 14:00 becomes an event from
// 14:00 to 15:00. The false passed on makes saveCanvasEvent give a zoneless event its time zone.
QCoro::Task<> CalendarViewModel::moveAllDayEventToTime(PlannedItem item, Date dropTime)
{
    const PlannedItem::EventCase *shown = item.asEvent();
    if (!shown || !allowsCanvasEdit(*shown->event))
        co_return;
    const Date start = snappedToQuarterHour(dropTime);
    QCoro::Task<> saving = saveCanvasEvent(shown->event, false, start, start.addingSeconds(droppedEventSeconds));
    co_await saving;
}

// Shifts both ends by calendar days rather than by multiples of 86400 seconds, so a day made
// shorter or longer by a clock change does not push the bounds off their time of day. A date the
// calendar can't compute stays where it was.
QCoro::Task<> CalendarViewModel::shiftAllDayEvent(PlannedItem item, int days)
{
    const PlannedItem::EventCase *shown = item.asEvent();
    if (!shown || days == 0)
        co_return;
    const EventPtr event = shown->event;
    const std::optional<Date> start = event->startDate();
    const std::optional<Date> end = event->endDate();
    if (!start || !end || !allowsCanvasEdit(*event))
        co_return;
    QCoro::Task<> saving = saveCanvasEvent(event, true, m_calendar.addingDays(*start, days).value_or(*start),
                                           m_calendar.addingDays(*end, days).value_or(*end));
    co_await saving;
}

// Moves either edge of the bar or both; an edge without a day keeps the event's own date. With
// both days on the 12th the event runs from the 12th to the 13th at 00:00, the shortest bar this
// can produce from two given days.
QCoro::Task<> CalendarViewModel::moveAllDayEvent(PlannedItem item, std::optional<Date> firstDay,
                                                 std::optional<Date> lastDay)
{
    const PlannedItem::EventCase *shown = item.asEvent();
    if (!shown)
        co_return;
    const EventPtr event = shown->event;
    if (!event->startDate() || !event->endDate() || !allowsCanvasEdit(*event))
        co_return;
    const Date start = firstDay ? m_calendar.startOfDay(*firstDay) : *event->startDate();
    // The end is exclusive: a bar whose last day is the 12th ends on the 13th at 00:00.
    const Date end = lastDay ? m_calendar.addingDays(m_calendar.startOfDay(*lastDay), 1).value_or(*event->endDate())
                             : *event->endDate();
    // Reached when one edge is dragged past the other, such as a first day of the 14th with an end
    // on the 13th at 00:00; the event is left as it was.
    if (!(start < end))
        co_return;
    QCoro::Task<> saving = saveCanvasEvent(event, true, start, end);
    co_await saving;
}

// Places a reminder at the drop time. The caller may pass the reminder itself or only its
// identifier, in which case it is looked up first. The planned duration is read before that lookup
// suspends, while the view model is known to exist.
QCoro::Task<> CalendarViewModel::dropReminder(QString externalID, ReminderPtr reminder, Date dropTime)
{
    const Date start = snappedToQuarterHour(dropTime);
    const double duration = plannedDuration(externalID);
    const QPointer<CalendarViewModel> self(this);
    if (!reminder) {
        QCoro::Task<ReminderPtr> lookup = m_storeGateway.reminder(externalID);
        reminder = co_await lookup;
        if (!self)
            co_return;
    }
    if (!reminder) {
        presentSaveError(localized(u"Напоминание не найдено", u"Reminder not found"));
        co_return;
    }
    const ReminderWrite written = writeReminder(
        externalID, [&] { return m_storeGateway.setReminderDueDate(reminder, start); },
        [&] { return placeOnCalendar(externalID, start, duration); });
    // MetadataFailed counts as placed too, since the store already has the new due date.
    if (written != ReminderWrite::NotWritten) {
        // Shown at its new place at once, before the store's change comes back with the reload.
        const PlannedItem placed = PlannedItem::reminder(reminder, start, duration);
        QList<PlannedItem> items = m_items;
        // The reminder may already be on the canvas; its old entry is removed so that the same id
        // is not listed twice.
        items.removeIf([id = placed.id()](const PlannedItem &shown) { return shown.id() == id; });
        items.append(placed);
        setRecentlyScheduledID(placed.id());
        publishItems(std::move(items));
        clearRecentlyScheduledLater();
    }
    QCoro::Task<> reloading = reload();
    co_await reloading;
}

void CalendarViewModel::clearRecentlyScheduledLater()
{
    // Not restarted by a later drop: the first timer clears whatever id is set by then.
    QTimer::singleShot(recentlyScheduledMilliseconds, this, [this] { setRecentlyScheduledID(std::nullopt); });
}

// Clears the due date and takes the reminder off the calendar; the reminder itself stays in the
// store. The result is true once the due date is cleared, even if the local metadata could not be
// updated.
QCoro::Task<bool> CalendarViewModel::unscheduleReminder(PlannedItem item)
{
    const PlannedItem::ReminderCase *placed = item.asReminder();
    if (!placed || placed->reminder->externalIdentifier().isEmpty())
        co_return false;
    const ReminderPtr reminder = placed->reminder;
    const QString externalID = reminder->externalIdentifier();
    const ReminderWrite written = writeReminder(
        externalID, [&] { return m_storeGateway.setReminderDueDate(reminder, std::nullopt); },
        [&] { return m_scheduleStore.removeFromCalendar(externalID); });
    QCoro::Task<> reloading = reload();
    co_await reloading;
    co_return written != ReminderWrite::NotWritten;
}

// Writes the opposite of the completion state the item has now. For an event nothing is written
// and only the reload runs.
QCoro::Task<> CalendarViewModel::toggleReminderCompleted(PlannedItem item)
{
    if (const PlannedItem::ReminderCase *placed = item.asReminder()) {
        const QPointer self(this);
        QCoro::Task<Result<void, StoreError>> saving =
            m_storeGateway.setReminderCompletedAsync(placed->reminder, !placed->reminder->isCompleted());
        const Result<void, StoreError> saved = co_await saving;
        if (!self)
            co_return;
        if (!saved)
            presentSaveError(saved.error().description());
    }
    QCoro::Task<> reloading = reload();
    co_await reloading;
}

// Deletes a reminder or an event and returns whether the store accepted it. Both branches collect
// their error in one place, so reporting, selection and reload are handled once below.
QCoro::Task<bool> CalendarViewModel::deleteItem(PlannedItem item)
{
    const QString id = item.id();
    const QPointer self(this);
    std::optional<QString> failure;
    if (const PlannedItem::ReminderCase *placed = item.asReminder()) {
        // Removing a reminder also needs a writable schedule store; without one the deletion is
        // not attempted.
        if (auto writable = m_scheduleStore.ensureWritable(); !writable) {
            failure = writable.error().description();
        } else {
            QCoro::Task<Result<void, StoreError>> removing = m_storeGateway.removeReminderAsync(placed->reminder);
            if (const Result<void, StoreError> removed = co_await removing; !removed)
                failure = removed.error().description();
        }
    } else {
        QCoro::Task<Result<void, StoreGatewayError>> removing = m_storeGateway.deleteEventAsync(item.asEvent()->event);
        if (const Result<void, StoreGatewayError> removed = co_await removing; !removed)
            failure = removed.error().description();
    }
    // The outcome is still returned when the view model is gone, but no member may be touched.
    if (!self)
        co_return !failure;
    // The selection is compared only now because it may have changed during the wait; another item
    // selected meanwhile stays selected, and a failed deletion keeps the selection.
    if (failure)
        presentSaveError(*failure);
    else if (m_selectedID == id)
        setSelectedID(std::nullopt);
    QCoro::Task<> reloading = reload();
    co_await reloading;
    co_return !failure;
}

} // namespace talvor
