#pragma once

#include "people/graph/PeopleRecords.h"
#include "people/model/ProjectChatModel.h"
#include "people/model/ProjectSettingsModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QHBoxLayout;
class QLineEdit;
class QStackedWidget;

namespace talvor {

class CapsuleButton;
class ContactsService;
class EmptyState;
class FamiliarityTabBar;
class GlassModal;
class MapSearchResults;
class Motion;
class PeopleCanvasModel;
class PeopleMapView;
class PeopleViewModel;
class ShellLabel;

// What the map screen and its panels ask of the program.
struct PeopleCanvasHooks {
    // Whether the project chat can open now (the model installed, memory enough); otherwise
    // the AI button asks for the model through `requireModel`.
    std::function<bool()> chatAvailable;
    std::function<void()> requireModel;
    // Asks before something goes: the title and the destructive button; true goes ahead.
    std::function<bool(const QString &title, const QString &action)> confirm;
    // Asks which deletion of a project: none keeps it, true deletes its reminder list too.
    std::function<std::optional<bool>(const QString &title, const std::optional<QString> &withList)> askProjectDeletion;
    // Shows an error line (a toast).
    std::function<void(const QString &message)> showError;
    // The settings panel's calls of the program; its close action is the screen's.
    ProjectSettingsModel::Services settings;
    // The chat and its review sheet: the model, the job list, the notes.
    ProjectChatModel::Services chat;
    // The window's layer of the views' sheets (its overlay host's popover layer), which holds
    // the screen's modals; none: the screen holds them itself.
    QWidget *overlay = nullptr;
};

// The screen of one people project: the header with the project's colour, name, settings and
// tools (member, link, group, AI, the map search and the layout switch), the familiarity tabs,
// and the map, or the empty state while the project has no members. A toolbar too wide for the
// header shows symbols only. Another project gets another screen.
class PeopleCanvasView : public QWidget {
    Q_OBJECT

public:
    // All of them outlive the screen; `contacts` may be null.
    PeopleCanvasView(PeopleViewModel &people, PeopleProject project, ContactsService *contacts, Motion &motion,
                     PeopleCanvasHooks hooks, QWidget *parent = nullptr);
    ~PeopleCanvasView() override;

    PeopleCanvasModel &model() const { return *m_model; }
    PeopleMapView *map() const { return m_map; }
    bool isToolbarCompact() const { return m_compact; }
    // Where the map starts under the header and the filter tabs.
    int mapTop() const;

protected:
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *makeHeader();
    QWidget *makeSearchControl();
    CapsuleButton *addTool(const QString &symbol, const QString &title, const QString &name, QHBoxLayout *row);
    void followProject();
    void followState();
    // Where the modals stand: the overlay, else the screen.
    QWidget &modalHost();
    // The open modals, from the bottom.
    QList<GlassModal *> modals() const;
    // A new modal over the host with `content`, shown animating in.
    GlassModal *presentModal(QWidget *content);
    // Shows `modal` with the content `make` builds while `shown` holds, and takes it down
    // otherwise; a dismissal runs `dismissed`.
    void syncModal(QPointer<GlassModal> &modal, bool shown, const std::function<QWidget *()> &make,
                   std::function<void()> dismissed);
    void followPanels();
    void placeOverlays();
    void chooseToolbarWidth();

    std::unique_ptr<PeopleCanvasModel> m_model;
    ContactsService *m_contacts;
    Motion &m_motion;
    PeopleCanvasHooks m_hooks;
    QWidget *m_dot = nullptr;
    ShellLabel *m_name = nullptr;
    ShellLabel *m_hint = nullptr;
    QList<CapsuleButton *> m_tools;
    CapsuleButton *m_link = nullptr;
    CapsuleButton *m_group = nullptr;
    CapsuleButton *m_ai = nullptr;
    CapsuleButton *m_treeLayout = nullptr;
    CapsuleButton *m_freeLayout = nullptr;
    QWidget *m_search = nullptr;
    CapsuleButton *m_searchOpen = nullptr;
    QWidget *m_searchField = nullptr;
    QLineEdit *m_searchText = nullptr;
    QWidget *m_toolbar = nullptr;
    FamiliarityTabBar *m_tabs = nullptr;
    QStackedWidget *m_body = nullptr;
    EmptyState *m_empty = nullptr;
    PeopleMapView *m_map = nullptr;
    MapSearchResults *m_results = nullptr;
    // Shows the chat's review sheet while the chat asks for it.
    void followChat();
    QWidget *makeInspector();
    QWidget *makeSettings();
    QWidget *makeAddMember();
    QWidget *makeChat();

    QPointer<GlassModal> m_inspectorModal;
    QPointer<GlassModal> m_settingsModal;
    QPointer<GlassModal> m_addMemberModal;
    QPointer<GlassModal> m_chatModal;
    QPointer<GlassModal> m_reviewModal;
    QPointer<GlassModal> m_contactModal;
    QPointer<ProjectChatModel> m_chat;
    QPointer<GlassModal> m_linkModal;
    QPointer<GlassModal> m_groupModal;
    QPointer<GlassModal> m_groupEditModal;
    QPointer<GlassModal> m_categoryModal;
    bool m_compact = false;
};

} // namespace talvor
