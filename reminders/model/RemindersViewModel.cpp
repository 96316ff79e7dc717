/*
 * Keeps the list of open reminders that the screens show and carries changes to them into the
 * store. A reload reads all reminders, drops the completed and hidden ones, sorts the rest and
 * raises a tick. Writes go through the gateway, after which the shown list is changed locally or
 * reloaded. Reloads are numbered, and a local change marks those already started as stale, so that
 * a slow read can't put old data back. The coroutines may outlive the model, so after a wait they
 * check a `QPointer` to it before they touch its members.
 */
#include "reminders/model/RemindersViewModel.h"

#include "core/FormatString.h"
#include "core/LocalizedText.h"
#include "core/WrappingTick.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "planning/store/ScheduleStore.h"
#include "reminders/model/ReminderOrders.h"
#include "shell/model/ToastCenter.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/StoreGateway.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>

#include <algorithm>

namespace talvor {
namespace {

// Compares the objects, not their contents: an item the store hands out as a new object counts as
// a change, while a shown object whose fields were set in place does not. Lists of different
// lengths are never the same.
bool sameObjects(const QList<ReminderPtr> &a, const QList<ReminderPtr> &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend());
}

// Whether two objects are the one item of the store: the identifier is built only for the
// reminders of the same UID.
bool sameItem(const Reminder &a, const Reminder &b)
{
    return a.externalIdentifier() == b.externalIdentifier() && a.calendarItemIdentifier() == b.calendarItemIdentifier();
}

QString editConflictText()
{
    return localized(u"Запись изменилась или была удалена в другом приложении. Talvor не перезаписал новую версию. "
                     u"Выберите в редакторе, что оставить.",
                     u"This item changed or was deleted in another app. Talvor didn't overwrite the newer version. "
                     u"Choose in the editor which version to keep.");
}

QString moveConflictText()
{
    return localized(u"Запись изменилась или была удалена в другом приложении. Talvor не перезаписал новую версию. "
                     u"Закройте редактор, откройте запись заново и повторите изменения.",
                     u"This item changed or was deleted in another app. Talvor didn't overwrite the newer version. "
                     u"Close the editor, reopen the item, and apply your changes again.");
}

} // namespace

// `m_zone` is worked out from the member `m_calendar`, as the parameter has been moved from by
// then. Members are initialised in the order of their declaration, so `m_calendar` has to be
// declared before `m_zone`.
RemindersViewModel::RemindersViewModel(Services services, RemindersPreferences preferences, const Clock &clock,
                                       CivilCalendar calendar, ReminderDraftsModel::Options draftOptions,
                                       QObject *parent)
    : QObject(parent),
      m_services(services),
      m_preferences(std::move(preferences)),
      m_clock(clock),
      m_calendar(std::move(calendar)),
      m_zone(ReminderDueWindow::zoneOf(m_calendar)),
      m_drafts(*this, services.draftStore, draftOptions)
{
}

RemindersViewModel::~RemindersViewModel() = default;

// --- State ------------------------------------------------------------------------------------

void RemindersViewModel::setFilter(Filter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
}

void RemindersViewModel::setAllListsCollapsed(bool collapsed)
{
    if (collapsed != m_listsCollapsed) {
        m_listsCollapsed = collapsed;
        Q_EMIT listsCollapsedChanged();
    }
    // The tick is raised even when the flag keeps its value, so a repeated request still sends a
    // signal.
    m_listsCollapseTick = wrappingIncrement(m_listsCollapseTick);
    Q_EMIT listsCollapseTickChanged();
}

void RemindersViewModel::setUnscheduled(QList<ReminderPtr> reminders)
{
    if (sameObjects(reminders, m_unscheduled))
        return;
    m_unscheduled = std::move(reminders);
    Q_EMIT unscheduledChanged();
}

void RemindersViewModel::setBadgeCount(int count)
{
    if (count == m_badgeCount)
        return;
    m_badgeCount = count;
    Q_EMIT badgeCountChanged();
}

// Adds the counts of two filters, both taken against one window so that the clock can't move on
// between them. With 3 reminders counted as today's and 2 as overdue the badge is 5.
void RemindersViewModel::countBadge()
{
    const ReminderDueWindow window = dueWindow();
    const QList<std::optional<Date>> &dues = m_dues.of(m_unscheduled, window.zone());
    setBadgeCount(int(talvor::reminderCount(dues, Filter::Today, window) +
                      talvor::reminderCount(dues, Filter::Overdue, window)));
}

// Moving the generation on makes the row cache empty itself at its next request; `rowsStay` is for
// callers whose cached rows are still right. The change is stored before the signal, so a slot
// reads the one that belongs to this tick, and a tick without a change clears the previous one.
void RemindersViewModel::raiseReloadTick(bool rowsStay, std::optional<RowChange> change)
{
    if (!rowsStay)
        m_rowsGeneration = wrappingIncrement(m_rowsGeneration);
    m_lastRowChange = std::move(change);
    m_reloadTick = wrappingIncrement(m_reloadTick);
    Q_EMIT reloadTickChanged();
}

