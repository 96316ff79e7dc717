#pragma once

#include "core/Clock.h"
#include "platform/eventstore/StoreCalendar.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class CalendarViewModel;
class StoreGateway;
class LinksViewModel;
class RecentlyDeletedStore;
class RemindersViewModel;
class ToastCenter;
class UndoCopies;
struct DeletedItem;

// What the project lists use; the references outlive the ProjectReminderLists.
struct ProjectReminderListsServices {
    StoreGateway &storeGateway;
    LinksViewModel &links;
    RemindersViewModel &reminders;
    CalendarViewModel &calendar;
    RecentlyDeletedStore &journal;
    UndoCopies &undoCopies;
    ToastCenter &toasts;
    const Clock &clock;
    // The people model: a new project with a name and colour (its id when it was stored), the
    // colour text of a project (none when unknown), and a deletion (whether it happened).
    std::function<QCoro::Task<std::optional<QString>>(QString name, QString colorHex)> createProject;
    std::function<std::optional<QString>(const QString &projectID)> projectColor;
    std::function<QCoro::Task<bool>(QString projectID)> deleteProject;
};

// The reminder list a people project owns, joined to it by one link from the project to the
// list: made with the project (or later, replacing a link whose list is gone), renamed and
// recoloured with it, and deleted with it when asked. A new list never stays without its link,
// and a list is deleted only when it holds no open reminders; its completed ones get undo
// copies first. Every failure is an error toast. Main thread only.
class ProjectReminderLists {
public:
    using Services = ProjectReminderListsServices;

    static inline const QString newProjectColor = QStringLiteral("#0A84FF");

    explicit ProjectReminderLists(Services services);

    QCoro::Task<> saveProject(QString name);
    // The project's list: the linked one while the store has it, else a new one; none on failure.
    QCoro::Task<std::optional<StoreCalendar>> createProjectList(QString projectID, QString name,
                                                                std::optional<QString> colorHex);
    QCoro::Task<> updateProjectList(QString projectID, QString name, QString colorHex);
    QCoro::Task<> deleteProject(QString projectID, bool deleteList);
    // The project's list while the store has it: its title and how many reminders it holds,
    // and how many of them are open; none without a list or when its reminders cannot be read.
    struct ListSummary {
        QString title;
        qsizetype reminders = 0;
        qsizetype open = 0;
    };
    QCoro::Task<std::optional<ListSummary>> listSummary(QString projectID);

private:
    std::optional<StoreCalendar> linkedList(const QString &projectID);
    // The undo copies of the list's completed reminders; none, with the refusal shown, while it
    // holds open reminders, cannot be read, or a copy would not be whole.
    QCoro::Task<std::optional<QList<DeletedItem>>> copiesBeforeRemoving(StoreCalendar list);
    void withdraw(const QList<DeletedItem> &copies);
    void resetStoreNow();
    void showError(const QString &message);

    Services m_services;
};

} // namespace talvor
