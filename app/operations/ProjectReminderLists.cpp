/*
 * Keeps a reminder list in step with a project through a stored link from the project to the list.
 * Creating makes the list first and the link second, and takes the list back when the link fails.
 * Updating changes the list and then the title kept in the link. Deleting checks the list and
 * prepares undo copies while the link can still be followed, then removes the project, its links
 * and finally the list. The copies are recorded in the journal just before the list goes and
 * withdrawn if it stays.
 */
#include "app/operations/ProjectReminderLists.h"

#include "app/operations/UndoCopies.h"
#include "calendar/model/CalendarViewModel.h"
#include "core/LocalizedText.h"
#include "core/UuidText.h"
#include "links/model/LinksViewModel.h"
#include "planning/item/ItemColors.h"
#include "reminders/model/RecentlyDeletedStore.h"
#include "reminders/model/RemindersViewModel.h"
#include "shell/model/ToastCenter.h"
#include "store/gateway/StoreGateway.h"

#include <algorithm>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

std::optional<QColor> colorOf(const std::optional<QString> &hex)
{
    return hex ? colorFromHex(*hex) : std::nullopt;
}

} // namespace

ProjectReminderLists::ProjectReminderLists(Services services) : m_services(std::move(services)) {}

void ProjectReminderLists::showError(const QString &message)
{
    m_services.toasts.show(message, true);
}

// Resets the store directly instead of through the gateway's resetStore(), and therefore tells the
// gateway the time itself.
void ProjectReminderLists::resetStoreNow()
{
    m_services.storeGateway.store().reset();
    m_services.storeGateway.setLastReset(m_services.clock.now());
}

// Empty in two cases: the project has no list link, or the link names a list the gateway does not
// find. createProjectList() tells them apart by looking for the link itself.
std::optional<StoreCalendar> ProjectReminderLists::linkedList(const QString &projectID)
{
    const std::optional<QString> listID = m_services.links.reminderListID(projectID);
    return listID ? m_services.storeGateway.reminderList(*listID) : std::nullopt;
}

QCoro::Task<> ProjectReminderLists::saveProject(QString name)
{
    QCoro::Task<std::optional<QString>> creating = m_services.createProject(name, newProjectColor);
    const std::optional<QString> projectID = co_await creating;
    // A failure here ends everything, but a later failure with the list leaves the saved project
    // in place.
    if (!projectID) {
        showError(localized(u"Не удалось сохранить проект", u"Couldn't save the project"));
        co_return;
    }
    QCoro::Task<std::optional<StoreCalendar>> listing =
        createProjectList(*projectID, name, m_services.projectColor(*projectID));
    std::ignore = co_await listing; // the list's failures are told by createProjectList
}

QCoro::Task<std::optional<StoreCalendar>> ProjectReminderLists::createProjectList(QString projectID, QString name,
                                                                                  std::optional<QString> colorHex)
{
    // A second call for the same project answers the list it already has; the name and colour
    // passed in are not applied to it.
    if (const std::optional<StoreCalendar> existing = linkedList(projectID))
        co_return existing;
    if (m_services.storeGateway.reminderAccess() != StoreGateway::Access::FullAccess) {
        showError(localized(u"Нет доступа к Напоминаниям — список проекта не создан",
                            u"No access to Reminders — the project list wasn't created"));
        co_return std::nullopt;
    }
    const auto created = m_services.storeGateway.createReminderList(name, colorOf(colorHex));
    if (!created) {
        showError(localizedFormat(u"Не удалось создать список «%@»: %@", u"Couldn't create the list “%@”: %@",
                                  {name, created.error().description()}));
        co_return std::nullopt;
    }
    const StoreCalendar list = created.value();
    // linkedList() found no list above, so a link that exists here points to one that is missing.
    // It is removed only once the new list exists, so a failed creation leaves the old link
    // untouched, and before the new link is added, so the project does not end up with two.
    if (const std::optional<ObjectLink> broken = m_services.links.reminderListLink(projectID)) {
        QCoro::Task<bool> removing = m_services.links.removeLink(broken->id);
        if (!co_await removing) {
            std::ignore = m_services.storeGateway.removeReminderList(list); // best effort; the link failure is told
            showError(localized(u"Не удалось заменить повреждённую связь проекта",
                                u"Couldn't replace the broken project link"));
            co_return std::nullopt;
        }
    }
    // The project is the source and the list the target. The metadata holds the name as the title,
    // which updateProjectList() later overwrites.
    QCoro::Task<bool> linking = m_services.links.add(ObjectLink {newUuidText(),
                                                                 LinkObjectType::Project,
                                                                 projectID,
                                                                 LinkObjectType::ReminderList,
                                                                 list.identifier,
                                                                 m_services.clock.now(),
                                                                 {{u"title"_s, name}}});
    // Without its link the new list could not be found from the project, so it is removed again. A
    // broken link removed above is not put back.
    if (!co_await linking) {
        std::ignore = m_services.storeGateway.removeReminderList(list); // best effort; the link failure is told
        showError(localized(u"Список создан, но сохранить связь с проектом не удалось",
                            u"The list was created, but its project link couldn't be saved"));
        co_return std::nullopt;
    }
    QCoro::Task<> reloading = m_services.reminders.reload();
    co_await reloading;
    co_return list;
}