// Marks each reload started so far as already shown, which makes `showReload` ignore its answer.
// With 5 started and number 3 shown, the mark moves to 5: answers 4 and 5 are dropped, and the
// next reload, number 6, is shown.
void RemindersViewModel::dropStartedReloads()
{
    m_shownReload = m_reloadsStarted;
}

void RemindersViewModel::changedLocally(bool rowsStay, std::optional<RowChange> change)
{
    dropStartedReloads();
    raiseReloadTick(rowsStay, std::move(change));
}

// --- Loading ----------------------------------------------------------------------------------

QCoro::Task<> RemindersViewModel::reload()
{
    // The number is taken before the store is read, so that a local change made during the wait
    // ranks this read as older than itself. Without full access to both calendars and reminders
    // nothing is read, and the shown list stays as it is.
    const std::optional<quint64> number = beginReload();
    if (!number)
        co_return;
    StoreGateway &storeGateway = m_services.storeGateway;
    storeGateway.resetStore();
    const QPointer self(this);
    QCoro::Task<QList<ReminderPtr>> fetch = storeGateway.allReminders();
    const QList<ReminderPtr> reminders = co_await fetch;
    if (self)
        showReload(*number, reminders);
}

std::optional<quint64> RemindersViewModel::beginReload()
{
    const StoreGateway &storeGateway = m_services.storeGateway;
    if (storeGateway.calendarAccess() != StoreGateway::Access::FullAccess ||
        storeGateway.reminderAccess() != StoreGateway::Access::FullAccess)
        return std::nullopt;
    return ++m_reloadsStarted;
}

void RemindersViewModel::showReload(quint64 number, const QList<ReminderPtr> &reminders)
{
    // What is shown came from a later read of the store, or from a write made since.
    if (number <= m_shownReload)
        return;
    m_shownReload = number;

    // Read once for the whole pass, so that each reminder is judged by the same set.
    const QSet<QString> hidden = m_preferences.hiddenCalendarIDs();
    QList<ReminderPtr> open;
    open.reserve(reminders.size());
    for (const ReminderPtr &reminder : reminders) {
        if (!reminder->isCompleted() && !isHidden(reminder->calendar(), hidden))
            open.append(reminder);
    }
    // `newestCreatedFirstPlace` searches the shown list by halves and gives a right place only
    // while the list keeps this order.
    sortNewestCreatedFirst(open);
    setUnscheduled(std::move(open));
    // Raised even when `setUnscheduled` found the same objects and sent no signal.
    raiseReloadTick();
    countBadge();
}

// Reads the store again for one reminder, named by either of its identifiers, and returns its row,
// or nothing when the store has no such reminder. The shown list changes only if the reminder is
// already in it and its row differs; one that is not shown is not added.
QCoro::Task<std::optional<ReminderRowData>> RemindersViewModel::refreshReminder(QString identifier)
{
    // `identifier` is a parameter taken by value, so it lives in the coroutine's frame and the
    // reference stays valid across the wait.
    const auto matches = [&identifier](const ReminderPtr &reminder) {
        return reminder->externalIdentifier() == identifier || reminder->calendarItemIdentifier() == identifier;
    };
    const QPointer self(this);
    QCoro::Task<QList<ReminderPtr>> fetch = m_services.storeGateway.allReminders();
    const QList<ReminderPtr> reminders = co_await fetch;
    if (!self)
        co_return std::nullopt;
    const auto fresh = std::find_if(reminders.cbegin(), reminders.cend(), matches);
    if (fresh == reminders.cend())
        co_return std::nullopt;
    // Built past the cache, because the cached row is the one it is compared with below.
    const ReminderRowData row = makeRow(*fresh);
    const auto shown = std::find_if(m_unscheduled.cbegin(), m_unscheduled.cend(), matches);
    if (shown != m_unscheduled.cend() && rowData(*shown) != row) {
        QList<ReminderPtr> replaced = m_unscheduled;
        replaced[shown - m_unscheduled.cbegin()] = *fresh;
        setUnscheduled(std::move(replaced));
        raiseReloadTick();
    }
    co_return row;
}

// --- Lists and filters ------------------------------------------------------------------------

bool RemindersViewModel::isHidden(const std::optional<StoreCalendar> &list, const QSet<QString> &hidden) const
{
    // A reminder without a list is never hidden.
    return list && hidden.contains(list->identifier);
}

QList<StoreCalendar> RemindersViewModel::visibleLists() const
{
    if (m_services.storeGateway.reminderAccess() != StoreGateway::Access::FullAccess)
        return {};
    const QSet<QString> hidden = m_preferences.hiddenCalendarIDs();
    QList<StoreCalendar> lists = m_services.storeGateway.store().calendars(EntityType::Reminder);
    lists.removeIf([&](const StoreCalendar &list) { return hidden.contains(list.identifier); });
    return lists;
}

