/*
 * Holds the tray panel's list for one day and completes tasks from it. Changing the date calls
 * reload(), which delivers its result if its token is still the current one. complete() marks the
 * item as busy, has freshUnchanged() look the reminder up again, writes the completion, reloads
 * the list and refreshes notifications and widgets before it releases the mark. The coroutines can
 * outlive the model, so after a wait they check that it still exists before touching it.
 */
#include "shell/menubar/MenuBarModel.h"

#include "core/DateFormat.h"
#include "core/LocalizedText.h"
#include "store/gateway/StoreGateway.h"
#include "store/widgetcontract/WidgetTask.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

QString dueSignature(const Reminder &reminder)
{
    return WidgetTask::makeDueSignature(reminder.dueDateComponents());
}

} // namespace

MenuBarModel::MenuBarModel(Services services, const Clock &clock, CivilCalendar calendar, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_clock(clock), m_calendar(std::move(calendar)),
      m_selectedDate(clock.now())
{
}

void MenuBarModel::setSelectedDate(Date date)
{
    if (date == m_selectedDate)
        return;
    m_selectedDate = date;
    Q_EMIT selectedDateChanged();
    // The load runs on its own; a newer one overtakes it.
    reload();
}

void MenuBarModel::goToToday()
{
    // The clock's now is a new instant even when today is already selected, so this normally
    // reloads the list too.
    setSelectedDate(m_clock.now());
}

bool MenuBarModel::selectedDayIsToday() const
{
    return m_calendar.isSameDay(m_selectedDate, m_clock.now());
}

QString MenuBarModel::listTitle() const
{
    return selectedDayIsToday() ? localized(u"Дела на сегодня", u"Today's tasks")
                                : localized(u"Дела на выбранный день", u"Tasks for selected day");
}

QString MenuBarModel::emptyNote() const
{
    return selectedDayIsToday() ? localized(u"На сегодня дел нет", u"Nothing for today")
                                : localized(u"На этот день дел нет", u"Nothing for this day");
}

int MenuBarModel::listHeight(qsizetype itemCount)
{
    // An empty list still gets the height of one row, 44. Eight items need 296 and fit, while nine
    // would need 332 and are cut to 300. The limit is applied in 64 bits, before the narrowing to
    // int.
    const qint64 rows = std::max<qint64>(itemCount, 1);
    return int(std::min<qint64>(rows * rowHeight + 8, maximumListHeight));
}

QString MenuBarModel::dayTitle(const QLocale &language) const
{
    return DateFormatter::fromSkeleton(u"EEEEdMMMM"_s, language, m_calendar).format(m_selectedDate);
}

QString MenuBarModel::timeText(const PlannedItem &item, const QLocale &language) const
{
    if (const auto *reminder = item.asReminder()) {
        // The due components are checked before the item's start, because they alone tell a
        // missing date or a missing hour. A reminder with an hour falls through to the common path
        // below.
        const std::optional<DateComponents> &due = reminder->reminder->dueDateComponents();
        if (!due)
            return u"—"_s;
        // A date-only due has no time to show, never "12:00 AM".
        if (!due->hour)
            return localized(u"весь день", u"all-day");
    }
    if (item.isAllDay())
        return localized(u"весь день", u"all-day");
    return DateTexts::time(item.start(), language, m_calendar);
}

QString MenuBarModel::elapsedText(double seconds)
{
    // NaN and infinity count as 0, and the cap keeps the conversion to qint64 within range.
    // Fractions are dropped: 3725.9 becomes 3725 and shows as 01:02:05.
    const qint64 whole = std::isfinite(seconds) && seconds > 0 ? qint64(std::min(seconds, 1e12)) : 0;
    return u"%1:%2:%3"_s.arg(whole / 3600, 2, 10, QLatin1Char('0'))
        .arg((whole / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QCoro::Task<> MenuBarModel::reload()
{
    // Each call replaces the token, so when loads overlap the earlier ones find a different token
    // after their wait and drop their result, in whatever order they finish.
    const QUuid token = QUuid::createUuid();
    m_loadToken = token;
    const Date day = m_selectedDate;
    m_services.storeGateway.refreshAccess();
    QPointer<MenuBarModel> self(this);
    QCoro::Task<QList<PlannedItem>> loading = m_services.loadDayItems(day);
    QList<PlannedItem> loaded = co_await loading;
    // The pointer is tested first, since m_loadToken belongs to the model and can't be read once
    // the model is gone.
    if (!self || m_loadToken != token)
        co_return;
    m_items = std::move(loaded);
    m_hasLoaded = true;
    Q_EMIT itemsChanged();
}

ReminderPtr MenuBarModel::freshUnchanged(const Reminder &listed) const
{
    // The signature and identifiers are copied before the store is reset, so the comparison below
    // uses the values as they were listed.
    const QString expectedSignature = dueSignature(listed);
    const QString itemID = listed.calendarItemIdentifier();
    const QString externalID = listed.externalIdentifier();
    StoreGateway &storeGateway = m_services.storeGateway;
    storeGateway.refreshAccess();
    storeGateway.resetStore();
    if (storeGateway.reminderAccess() != StoreGateway::Access::FullAccess || itemID.isEmpty())
        return nullptr;
    auto fresh = std::dynamic_pointer_cast<Reminder>(storeGateway.store().calendarItem(itemID));
    if (!fresh)
        return nullptr;
    // An external identifier takes part in the check only when the listed reminder had one.
    if (!externalID.isEmpty() && fresh->externalIdentifier() != externalID)
        return nullptr;
    // A changed due date rejects an open reminder. A completed one passes regardless, and
    // complete() then treats the task as done without writing.
    if (!fresh->isCompleted() && dueSignature(*fresh) != expectedSignature)
        return nullptr;
    return fresh;
}

QCoro::Task<> MenuBarModel::complete(PlannedItem item)
{
    const PlannedItem::ReminderCase *listed = item.asReminder();
    const QString itemID = item.id();
    if (!listed || m_completingIDs.contains(itemID))
        co_return;
    // Marked before the first wait, so that a second press on the same item meets the check above
    // and returns.
    m_completingIDs.insert(itemID);
    Q_EMIT completingChanged();

    QPointer<MenuBarModel> self(this);
    const ReminderPtr fresh = freshUnchanged(*listed->reminder);
    if (!fresh) {
        setErrorMessage(localized(u"Задача изменилась или недоступна. Обновите список.",
                                  u"The task changed or is unavailable. Refresh the list."));
        // The message is set before the reload and survives it, as reload() doesn't touch errors.
        // The item stays marked as busy until the list has been renewed.
        QCoro::Task<> reloading = reload();
        co_await reloading;
        if (self)
            finishCompleting(itemID);
        co_return;
    }
    // Already completed elsewhere: nothing is left to write, and an older error message is
    // cleared.
    if (fresh->isCompleted()) {
        setErrorMessage(std::nullopt);
    } else {
        QCoro::Task<bool> completing = m_services.completeReminder(fresh);
        const bool completed = co_await completing;
        if (!self)
            co_return;
        setErrorMessage(completed ? std::nullopt
                                  : std::optional(localized(u"Не удалось завершить задачу. Попробуйте снова.",
                                                            u"Could not complete the task. Try again.")));
    }
    // Runs after a failed write too, so the list shows what the store really holds.
    QCoro::Task<> reloading = reload();
    co_await reloading;
    if (!self)
        co_return;
    QCoro::Task<> refreshing = m_services.refreshNotificationsAndWidgets();
    co_await refreshing;
    if (self)
        finishCompleting(itemID);
}

void MenuBarModel::setErrorMessage(const std::optional<QString> &message)
{
    if (message == m_errorMessage)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void MenuBarModel::finishCompleting(const QString &itemID)
{
    if (m_completingIDs.remove(itemID))
        Q_EMIT completingChanged();
}

} // namespace talvor