QCoro::Task<> ProjectReminderLists::updateProjectList(QString projectID, QString name, QString colorHex)
{
    // A project without a list that can be found is left alone, with no message.
    std::optional<StoreCalendar> list = linkedList(projectID);
    if (!list)
        co_return;
    // Kept from before the update, so the error names the list as the user knows it: renaming
    // “Work” to “Home” reports a failure for “Work”.
    const QString title = list->title;
    const auto updated = m_services.storeGateway.updateReminderList(*list, name, colorFromHex(colorHex));
    if (!updated) {
        showError(localizedFormat(u"Не удалось обновить список «%@»: %@", u"Couldn't update the list “%@”: %@",
                                  {title, updated.error().description()}));
        co_return;
    }
    // A false value ends the method quietly, with the link and the models untouched.
    if (!updated.value())
        co_return;
    std::optional<ObjectLink> link = m_services.links.reminderListLink(projectID);
    if (link) {
        // The link keeps its id and ends; only the title in its metadata changes before it is
        // stored again.
        link->metadata.insert(u"title"_s, name);
        QCoro::Task<bool> storing = m_services.links.add(*link);
        if (!co_await storing) {
            showError(localized(u"Список обновлён, но локальную связь сохранить не удалось",
                                u"The list was updated, but its local link couldn't be saved"));
            co_return;
        }
    }
    QCoro::Task<> reloading = m_services.reminders.reload();
    co_await reloading;
}

// Answers a copy of every reminder in the list, or nothing after the first refusal, which has then
// been told. The copies exist only in memory here, so stopping halfway leaves nothing to withdraw.
// An empty list of copies is a success: the list held no reminders.
QCoro::Task<std::optional<QList<DeletedItem>>> ProjectReminderLists::copiesBeforeRemoving(StoreCalendar list)
{
    // Refers to the coroutine's own parameter, which lives as long as the coroutine, so the lambda
    // stays usable after the wait below.
    const auto cannotDelete = [&list](const QString &reason) {
        return localizedFormat(u"Не удалось удалить список «%@»: %@", u"Couldn't delete the list “%@”: %@",
                               {list.title, reason});
    };
    QCoro::Task<Result<QList<ReminderPtr>, StoreGatewayError>> reading = m_services.storeGateway.verifiedReminders();
    const Result<QList<ReminderPtr>, StoreGatewayError> reminders = co_await reading;
    // A failed read must stop the deletion: taken as an empty result, it would let the list go
    // with reminders that were neither counted nor copied.
    if (!reminders) {
        showError(cannotDelete(reminders.error().description()));
        co_return std::nullopt;
    }
    QList<ReminderPtr> held;
    // A reminder may have no calendar, so that is tested before the identifier is compared.
    std::ranges::copy_if(reminders.value(), std::back_inserter(held), [&list](const ReminderPtr &reminder) {
        return reminder->calendar() && reminder->calendar()->identifier == list.identifier;
    });
    const qint64 open =
        std::ranges::count_if(held, [](const ReminderPtr &reminder) { return !reminder->isCompleted(); });
    // Only completed reminders may go with the list. With five held and two of them open the
    // deletion is refused with the number 2; with none open, five copies are made.
    if (open > 0) {
        showError(
            cannotDelete(localizedFormat(u"в нём открытых напоминаний: %@. Перенесите или завершите их.",
                                         u"it still holds %@ open reminders. Move or complete them first.", {open})));
        co_return std::nullopt;
    }
    QList<DeletedItem> copies;
    for (const ReminderPtr &reminder : std::as_const(held)) {
        if (const std::optional<QString> reason = m_services.undoCopies.deletionCancellationReason(*reminder)) {
            showError(*reason);
            co_return std::nullopt;
        }
        Result<DeletedItem, QString> copy = m_services.undoCopies.makeUndoCopy(*reminder);
        if (!copy) {
            showError(copy.error());
            co_return std::nullopt;
        }
        copies.append(std::move(*copy));
    }
    co_return copies;
}