QList<StoreCalendar> RemindersViewModel::writableLists() const
{
    const QSet<QString> hidden = m_preferences.hiddenCalendarIDs();
    QList<StoreCalendar> lists = m_services.storeGateway.writableReminderLists();
    lists.removeIf([&](const StoreCalendar &list) {
        return !list.allowsContentModifications || hidden.contains(list.identifier);
    });
    return lists;
}

// Looks through hidden lists too, unlike `writableLists`, so a write may go to a list that is
// hidden. `addReminder` therefore checks afterwards whether its reminder is to be shown.
std::optional<StoreCalendar> RemindersViewModel::writableList(const QString &identifier) const
{
    const QList<StoreCalendar> lists = m_services.storeGateway.writableReminderLists();
    const auto found = std::find_if(lists.cbegin(), lists.cend(),
                                    [&](const StoreCalendar &list) { return list.identifier == identifier; });
    return found == lists.cend() ? std::nullopt : std::optional(*found);
}

ReminderDueWindow RemindersViewModel::dueWindow() const
{
    // Made anew at each call, so that it follows the clock. Code that compares several results
    // should hold on to one window, as `countBadge` does.
    return ReminderDueWindow(m_clock.now(), m_calendar);
}

QList<ReminderPtr> RemindersViewModel::filteredReminders() const
{
    return talvor::filteredReminders(m_unscheduled, m_filter, dueWindow());
}

qsizetype RemindersViewModel::reminderCount(Filter filter) const
{
    const ReminderDueWindow window = dueWindow();
    return talvor::reminderCount(m_dues.of(m_unscheduled, window.zone()), filter, window);
}

// Reminders without a due date are included, and the bound itself is not. For a bound of 10:00
// this returns one due at 9:59 and one with no due, but not one due at 10:00. The dues run side by
// side with `m_unscheduled`, so an index fits both.
QList<ReminderPtr> RemindersViewModel::openRemindersDueBefore(Date bound) const
{
    const QList<std::optional<Date>> &dues = m_dues.of(m_unscheduled, dueWindow().zone());
    QList<ReminderPtr> reminders;
    for (qsizetype i = 0; i < dues.size(); ++i) {
        if (!dues.at(i) || *dues.at(i) < bound)
            reminders.append(m_unscheduled.at(i));
    }
    return reminders;
}

// --- Rows -------------------------------------------------------------------------------------

ReminderRowData RemindersViewModel::rowData(const ReminderPtr &reminder)
{
    return m_rows.row(reminder, m_rowsGeneration, [this](const ReminderPtr &missing) { return cachedRow(missing); });
}

SharedReminderRows RemindersViewModel::sharedRows(const QList<ReminderPtr> &reminders)
{
    return m_rows.rows(reminders, m_rowsGeneration, [this](const ReminderPtr &missing) { return cachedRow(missing); });
}

// Builds the row for a miss in the cache. As `m_durations` is read again only for an empty cache,
// code that changes a stored duration but keeps the cached rows has to update the map itself, as
// `writeEdit` does.
ReminderRowData RemindersViewModel::cachedRow(const ReminderPtr &reminder)
{
    // The stored durations are read once each time the cache empties, not once per row.
    if (m_rows.size() == 0)
        m_durations = m_services.scheduleStore.durations();
    const QString external = reminder->externalIdentifier();
    // 0 stands for no duration: a stored 1800 reaches the row as 1800, while a stored 0 or a
    // missing entry leaves the row without one.
    const double duration = external.isEmpty() ? 0 : m_durations.value(external, 0);
    return ReminderRowData::make(reminder, std::nullopt, duration > 0 ? std::optional(duration) : std::nullopt,
                                 m_zone);
}

// Gives the same kind of row as `cachedRow`, but asks the schedule store for the duration of this
// one reminder. It depends on neither the cache nor `m_durations`, so its result is current even
// while those hold older values.
ReminderRowData RemindersViewModel::makeRow(const ReminderPtr &reminder) const
{
    std::optional<double> duration;
    if (const QString external = reminder->externalIdentifier(); !external.isEmpty()) {
        const std::shared_ptr<ReminderSchedule> schedule = m_services.scheduleStore.schedule(external);
        if (schedule && schedule->duration() > 0)
            duration = schedule->duration();
    }
    return ReminderRowData::make(reminder, std::nullopt, duration, m_zone);
}

ReminderPtr RemindersViewModel::localReminder(const QString &externalIdentifier) const
{
    // Without this check an empty identifier would match the first reminder that has no external
    // identifier yet.
    if (externalIdentifier.isEmpty())
        return nullptr;
    const auto found = std::find_if(m_unscheduled.cbegin(), m_unscheduled.cend(), [&](const ReminderPtr &reminder) {
        return reminder->externalIdentifier() == externalIdentifier;
    });
    return found == m_unscheduled.cend() ? nullptr : *found;
}

