#include "app/scenes/TalvorApp.h"

#include <algorithm>

#include "app/scenes/AccessConsentDialog.h"
#include "app/scenes/MeetingScene.h"
#include "voice/view/TranscriptionLayer.h"
#include "app/scenes/SettingsContent.h"
#include "app/scenes/TrayEntry.h"
#include "app/scenes/WorkspaceLink.h"
#include "core/LocalizedText.h"
#include "invitations/InviteMailHandOff.h"
#include "calendar/blocks/model/BlockLook.h"
#include "calendar/blocks/view/GhostOverlay.h"
#include "calendar/canvas/view/MiniMonthViews.h"
#include "calendar/editors/view/EventEditorLayer.h"
#include "capture/view/QuickAddView.h"
#include "capture/view/QuickPanelView.h"
#include "capture/view/QuickTaskEntryView.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "platform/desktop/FirstPaintWatch.h"
#include "platform/desktop/SingleInstance.h"
#include "reminders/sidebar/view/NewReminderSheet.h"
#include "shell/model/MainWindowPrompts.h"
#include "toolkit/OverlayHost.h"
#include "toolkit/PopoverLayer.h"
#include "shell/view/PalettesLayer.h"
#include "shell/view/MenuBarView.h"
#include "shell/view/RootView.h"
#include "slots/view/SlotProposalPanel.h"
#include "store/widgetcontract/WidgetLink.h"

#include <QAction>
#include <QApplication>
#include <QCoroSignal>
#include <QCursor>
#include <QIcon>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace talvor {
namespace {
// How long the start's second half waits for the window's first paint.
constexpr int firstPaintWaitMilliseconds = 1000;

// True once no sign-out of the account waits for the secret service, at most `bound` later.
QCoro::Task<bool> signOutsEnd(QPointer<InviteAccount> account, std::chrono::milliseconds bound)
{
    if (!account || !account->signingOut())
        co_return true;
    QCoro::Task<std::optional<std::tuple<>>> ending = qCoro(account.data(), &InviteAccount::signOutsEnded, bound);
    const std::optional<std::tuple<>> ended = co_await ending;
    co_return ended.has_value();
}

// The View menu's way to the tray panel where the desktop has no tray.
QAction *panelAction(MenuBarPanel &panel, QObject *owner)
{
    auto *action = new QAction(owner);
    QObject::connect(action, &QAction::triggered, &panel, [&panel] { panel.popUp(QCursor::pos()); });
    return action;
}

MenuBarModel::Services menuBarServices(AppEnvironment &environment)
{
    return {
        environment.storeGateway(),
        [&environment](Date day) { return environment.calendar().loadDayItems(day, true); },
        [&environment](ReminderPtr reminder) { return environment.reminders().completeReminder(std::move(reminder)); },
        [&environment] { return environment.reloadChain().refreshNotificationsAndWidgets(); },
    };
}

// The modal question before one occurrence of a series is deleted.
QCoro::Task<bool> askOccurrenceDeletion(QWidget *window, OccurrenceDeletionQuestion question)
{
    QMessageBox box(QMessageBox::Warning, QString(), question.message, QMessageBox::NoButton, window);
    box.setInformativeText(question.informativeText);
    const QAbstractButton *deleting = box.addButton(question.deleteButton, QMessageBox::DestructiveRole);
    box.setDefaultButton(box.addButton(question.cancelButton, QMessageBox::RejectRole));
    box.exec();
    co_return box.clickedButton() == deleting;
}

// The store's first read of the shown range, on a worker: a first start indexes the whole
// tree there, a later one reads the index and the range's files; the store keeps what it read
// for the calendar's first read of the range. The look-up hints that read consults are read
// beside it on their own thread. The store's check of the rest waits for the first paint
// (`finishLaunch`). None without calendar access.
QFuture<void> readShownEvents(AppEnvironment &environment)
{
    EventStore &store = environment.storeGateway().store();
    if (store.authorizationStatus(EntityType::Event) != AuthorizationStatus::FullAccess)
        return {};
    store.holdBackCheck();
    environment.storeGateway().lookupHints().readAhead();
    const CalendarViewModel &calendar = environment.calendar();
    return QtConcurrent::run([&store, from = calendar.rangeStart(), to = calendar.rangeEnd()] { store.readAhead(from, to); });
}

std::function<void()> orEventLoopQuit(std::function<void()> quit)
{
    return quit ? std::move(quit) : [] { QCoreApplication::quit(); };
}
// Capture and search, as the desktop lists them; the ids are the hosts of their links.
QList<GlobalShortcuts::Shortcut> quickPanelShortcuts()
{
    return {{QStringLiteral("capture"), localized(u"Talvor: быстрая запись", u"Talvor: quick capture"),
             QStringLiteral("CTRL+ALT+space")},
            {QStringLiteral("search"), localized(u"Talvor: поиск в календаре", u"Talvor: search the calendar"),
             QStringLiteral("CTRL+ALT+k")}};
}
} // namespace

