#pragma once

#include "people/graph/PeopleRecords.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace talvor {

class PeopleViewModel;

// What the reminder list of a project is to the workspace.
enum class ProjectListState {
    // The linked list is in the calendar store.
    Present,
    // A link exists but the store gives no list for it.
    Missing,
    // The project has no list link.
    None,
    // Without full reminder access nothing can be said about the list.
    NoAccess,
};

// The reminder list of a project as the deletion question names it.
struct ProjectListSummary {
    QString title;
    qsizetype reminders = 0;
    qsizetype open = 0;
};

// The question before a project is deleted, in the interface language.
struct ProjectDeletionQuestion {
    QString title;
    QString deleteProject;
    // Only while the project's list is in the calendar store.
    std::optional<QString> deleteWithList;
    // How many reminders the list holds and what becomes of them; empty without a list.
    QString listNote;
    QString cancel;
};

// What the workspace reaches outside the people graph; the functions outlive the model.
struct PeopleWorkspaceServices {
    std::function<ProjectListState(const QString &projectID)> listState;
    // None when the project has no list in the calendar store.
    std::function<QCoro::Task<std::optional<ProjectListSummary>>(QString projectID)> listSummary;
    // The environment's project operations, which report their failures themselves.
    std::function<QCoro::Task<>(QString name)> saveProject;
    std::function<QCoro::Task<>(QString projectID, QString name, QString colorHex)> createProjectList;
    std::function<QCoro::Task<>(QString projectID, bool deleteList)> deleteProject;
};

// The interface state of the people workspace and its projects sidebar: which sidebar is
// shown, the new-project row, the chosen contact and the dismissed list banners. It starts
// afresh each time the workspace is shown; the selected project lives in the people model.
// Main thread only.
class PeopleWorkspaceModel : public QObject {
    Q_OBJECT

public:
    enum class SidebarMode { Projects, Contacts };
    using Services = PeopleWorkspaceServices;

    // `people` outlives the model.
    PeopleWorkspaceModel(PeopleViewModel &people, Services services, QObject *parent = nullptr);

    PeopleViewModel &people() const { return m_people; }
    // Back to the state of a workspace shown anew; the selected project stays.
    void reset();

    SidebarMode sidebarMode() const { return m_sidebarMode; }
    void setSidebarMode(SidebarMode mode);
    const std::optional<QString> &selectedContactID() const { return m_selectedContactID; }
    void setSelectedContactID(const std::optional<QString> &id);

    // The selected project when the people model still has it.
    const PeopleProject *selectedProject() const;
    void selectProject(const QString &id);

    // --- The new-project row ----------------------------------------------------------------
    bool creatingProject() const { return m_creatingProject; }
    const QString &newProjectName() const { return m_newProjectName; }
    void setNewProjectName(const QString &name);
    // Opens the row with an empty name.
    void openNewProject();
    // Whether the trimmed name can be committed.
    bool canCommitNewProject() const;
    // Closes the row at once and saves the project under the trimmed name; a blank name
    // keeps the row open.
    void commitNewProject();
    void cancelNewProject();

    // --- The reminder-list banner -----------------------------------------------------------
    // What the banner over the project's map says; none when the list is there or the user
    // closed the banner of this project.
    std::optional<ProjectListState> listBanner(const QString &projectID) const;
    static QString bannerText(ProjectListState state);
    // Only with full reminder access: with less a second list would be made and the link
    // to the first one dropped.
    static bool bannerOffersCreation(ProjectListState state) { return state != ProjectListState::NoAccess; }
    void dismissBanner(const QString &projectID);
    void createList(const QString &projectID);

    // --- Deleting a project -----------------------------------------------------------------
    QCoro::Task<ProjectDeletionQuestion> deletionQuestion(QString projectID);
    void deleteProject(const QString &projectID, bool deleteList);

Q_SIGNALS:
    void changed();

private:
    PeopleViewModel &m_people;
    Services m_services;
    SidebarMode m_sidebarMode = SidebarMode::Projects;
    std::optional<QString> m_selectedContactID;
    bool m_creatingProject = false;
    QString m_newProjectName;
    QSet<QString> m_dismissedListBanners;
};

} // namespace talvor
