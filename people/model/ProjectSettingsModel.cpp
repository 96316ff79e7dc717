/*
 * Edits a project's name, colour and barriers. The name and colour are drafts that reach the
 * people model, and then the project's reminder list, only through save(); barrier changes are
 * written at once. Reads go to the model's current project, with the copy given at construction as
 * the fallback.
 */
#include "people/model/ProjectSettingsModel.h"

#include "core/LocalizedText.h"
#include "core/SpacesAndTabs.h"
#include "core/UuidText.h"
#include "people/graph/PeopleViewModel.h"

#include <tuple>

namespace talvor {

// `project` is moved from here, so the drafts start from m_project, which must be declared before
// m_name and m_colorHex for that to work.
ProjectSettingsModel::ProjectSettingsModel(PeopleViewModel &people, PeopleProject project, Services services,
                                           QObject *parent)
    : QObject(parent),
      m_people(people),
      m_project(std::move(project)),
      m_services(std::move(services)),
      m_name(m_project.name),
      m_colorHex(m_project.colorHex)
{
    // A reload refreshes the views but leaves the drafts alone, so typing isn't lost.
    connect(&m_people, &PeopleViewModel::projectsChanged, this, &ProjectSettingsModel::changed);
}

const PeopleProject &ProjectSettingsModel::currentProject() const
{
    const PeopleProject *current = findByID(m_people.projects(), m_project.id);
    return current ? *current : m_project;
}

bool ProjectSettingsModel::canAddBarrier() const
{
    // Trims as addBarrier() does, so the two agree on what counts as blank.
    return !trimmedOfSpacesAndTabs(m_newBarrierText).isEmpty();
}

std::optional<QString> ProjectSettingsModel::deleteWithListTitle() const
{
    if (!m_services.reachableListTitle)
        return std::nullopt;
    const std::optional<QString> title = m_services.reachableListTitle(m_project.id);
    if (!title)
        return std::nullopt;
    return localizedFormat(u"Удалить вместе со списком «%@»", u"Delete with the “%@” list", {*title});
}

void ProjectSettingsModel::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT changed();
}

void ProjectSettingsModel::setColorHex(const QString &colorHex)
{
    if (colorHex == m_colorHex)
        return;
    m_colorHex = colorHex;
    Q_EMIT changed();
}

void ProjectSettingsModel::setNewBarrierText(const QString &text)
{
    if (text == m_newBarrierText)
        return;
    m_newBarrierText = text;
    Q_EMIT changed();
}

void ProjectSettingsModel::save()
{
    // A project deleted meanwhile is not written, neither to the model nor to its list.
    const PeopleProject *stored = findByID(m_people.projects(), m_project.id);
    if (!stored)
        return;
    const QString trimmed = trimmedOfSpacesAndTabs(m_name);
    // A blank draft keeps the stored name: "  Alpha " is saved as "Alpha", while "   " changes the
    // colour alone. The name is copied before the update, which may invalidate `stored`.
    const QString name = trimmed.isEmpty() ? stored->name : trimmed;
    const QString id = m_project.id;
    m_people.updateProject(id, name, m_colorHex);
    if (m_services.updateProjectList)
        std::ignore = m_services.updateProjectList(id, name, m_colorHex); // its failures are toasts
}

void ProjectSettingsModel::done()
{
    save();
    close();
}

void ProjectSettingsModel::close()
{
    if (m_services.close)
        m_services.close();
}

void ProjectSettingsModel::addBarrier()
{
    const QString text = trimmedOfSpacesAndTabs(m_newBarrierText);
    if (text.isEmpty())
        return;
    // The text is already copied, so the field can be emptied before the model announces the new
    // barrier.
    setNewBarrierText(QString());
    m_people.addBarrier(QString(m_project.id),
                        Barrier{newUuidText(), text, std::nullopt, std::nullopt, m_services.clock->now(), false});
}

void ProjectSettingsModel::toggleResolved(const Barrier &barrier)
{
    // The new state is the opposite of the passed barrier's, not of the stored one, so pass a
    // current barrier.
    m_people.setBarrierResolved(QString(m_project.id), QString(barrier.id), !barrier.resolved);
}

void ProjectSettingsModel::deleteBarrier(const QString &barrierID)
{
    m_people.deleteBarrier(QString(m_project.id), barrierID);
}

QCoro::Task<> ProjectSettingsModel::deleteProject(bool deleteList)
{
    // Copies: the panel may be gone when the deletion ends.
    const std::function<void()> close = m_services.close;
    if (m_services.deleteProject) {
        QCoro::Task<> deleting = m_services.deleteProject(m_project.id, deleteList);
        co_await deleting;
    }
    // After the wait only the local copy is used, never a member. The panel also closes when no
    // deletion service is set.
    if (close)
        close();
}

} // namespace talvor
