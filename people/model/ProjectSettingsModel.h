#pragma once

#include "core/Clock.h"
#include "people/graph/PeopleRecords.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace talvor {

class PeopleViewModel;

// The settings of one people project: its name and colour, its blockers, and its deletion with
// or without the reminder list linked to it. Saving always writes the project and asks for the
// linked list to follow; the blockers shown follow the people model's reloads. Main thread only.
class ProjectSettingsModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        // Brings the linked reminder list's title and colour in line with the project.
        std::function<QCoro::Task<>(QString projectID, QString name, QString colorHex)> updateProjectList;
        // Deletes the project, and its reminder list with `deleteList`; failures are toasts.
        std::function<QCoro::Task<>(QString projectID, bool deleteList)> deleteProject;
        // The title of the project's linked reminder list while it can be reached.
        std::function<std::optional<QString>(const QString &projectID)> reachableListTitle;
        // Stamps new blockers.
        const Clock *clock = &Clock::system();
        // Hides the panel.
        std::function<void()> close;
    };

    // `people` outlives the model.
    ProjectSettingsModel(PeopleViewModel &people, PeopleProject project, Services services, QObject *parent = nullptr);

    const PeopleProject &project() const { return m_project; }
    // The project as the people model holds it now, else the value the panel was given.
    const PeopleProject &currentProject() const;
    const QString &name() const { return m_name; }
    const QString &colorHex() const { return m_colorHex; }
    const QString &newBarrierText() const { return m_newBarrierText; }
    bool canAddBarrier() const;
    // The second button of the delete question, when the linked list can be reached.
    std::optional<QString> deleteWithListTitle() const;

    void setName(const QString &name);
    void setColorHex(const QString &colorHex);
    void setNewBarrierText(const QString &text);

    // Writes the name (blank keeps the stored one) and the colour, then the list's update.
    void save();
    // Save, then close at once.
    void done();
    // Closes without saving.
    void close();
    void addBarrier();
    void toggleResolved(const Barrier &barrier);
    void deleteBarrier(const QString &barrierID);
    // Closes once the deletion has ended, whatever its outcome.
    QCoro::Task<> deleteProject(bool deleteList);

Q_SIGNALS:
    void changed();

private:
    PeopleViewModel &m_people;
    PeopleProject m_project;
    Services m_services;
    QString m_name;
    QString m_colorHex;
    QString m_newBarrierText;
};

} // namespace talvor
