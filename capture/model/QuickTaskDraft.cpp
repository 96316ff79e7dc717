/*
 * Holds one task while it is typed, writing its title to the preferences on each setTitle, and
 * turns it into a reminder in save(). The setters signal changed(), which is the one signal for
 * every field. save() checks access, locks itself with m_saving, awaits the write and then the two
 * refreshes. A failed write leaves the title alone, so the same call can be repeated.
 */
#include "capture/model/QuickTaskDraft.h"

#include "core/LocalizedText.h"
#include "platform/defaults/UserDefaults.h"

#include <QPointer>

#include <tuple>

namespace talvor {

// Picks up the title stored earlier. The due date starts as the moment of construction and counts
// only once m_hasDueDate is set.
QuickTaskDraft::QuickTaskDraft(UserDefaults &defaults, QuickTaskServices services, const Clock &clock, QObject *parent)
    : QObject(parent),
      m_defaults(defaults),
      m_services(std::move(services)),
      m_title(defaults.string(titleKey.toString()).value_or(QString())),
      m_dueDate(clock.now())
{
}

void QuickTaskDraft::setTitle(const QString &title)
{
    // Compared before the assignment. An unchanged title is still stored and still clears the
    // status line.
    const bool differs = title != m_title;
    m_title = title;
    std::ignore = m_defaults.set(titleKey.toString(), m_title);
    setMessage(std::nullopt);
    if (differs)
        Q_EMIT changed();
}

void QuickTaskDraft::setCalendarID(const QString &identifier)
{
    if (identifier == m_calendarID)
        return;
    m_calendarID = identifier;
    Q_EMIT changed();
}

void QuickTaskDraft::setHasDueDate(bool has)
{
    if (has == m_hasDueDate)
        return;
    m_hasDueDate = has;
    Q_EMIT changed();
}

void QuickTaskDraft::setDueDate(Date date)
{
    if (date == m_dueDate)
        return;
    m_dueDate = date;
    Q_EMIT changed();
}

// The same two conditions that save() tests again for itself.
bool QuickTaskDraft::canSave() const
{
    return !m_saving && !m_title.trimmed().isEmpty();
}

void QuickTaskDraft::setMessage(std::optional<QString> message)
{
    if (message == m_message)
        return;
    m_message = std::move(message);
    Q_EMIT changed();
}

void QuickTaskDraft::refreshAccess()
{
    if (m_services.refreshAndCheckReminderAccess)
        std::ignore = m_services.refreshAndCheckReminderAccess();
}

QCoro::Task<> QuickTaskDraft::save()
{
    const QString title = m_title.trimmed();
    if (m_saving || title.isEmpty())
        co_return;
    // Asked anew at each save; a missing service counts as refused.
    if (!m_services.refreshAndCheckReminderAccess || !m_services.refreshAndCheckReminderAccess()) {
        m_failed = true;
        setMessage(localized(u"Разрешите доступ к напоминаниям в Talvor.", u"Allow Reminders access in Talvor."));
        // Needed besides setMessage, which stays silent when the same refusal is already shown
        // although m_failed may have changed.
        Q_EMIT changed();
        co_return;
    }
    // Set before the first await, so a second call meanwhile returns at once.
    m_saving = true;
    m_message.reset();
    Q_EMIT changed();
    QPointer<QuickTaskDraft> self(this);
    // A copy in the coroutine, since the refreshes below may outlive the draft and its member.
    const QuickTaskServices services = m_services;
    const std::optional<QString> list = m_calendarID.isEmpty() ? std::nullopt : std::optional(m_calendarID);
    const std::optional<Date> due = m_hasDueDate ? std::optional(m_dueDate) : std::nullopt;
    // addReminder must be set, as calling an empty std::function throws. An empty list ID was
    // turned into no list above.
    QCoro::Task<bool> adding = services.addReminder(title, list, due);
    const bool created = co_await adding;
    if (!self)
        co_return;
    m_failed = !created;
    if (!created) {
        m_message = localized(u"Не удалось сохранить. Текст оставлен для повторной попытки.",
                              u"Could not save. Your text is kept for retry.");
        m_saving = false;
        Q_EMIT changed();
        co_return;
    }
    // Also empties the stored title. It clears the status line, so the success message has to
    // follow it.
    setTitle(QString());
    setMessage(localized(u"Задача добавлена", u"Task added"));
    // m_saving stays on through both refreshes, so the next task can be saved only after them.
    if (services.reloadCalendar) {
        QCoro::Task<> reloading = services.reloadCalendar();
        co_await reloading;
    }
    if (services.refreshNotificationsAndWidgets) {
        QCoro::Task<> refreshing = services.refreshNotificationsAndWidgets();
        co_await refreshing;
    }
    // The draft may have gone during either refresh, so it is tested again before its members are
    // touched.
    if (!self)
        co_return;
    m_saving = false;
    Q_EMIT changed();
}

} // namespace talvor