TalvorApp::TalvorApp(SingleInstance &instance, AppEnvironment::Options options, std::function<void()> quitApplication,
                     QObject *parent)
    : QObject(parent),
      m_delegate(orEventLoopQuit(std::move(quitApplication))),
      m_environment(std::move(options)),
      m_firstEventsRead(readShownEvents(m_environment)),
      m_reveal({m_environment.calendar(), [this] { m_environment.interfaceState().setWorkspace(Workspace::Calendar); },
                [this](const PlannedItem &item) { m_environment.openEditor(item); }}),
      m_systemAppearance(AppTheme::appearanceAtStart(m_environment.defaults())),
      m_appearance(m_systemAppearance),
      m_theme(m_systemAppearance, m_appearance, m_dockBadge),
      m_shortcuts(quickPanelShortcuts(), m_environment.bus()),
      m_host(m_environment),
      m_sidebarHost(m_environment),
      m_onboarding(m_host, m_environment.settings(), m_environment.clock()),
      m_frameSaver(m_environment.defaults()),
      m_settingsWindow(m_host),
      m_workspaces(m_environment, m_host, m_sidebarHost, m_motion, m_ghosts, m_reveal),
      m_menuBarModel(menuBarServices(m_environment), m_environment.clock()),
      m_panel([this] { return makeTrayView(); }),
      m_mainWindow(m_commands),
      // Made in the window, so that its views are made in the window's language instead of
      // changing to it afterwards.
      m_rootView(new RootView(shellContext(), &m_mainWindow)),
      m_linkTarget(m_environment, [this] { m_mainWindow.present(); }),
      m_linkHandler(m_environment.storeGateway(), [this] { return m_environment.settings().reminderDurationMinutes(); },
                    m_linkTarget, WidgetLink::urlScheme(), m_environment.clock())
{
    // The program asks for access only through its own dialog, and only when the user asked.
    m_environment.storeGateway().store().access().setAuthorizer(std::make_shared<CalendarAccessAuthorizer>(&m_mainWindow));
    m_environment.contacts().setAccessAuthorizer(AccessConsentDialog::contactsAuthorizer(&m_mainWindow));
    m_mainWindow.setCentralWidget(m_rootView);
    setUpWindowLayers();
    m_environment.setOccurrenceDeletionPresenter(
        [this](OccurrenceDeletionQuestion question) { return askOccurrenceDeletion(&m_mainWindow, std::move(question)); });
    setUpPendingErasure();
    setUpSignOutWait();
    m_settingsWindow.setContentFactory([this](const QUuid &window) -> QWidget * {
        return new SettingsContent(m_environment, [this] { m_delegate.applicationShouldTerminate(); }, m_launchErasure,
                                   {&m_onboarding, &m_host, window.isNull() ? std::nullopt : std::optional(window)});
    });
    connect(&m_shortcuts, &GlobalShortcuts::activated, this, [this](const QString &id) {
        openLink(QUrl(WidgetLink::urlScheme() + QStringLiteral("://") + id));
    });
    connect(&m_commands, &AppCommands::todayRequested, &m_environment, &AppEnvironment::showToday);
    connect(&m_commands, &AppCommands::restoreDeletedRequested, &m_environment, &AppEnvironment::restoreLastDeleted);
    // The menu's check marks follow the window; a trigger that changed nothing (another
    // workspace) puts its mark back.
    const auto followColumns = [this] {
        m_commands.sidebar()->setChecked(m_rootView->isSidebarShown());
        m_commands.notesPanel()->setChecked(m_rootView->isContextPanelShown());
    };
    connect(m_rootView, &RootView::columnsChanged, this, followColumns);
    connect(&m_commands, &AppCommands::sidebarToggleRequested, this, [this, followColumns] {
        m_rootView->toggleSidebar();
        followColumns();
    });
    connect(&m_commands, &AppCommands::notesPanelToggleRequested, this, [this, followColumns] {
        m_rootView->toggleContextPanel();
        followColumns();
    });
    followColumns();

    InterfaceState &interface = m_environment.interfaceState();
    connect(&m_commands, &AppCommands::workspaceRequested, &interface, &InterfaceState::setWorkspace);
    connect(&m_commands, &AppCommands::recordMeetingRequested, this,
            [this] { MeetingScene::openRecording(m_environment); });
    connect(&interface, &InterfaceState::workspaceChanged, this,
            [this] { m_commands.followWorkspace(m_environment.interfaceState().workspace()); });
    m_commands.followWorkspace(interface.workspace());

    connect(&m_commands, &AppCommands::quitRequested, &m_delegate, &AppDelegate::applicationShouldTerminate);
    // A first start over a large calendar folder showed the week from a part of its files: the
    // week is read again as soon as the rest is in, not after the reload chain's quiet time.
    connect(&m_environment.storeGateway().store(), &EventStore::firstReadCompleted, this,
            [this] { m_environment.calendar().reload(); });
    connect(&m_mainWindow, &MainWindow::firstShown, this, &TalvorApp::onMainWindowFirstShown);
    connect(&instance, &SingleInstance::activationRequested, &m_mainWindow, &MainWindow::present);
    connect(&instance, &SingleInstance::urlReceived, this, &TalvorApp::openLink);
    // A click on a notification brings the window forward, on the alarm's item where it names one.
    connect(&m_environment.notifications(), &NotificationService::notificationActivated, this,
            [this](const QString &itemIdentifier, bool isReminder) {
                if (itemIdentifier.isEmpty()) {
                    m_mainWindow.present();
                    return;
                }
                WidgetTask item;
                item.itemIdentifier = itemIdentifier;
                item.isReminder = isReminder;
                m_linkHandler.handleWidgetURL(WidgetLink::item(WidgetLink::urlScheme(), item));
            });

    // Asking whether the desktop has a tray waits on the session bus: the answer comes after the
    // first paint, or with a close before then.
    m_mainWindow.setClosingUnsettled([this] { settleTray(); });
    // The kept frame before the first show, so that the window is laid out once, at the size
    // it shows at (the root view attaches it again at its first show, which does nothing).
    m_frameSaver.attach(&m_mainWindow);
    m_mainWindow.present();
    m_delegate.applicationDidFinishLaunching();
}

