/*
 * Runs one section's input field from opening to saving. Typed text goes to the drafts store as it
 * changes, commit hands the trimmed title to the reminders model, and close empties both the field
 * and its draft. The saving flag keeps two commits from overlapping.
 */
#include "reminders/sidebar/model/QuickReminderAdd.h"

#include "core/SpacesAndTabs.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/NewReminderDrafts.h"

#include <QPointer>

namespace talvor {

QuickReminderAdd::QuickReminderAdd(Services services, QString sectionKey, std::optional<QString> listID,
                                   QObject *parent)
    : QObject(parent), m_services(services), m_sectionKey(std::move(sectionKey)), m_listID(std::move(listID))
{
    if (const std::optional<QString> kept = m_services.drafts.text(m_sectionKey)) {
        m_adding = true;
        m_text = *kept;
    }
}

void QuickReminderAdd::start()
{
    // Calling start on an open field must not wipe what is typed or was restored.
    if (!m_adding)
        m_text.clear();
    m_adding = true;
    Q_EMIT changed();
}

void QuickReminderAdd::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (m_adding)
        m_services.drafts.setText(m_sectionKey, text);
}

void QuickReminderAdd::close()
{
    m_adding = false;
    m_text.clear();
    // An empty text removes the stored draft, so the field does not reopen with it in the next
    // run.
    m_services.drafts.setText(m_sectionKey, QString());
    Q_EMIT changed();
}

QCoro::Task<> QuickReminderAdd::commit()
{
    if (m_saving || !m_adding)
        co_return;
    const QString title = trimmedOfSpacesAndTabs(m_text);
    if (title.isEmpty()) {
        close();
        co_return;
    }
    m_saving = true;
    Q_EMIT changed();
    const QPointer self(this);
    QCoro::Task<bool> adding = m_services.reminders.addReminder(title, m_listID, std::nullopt, QString(), std::nullopt);
    const bool added = co_await adding;
    // The field may be destroyed during the save; no member may be touched after that.
    if (!self)
        co_return;
    m_saving = false;
    if (added) {
        close();
        co_return;
    }
    Q_EMIT changed();
    Q_EMIT retryWanted();
}

} // namespace talvor