ReminderPtr RemindersViewModel::localReminderForKey(const QString &key) const
{
    const auto found = std::find_if(m_unscheduled.cbegin(), m_unscheduled.cend(), [&](const ReminderPtr &reminder) {
        const QString external = reminder->externalIdentifier();
        // The external identifier counts only when there is one; otherwise an empty key would
        // match a reminder that lacks it.
        return (!external.isEmpty() && external == key) || reminder->calendarItemIdentifier() == key;
    });
    return found == m_unscheduled.cend() ? nullptr : *found;
}

// --- Failure reports --------------------------------------------------------------------------

void RemindersViewModel::resetStoreNow()
{
    EventStore &store = m_services.storeGateway.store();
    store.refreshSources();
    store.reset();
    m_services.storeGateway.setLastReset(m_clock.now());
}

void RemindersViewModel::showError(const QString &message) const
{
    // Without a toast center the message is dropped.
    if (m_services.toasts)
        m_services.toasts->show(message, true);
}

// Besides showing the message this resets the store, so callers should expect its state to be read
// afresh afterwards. `showError` alone shows a text and leaves the store as it is.
void RemindersViewModel::reportSaveFailure(const QString &message)
{
    resetStoreNow();
    showError(localizedFormat(u"Не удалось сохранить напоминание: %@", u"Couldn't save the reminder: %@", {message}));
}

// Leaves the store alone, because the reminder itself has been written by then and only the local
// planning data is behind.
void RemindersViewModel::reportMetadataFailure(const QString &description) const
{
    showError(localizedFormat(u"Напоминание изменено в приложении напоминаний, но локальные данные планирования Talvor не "
                              u"сохранились: %@ После восстановления хранилища повторите действие.",
                              u"The reminder changed in your reminders app, but Talvor couldn't save its local planning "
                              u"metadata: %@ Repeat the action after repairing local storage.",
                              {description}));
}

// --- Writes -----------------------------------------------------------------------------------

void RemindersViewModel::reloadLater()
{
    // A task nobody holds runs to its end on its own.
    QCoro::Task<> detached = reload();
    Q_UNUSED(detached);
}

QCoro::Task<bool> RemindersViewModel::addReminder(QString title, std::optional<QString> listID, std::optional<Date> due,
                                                  QString notes, std::optional<RecurrenceRule> rule)
{
    NewReminder fields;
    fields.title = std::move(title);
    fields.listID = std::move(listID);
    fields.due = due;
    fields.notes = std::move(notes);
    fields.rule = std::move(rule);
    return addReminder(std::move(fields));
}

// Creates the reminder, records its place in the calendar if it has one, shows it at once and then
// reloads. The result tells whether the store took the reminder: a place that could not be
// recorded is reported to the user but still gives true, since the reminder exists.
QCoro::Task<bool> RemindersViewModel::addReminder(NewReminder reminder)
{
    const QString trimmed = reminder.title.trimmed();
    if (trimmed.isEmpty())
        co_return false;
    std::optional<StoreCalendar> list;
    // A list that was asked for but can't be written to fails the call instead of giving way to
    // another one. When none was asked for, `list` stays empty and is passed on so.
    if (reminder.listID) {
        list = writableList(*reminder.listID);
        if (!list) {
            reportSaveFailure(StoreError {StoreError::Code::CalendarReadOnly, {}, {}}.description());
            co_return false;
        }
    }
    // Both are needed for a place in the calendar; a reminder with a due date but no planned
    // duration gets no schedule entry here.
    const bool placed = reminder.due && reminder.plannedDuration;
    // A reminder meant for the calendar is created only when its place can be recorded.
    if (placed) {
        if (auto writable = m_services.scheduleStore.ensureWritable(); !writable) {
            reportSaveFailure(writable.error().description());
            co_return false;
        }
    }
    const QPointer self(this);
    QCoro::Task<Result<ReminderPtr, StoreError>> creating = m_services.storeGateway.createReminderAsync(
        trimmed, list, reminder.due, reminder.notes, reminder.rule, reminder.alertMinutes, reminder.dueComponents);
    // A reload started before is not shown: its answer may come while the write is under way,
    // read before it, or after it on a worker that started late (the new reminder then twice).
    dropStartedReloads();
    const Result<ReminderPtr, StoreError> created = co_await creating;
    // The store has answered whether or not the model still exists, so the caller gets the real
    // outcome while nothing is reported or shown.
    if (!self)
        co_return created.hasValue();
    if (!created) {
        reportSaveFailure(created.error().description());
        QCoro::Task<> reloading = reload();
        co_await reloading;
        co_return false;
    }
    const ReminderPtr added = *created;
    if (placed) {
        if (auto kept = m_services.scheduleStore.setSchedule(added->externalIdentifier(), reminder.due,
                                                             *reminder.plannedDuration, true);
            !kept)
            reportMetadataFailure(kept.error().description());
    }
    if (!isHidden(added->calendar(), m_preferences.hiddenCalendarIDs())) {
        // Inserted into a copy, because `setUnscheduled` compares the new list with the one still
        // shown and would send no signal if that one had been changed in place.
        QList<ReminderPtr> inserted = m_unscheduled;
        inserted.insert(newestCreatedFirstPlace(inserted, *added), added);
        setUnscheduled(std::move(inserted));
    }
    // The store takes a write in once the saves before it are in: a reload started during the
    // wait may have read before it too.
    changedLocally();
    // Started after `changedLocally`, so its number is above the mark set there and its answer can
    // be shown.
    QCoro::Task<> reloading = reload();
    co_await reloading;
    co_return true;
}