TalvorApp::~TalvorApp()
{
    // While the windows, the links' router and the rest declared after the environment are
    // still here: the waits that end meanwhile resume into them.
    m_environment.finishPlanningPass();
    m_firstEventsRead.waitForFinished();
}

void TalvorApp::openLink(const QUrl &url)
{
    // "talvor://capture" and "talvor://search" open the quick panel, for a desktop shortcut
    // bound to them; the workspaces' links switch the window; every other link is the widget's.
    if (url.scheme() == WidgetLink::urlScheme() && (url.host() == u"capture" || url.host() == u"search")) {
        m_mainWindow.present();
        m_environment.interfaceState().setCapture(
            CaptureRequest{url.host() == u"capture" ? QuickPanelMode::Add : QuickPanelMode::Search, false});
        return;
    }
    if (const std::optional<WorkspaceLink> link = WorkspaceLink::parse(url, WidgetLink::urlScheme())) {
        m_mainWindow.present();
        if (link->projectID) {
            PeopleViewModel &people = m_environment.people();
            people.reload();
            const QList<PeopleProject> &projects = people.projects();
            if (std::ranges::any_of(projects, [&](const PeopleProject &p) { return p.id == *link->projectID; }))
                people.setSelectedProjectID(link->projectID);
        }
        m_environment.interfaceState().setWorkspace(link->workspace);
        return;
    }
    std::ignore = m_linkHandler.handleWidgetURL(url);
}

