/*
 * Builds the main window's contents and keeps them in line with the host, the settings and the
 * tour. An overlay host stacks popovers, palettes, toasts and the tour's card over a stack that
 * shows either the welcome view or the main layout of sidebar, workspace page and notes panel.
 * Change signals lead to small update methods that read the current state afresh, so they can be
 * repeated. Whether the sidebar fits depends on the window's and the panel's widths, hence
 * updateContextPanel and resizeEvent both end in followRoom and placeToolbar work.
 */
#include "shell/view/RootView.h"

#include "core/LocalizedText.h"
#include "platform/defaults/UserDefaults.h"
#include "preferences/AppSettings.h"
#include "preferences/ContextPanelWidth.h"
#include "shell/chrome/EmptyState.h"
#include "shell/chrome/SidebarCard.h"
#include "shell/chrome/WorkspaceFloatingToolbar.h"
#include "shell/model/LiveOnboarding.h"
#include "shell/model/MainWindowPrompts.h"
#include "shell/model/ShellHost.h"
#include "toolkit/Motion.h"
#include "toolkit/OverlayHost.h"
#include "toolkit/Popover.h"
#include "toolkit/PopoverLayer.h"
#include "toolkit/ToolBarButton.h"
#include "shell/view/OnboardingPresenter.h"
#include "shell/view/PalettesLayer.h"
#include "shell/view/PromptPresenter.h"
#include "shell/view/SettingsWindowController.h"
#include "shell/view/ToastLayer.h"
#include "shell/view/WelcomeView.h"
#include "shell/window/WindowFrameSaver.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>


namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// A side panel's stand-in: its heading and an empty state with its name.
// The named child a stand-in shows, else the view itself.
QWidget *anchorIn(QWidget *view, const QString &standInChild)
{
    QWidget *child = view->findChild<QWidget *>(standInChild);
    return child ? child : view;
}

QWidget *panelStandIn(const QString &title, const QString &symbol, const QString &message, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *heading = new SidebarHeading(title, symbol, panel);
    // The tour finds its anchors by this name, in the sidebar and in the notes panel; under
    // another name the notes step would lose its anchor and open centred.
    heading->setObjectName(u"shell.panelHeading"_s);
    column->addWidget(heading);
    auto *state = new EmptyState(symbol, title, message, panel);
    state->setPaintsBackground(false);
    column->addWidget(state, 1);
    return panel;
}

} // namespace