void ProjectReminderLists::withdraw(const QList<DeletedItem> &copies)
{
    bool withdrawn = true;
    for (const DeletedItem &copy : copies)
        withdrawn = m_services.journal.remove(copy.id) && withdrawn;
    if (!withdrawn)
        showError(localized(u"Элемент не удалён, но журнал Undo требует проверки",
                            u"The item wasn't deleted, but the Undo journal needs attention"));
}

// Has no toasts: a missing list and a failed read both give an empty answer.
QCoro::Task<std::optional<ProjectReminderLists::ListSummary>> ProjectReminderLists::listSummary(QString projectID)
{
    const std::optional<StoreCalendar> list = linkedList(projectID);
    if (!list)
        co_return std::nullopt;
    QCoro::Task<Result<QList<ReminderPtr>, StoreGatewayError>> reading = m_services.storeGateway.verifiedReminders();
    const Result<QList<ReminderPtr>, StoreGatewayError> reminders = co_await reading;
    if (!reminders)
        co_return std::nullopt;
    ListSummary summary{list->title};
    for (const ReminderPtr &reminder : reminders.value()) {
        if (!reminder->calendar() || reminder->calendar()->identifier != list->identifier)
            continue;
        // Counts completed reminders too: three completed and two open ones add 5 here and 2 to
        // the open count.
        ++summary.reminders;
        if (!reminder->isCompleted())
            ++summary.open;
    }
    co_return summary;
}

QCoro::Task<> ProjectReminderLists::deleteProject(QString projectID, bool deleteList)
{
    // The list is found and checked before anything goes, while its link is still there.
    const std::optional<StoreCalendar> list = deleteList ? linkedList(projectID) : std::nullopt;
    QList<DeletedItem> copies;
    // Without a list, because none was asked for or none is linked, only the project and its links
    // are removed.
    if (list) {
        QCoro::Task<std::optional<QList<DeletedItem>>> checking = copiesBeforeRemoving(*list);
        const std::optional<QList<DeletedItem>> prepared = co_await checking;
        if (!prepared)
            co_return;
        copies = *prepared;
    }
    QCoro::Task<bool> deleting = m_services.deleteProject(projectID);
    // Up to this point nothing has been changed, so a failure leaves the links, the journal and
    // the list as they were.
    if (!co_await deleting) {
        showError(localized(u"Не удалось удалить проект", u"Couldn't delete the project"));
        co_return;
    }
    QCoro::Task<bool> unlinking = m_services.links.removeLinks(LinkObjectType::Project, projectID);
    // The project is already gone, so this failure is told and the list is still dealt with.
    if (!co_await unlinking)
        showError(localized(u"Проект удалён, но очистить его локальные связи не удалось",
                            u"The project was deleted, but its local links couldn't be cleaned up"));
    if (!list)
        co_return;
    // Holds only the copies the journal accepted. When the third of three fails, the first two are
    // withdrawn and the list stays, although the project is gone.
    QList<DeletedItem> recorded;
    for (const DeletedItem &copy : std::as_const(copies)) {
        if (!m_services.journal.record(copy)) {
            withdraw(recorded);
            showError(localized(u"Удаление отменено: не удалось сохранить копию для Undo",
                                u"Deletion was cancelled because the Undo copy couldn't be saved"));
            co_return;
        }
        recorded.append(copy);
    }
    // When the removal fails, the copies are withdrawn, since Undo would otherwise offer reminders
    // whose list was not deleted.
    if (const auto removed = m_services.storeGateway.removeReminderList(*list); !removed) {
        resetStoreNow();
        withdraw(recorded);
        showError(localizedFormat(u"Не удалось удалить список «%@»: %@", u"Couldn't delete the list “%@”: %@",
                                  {list->title, removed.error().description()}));
        co_return;
    }
    // The list was removed through the gateway, so both models have to read again to drop its
    // reminders.
    QCoro::Task<> reloadingReminders = m_services.reminders.reload();
    co_await reloadingReminders;
    QCoro::Task<> reloadingCalendar = m_services.calendar.reload();
    co_await reloadingCalendar;
}

} // namespace talvor