// Moves a reminder to another list, provided it is still as the caller saw it. The result is also
// false when there is nothing to move: no target given, a target that can't be written to, or one
// that is already the reminder's list.
QCoro::Task<bool> RemindersViewModel::moveReminder(QString externalIdentifier, std::optional<QString> targetListID,
                                                   std::optional<ExternalEditRevision> revision)
{
    if (!targetListID)
        co_return false;
    const QPointer self(this);
    ReminderPtr reminder = localReminder(externalIdentifier);
    if (!reminder) {
        QCoro::Task<ReminderPtr> fetch = m_services.storeGateway.reminder(externalIdentifier);
        reminder = co_await fetch;
        if (!self)
            co_return false;
    }
    // When the caller brings no revision, the reminder as just found sets the state to check
    // against. If it wasn't found either, the check is given an empty revision.
    if (!revision && reminder)
        revision = StoreEditorRevision::reminderRevision(*reminder);

    const StoreGateway::RevisionCheck check = m_services.storeGateway.checkRevision(m_ownSaves.current(revision));
    if (check.outcome != StoreGateway::RevisionCheck::Outcome::Unchanged) {
        reportSaveFailure(moveConflictText());
        QCoro::Task<> reloading = reload();
        co_await reloading;
        co_return false;
    }
    if (!check.item || check.item->entityType() != EntityType::Reminder)
        co_return false;
    // The entity type was tested just above, which makes the static cast valid. The move is made
    // on the object the check returned, not on the one looked up first, so that what was checked
    // is what gets written.
    const ReminderPtr current = std::static_pointer_cast<Reminder>(check.item);
    const std::optional<StoreCalendar> target = writableList(*targetListID);
    if (!target || (current->calendar() && current->calendar()->identifier == target->identifier))
        co_return false;

    QCoro::Task<Result<void, StoreError>> moving = m_services.storeGateway.moveReminderAsync(current, *target);
    // A reload started before is not shown: its answer may come while the move is under way,
    // read before it.
    dropStartedReloads();
    const Result<void, StoreError> moved = co_await moving;
    if (!self)
        co_return moved.hasValue();
    if (!moved) {
        // The same steps as in `reportSaveFailure`, with a text that tells the user how to make
        // the move elsewhere.
        resetStoreNow();
        showError(localizedFormat(u"Этот аккаунт не разрешает безопасно переносить напоминания между списками: %@ "
                                  u"Переместите напоминание в приложении напоминаний.",
                                  u"This account doesn't allow a safe move between reminder lists: %@ Move the "
                                  u"reminder in your reminders app.",
                                  {moved.error().description()}));
        QCoro::Task<> reloading = reload();
        co_await reloading;
        co_return false;
    }
    // As for an added reminder: a reload started during the wait may have read before the move.
    changedLocally();
    // Not waited for, unlike the reload after an addition: the caller learns of the move as soon
    // as the store has made it.
    reloadLater();
    co_return true;
}

QCoro::Task<bool> RemindersViewModel::completeReminder(ReminderPtr reminder)
{
    const QPointer self(this);
    QCoro::Task<Result<void, StoreError>> completing = m_services.storeGateway.setReminderCompletedAsync(reminder, true);
    // The store reads the change from here on, so the row leaves at once; a landing that fails
    // reloads what the disk holds.
    QList<ReminderPtr> remaining = m_unscheduled;
    // The places are compared by item and not by object, since the caller may hold an older object
    // of the same reminder.
    QList<qsizetype> places;
    for (qsizetype i = 0; i < remaining.size(); ++i) {
        if (sameItem(*remaining.at(i), *reminder))
            places.append(i);
    }
    // One entry left and the others stay as they were, their rows too.
    std::optional<RowChange> change;
    // `RowChange` describes one entry, so when several left, the tick goes out without a change.
    if (places.size() == 1)
        change = RowChange {remaining.at(places.front()), nullptr};
    // Removed from the back, so that the places still to come don't shift: with 1 and 3, taking
    // out 3 first leaves 1 right. `m_dues` loses the same places to stay in step with the list.
    for (auto place = places.crbegin(); place != places.crend(); ++place) {
        remaining.removeAt(*place);
        m_dues.remove(*place);
    }
    setUnscheduled(std::move(remaining));
    // Counted before the tick, so that what follows it reads one state.
    countBadge();
    // A reload that read before the change is stale; the entries left are the same objects.
    changedLocally(true, change);
    const Result<void, StoreError> completed = co_await completing;
    if (!self)
        co_return completed.hasValue();
    if (!completed)
        reportSaveFailure(completed.error().description());
    QCoro::Task<> reloading = reload();
    co_await reloading;
    co_return completed.hasValue();
}