RootView::RootView(ShellContext context, QWidget *parent)
    : QWidget(parent), m_context(context),
      m_state({context.host, context.onboarding, context.settings, context.defaults}),
      m_welcomeStart{context.host, context.onboarding, context.settings, {}, {}}
{
    setObjectName(u"shell.root"_s);
    setMinimumSize(900, 600);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_host = new OverlayHost(this);
    layout->addWidget(m_host);
    // Before the workspaces, which open their popovers in it.
    m_popovers = new PopoverLayer(m_host);
    m_host->setLayer(OverlayHost::Layer::Popovers, m_popovers);

    m_content = new QStackedWidget(m_host);
    // The view factories run inside this call and receive a window that is still being built: the
    // popover layer is there, but the palettes, toasts, tour and prompts are not. The anchors set
    // below need the sidebar, canvas, panel and toolbar it creates.
    m_main = buildMainLayout();
    m_host->setContent(m_content);

    m_palettes = new PalettesLayer(m_context.host, m_context.motion, m_host);
    m_host->setLayer(OverlayHost::Layer::Palettes, m_palettes);
    m_toasts = new ToastLayer(m_context.toasts, m_context.motion, m_host);
    m_host->setLayer(OverlayHost::Layer::Toasts, m_toasts);
    m_tourPopover = new Popover(m_host);
    m_host->setLayer(OverlayHost::Layer::Onboarding, m_tourPopover);
    m_tour = new OnboardingPresenter(m_context.onboarding, windowID(), *m_tourPopover, this);
    // The sidebar's chip row, which the first step names, and the canvas header's view controls
    // in its full and its compact layout, found by name: the sidebar and the canvas are built
    // above the shell.
    m_tour->setAnchor(LiveOnboardingStep::TaskLists,
                      {m_sidebar->content()->findChild<QWidget *>(u"sidebar.chips"_s),
                       anchorIn(m_sidebar->content(), u"shell.panelHeading"_s)},
                      Qt::RightEdge);
    m_tour->setAnchor(LiveOnboardingStep::Timeline,
                      {m_calendarCanvas->findChild<QWidget *>(u"calendar.header.full.viewControls"_s),
                       m_calendarCanvas->findChild<QWidget *>(u"calendar.header.compact.viewControls"_s)},
                      Qt::TopEdge);
    m_tour->setAnchor(LiveOnboardingStep::AddInOwnWords, {m_toolbar->button(WorkspaceFloatingToolbar::Button::Add)},
                      Qt::BottomEdge);
    m_tour->setAnchor(LiveOnboardingStep::NotesBesideCalendar,
                      {m_contextPanel->content()->findChild<QWidget *>(u"shell.panelHeading"_s)}, Qt::RightEdge);
    m_tour->setAnchor(LiveOnboardingStep::MainSections, {m_toolbar->button(WorkspaceFloatingToolbar::Button::Notes)},
                      Qt::BottomEdge);
    m_prompts = new PromptPresenter(m_context.host, *this, this);

    // The welcome start is awaited and may call back after the window is gone, so the callbacks
    // hold a guarded pointer and check it instead of relying on this.
    m_welcomeStart.leaveWelcome = [self = QPointer<RootView>(this)] {
        if (!self)
            return;
        self->m_state.setWelcomeRequested(false);
        self->updateContent();
    };
    m_welcomeStart.showAccessAlert = [self = QPointer<RootView>(this)]() -> QCoro::Task<bool> {
        if (!self)
            co_return false;
        // Nothing captured is read after the wait: a coroutine lambda's captures live in the
        // lambda object, not in the coroutine's frame.
        QCoro::Task<bool> alert = self->m_prompts->showAccessAlert();
        co_return co_await alert;
    };

    ShellHost &host = m_context.host;
    LiveOnboarding &tour = m_context.onboarding;
    connect(&host, &ShellHost::workspaceChanged, this, [this] {
        updatePage();
        updateSidebar(true);
        updateContextPanel();
    });
    connect(&host, &ShellHost::scheduleAccessChanged, this, &RootView::onScheduleAccessChanged);
    connect(&host, &ShellHost::settingsPresentationRequestChanged, this,
            [this] { m_context.settingsWindow.show(windowID(), QApplication::activeWindow()); });
    // Only the closing follows this flag; the window is opened by the presentation request above.
    connect(&host, &ShellHost::settingsShownChanged, this, [this] {
        if (!m_context.host.settingsShown())
            m_context.settingsWindow.close();
    });
    connect(&m_context.settings, &AppSettings::welcomeShownChanged, this, &RootView::updateContent);
    connect(&m_context.settings, &AppSettings::contextPanelShownChanged, this, &RootView::updateContextPanel);
    connect(&tour, &LiveOnboarding::welcomePresentationRequestChanged, this, &RootView::onWelcomeRequest);
    connect(&tour, &LiveOnboarding::welcomeBootstrapInProgressChanged, this,
            [this] {
                if (m_welcome)
                    m_welcome->setBootstrapping(m_context.onboarding.welcomeBootstrapInProgress());
            });
    connect(&tour, &LiveOnboarding::presentationActiveChanged, this, &RootView::onTourPresentationChanged);
    connect(&tour, &LiveOnboarding::targetWindowIDChanged, this, &RootView::updateContextPanel);
    // The signal comes for every changed default, so the key is checked before the panel is laid
    // out.
    connect(&m_context.defaults, &UserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == ContextPanelWidth::key)
            updateContextPanel();
    });

    updateContent();
    updatePage();
    updateSidebar(false);
    updateContextPanel();
}

RootView::~RootView() = default;

