#pragma once

#include "shell/model/Workspace.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QStackedWidget;
class QToolButton;

namespace talvor {

class ContactEditor;
class ContactsService;
class ContactsSidebar;
class EmptyState;
class Motion;
class PeopleCanvasView;
class PeopleViewModel;
class PeopleWorkspaceModel;
class ProjectsSidebar;
class ShellLabel;
struct PeopleCanvasHooks;
struct PeopleWorkspaceServices;

// What the people workspace asks of the window.
struct PeopleWorkspaceHooks {
    std::function<void(Workspace workspace)> showWorkspace;
    std::function<void()> openSettings;
    // Each time the workspace comes on screen: the graph and the contacts are loaded.
    std::function<void()> appeared;
};

// The people screen of the main window: a 220 px sidebar switched between the projects and
// the contacts, the map of the selected project (with a banner about its reminder list) or the
// editor of the chosen contact, and a floating toolbar back to the other workspaces. Its
// interface state starts afresh each time it is shown.
class PeopleWorkspace : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarWidth = 220;

    // All of them outlive the workspace.
    PeopleWorkspace(PeopleViewModel &people, ContactsService &contacts, Motion &motion, PeopleWorkspaceServices services,
                    PeopleCanvasHooks canvasHooks, PeopleWorkspaceHooks hooks, QWidget *parent = nullptr);
    ~PeopleWorkspace() override;

    PeopleWorkspaceModel &model() const { return *m_model; }
    ProjectsSidebar *projectsSidebar() const { return m_projects; }
    // The map of the selected project, while one is shown.
    PeopleCanvasView *canvas() const { return m_canvas; }
    QWidget *banner() const { return m_banner; }
    // Reads the banner rule again, as after a change of the project's list.
    void refreshBanner();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeSidebar();
    QWidget *makeToolbar();
    QWidget *makeBanner();
    void reset();
    void followMode();
    void followProject();
    void followContact();
    void placeOverlays();

    PeopleViewModel &m_people;
    ContactsService &m_contacts;
    Motion &m_motion;
    std::unique_ptr<PeopleCanvasHooks> m_canvasHooks;
    PeopleWorkspaceHooks m_hooks;
    std::unique_ptr<PeopleWorkspaceModel> m_model;
    QToolButton *m_projectsMode = nullptr;
    QToolButton *m_contactsMode = nullptr;
    QStackedWidget *m_sidebarPages = nullptr;
    ProjectsSidebar *m_projects = nullptr;
    ContactsSidebar *m_contactsSidebar = nullptr;
    QStackedWidget *m_detail = nullptr;
    EmptyState *m_noProject = nullptr;
    EmptyState *m_noContact = nullptr;
    QPointer<PeopleCanvasView> m_canvas;
    QPointer<ContactEditor> m_editor;
    QWidget *m_banner = nullptr;
    QToolButton *m_bannerIcon = nullptr;
    ShellLabel *m_bannerText = nullptr;
    QToolButton *m_bannerCreate = nullptr;
    QWidget *m_toolbar = nullptr;
};

} // namespace talvor