// Clears the due date in the store first and takes the reminder off the local schedule second. The
// result covers both, so false can also mean that the due date is gone but the schedule could not
// follow; the user is then told by `reportMetadataFailure`.
QCoro::Task<bool> RemindersViewModel::removeFromCalendar(QString externalIdentifier)
{
    const QPointer self(this);
    QCoro::Task<ReminderPtr> fetch = m_services.storeGateway.reminder(externalIdentifier);
    const ReminderPtr reminder = co_await fetch;
    if (!self)
        co_return false;
    if (!reminder) {
        reportSaveFailure(localized(u"Напоминание не найдено", u"Reminder not found"));
        co_return false;
    }
    // The store's due date is cleared only when the schedule can follow it.
    if (auto writable = m_services.scheduleStore.ensureWritable(); !writable) {
        reportSaveFailure(writable.error().description());
        QCoro::Task<> reloading = reload();
        co_await reloading;
        co_return false;
    }
    if (auto cleared = m_services.storeGateway.setReminderDueDate(reminder, std::nullopt); !cleared) {
        reportSaveFailure(cleared.error().description());
        QCoro::Task<> reloading = reload();
        co_await reloading;
        co_return false;
    }
    const auto removed = m_services.scheduleStore.removeFromCalendar(externalIdentifier);
    if (!removed)
        reportMetadataFailure(removed.error().description());
    // Done even when the schedule failed, because the store's due date is cleared by now.
    applyDueDateLocally(std::nullopt, externalIdentifier);
    QCoro::Task<> reloading = reload();
    co_await reloading;
    co_return removed.hasValue();
}

bool RemindersViewModel::setDuration(std::optional<double> seconds, const QString &externalIdentifier)
{
    if (externalIdentifier.isEmpty())
        return false;
    // No value is stored as 0, which the rows read as no duration.
    if (auto stored = m_services.scheduleStore.setDuration(externalIdentifier, seconds.value_or(0)); !stored) {
        reportSaveFailure(stored.error().description());
        return false;
    }
    // The reminder store was not written to, so reloads already under way stay valid and only the
    // tick is raised.
    raiseReloadTick();
    return true;
}

qsizetype RemindersViewModel::shownPlace(const Reminder &reminder) const
{
    const auto shown = std::find_if(m_unscheduled.cbegin(), m_unscheduled.cend(),
                                    [&reminder](const ReminderPtr &open) { return sameItem(*open, reminder); });
    return shown == m_unscheduled.cend() ? -1 : shown - m_unscheduled.cbegin();
}

// Puts the saved object in the place of the shown one without a reload. The old entry is taken out
// before the new place is sought, since the search expects a list that doesn't hold the reminder.
// Take B, D and F, created in the same second: when B is renamed to E, `from` is 0, the place
// among D and F is 1, and the list becomes D, E, F. `m_dues` makes the same move.
void RemindersViewModel::showSaved(const ReminderPtr &saved)
{
    const qsizetype from = shownPlace(*saved);
    if (from < 0)
        return;
    // Only the saved reminder's row is built anew; it takes the place its new title gives it,
    // as a reload would sort it.
    const ReminderPtr before = m_unscheduled.at(from);
    m_rows.replace(before.get(), saved, m_rowsGeneration, [this](const ReminderPtr &missing) { return cachedRow(missing); });
    m_unscheduled.removeAt(from);
    const qsizetype to = newestCreatedFirstPlace(m_unscheduled, *saved);
    m_unscheduled.insert(to, saved);
    m_dues.move(from, to);
    // Sent directly, because the list was changed in place and `setUnscheduled` would have nothing
    // to compare it with.
    Q_EMIT unscheduledChanged();
    countBadge();
    changedLocally(true, RowChange {before, saved});
}

void RemindersViewModel::applyDueDateLocally(std::optional<Date> due, const QString &externalIdentifier)
{
    const ReminderPtr reminder = localReminder(externalIdentifier);
    if (!reminder)
        return;
    // Sets the due on the shown object itself, so the list holds the same objects as before and
    // the tick is what tells the screens.
    reminder->setDueDateComponents(due ? std::optional(DateComponents::floatingMinute(*due, m_zone)) : std::nullopt);
    changedLocally();
}

// --- Saving an inline edit --------------------------------------------------------------------