QWidget *RootView::buildMainLayout()
{
    auto *main = new QWidget(m_content);
    main->setObjectName(u"shell.main"_s);
    main->setAutoFillBackground(true);
    // A stack shows the first page it takes, which lays the page out at once: taken while
    // still empty, the page is not laid out at a size it never shows at before it has its
    // views, only once the window shows.
    m_content->addWidget(main);
    auto *row = new QHBoxLayout(main);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_sidebarColumn = new QWidget(main);
    m_sidebarColumn->setObjectName(u"shell.sidebarColumn"_s);
    auto *sidebarLayout = new QVBoxLayout(m_sidebarColumn);
    sidebarLayout->setContentsMargins(0, 0, 0, 0);
    m_sidebar = new SidebarCard(true, m_sidebarColumn);
    m_sidebar->setObjectName(u"shell.sidebar"_s);
    // The column narrows when the sidebar slides, while the card keeps this least width and is cut
    // off at the edge, so its content is not laid out anew at each frame.
    m_sidebar->setMinimumWidth(sidebarWidth);
    m_sidebar->setContent(m_context.remindersSidebar
                              ? m_context.remindersSidebar(*this, m_sidebar)
                              : panelStandIn(localized(u"Напоминания", u"Reminders"), u"checklist"_s, QString(), m_sidebar));
    sidebarLayout->addWidget(m_sidebar);
    m_sidebarColumn->setFixedWidth(sidebarWidth);
    row->addWidget(m_sidebarColumn);

    m_detail = new QWidget(main);
    m_detail->setObjectName(u"shell.detail"_s);
    auto *detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(m_detail);
    detailLayout->addWidget(m_pages);
    m_calendarRow = buildCalendarRow();
    // Taken by the stack when first shown: a stack's size asks every page's, and the access
    // page's texts would be measured for a window that does not show it.
    m_accessState = buildAccessState();
    // It is a child of the stack but not yet one of its pages, so without the hide it would appear
    // on top of them along with its parent.
    m_accessState->hide();
    // Both calendar workspaces share one page, and it must be in the map from the start:
    // workspacePage builds what it does not find there, and its last choice is the people view.
    m_workspacePages.insert(Workspace::Calendar, m_calendarRow);
    m_workspacePages.insert(Workspace::CalendarAlternate, m_calendarRow);
    row->addWidget(m_detail, 1);

    // A child of the column outside its layout, so that it floats over the pages; placeToolbar
    // sets its geometry. The filter is needed because the column also changes width without the
    // window doing so, as when the sidebar slides.
    m_toolbar = new WorkspaceFloatingToolbar(m_context.host, m_detail);
    m_detail->installEventFilter(this);
    return main;
}

QWidget *RootView::buildCalendarRow()
{
    auto *row = new QWidget(m_pages);
    row->setObjectName(u"shell.calendarRow"_s);
    // Taken while empty, as the main page is.
    m_pages->addWidget(row);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_calendarCanvas = m_context.calendarCanvas
                           ? m_context.calendarCanvas(*this, row)
                           : new EmptyState(u"calendar"_s, workspaceTitle(Workspace::Calendar), QString(), row);
    m_calendarCanvas->setObjectName(u"shell.calendarCanvas"_s);
    layout->addWidget(m_calendarCanvas, 1);
    m_contextPanel = new SidebarCard(false, row);
    m_contextPanel->setObjectName(u"shell.contextPanel"_s);
    m_contextPanel->setContent(m_context.contextPanel ? m_context.contextPanel(*this, m_contextPanel)
                                                      : panelStandIn(localized(u"Заметки", u"Notes"), u"note.text"_s,
                                                                     QString(), m_contextPanel));
    layout->addWidget(m_contextPanel);
    return row;
}

EmptyState *RootView::buildAccessState()
{
    auto *state = new EmptyState(
        u"calendar.badge.exclamationmark"_s, localized(u"Нужен доступ к расписанию", u"Schedule access is required"),
        localized(u"Чтобы показать события и задачи, разрешите доступ к календарям и напоминаниям. Ваши записи не "
                  u"удалены. Заметки доступны без этих разрешений.",
                  u"Allow access to your calendars and reminders to see your events and tasks. Your records haven't "
                  u"been deleted. Notes work without these permissions."),
        m_pages);
    state->setObjectName(u"schedule-access-empty-state"_s);
    QPushButton *setUp = state->addButton(localized(u"Настроить доступ и тур", u"Set up access and tour"), true);
    setUp->setObjectName(u"shell.access.setUp"_s);
    QPushButton *notes = state->addButton(localized(u"Перейти к заметкам", u"Go to notes"), false);
    notes->setObjectName(u"shell.access.notes"_s);
    // Leads back to the welcome view inside this window; updateContent does the switch, since
    // setting the request alone changes nothing on screen here.
    connect(setUp, &QPushButton::clicked, this, [this] {
        m_state.setWelcomeRequested(true);
        updateContent();
    });
    connect(notes, &QPushButton::clicked, this, [this] { m_context.host.setWorkspace(Workspace::Notes); });
    return state;
}

