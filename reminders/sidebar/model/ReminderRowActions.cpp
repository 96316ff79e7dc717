/*
 * Carries out what a user does on a reminder row by passing it to the reminders model, the
 * calendar or the host, and keeps the short-lived feedback. Each action is a coroutine that may
 * outlive the row, so those that touch the row after an await check a QPointer first. Notices and
 * drop confirmations end through two deadlines on the reminders model's clock, and changes to that
 * feedback are announced by one signal.
 */
#include "reminders/sidebar/model/ReminderRowActions.h"

#include "core/LocalizedText.h"
#include "reminders/model/ReminderCalendar.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/RemindersSidebarHost.h"

#include <QPointer>

namespace talvor {

bool isReminderOverdue(Date due, Date now, const CivilCalendar &calendar)
{
    // With now at Tuesday 15:00, a reminder due Tuesday 09:00 is not overdue, while one due Monday
    // 23:59 is.
    return due < calendar.startOfDay(now);
}

QString reminderRowNotes(const QString &notes)
{
    return notes.trimmed();
}

ReminderRowActions::ReminderRowActions(Services services, ReminderRowData row, QObject *parent)
    : QObject(parent), m_services(services), m_row(std::move(row)),
      m_noticeEnd(services.reminders.clock(),
                  [this] {
                      m_notice.reset();
                      Q_EMIT changed();
                  }),
      m_confirmationEnd(services.reminders.clock(), [this] {
          m_dropConfirmed = false;
          Q_EMIT changed();
      })
{
}

QString ReminderRowActions::externalID() const
{
    // An empty string means the row has no reminder; editingChanged relies on this to leave the
    // context panel alone.
    return m_row.reminder ? m_row.reminder->externalIdentifier() : QString();
}

void ReminderRowActions::expireIfDue()
{
    m_noticeEnd.fireIfDue();
    m_confirmationEnd.fireIfDue();
}

QCoro::Task<> ReminderRowActions::complete()
{
    QCoro::Task<bool> completing = m_services.reminders.completeReminder(m_row.reminder);
    const bool completed = co_await completing;
    Q_UNUSED(completed); // the model reports a failure
}

QCoro::Task<> ReminderRowActions::findFreeWindow()
{
    if (m_isScheduling)
        co_return;
    const QPointer self(this);
    // Taken as local references because the code after the awaits still needs them when the row,
    // and m_services with it, is gone.
    ReminderCalendar &calendar = m_services.calendar;
    RemindersViewModel &reminders = m_services.reminders;
    m_isScheduling = true;
    m_notice.reset();
    // An older notice's deadline must not run on and clear the notice this search may set.
    m_noticeEnd.stop();
    Q_EMIT changed();
    QCoro::Task<std::optional<Date>> placing = calendar.autoScheduleReminders(externalID(), placementDays);
    const std::optional<Date> start = co_await placing;
    // Only the row's own state depends on the row still existing; showing the day and reloading
    // below go ahead without it.
    if (self) {
        self->m_isScheduling = false;
        if (!start) {
            self->m_notice = localized(u"Свободного окна не нашлось на 2 недели вперёд.",
                                       u"No free window found in the next 2 weeks.");
            self->m_noticeEnd.start(noticeSeconds);
        }
        Q_EMIT self->changed();
    }
    if (!start)
        co_return;
    // The found day is shown before the reloads, and the calendar reloads before the reminders.
    calendar.showDay(*start);
    QCoro::Task<> reloadingCalendar = calendar.reload();
    co_await reloadingCalendar;
    QCoro::Task<> reloadingReminders = reminders.reload();
    co_await reloadingReminders;
}

QCoro::Task<> ReminderRowActions::removeFromCalendar()
{
    QCoro::Task<bool> removing = m_services.reminders.removeFromCalendar(externalID());
    const bool removed = co_await removing;
    Q_UNUSED(removed); // the model reports a failure
}

QCoro::Task<> ReminderRowActions::deleteReminder()
{
    QCoro::Task<bool> deleting = m_services.host.deleteReminder(m_row.reminder);
    const bool deleted = co_await deleting;
    Q_UNUSED(deleted); // the host reports a failure
}

QCoro::Task<> ReminderRowActions::linkDropped(ContextDrag item)
{
    const QPointer self(this);
    QCoro::Task<bool> linking = m_services.host.linkObjectToReminder(std::move(item), externalID());
    const bool linked = co_await linking;
    // A failed link leaves the row unchanged; the host has already told the user.
    if (!self || !linked)
        co_return;
    self->m_dropConfirmed = true;
    self->m_confirmationEnd.start(dropConfirmationSeconds);
    Q_EMIT self->changed();
}

void ReminderRowActions::editingChanged(bool started)
{
    RemindersSidebarHost &host = m_services.host;
    const QString external = externalID();
    const std::optional<QString> current = host.contextReminderID();
    std::optional<QString> next = current;
    if (!external.isEmpty()) {
        // Ending the edit clears the panel only if it still shows this reminder. If row A stops
        // editing after row B took the panel over, current is B and stays.
        if (started)
            next = external;
        else if (current == external)
            next.reset();
    }
    if (next == current)
        return;
    host.setContextReminderID(next);
    // Only a start that moved the panel to this reminder closes the event editor and clears the
    // calendar selection; ending an edit does neither.
    if (started && next == external) {
        host.closeEventEditor();
        m_services.calendar.clearSelection();
    }
}

} // namespace talvor
