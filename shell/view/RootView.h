#pragma once

#include "shell/model/MainWindowState.h"
#include "shell/model/WelcomeStart.h"
#include "shell/model/Workspace.h"
#include "shell/view/ShellContext.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

class QStackedWidget;
class QVariantAnimation;

namespace talvor {

class EmptyState;
class OnboardingPresenter;
class OverlayHost;
class PalettesLayer;
class Popover;
class PopoverLayer;
class PromptPresenter;
class SidebarCard;
class ToastLayer;
class WelcomeView;
class WorkspaceFloatingToolbar;

// The content of a main window. It shows the welcome screen until the user has started (or
// while this window asked for it again), else the workspaces: the reminders column beside
// the calendar workspaces, the workspace shown, the context panel beside the calendar and the
// floating toolbar, with the palettes, toasts and tour cards over everything. It follows the
// application's requests that concern one window (settings, the welcome screen, the tour,
// granted access), reloads when its window becomes active again, keeps the window's frame and
// raises the window's prompts. The welcome and the workspaces other than the calendar's are
// made when first shown; workspaces whose views are not built show their name. What
// shows and what a show, an activation or a close starts is the window's MainWindowState.
class RootView : public QWidget {
    Q_OBJECT

public:
    static constexpr int sidebarWidth = 290;
    static constexpr int sidebarMilliseconds = 280;

    // The objects of `context` outlive the view.
    explicit RootView(ShellContext context, QWidget *parent = nullptr);
    ~RootView() override;

    // This window's identity inside the application.
    QUuid windowID() const { return m_state.windowID(); }

    bool showsWelcome() const;
    // The reminders column shows: the calendar workspaces with the column open, unless it
    // gives way to the calendar in a narrow window beside the notes panel (the header then
    // offers it, and asking for it there keeps it while the panel stays).
    bool isSidebarShown() const;
    // The calendar canvas's toggle, the View menu's and the sidebar's close button; the choice
    // is kept.
    void toggleSidebar();
    void closeSidebar();
    bool isContextPanelShown() const;
    // Shows or hides the notes panel beside the calendar; the choice is kept.
    void toggleContextPanel();
    // The context panel's width from the preferences, kept within the resize handle's range.
    double contextPanelWidth() const;
    // Lays the context panel out again: its shown state, and its width (the stored one, at
    // least the panel's minimum width).
    void updateContextPanel();

    OverlayHost &overlayHost() const { return *m_host; }
    // Where the views open their popovers and sheets over the whole window, below the toasts.
    PopoverLayer &popoverLayer() const { return *m_popovers; }
    PalettesLayer &palettes() const { return *m_palettes; }
    PromptPresenter &prompts() const { return *m_prompts; }
    WorkspaceFloatingToolbar &toolbar() const { return *m_toolbar; }
    // Made when the welcome is first shown; null before.
    WelcomeView *welcome() const { return m_welcome; }
    // The page of the detail column shown now.
    QWidget *currentPage() const;

Q_SIGNALS:
    // The welcome start ended, with its outcome.
    void welcomeStartFinished(talvor::WelcomeStart::Outcome outcome);
    // The reminders column or the notes panel was shown or hidden (also by a change of workspace
    // or of access).
    void columnsChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildMainLayout();
    QWidget *buildCalendarRow();
    EmptyState *buildAccessState();
    void updateContent();
    void updatePage();
    // The page of a workspace other than the calendar's, made at its first showing.
    QWidget *workspacePage(Workspace workspace);
    void updateSidebar(bool animated);
    // The open column gives way to the calendar for want of room.
    bool sidebarGivesWay() const;
    // The notes panel's least width while it shows.
    std::optional<int> shownPanelWidth() const;
    // Follows the room the window leaves the calendar.
    void followRoom();
    void placeToolbar();
    // Tells `columnsChanged` when what shows differs from the last time.
    void followColumns();
    void onTourPresentationChanged();
    void onScheduleAccessChanged();
    void onWelcomeRequest();
    void firstShown();
    QCoro::Task<> runWelcomeStart(bool startTour);

    ShellContext m_context;
    MainWindowState m_state;
    WelcomeStart m_welcomeStart;
    OverlayHost *m_host;
    PopoverLayer *m_popovers;
    QStackedWidget *m_content;
    WelcomeView *m_welcome = nullptr;
    QWidget *m_main;
    QWidget *m_sidebarColumn;
    // The user asked for the column while it gave way; kept until there is room again or
    // the panel closes.
    bool m_sidebarKept = false;
    bool m_sidebarGaveWay = false;
    // What the column was last laid out as.
    bool m_sidebarOpen = false;
    SidebarCard *m_sidebar;
    QWidget *m_detail;
    QStackedWidget *m_pages;
    QWidget *m_calendarRow;
    SidebarCard *m_contextPanel = nullptr;
    QWidget *m_calendarCanvas;
    EmptyState *m_accessState;
    QHash<Workspace, QWidget *> m_workspacePages;
    WorkspaceFloatingToolbar *m_toolbar;
    PalettesLayer *m_palettes;
    ToastLayer *m_toasts;
    Popover *m_tourPopover;
    OnboardingPresenter *m_tour;
    PromptPresenter *m_prompts;
    QPointer<QWidget> m_window;
    QPointer<QVariantAnimation> m_sidebarAnimation;
    bool m_shown = false;
};

} // namespace talvor
