#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace talvor {

class PeopleWorkspaceModel;
class ShellLabel;
struct ProjectDeletionQuestion;

// The list of people projects in the people workspace's sidebar: one row per project with its
// colour and member count, the selected one highlighted; the new-project row under the header;
// a row's menu deletes the project after the deletion question.
class ProjectsSidebar : public QWidget {
    Q_OBJECT

public:
    // Shows the question; answers 0 to delete the project, 1 to delete it with its list, -1
    // for cancel.
    using AskDeletion = std::function<int(const ProjectDeletionQuestion &question)>;

    // `model` outlives the sidebar.
    ProjectsSidebar(PeopleWorkspaceModel &model, AskDeletion ask, QWidget *parent = nullptr);

    QLineEdit *nameField() const { return m_name; }
    QList<QWidget *> rows() const { return m_rows; }
    // Asks about the project's deletion and deletes as answered.
    void askToDelete(const QString &projectID);

private:
    QWidget *makeNewProjectRow();
    void rebuildRows();
    void followState();

    PeopleWorkspaceModel &m_model;
    AskDeletion m_ask;
    QWidget *m_newRow = nullptr;
    QLineEdit *m_name = nullptr;
    QToolButton *m_commit = nullptr;
    ShellLabel *m_empty = nullptr;
    QVBoxLayout *m_list = nullptr;
    QList<QWidget *> m_rows;
    bool m_wasCreating = false;
};

} // namespace talvor