void TalvorApp::setUpWindowLayers()
{
    // The floating editor yields while the context panel shows the editor, in both calendar
    // workspaces.
    RootView *root = m_rootView;
    auto *editorLayer = new EventEditorLayer(m_environment.eventEditor(), m_motion,
                                             {[root] { return root->isContextPanelShown(); },
                                              [this](const QString &title) { MeetingScene::recordEvent(m_environment, title); },
                                              [this] { m_environment.interfaceState().openSettings(); },
                                              &handInviteMailToDesktop});
    m_rootView->overlayHost().setLayer(OverlayHost::Layer::EditorModal, editorLayer);
    connect(&m_environment.interfaceState(), &InterfaceState::workspaceChanged, editorLayer,
            &EventEditorLayer::refreshVisibility);
    connect(m_rootView, &RootView::columnsChanged, editorLayer, &EventEditorLayer::refreshVisibility);
    m_rootView->overlayHost().setLayer(OverlayHost::Layer::DragGhosts, new GhostOverlay(m_ghosts, m_motion));
    // The meeting recorder behind the transcription layer comes after the first paint, or with
    // the layer's first showing when that is sooner.
    connect(&m_environment.interfaceState(), &InterfaceState::transcriptionShownChanged, this, [this] {
        if (m_environment.interfaceState().transcriptionShown())
            setUpTranscriptionLayer();
    });
    m_environment.setMicrophoneQuestion(
        [window = QPointer<QWidget>(&m_mainWindow)] { return MeetingScene::askMicrophone(window); });
    m_rootView->palettes().setContentFactory(ShellHost::Palette::NewReminder, [this](std::function<void()> close) {
        RemindersViewModel &reminders = m_environment.reminders();
        return new NewReminderSheet(
            reminders.writableLists(),
            [&reminders](QString title, std::optional<QString> listID, std::optional<Date> due) {
                return reminders.addReminder(std::move(title), std::move(listID), due);
            },
            std::move(close));
    });
    m_rootView->palettes().setContentFactory(ShellHost::Palette::SlotProposal, [this](std::function<void()> close) {
        return new SlotProposalPanel(m_environment.slotPanel(), std::move(close));
    });
    m_rootView->palettes().setContentFactory(ShellHost::Palette::NoteAI, [this](std::function<void()> close) {
        return m_workspaces.makeNoteAISheet(std::move(close));
    });
    // The lists and calendars the capture views offer; each view keeps its own copy of the
    // draft cards' rules.
    const DraftCardRules::OfferedCalendars offered = [&e = m_environment](DraftKind kind) {
        return kind == DraftKind::Reminder ? e.storeGateway().writableReminderLists() : e.storeGateway().writableEventCalendars();
    };
    const auto makeRules = [this, offered] { return DraftCardRules(offered, m_environment.clock()); };
    m_rootView->palettes().setContentFactory(
        ShellHost::Palette::QuickPanel, [this, makeRules](std::function<void()>) -> QWidget * {
            AppEnvironment &e = m_environment;
            const CaptureRequest request = e.interfaceState().capture().value_or(CaptureRequest());
            auto *model = new QuickPanelModel(e.quickPanelServices(), request.mode, request.startsDictation);
            auto *view = new QuickPanelView(*model, makeRules());
            model->setParent(view);
            return view;
        });
    m_rootView->palettes().setContentFactory(
        ShellHost::Palette::QuickAdd, [this, offered, makeRules](std::function<void()> close) -> QWidget * {
            AppEnvironment &e = m_environment;
            const QuickPanelServices panel = e.quickPanelServices();
            QuickAddServices services;
            services.parse = panel.parse;
            services.resolveTarget = panel.resolveTarget;
            services.adds = {panel.createItem, panel.recordCaptureEvent, panel.toastIfCreatedInHiddenList, panel.showError,
                             close};
            services.manual.items = e.captureItemServices();
            services.manual.offered = offered;
            services.manual.firstFreeSlot = [&e](Date from, int days, double seconds) {
                return e.calendar().firstFreeStart(from, days, seconds);
            };
            services.manual.close = close;
            services.dictation = panel.dictation;
            services.openSpeechModelSettings = panel.openSpeechModelSettings;
            services.clock = &e.clock();
            services.calendar = e.calendar().calendar();
            auto *model = new QuickAddModel(std::move(services));
            auto *view = new QuickAddView(*model, makeRules(), close);
            model->setParent(view);
            return view;
        });
    m_rootView->palettes().setFolderCreator([this](QString name) -> QCoro::Task<std::optional<QString>> {
        NotesViewModel &notes = m_environment.notes();
        QPointer<NotesViewModel> model(&notes);
        const std::optional<QString> before = notes.loadError();
        QCoro::Task<> creating = notes.createFolder(std::move(name));
        co_await creating;
        if (!model || model->loadError() == before)
            co_return std::nullopt;
        co_return model->loadError();
    });
}

MenuBarView &TalvorApp::trayView()
{
    m_panel.content();
    return *m_trayView;
}