bool RootView::showsWelcome() const
{
    return m_state.showsWelcome();
}

void RootView::updateContent()
{
    if (!showsWelcome()) {
        m_content->setCurrentWidget(m_main);
        return;
    }
    // Built when first needed and kept afterwards. The bootstrap state is handed over at once,
    // because its change signal skips a window that has no welcome view yet.
    if (!m_welcome) {
        m_welcome = new WelcomeView([this](bool startTour) { return runWelcomeStart(startTour); }, m_content);
        m_welcome->setBootstrapping(m_context.onboarding.welcomeBootstrapInProgress());
        m_content->addWidget(m_welcome);
    }
    m_content->setCurrentWidget(m_welcome);
}

QWidget *RootView::workspacePage(Workspace workspace)
{
    // Both workspaces of the notes family show the one notes screen, which follows the
    // workspace itself.
    if (isNotesWorkspace(workspace))
        workspace = Workspace::Notes;
    // Each page is built on its first visit and reused, so its view keeps its state between
    // switches.
    if (QWidget *page = m_workspacePages.value(workspace))
        return page;
    const ShellContext::ViewFactory &factory = workspace == Workspace::Board   ? m_context.board
                                               : workspace == Workspace::Notes ? m_context.notes
                                                                               : m_context.people;
    QWidget *page = factory ? factory(*this, m_pages)
                            : new EmptyState(workspaceSymbol(workspace), workspaceTitle(workspace), QString(), m_pages);
    page->setObjectName(u"shell.workspace.%1"_s.arg(int(workspace)));
    m_pages->addWidget(page);
    m_workspacePages.insert(workspace, page);
    return page;
}

QWidget *RootView::currentPage() const
{
    return m_pages->currentWidget();
}

void RootView::updatePage()
{
    const Workspace workspace = m_context.host.workspace();
    // A user who allowed access before sees the calendar from the first frame, not the
    // access page until the start has read access in.
    if (isCalendarWorkspace(workspace) && !m_context.host.scheduleAccessExpected()) {
        // Joins the stack on first use; a second addition is avoided by asking for its index.
        if (m_pages->indexOf(m_accessState) < 0)
            m_pages->addWidget(m_accessState);
        m_pages->setCurrentWidget(m_accessState);
    } else
        m_pages->setCurrentWidget(workspacePage(workspace));
    // No floating toolbar over the people map.
    m_toolbar->setVisible(workspace != Workspace::People);
    placeToolbar();
}

bool RootView::isSidebarShown() const
{
    // The user's wish and the room for it are kept apart: a narrow window hides the sidebar
    // without changing the wish, and the sidebar returns once there is room.
    return m_state.isSidebarShown() && !sidebarGivesWay();
}

std::optional<int> RootView::shownPanelWidth() const
{
    // The canvas asks while the row is built, before the panel is there.
    if (!m_contextPanel || !isContextPanelShown())
        return std::nullopt;
    // The least width equals the fixed width set in updateContextPanel, so it is right even before
    // the layout has given the panel its size.
    return m_contextPanel->minimumWidth();
}

bool RootView::sidebarGivesWay() const
{
    if (!m_state.isSidebarShown() || m_sidebarKept)
        return false;
    const std::optional<int> panel = shownPanelWidth();
    return MainWindowState::sidebarGivesWay(width(), sidebarWidth, panel);
}

void RootView::followRoom()
{
    const std::optional<int> panel = shownPanelWidth();
    // The static check is called directly because the member one answers false while the sidebar
    // is kept. Once there is room the exception ends: narrow, sidebar called back, widened,
    // narrowed again, and it gives way as before.
    if (m_sidebarKept && !MainWindowState::sidebarGivesWay(width(), sidebarWidth, panel))
        m_sidebarKept = false;
    // A change of room lays the column out at once; only the user's own switch animates.
    if (isSidebarShown() != m_sidebarOpen)
        updateSidebar(false);
}