void RemindersViewModel::recordEditDiagnostic(bool succeeded) const
{
    DiagnosticsCenter *center = &m_services.diagnostics;
    if (succeeded) {
        center->recordFeatureUsedLater(DiagnosticFeature::Reminders, DiagnosticOperation::EditItem,
                                       DiagnosticOutcome::Success);
        return;
    }
    // The center is both the context and the only thing captured, so the call doesn't need the
    // model to be alive, and Qt drops it if the center is destroyed first. Being queued, it runs
    // from the event loop and not in the middle of the save.
    QMetaObject::invokeMethod(
        center,
        [center] {
            center->recordOperationFailure(DiagnosticFeature::Reminders, DiagnosticOperation::EditItem,
                                           DiagnosticErrorCode::StoreWriteFailure,
                                           DiagnosticErrorCategory::Unexpected, std::nullopt);
        },
        Qt::QueuedConnection);
}

// Brings the schedule in line with the due date of an edit. The result is the text of a failure,
// so an empty one means success.
std::optional<QString> RemindersViewModel::writeEditMetadata(const QString &externalIdentifier, std::optional<Date> due)
{
    ScheduleStore &schedules = m_services.scheduleStore;
    if (!due) {
        // Off the calendar; the stored duration stays.
        auto removed = schedules.removeFromCalendar(externalIdentifier);
        return removed ? std::nullopt : std::optional(removed.error().description());
    }
    const std::shared_ptr<ReminderSchedule> schedule = schedules.schedule(externalIdentifier);
    // A duration planned earlier is kept. Otherwise the preference is turned from minutes into
    // seconds, so 30 becomes 1800.
    const double duration = schedule && schedule->duration() > 0 ? schedule->duration()
                                                                 : double(m_preferences.reminderDurationMinutes()) * 60;
    auto placed = schedules.setSchedule(externalIdentifier, due, duration, true);
    return placed ? std::nullopt : std::optional(placed.error().description());
}

// Lets an edit with an empty title through only when the stored title is blank as well, so that
// clearing the field can't pass for a rename.
bool RemindersViewModel::mayLeaveTitleEmpty(const std::optional<ExternalEditRevision> &revision) const
{
    const StoreGateway::RevisionCheck check = m_services.storeGateway.checkRevision(m_ownSaves.current(revision));
    // A reminder that is not as the editor saw it goes on to the write, which reports the conflict.
    if (check.outcome != StoreGateway::RevisionCheck::Outcome::Unchanged || !check.item)
        return true;
    return check.item->title().trimmed().isEmpty();
}