MenuBarView *TalvorApp::makeTrayView()
{
    m_trayView = new MenuBarView(m_menuBarModel);
    auto *grid = new MiniMonth(m_environment.calendar().calendar());
    grid->setSelection(m_menuBarModel.selectedDate());
    connect(grid, &MiniMonth::selectionChanged, &m_menuBarModel, &MenuBarModel::setSelectedDate);
    connect(&m_menuBarModel, &MenuBarModel::selectedDateChanged, grid,
            [this, grid] { grid->setSelection(m_menuBarModel.selectedDate()); });
    m_trayView->setMonthGrid(grid);
    AppEnvironment &e = m_environment;
    m_trayView->setQuickTask(new QuickTaskEntryView(e.quickTask(), [&e] { return e.storeGateway().writableReminderLists(); }));

    connect(m_trayView, &MenuBarView::openMainWindowRequested, &m_mainWindow, &MainWindow::present);
    connect(m_trayView, &MenuBarView::openItemRequested, this, [this](const PlannedItem &item) {
        m_environment.openEditor(item);
        m_mainWindow.present();
    });
    connect(m_trayView, &MenuBarView::showTranscriptionRequested, this, [this] {
        m_environment.interfaceState().setTranscriptionShown(true);
        m_mainWindow.present();
    });
    MeetingScene::followInTray(m_environment, *m_trayView);
    return m_trayView;
}

void TalvorApp::settleTray()
{
    if (m_traySettled)
        return;
    m_traySettled = true;
    if (!TrayEntry::isAvailable()) {
        m_mainWindow.addPanelAction(panelAction(m_panel, this));
        // Without a tray nothing would be left to bring the closed window back.
        m_mainWindow.setClosingQuits([this] { return m_delegate.closeRequestsTermination() == QuitGuard::Reply::Now; });
        return;
    }
    m_tray = std::make_unique<TrayEntry>(m_panel, m_commands);
    connect(m_tray.get(), &TrayEntry::openMainWindowRequested, &m_mainWindow, &MainWindow::present);
    MeetingScene::followRecording(m_environment, *m_tray,
                                  [tray = m_tray.get()](bool recording) { tray->setRecording(recording); });
    m_tray->show();
}

void TalvorApp::setUpTranscriptionLayer()
{
    if (m_transcriptionLayer)
        return;
    m_transcriptionLayer = MeetingScene::makeLayer(m_environment, m_motion, &m_mainWindow);
    m_rootView->overlayHost().setLayer(OverlayHost::Layer::Transcription, m_transcriptionLayer);
    // Over a window already up, a new layer shows only when told.
    m_transcriptionLayer->show();
    m_transcriptionLayer->refresh();
}

ShellContext TalvorApp::shellContext()
{
    return ShellContext{m_host,
                        m_onboarding,
                        m_environment.settings(),
                        m_environment.toasts(),
                        m_environment.defaults(),
                        m_motion,
                        m_frameSaver,
                        m_settingsWindow,
                        m_environment.bundle(),
                        MemoryWarningCheck::physicalMemoryBytes(),
                        [this](RootView &root, QWidget *parent) { return m_workspaces.makeCanvas(root, parent); },
                        [this](RootView &root, QWidget *parent) { return m_workspaces.makeSidebar(root, parent); },
                        [this](RootView &root, QWidget *parent) { return m_workspaces.makeBoard(root, parent); },
                        [this](RootView &, QWidget *parent) { return m_workspaces.makeNotes(parent); },
                        [this](RootView &root, QWidget *parent) { return m_workspaces.makePeople(root, parent); },
                        [this](RootView &root, QWidget *parent) { return m_workspaces.makeContextPanel(root, parent); }};
}

void TalvorApp::onMainWindowFirstShown()
{
    AppSettings &settings = m_environment.settings();
    m_theme.followSystemAppearance(settings);
    m_theme.applyAppearance(settings.theme());
    showLaunchErasure();
    connect(&settings, &AppSettings::themeChanged, this, [this] { m_theme.applyAppearance(m_environment.settings().theme()); });
    connect(&m_environment.reminders(), &RemindersViewModel::badgeCountChanged, this,
            [this] { m_theme.setDockBadge(m_environment.reminders().badgeCount()); });
    launch();
}

void TalvorApp::setLaunchErasure(LocalDataInventory::EraseResult result)
{
    m_launchErasure = std::move(result);
}

