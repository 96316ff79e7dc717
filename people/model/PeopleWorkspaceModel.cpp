/*
 * Holds the state of the people sidebar and starts the lasting operations on projects. The mode,
 * the selected contact, the new project form and the dismissed banners live here and raise
 * changed, while the selected project lives in the people model. Reminder lists are reached
 * through the services: listBanner and createList ask for the list's current state, and
 * deletionQuestion waits for its summary before wording the choices.
 */
#include "people/model/PeopleWorkspaceModel.h"

#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "people/graph/PeopleViewModel.h"

namespace talvor {

PeopleWorkspaceModel::PeopleWorkspaceModel(PeopleViewModel &people, Services services, QObject *parent)
    : QObject(parent), m_people(people), m_services(std::move(services))
{
}

// Signals once after all fields are set, so observers never see a half-reset state. Dismissed
// banners may appear again afterwards; the project selected in the people model is left alone.
void PeopleWorkspaceModel::reset()
{
    m_sidebarMode = SidebarMode::Projects;
    m_selectedContactID.reset();
    m_creatingProject = false;
    m_newProjectName.clear();
    m_dismissedListBanners.clear();
    Q_EMIT changed();
}

void PeopleWorkspaceModel::setSidebarMode(SidebarMode mode)
{
    if (mode == m_sidebarMode)
        return;
    m_sidebarMode = mode;
    Q_EMIT changed();
}

void PeopleWorkspaceModel::setSelectedContactID(const std::optional<QString> &id)
{
    if (id == m_selectedContactID)
        return;
    m_selectedContactID = id;
    Q_EMIT changed();
}

// Null without a selection, and also when the selected id matches no project in the list. The
// record is not owned here, so copy whatever must outlast a change of the list.
const PeopleProject *PeopleWorkspaceModel::selectedProject() const
{
    const std::optional<QString> &id = m_people.selectedProjectID();
    return id ? findByID(m_people.projects(), *id) : nullptr;
}

// Raises no changed itself, since the selection is not a field of this model.
void PeopleWorkspaceModel::selectProject(const QString &id)
{
    m_people.setSelectedProjectID(id);
}

void PeopleWorkspaceModel::setNewProjectName(const QString &name)
{
    if (name == m_newProjectName)
        return;
    m_newProjectName = name;
    Q_EMIT changed();
}

// Starts from an empty name, even when the form is already open with text in it.
void PeopleWorkspaceModel::openNewProject()
{
    m_newProjectName.clear();
    m_creatingProject = true;
    Q_EMIT changed();
}

// Uses the same trimming as commitNewProject, so the two agree: a name of spaces and tabs is
// refused, and " Trip " counts as "Trip".
bool PeopleWorkspaceModel::canCommitNewProject() const
{
    return !trimmedOfSpacesAndTabs(m_newProjectName).isEmpty();
}

void PeopleWorkspaceModel::commitNewProject()
{
    const QString name = trimmedOfSpacesAndTabs(m_newProjectName);
    if (name.isEmpty())
        return;
    // Closes the form and empties the field before the save starts; the trimmed copy above is what
    // gets saved.
    cancelNewProject();
    // Runs to its end on its own; the operation reports its failures.
    std::ignore = m_services.saveProject(name);
}

void PeopleWorkspaceModel::cancelNewProject()
{
    if (!m_creatingProject && m_newProjectName.isEmpty())
        return;
    m_creatingProject = false;
    m_newProjectName.clear();
    Q_EMIT changed();
}

// The state is asked for on every call, but a dismissal is kept by project and not by state: once
// the None banner is dismissed, a later NoAccess stays hidden too, until reset.
std::optional<ProjectListState> PeopleWorkspaceModel::listBanner(const QString &projectID) const
{
    const ProjectListState state = m_services.listState(projectID);
    if (state == ProjectListState::Present || m_dismissedListBanners.contains(projectID))
        return std::nullopt;
    return state;
}

QString PeopleWorkspaceModel::bannerText(ProjectListState state)
{
    switch (state) {
    case ProjectListState::Missing:
        return localized(u"Список напоминаний проекта удалён в приложении напоминаний.",
                         u"The project's reminder list was deleted in your reminders app.");
    case ProjectListState::None:
        return localized(u"У проекта нет списка напоминаний.", u"This project has no reminder list.");
    case ProjectListState::NoAccess:
        return localized(u"Нет доступа к напоминаниям — список проекта не виден.",
                         u"No access to reminders — the project's list can't be shown.");
    // No banner is shown for a list that is present, so its text is empty.
    case ProjectListState::Present:
        break;
    }
    return {};
}

void PeopleWorkspaceModel::dismissBanner(const QString &projectID)
{
    if (m_dismissedListBanners.contains(projectID))
        return;
    m_dismissedListBanners.insert(projectID);
    Q_EMIT changed();
}

void PeopleWorkspaceModel::createList(const QString &projectID)
{
    const PeopleProject *project = findByID(m_people.projects(), projectID);
    // The state is asked for again, because it may have changed since the banner was drawn. An
    // unknown project or a state that offers no creation ends here.
    if (!project || !bannerOffersCreation(m_services.listState(projectID)))
        return;
    std::ignore = m_services.createProjectList(project->id, project->name, project->colorHex);
}

// Takes the id by value, because a reference could dangle while the coroutine is suspended. The
// project pointer is used only before the await for the same reason: the list may change during
// the wait. A project that is not found gives a title with an empty name.
QCoro::Task<ProjectDeletionQuestion> PeopleWorkspaceModel::deletionQuestion(QString projectID)
{
    const PeopleProject *project = findByID(m_people.projects(), projectID);
    ProjectDeletionQuestion question;
    question.title = localizedFormat(u"Удалить проект «%@»?", u"Delete project “%@”?", {project ? project->name : QString()});
    question.deleteProject = localized(u"Удалить проект", u"Delete project");
    question.cancel = localized(u"Отмена", u"Cancel");
    QCoro::Task<std::optional<ProjectListSummary>> summarizing = m_services.listSummary(projectID);
    const std::optional<ProjectListSummary> list = co_await summarizing;
    // Without a list, the second delete choice and the note keep their defaults. With 5 reminders,
    // 2 of them open, the note gives both numbers and says the list is kept; with none open it
    // gives only the 5 and mentions Undo.
    if (list) {
        question.deleteWithList =
            localizedFormat(u"Удалить вместе со списком «%@»", u"Delete with the “%@” list", {list->title});
        question.listNote =
            list->open > 0
                ? localizedFormat(u"В списке «%@» напоминаний: %@, из них открытых: %@. Список с открытыми "
                                  u"напоминаниями не удаляется.",
                                  u"The “%@” list holds %@ reminders, %@ of them open. A list with open reminders "
                                  u"isn't deleted.",
                                  {list->title, qint64(list->reminders), qint64(list->open)})
                : localizedFormat(u"В списке «%@» напоминаний: %@. Их можно будет вернуть через «Отменить».",
                                  u"The “%@” list holds %@ reminders. They can be brought back with Undo.",
                                  {list->title, qint64(list->reminders)});
    }
    co_return question;
}

// Asks nothing and does not wait for the outcome; deleteList carries the choice between the two
// delete answers of deletionQuestion.
void PeopleWorkspaceModel::deleteProject(const QString &projectID, bool deleteList)
{
    std::ignore = m_services.deleteProject(projectID, deleteList);
}

} // namespace talvor