// Saves one edit in a fixed order: wait for earlier edits, check the revision, make sure the
// schedule can be written, set the fields, save, write the schedule, show the result. The steps
// that can refuse the edit come before the first field is set, so a refusal leaves the reminder
// untouched.
QCoro::Task<ReminderSaveResult> RemindersViewModel::writeEdit(QString title, QString notes, std::optional<Date> due,
                                                              std::optional<bool> dueHasTime,
                                                              std::optional<ExternalEditRevision> revision)
{
    const QPointer self(this);
    // Edits are written one after another, each checked against what the one before it left.
    const auto turn = std::make_shared<QPromise<void>>();
    // Each edit leaves its own future in `m_lastEdit` and waits for the one it found there: of
    // three quick edits the second waits for the first and the third for the second. The guard
    // finishes the promise on every way out, as an edit that never finished would hold up those
    // behind it.
    turn->start();
    QFuture<void> earlier = std::exchange(m_lastEdit, turn->future());
    const auto ended = qScopeGuard([turn] { turn->finish(); });
    if (!earlier.isFinished()) {
        co_await earlier;
        if (!self)
            co_return ReminderSaveResult {ReminderSaveOutcome::Failed, std::nullopt};
    }
    // Checked against what our own last save of it left when the editor's revision is older.
    const std::optional<ExternalEditRevision> expected = m_ownSaves.current(revision);
    const StoreGateway::RevisionCheck check = m_services.storeGateway.checkRevision(expected);
    if (check.outcome != StoreGateway::RevisionCheck::Outcome::Unchanged || !check.item ||
        check.item->entityType() != EntityType::Reminder) {
        reportSaveFailure(editConflictText());
        co_return ReminderSaveResult {ReminderSaveOutcome::Conflict, std::nullopt};
    }
    const ReminderPtr reminder = std::static_pointer_cast<Reminder>(check.item);
    m_writingEdit = true;
    // Clears the flag on each return, unless the model went away during the save. Locals are
    // destroyed in reverse order, so this guard, declared after `ended`, runs before the next edit
    // gets its turn and can't clear a flag that edit has set.
    const auto written = qScopeGuard([this, self] {
        if (self)
            m_writingEdit = false;
    });
    // Nothing reaches the store while the planning metadata could not follow it.
    if (!reminder->externalIdentifier().isEmpty()) {
        if (auto writable = m_services.scheduleStore.ensureWritable(); !writable) {
            reportSaveFailure(writable.error().description());
            co_return ReminderSaveResult {ReminderSaveOutcome::Failed, std::nullopt};
        }
    }

    // Components are rewritten only when the instant or the form changes, so a due the edit
    // kept stays as stored (a zone, seconds).
    const std::optional<DateComponents> &oldComponents = reminder->dueDateComponents();
    const std::optional<Date> oldDue = oldComponents ? oldComponents->date(m_zone) : std::nullopt;
    const bool oldHasTime = !oldComponents || oldComponents->hour.has_value();
    // An untitled reminder keeps the title it has.
    if (!title.isEmpty())
        reminder->setTitle(title);
    // A calendar file holds no value of white space alone: such notes are none.
    reminder->setNotes(notes.trimmed().isEmpty() ? std::nullopt : std::optional(notes));
    // With the instant unchanged, a date-only due stays as it is when `dueHasTime` is empty or
    // false and is rewritten with a time when it is true. A new instant without `dueHasTime` is
    // stored with a time. An edit that drops the due leaves `components` empty, which clears the
    // stored one.
    if (due != oldDue || (due && dueHasTime && *dueHasTime != oldHasTime)) {
        std::optional<DateComponents> components;
        if (due && dueHasTime.value_or(true)) {
            components = DateComponents::floatingMinute(*due, m_zone);
        } else if (due) {
            const CivilComponents day = m_calendar.components(*due);
            components = DateComponents::dateOnly(day.year, day.month, day.day);
        }
        reminder->setDueDateComponents(components);
    }

    // Has to be read before the save starts, so that `before` and `after` enclose it when they go
    // out with `editShown`.
    const quint64 before = m_services.storeGateway.store().revision();
    // Keys typed while the file lands are painted: the disk's syncs run on the store's thread.
    QCoro::Task<Result<void, StoreError>> saving = m_services.storeGateway.saveReminderAsync(reminder);
    const Result<void, StoreError> saved = co_await saving;
    if (!self)
        co_return ReminderSaveResult {saved ? ReminderSaveOutcome::Saved : ReminderSaveOutcome::Failed, std::nullopt};
    if (!saved) {
        recordEditDiagnostic(false);
        reportSaveFailure(saved.error().description());
        co_return ReminderSaveResult {ReminderSaveOutcome::Failed, std::nullopt};
    }
    const quint64 after = m_services.storeGateway.store().revision();
    recordEditDiagnostic(true);
    ReminderSaveResult result {ReminderSaveOutcome::Saved, StoreEditorRevision::reminderRevision(*reminder)};
    // Lets an editor save again without reopening the reminder. If it opened at revision A and its
    // first save left B, a second save that still brings A is checked against B and not taken for
    // a conflict.
    if (result.revision && expected)
        m_ownSaves.record(*expected, *result.revision);

    // A save can give the reminder its external identifier.
    if (const QString external = reminder->externalIdentifier(); !external.isEmpty()) {
        // The store already holds the edit at this point, so a failure here lowers the outcome but
        // doesn't turn it into a failed save.
        if (const std::optional<QString> failure = writeEditMetadata(external, due)) {
            reportMetadataFailure(*failure);
            result.outcome = ReminderSaveOutcome::SavedWithoutMetadata;
        }
        // Its row is built with the duration just written.
        const std::shared_ptr<ReminderSchedule> schedule = m_services.scheduleStore.schedule(external);
        // The map is updated by hand because the cached rows stay, and `cachedRow` would otherwise
        // use the duration from before the edit.
        if (schedule && schedule->duration() > 0)
            m_durations.insert(external, schedule->duration());
        else
            m_durations.remove(external);
    }
    // Shown once its metadata is written, so that what the screens read of it is whole.
    showSaved(reminder);
    // Sent after `showSaved`, so that a listener finds the shown list already updated.
    Q_EMIT editShown(reminder, before, after);
    co_return result;
}

// Trims the title, decides whether an empty one may pass, and leaves the rest to `writeEdit`. An
// empty title that may not pass ends the call as failed with neither a message nor a reload, since
// nothing was touched.
QCoro::Task<ReminderSaveResult> RemindersViewModel::saveReminderEdit(QString title, QString notes,
                                                                     std::optional<Date> due,
                                                                     std::optional<ExternalEditRevision> revision,
                                                                     std::optional<bool> dueHasTime)
{
    const QPointer self(this);
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty() && !mayLeaveTitleEmpty(revision))
        co_return ReminderSaveResult {ReminderSaveOutcome::Failed, std::nullopt};
    // The check and the write run without a pause, so nothing else runs between them; the
    // metadata follows once the write is on the disk.
    QCoro::Task<ReminderSaveResult> writing = writeEdit(trimmed, notes, due, dueHasTime, revision);
    const ReminderSaveResult result = co_await writing;
    if (!self)
        co_return result;
    // A written edit is shown at once and the store's change signal brings the reload of the
    // whole list; one that was not written reloads now, as the store may not hold what is shown.
    if (result.outcome != ReminderSaveOutcome::Saved && result.outcome != ReminderSaveOutcome::SavedWithoutMetadata) {
        QCoro::Task<> reloading = reload();
        co_await reloading;
    }
    co_return result;
}

} // namespace talvor