void TalvorApp::setUpPendingErasure()
{
    m_delegate.quitGuard().setPendingErasure(
        [this] {
            const std::optional<LocalDataInventory::Locations> locations = LocalDataInventory::defaultLocations();
            if (!locations)
                return true;
            const LocalDataInventory::QuitArming arming = LocalDataInventory::confirmPendingErasureAtQuit(*locations);
            if (!arming.mayQuit) {
                // Not modal: the quit may come from the session's end, where nothing may wait.
                auto *box = new QMessageBox(QMessageBox::Information, localized(u"Talvor не завершён", u"Talvor did not quit"),
                                            arming.refusal, QMessageBox::Ok, &m_mainWindow);
                box->setAttribute(Qt::WA_DeleteOnClose);
                box->open();
            }
            return arming.mayQuit;
        },
        [] {
            if (const std::optional<LocalDataInventory::Locations> locations = LocalDataInventory::defaultLocations())
                std::ignore = LocalDataInventory::removePendingErasureRequest(*locations); // none there is fine
        });
}

void TalvorApp::setUpSignOutWait()
{
    m_delegate.quitGuard().setRunningWork(QStringLiteral("the sign-out of the invitation accounts"), std::chrono::seconds(5),
                                          [account = QPointer<InviteAccount>(&m_environment.invitations().account())](
                                              std::chrono::milliseconds bound) { return signOutsEnd(account, bound); });
}

void TalvorApp::showLaunchErasure()
{
    if (!m_launchErasure || m_launchErasure->failures.isEmpty())
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, QString(),
                                localized(u"Удаление локальных данных при запуске", u"Deleting local data at launch"),
                                QMessageBox::Ok, &m_mainWindow);
    box->setInformativeText(m_launchErasure->failureLines().join(u'\n'));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QCoro::Task<> TalvorApp::launch()
{
    const QPointer<TalvorApp> self(this);
    QCoro::Task<> events = showFirstEvents();
    co_await events;
    if (!self)
        co_return;
    // Whatever the window shows, its first paint comes before everything else the start reads
    // (the reminders, the planning layer, notifications, the widget's snapshot); a window the
    // desktop keeps hidden is not waited for long.
    new FirstPaintWatch([this](const QWidget &widget) { return widget.window() == &m_mainWindow; },
                        [this] { finishLaunch(); }, firstPaintWaitMilliseconds, this);
}

QCoro::Task<> TalvorApp::showFirstEvents()
{
    const QPointer<TalvorApp> self(this);
    StoreGateway &storeGateway = m_environment.storeGateway();
    EventStore &store = storeGateway.store();
    CalendarViewModel &calendar = m_environment.calendar();
    // The store's first read of the shown range began with the environment, so that the window
    // is built, paints and takes input meanwhile (none began when access came later); the
    // calendar's query then takes what it read. The access refresh reloads the canvas (which
    // it shows, or which showed with the window when the user allowed access before), showing
    // the week's events without reading the reminders: the rest of the start reads them once
    // for every model after the first paint. When it shows no canvas, the events are shown
    // here.
    if (store.authorizationStatus(EntityType::Event) == AuthorizationStatus::FullAccess) {
        QFuture<void> reading = m_firstEventsRead;
        co_await reading;
        if (!self)
            co_return;
        // That read was the store's first, as fresh as a reset: the canvas's reload on showing
        // does not reset the store again and read the range anew.
        storeGateway.setLastReset(m_environment.clock().now());
    }
    calendar.leaveRemindersToSharedRead();
    const int tick = calendar.reloadTick();
    storeGateway.refreshAccess();
    if (calendar.reloadTick() != tick)
        co_return;
    if (const std::optional<CalendarViewModel::ReloadTicket> ticket = calendar.beginReload())
        calendar.showReload(*ticket, {});
}

QCoro::Task<> TalvorApp::finishLaunch()
{
    const QPointer<TalvorApp> self(this);
    m_environment.storeGateway().store().releaseCheck();
    // The desktop's appearance and shortcuts hook signals of the portal, which waits for the
    // bus: the first frame showed the appearance known without it. A turn of the event loop
    // later, so that whatever else waited for the first paint comes first.
    QTimer::singleShot(0, this, [this] {
        // The icon ./scripts/run installs under the name the desktop entry and the
        // notifications use, looked up in the icon themes (a few milliseconds of reading their
        // indexes), which the first frame does not show.
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("talvor")));
        m_theme.rememberSystemAppearance(m_environment.defaults());
        m_systemAppearance.follow(QDBusConnection::sessionBus());
        m_shortcuts.start();
        settleTray();
    });
    setUpTranscriptionLayer();
    QCoro::Task<> starting = m_environment.start();
    co_await starting;
    if (!self)
        co_return;
    // Activations before the end of the first start are part of the launch; the tray is known
    // by its end.
    settleTray();
    m_launched = true;
}

} // namespace talvor