void RootView::toggleSidebar()
{
    // Here the sidebar is wanted but hidden for lack of room. Toggling the wish would turn it off
    // and show nothing, so the sidebar is kept in spite of the room; the next toggle then reaches
    // the state and hides it.
    if (sidebarGivesWay()) {
        m_sidebarKept = true;
        updateSidebar(true);
        return;
    }
    if (m_state.toggleSidebar()) {
        m_sidebarKept = false;
        updateSidebar(true);
    }
}

void RootView::closeSidebar()
{
    if (m_state.closeSidebar())
        updateSidebar(true);
}

void RootView::toggleContextPanel()
{
    // Nothing is laid out here: updateContextPanel is connected to the setting's change signal.
    m_state.toggleContextPanel();
}

void RootView::followColumns()
{
    // Both answers are taken before the test, so the state's change is always collected. The
    // signal goes out for a change of the state or when the sidebar starts or stops giving way.
    const bool changed = m_state.takeColumnsChange();
    const bool givesWay = sidebarGivesWay();
    if (!changed && givesWay == m_sidebarGaveWay)
        return;
    m_sidebarGaveWay = givesWay;
    Q_EMIT columnsChanged();
}

void RootView::updateSidebar(bool animated)
{
    // Listeners hear of the change before the column moves: isSidebarShown() already gives the new
    // answer while the width is still the old one.
    followColumns();
    m_sidebarOpen = isSidebarShown();
    const int target = m_sidebarOpen ? sidebarWidth : 0;
    // A running slide is stopped where it is and the new one starts from the current width, so a
    // quick second toggle turns back without a jump.
    if (m_sidebarAnimation)
        m_sidebarAnimation->stop();
    const auto apply = [this](const QVariant &value) {
        const int width = value.toInt();
        m_sidebarColumn->setFixedWidth(width);
        // At width zero the column is hidden as well, so nothing in it can take the focus.
        m_sidebarColumn->setVisible(width > 0);
    };
    // Without a visible window there is nothing to animate, and the final width is set directly.
    if (!animated || m_sidebarColumn->width() == target || !isVisible()) {
        apply(target);
        return;
    }
    m_sidebarColumn->setVisible(true);
    m_sidebarAnimation = m_context.motion.animate(this, m_sidebarColumn->width(), target, sidebarMilliseconds,
                                                  Motion::spring(), apply);
}

double RootView::contextPanelWidth() const
{
    return m_state.contextPanelWidth();
}

bool RootView::isContextPanelShown() const
{
    return m_state.isContextPanelShown();
}

void RootView::updateContextPanel()
{
    // Wide enough that the content gets its own least width inside the card.
    const int least =
        m_contextPanel->content() ? m_contextPanel->content()->minimumWidth() + SidebarCard::horizontalFrame : 0;
    // The stored width yields to the content's need: if 240 is stored and the content needs 280
    // plus a frame of 20, the panel gets 300. It is set before the calls below, which read it back
    // as the least width.
    m_contextPanel->setFixedWidth(std::max(int(std::lround(contextPanelWidth())), least));
    m_contextPanel->setVisible(m_state.isContextPanelVisible());
    // With the panel gone the sidebar competes with nothing beside the canvas, so the exception
    // made for it lapses.
    if (!isContextPanelShown())
        m_sidebarKept = false;
    placeToolbar();
    followColumns();
    followRoom();
}

