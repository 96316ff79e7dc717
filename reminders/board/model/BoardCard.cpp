/*
 * Carries out a board card's actions by passing its row's reminder, or that reminder's identifier,
 * to the shared models. Actions that affect the calendar wait for the change first and reload
 * afterwards, so the reload sees the result. List moves also pass through the board's shared gate.
 */
#include "reminders/board/model/BoardCard.h"

#include "reminders/board/model/BoardMoveGate.h"

#include "core/LocalizedText.h"
#include "reminders/board/model/BoardFilter.h"
#include "reminders/model/ReminderCalendar.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/RemindersSidebarHost.h"


namespace talvor {

BoardCardActions::BoardCardActions(Services services, ReminderRowData row)
    : m_services(services), m_row(std::move(row))
{
}

QString BoardCardActions::externalID() const
{
    return m_row.reminder ? m_row.reminder->externalIdentifier() : QString();
}

QList<BoardMoveTarget> BoardCardActions::moveTargets() const
{
    // With no reminder, or one whose own list is not writable, no target is marked current.
    const std::optional<StoreCalendar> own = m_row.reminder ? m_row.reminder->calendar() : std::nullopt;
    QList<BoardMoveTarget> targets;
    for (const StoreCalendar &list : m_services.reminders.writableLists())
        targets.append({list.identifier, list.title, own && own->identifier == list.identifier});
    return targets;
}

QString BoardCardActions::findTimeTitle() const
{
    return m_row.due ? localized(u"Перепланировать", u"Reschedule") : localized(u"Найти время", u"Find a time");
}

QCoro::Task<> BoardCardActions::complete()
{
    QCoro::Task<bool> completing = m_services.reminders.completeReminder(m_row.reminder);
    co_await completing;
}

QCoro::Task<> BoardCardActions::findTime()
{
    // The models are bound to locals and the identifier is read before the first suspension, so
    // the rest of the coroutine doesn't touch the card. The models themselves must outlive it.
    RemindersViewModel &reminders = m_services.reminders;
    ReminderCalendar &calendar = m_services.calendar;
    // Searches 14 days ahead. The resulting date is not examined: both reloads follow even when no
    // slot was found.
    QCoro::Task<std::optional<Date>> placing = calendar.autoScheduleReminders(externalID(), 14);
    co_await placing;
    QCoro::Task<> reloadingCalendar = calendar.reload();
    co_await reloadingCalendar;
    QCoro::Task<> reloadingReminders = reminders.reload();
    co_await reloadingReminders;
}

QCoro::Task<> BoardCardActions::removeFromCalendar()
{
    ReminderCalendar &calendar = m_services.calendar;
    // The result is ignored here too, so the calendar reloads whether or not something was
    // removed.
    QCoro::Task<bool> removing = m_services.reminders.removeFromCalendar(externalID());
    co_await removing;
    QCoro::Task<> reloading = calendar.reload();
    co_await reloading;
}

QCoro::Task<> BoardCardActions::moveTo(QString listID)
{
    // The card may go with the reload that follows; what the move needs is kept here.
    ReminderCalendar &calendar = m_services.calendar;
    RemindersViewModel &reminders = m_services.reminders;
    const QString id = externalID();
    // The identifier and the list are captured by value, so the move doesn't depend on the card's
    // row.
    QCoro::Task<bool> moving = BoardMoveGate::run(m_services.moves, id, [&reminders, id, listID] {
        return reminders.moveReminder(id, listID, std::nullopt);
    });
    // A move that reports false leaves the calendar as it is, without a reload.
    if (co_await moving) {
        QCoro::Task<> reloading = calendar.reload();
        co_await reloading;
    }
}

QCoro::Task<> BoardCardActions::deleteReminder()
{
    QCoro::Task<bool> deleting = m_services.host.deleteReminder(m_row.reminder);
    co_await deleting;
}

} // namespace talvor