void RootView::placeToolbar()
{
    // Example: a column 900 wide with 300 trailing leaves 600 of room. A toolbar 440 wide with a
    // shadow of 20 has a capsule of 400, and 400 + 16 fits, so it starts at (600 - 440) / 2 = 80.
    // In a column of 700 with 320 trailing the room is 380, the capsule does not fit, and it is
    // centred in the whole column at 130.
    const double trailing = MainWindowState::floatingToolbarTrailingPadding(
        m_context.host.workspace(), isContextPanelShown(), double(m_contextPanel->minimumWidth()));
    const QSize size = m_toolbar->sizeHint();
    const int room = m_detail->width() - int(std::lround(trailing));
    // The toolbar's own shadow margin sits around its capsule; the capsule is 16 px above the bottom.
    const int shadow = m_toolbar->capsuleRect().top();
    const int capsuleWidth = size.width() - 2 * shadow;
    const bool fits = capsuleWidth + 16 <= room;
    // Too narrow beside the notes panel (the smallest windows): centred in the whole column,
    // the panel's card ending above it, so that nothing of the panel lies under it.
    const int left = fits ? (room - size.width()) / 2 : std::max(-shadow + 8, (m_detail->width() - size.width()) / 2);
    // In a column 700 high, a toolbar 76 high with a shadow of 20 gets top 628; its capsule then
    // ends at 684, which is 16 above the bottom.
    const int top = m_detail->height() - 16 - size.height() + shadow;
    m_toolbar->setGeometry(left, top, size.width(), size.height());
    // With the same numbers the capsule's top is at 648, and the panel is told to leave 50 free
    // when the toolbar does not fit. It gets 0 again as soon as the toolbar fits or no panel
    // stands in the way.
    m_contextPanel->setBottomRoom(fits || trailing == 0 ? 0 : m_detail->height() - (top + shadow) + 8 - 10);
    m_toolbar->raise();
}

void RootView::onTourPresentationChanged()
{
    // The sidebar slides only if the state says the tour changed it; the panel is brought up to
    // date either way.
    if (m_state.followTourPresentation())
        updateSidebar(true);
    updateContextPanel();
}

void RootView::onScheduleAccessChanged()
{
    updatePage();
    updateContextPanel();
    if (!m_state.startsTourAfterAccessChange())
        return;
    // Put off to the next turn of the event loop, after the other handlers of this change have
    // run. The window's activity is read then, and counts as false before the first show. The call
    // is dropped if the view is destroyed meanwhile.
    QTimer::singleShot(0, this, [this] { m_state.startPendingTour(m_window && m_window->isActiveWindow()); });
}

void RootView::onWelcomeRequest()
{
    if (m_state.takeWelcomeRequest())
        updateContent();
}

QCoro::Task<> RootView::runWelcomeStart(bool startTour)
{
    // The window may be closed during the wait, so the member signal is emitted only if the view
    // still exists. The task stays in a named variable for the reason given in PromptPresenter.
    QPointer<RootView> self(this);
    QCoro::Task<WelcomeStart::Outcome> running = m_welcomeStart.run(startTour, windowID());
    const WelcomeStart::Outcome outcome = co_await running;
    if (self)
        Q_EMIT welcomeStartFinished(outcome);
}

void RootView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        // Set before the call, so that a show event arising inside it does not run the first-time
        // work twice. Later shows only refresh the sidebar and the toolbar.
        m_shown = true;
        firstShown();
    }
    updateSidebar(false);
    placeToolbar();
}

void RootView::firstShown()
{
    // Asked now and not in the constructor, as the view may be placed in its window after it is
    // built. When it is itself the window, neither the filter nor the frame saver is attached.
    m_window = window();
    if (m_window != this) {
        m_window->installEventFilter(this);
        m_context.frameSaver.attach(m_window);
    }
    // The state learns of the first show before the memory warning opens, since a box on screen
    // can take the activation away from the window.
    m_state.firstShown(m_window->isActiveWindow());
    m_prompts->checkMemory(MemoryWarningCheck(m_context.defaults, MemoryWarningCheck::buildNumberOf(m_context.bundle),
                                              m_context.physicalMemoryBytes));
}

void RootView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The column's width follows the window's, never the other way round: one pass settles.
    followRoom();
    placeToolbar();
}

bool RootView::eventFilter(QObject *watched, QEvent *event)
{
    // Events are only observed: the base call lets each one go on to its target. Activation and
    // closing reach this filter only when the window is a separate widget.
    if (watched == m_detail && event->type() == QEvent::Resize) {
        placeToolbar();
    } else if (watched == m_window && event->type() == QEvent::ActivationChange) {
        m_state.activationChanged(m_window->isActiveWindow());
    } else if (watched == m_window && event->type() == QEvent::Close) {
        m_state.windowClosed();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace talvor
