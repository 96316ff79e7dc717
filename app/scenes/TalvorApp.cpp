#include "app/scenes/TalvorApp.h"

#include <algorithm>

#include "app/scenes/AccessConsentDialog.h"
#include "app/scenes/MeetingScene.h"
#include "voice/view/TranscriptionLayer.h"
#include "app/scenes/SettingsContent.h"
#include "app/scenes/TrayEntry.h"
#include "app/scenes/WorkspaceLink.h"
#include "ai/analysis/NoteAnalysis.h"
#include "ai/engine/SystemModel.h"
#include "ai/engine/TextAIEngine.h"
#include "app/operations/NoteTaskSends.h"
#include "core/LocalizedText.h"
#include "invitations/InviteMailHandOff.h"
#include "calendar/blocks/model/BlockLook.h"
#include "calendar/blocks/model/DayColumnBlocks.h"
#include "calendar/blocks/view/DayColumnDecorator.h"
#include "calendar/blocks/view/GhostOverlay.h"
#include "calendar/canvas/view/CalendarCanvasView.h"
#include "calendar/canvas/view/MiniMonthViews.h"
#include "calendar/editors/view/EventEditorLayer.h"
#include "capture/view/QuickAddView.h"
#include "capture/view/QuickPanelView.h"
#include "capture/view/QuickTaskEntryView.h"
#include "context/view/ContextPanel.h"
#include "links/model/LinksViewModel.h"
#include "notes/records/NoteFormatting.h"
#include "notes/view/NoteAISheet.h"
#include "notes/view/NotesWorkspace.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "people/view/PeopleCanvasView.h"
#include "people/view/PeopleWorkspace.h"
#include "people/model/PeopleWorkspaceModel.h"
#include "planning/store/TravelTimeStore.h"
#include "platform/desktop/FirstPaintWatch.h"
#include "platform/desktop/SingleInstance.h"
#include "reminders/board/model/BoardWorkspaceModel.h"
#include "reminders/board/view/BoardWorkspaceView.h"
#include "reminders/sidebar/view/NewReminderSheet.h"
#include "reminders/sidebar/view/RemindersSidebarView.h"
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
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QSet>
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

QAction *panelActionWithoutTray(MenuBarPanel &panel, QObject *owner)
{
    if (TrayEntry::isAvailable())
        return nullptr;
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
      m_appearance(m_systemAppearance),
      m_theme(m_systemAppearance, m_appearance, m_dockBadge),
      m_shortcuts(quickPanelShortcuts(), m_environment.bus()),
      m_host(m_environment),
      m_sidebarHost(m_environment),
      m_onboarding(m_host, m_environment.settings(), m_environment.clock()),
      m_frameSaver(m_environment.defaults()),
      m_settingsWindow(m_host),
      m_menuBarModel(menuBarServices(m_environment), m_environment.clock()),
      m_panel([this] { return makeTrayView(); }),
      m_mainWindow(m_commands, panelActionWithoutTray(m_panel, this)),
      m_rootView(new RootView(shellContext())),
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

    if (TrayEntry::isAvailable()) {
        m_tray = std::make_unique<TrayEntry>(m_panel, m_commands);
        connect(m_tray.get(), &TrayEntry::openMainWindowRequested, &m_mainWindow, &MainWindow::present);
        MeetingScene::followRecording(m_environment, *m_tray,
                                      [tray = m_tray.get()](bool recording) { tray->setRecording(recording); });
        m_tray->show();
    }
    // Without a tray nothing would be left to bring the closed window back.
    if (!m_tray)
        m_mainWindow.setClosingQuits([this] { return m_delegate.applicationShouldTerminate() == QuitGuard::Reply::Now; });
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

QWidget *TalvorApp::makeCanvas(RootView &root, QWidget *parent)
{
    AppEnvironment &e = m_environment;
    CanvasHooks hooks{
        [&e](const EditTarget &target) { e.eventEditor().setEventEditor(target); },
        // Runs to its end on its own, telling every refusal itself.
        [&e](const PlannedItem &item) { std::ignore = e.deletion().deleteEvent(item); },
        [&root] { root.toggleSidebar(); },
        [&e] { e.interfaceState().setContextReminderID(std::nullopt); },
        [&root] { root.toggleContextPanel(); },
        [this] { return canvasTakesKeys(); },
        [&e] { e.interfaceState().setSlotProposalShown(true); },
    };
    // The environment shows the calendar model's errors itself.
    auto *canvas = new CalendarCanvasView(
        {e.calendar(), e.clock(), nullptr, &TravelTimeStore::shared(), std::move(hooks),
         [this, &root](const ColumnContext &context) { return makeColumn(root, context); }, &e.pomodoro(),
         &e.eventEditor(), &root.popoverLayer(), &e.slotPicker()},
        parent);
    // The task in the context pane dims the items it is not linked to.
    const auto followTaskFocus = [&e, canvas] {
        const std::optional<QString> context = e.interfaceState().contextReminderID();
        canvas->setTaskFocus(context ? std::optional(linkedEventIdentities(e.links(), *context)) : std::nullopt);
    };
    connect(&e.interfaceState(), &InterfaceState::contextReminderIDChanged, canvas, followTaskFocus);
    connect(&e.links(), &LinksViewModel::linksChanged, canvas, followTaskFocus);
    followTaskFocus();
    // The header offers the columns the window hides.
    const auto followColumns = [&root, canvas] {
        canvas->setSidebarCollapsed(!root.isSidebarShown());
        canvas->setNotesPanelHidden(!root.isContextPanelShown());
    };
    connect(&root, &RootView::columnsChanged, canvas, followColumns);
    followColumns();
    return canvas;
}

std::unique_ptr<ColumnDecorations> TalvorApp::makeColumn(RootView &root, const ColumnContext &context)
{
    AppEnvironment &e = m_environment;
    DayColumnBlocks::Services blocks {
        e.calendar(),
        e.reminders(),
        &e.rowFrames(),
        root.windowID(),
        [&e] { return e.interfaceState().contextReminderID(); },
        &e.links(),
        [&e](PlannedItem item) { e.openEditor(item); },
        // The column's frame and the grid test come from the column itself.
        {},
        [this](std::optional<CalendarGhost> ghost) { m_ghosts.setGhost(ghost); },
        {},
        [&e](EventPtr event, QString reminderID) {
            return e.environmentLinks().linkEventToTask(std::move(event), std::move(reminderID));
        },
        [&e](QString contactID, EventPtr event) { std::ignore = e.inviteContact(std::move(contactID), std::move(event)); },
        [&e](QString noteID, QString folderID, QString title, EventPtr event) {
            std::ignore = e.environmentLinks().linkNoteToEvent(std::move(noteID), std::move(folderID), std::move(title),
                                                               std::move(event));
        },
        &TravelTimeStore::shared(),
    };
    return std::make_unique<DayColumnDecorator>(context,
                                                DayColumnDecorator::Services {std::move(blocks), &m_ghosts, m_motion});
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
    m_rootView->palettes().setContentFactory(ShellHost::Palette::NoteAI,
                                             [this](std::function<void()> close) { return makeNoteAISheet(std::move(close)); });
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

QWidget *TalvorApp::makeNoteAISheet(std::function<void()> close)
{
    AppEnvironment &e = m_environment;
    NotesViewModel &notes = e.notes();
    const QString noteID = notes.selectedNoteID().value_or(QString());
    QString title;
    for (const NoteItem &note : notes.notes()) {
        if (note.id == noteID)
            title = note.name;
    }
    QString text;
    for (const NoteTextRun &run : noteRunsFromHTML(notes.body()))
        text += run.text;
    // The analysis outlives the sheet, and so does its view for the sheet: a send that ends
    // after the sheet closed still marks its task.
    NoteAnalysis *analysis = e.noteAnalyses().analysis(noteID, text);
    auto *forSheet = analysis->findChild<SheetNoteAnalysis *>(QString(), Qt::FindDirectChildrenOnly);
    if (!forSheet)
        forSheet = new SheetNoteAnalysis(analysis, analysis);
    const auto sends = std::make_shared<NoteTaskSends>(
        NoteTaskSends{e.captureParser(), e.reminders(), e.calendar(), e.clock()});
    NoteAISheetServices services{
        [&e](const QString &text) {
            return TextAIEngines::label(
                TextAIEngines::effective(text, e.defaults(), e.localModel(), SystemModel::shared()));
        },
        [sends](QString task) { return sends->toReminders(std::move(task)); },
        [sends](QString task) { return sends->toCalendar(std::move(task)); }};
    auto *model = new NoteAISheetModel(title, text, forSheet, std::move(services));
    auto *sheet = new NoteAISheet(*model, std::move(close));
    model->setParent(sheet);
    return sheet;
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

QWidget *TalvorApp::makeSidebar(RootView &root, QWidget *parent)
{
    AppEnvironment &e = m_environment;
    return new RemindersSidebarView({e.reminders(), e.calendar(), e.listIcons(), e.links(), m_sidebarHost, e.toasts(),
                                     e.rowFrames(), e.listHeaderFrames(), m_motion, root.windowID(),
                                     [&root] { root.closeSidebar(); }, &root.popoverLayer()},
                                    parent);
}

QWidget *TalvorApp::makeBoard(RootView &root, QWidget *parent)
{
    AppEnvironment &e = m_environment;
    auto *model = new BoardWorkspaceModel({e.reminders(), e.listIcons(), e.settings(), e.diagnostics(), CivilCalendar()});
    auto *board = new BoardWorkspaceView(*model, e.calendar(), m_sidebarHost, &root.popoverLayer(), parent);
    // Its last child: the columns that use it go first.
    model->setParent(board);
    return board;
}

QWidget *TalvorApp::makeNotes(QWidget *parent)
{
    AppEnvironment &e = m_environment;
    NotesSidebarActions actions;
    // The notes whose deletion runs: a second request for one of them does nothing.
    auto deleting = std::make_shared<QSet<QString>>();
    actions.deleteNote = [&e, parent, deleting](const NoteItem &note) {
        if (deleting->contains(note.id))
            return;
        // The links decide what a deletion must tidy up; without them nothing is deleted.
        if (!e.links().linksUsable()) {
            e.toasts().show(localized(u"Удаление заметки отменено: локальные связи сейчас недоступны.",
                                      u"Note deletion was cancelled because local links are currently unavailable."),
                            true);
            return;
        }
        QMessageBox ask(QMessageBox::Question, localized(u"Переместить заметку в корзину?", u"Move the note to the trash?"),
                        localized(u"«%1» можно восстановить из «Недавно удалённых» в течение 30 дней.",
                                  u"“%1” can be restored from Recently Deleted for 30 days.")
                            .arg(note.name),
                        QMessageBox::NoButton, parent->window());
        ask.setTextFormat(Qt::PlainText);
        QPushButton *trash = ask.addButton(localized(u"В корзину", u"Move to Trash"), QMessageBox::DestructiveRole);
        ask.addButton(localized(u"Отмена", u"Cancel"), QMessageBox::RejectRole);
        ask.setDefaultButton(trash);
        ask.exec();
        if (ask.clickedButton() != trash)
            return;
        deleting->insert(note.id);
        [](AppEnvironment &environment, NoteItem item, std::shared_ptr<QSet<QString>> running) -> QCoro::Task<> {
            const QString id = item.id;
            QCoro::Task<> trashing = environment.notes().deleteNote(std::move(item));
            co_await trashing;
            environment.planning().requestSync();
            running->remove(id);
        }(e, note, deleting);
    };
    actions.newFolder = [&e] { e.interfaceState().setNewFolderShown(true); };
    auto *workspace = new NotesWorkspace(e.notes(), std::move(actions), parent);
    QObject::connect(&e.interfaceState(), &InterfaceState::noteSearchFocusTickChanged, workspace,
                     [workspace] { workspace->sidebar().focusSearch(); });
    QObject::connect(&e.interfaceState(), &InterfaceState::newNoteRequested, workspace, &NotesWorkspace::createNote);
    const auto followWorkspace = [&e, workspace] {
        workspace->sidebar().setMeetingsWorkspace(e.interfaceState().workspace() == Workspace::Meetings);
    };
    QObject::connect(&e.interfaceState(), &InterfaceState::workspaceChanged, workspace, followWorkspace);
    followWorkspace();
    return workspace;
}

QWidget *TalvorApp::makePeople(QWidget *parent)
{
    AppEnvironment &e = m_environment;
    PeopleWorkspaceServices services{
        [&e](const QString &projectID) {
            if (e.storeGateway().reminderAccess() != StoreGateway::Access::FullAccess)
                return ProjectListState::NoAccess;
            const std::optional<QString> listID = e.links().reminderListID(projectID);
            if (!listID)
                return ProjectListState::None;
            return e.storeGateway().reminderList(*listID) ? ProjectListState::Present : ProjectListState::Missing;
        },
        [&e](QString projectID) -> QCoro::Task<std::optional<ProjectListSummary>> {
            QCoro::Task<std::optional<ProjectReminderLists::ListSummary>> reading =
                e.projectLists().listSummary(std::move(projectID));
            const std::optional<ProjectReminderLists::ListSummary> list = co_await reading;
            if (!list)
                co_return std::nullopt;
            co_return ProjectListSummary{list->title, list->reminders, list->open};
        },
        [&e](QString name) { return e.projectLists().saveProject(std::move(name)); },
        [&e](QString projectID, QString name, QString colorHex) -> QCoro::Task<> {
            QCoro::Task<std::optional<StoreCalendar>> creating =
                e.projectLists().createProjectList(std::move(projectID), std::move(name), std::move(colorHex));
            std::ignore = co_await creating; // its failures are toasts
        },
        [&e](QString projectID, bool deleteList) {
            return e.projectLists().deleteProject(std::move(projectID), deleteList);
        }};
    const auto ask = [parent](const QString &title, const QList<QString> &actions) -> std::optional<int> {
        QMessageBox box(QMessageBox::Warning, title, title, QMessageBox::NoButton, parent->window());
        box.setTextFormat(Qt::PlainText);
        QList<QAbstractButton *> buttons;
        for (const QString &action : actions)
            buttons.append(box.addButton(action, QMessageBox::DestructiveRole));
        box.setEscapeButton(box.addButton(localized(u"Отмена", u"Cancel"), QMessageBox::RejectRole));
        box.setDefaultButton(static_cast<QPushButton *>(buttons.constFirst()));
        box.exec();
        const qsizetype chosen = buttons.indexOf(box.clickedButton());
        return chosen < 0 ? std::nullopt : std::optional(int(chosen));
    };
    PeopleCanvasHooks canvasHooks;
    // The project chat answers through the local language model once one is installed.
    canvasHooks.chatAvailable = [&e] { return e.localModel().isAvailable(); };
    canvasHooks.requireModel = [&e] { e.requireModel(RequiredModel::Language); };
    canvasHooks.confirm = [ask](const QString &title, const QString &action) { return ask(title, {action}).has_value(); };
    canvasHooks.askProjectDeletion = [ask](const QString &title,
                                           const std::optional<QString> &withList) -> std::optional<bool> {
        QList<QString> actions{localized(u"Удалить", u"Delete")};
        if (withList)
            actions.append(*withList);
        const std::optional<int> chosen = ask(title, actions);
        return chosen ? std::optional(*chosen == 1) : std::nullopt;
    };
    canvasHooks.showError = [&e](const QString &message) { e.toasts().show(message, true); };
    canvasHooks.settings.updateProjectList = [&e](QString projectID, QString name, QString colorHex) {
        return e.projectLists().updateProjectList(std::move(projectID), std::move(name), std::move(colorHex));
    };
    canvasHooks.settings.deleteProject = [&e](QString projectID, bool deleteList) {
        return e.projectLists().deleteProject(std::move(projectID), deleteList);
    };
    canvasHooks.settings.reachableListTitle = [&e](const QString &projectID) -> std::optional<QString> {
        const std::optional<QString> listID = e.links().reminderListID(projectID);
        const std::optional<StoreCalendar> list = listID ? e.storeGateway().reminderList(*listID) : std::nullopt;
        return list ? std::optional(list->title) : std::nullopt;
    };
    canvasHooks.settings.clock = &e.clock();
    canvasHooks.chat.loadNotes = [&e] { return e.notes().prepareSearchIndex(); };
    canvasHooks.chat.requireModel = canvasHooks.requireModel;
    canvasHooks.chat.physicalMemory = MemoryWarningCheck::physicalMemoryBytes().value_or(0);
    canvasHooks.chat.ai.diagnostics = &e.diagnostics();
    canvasHooks.chat.ai.model = &e.localModel();
    PeopleWorkspaceHooks hooks{[this](Workspace workspace) { m_host.setWorkspace(workspace); },
                               [&e] { e.interfaceState().openSettings(); },
                               [&e] {
                                   e.people().reload();
                                   std::ignore = e.contacts().load();
                                   e.diagnostics().recordFeatureUsedLater(DiagnosticFeature::People,
                                                                          DiagnosticOperation::Open,
                                                                          DiagnosticOutcome::Success);
                               }};
    auto *workspace = new PeopleWorkspace(e.people(), e.contacts(), m_motion, std::move(services),
                                          std::move(canvasHooks), std::move(hooks), parent);
    connect(&e.links(), &LinksViewModel::linksChanged, workspace, &PeopleWorkspace::refreshBanner);
    connect(&e.storeGateway(), &StoreGateway::reminderAccessChanged, workspace, &PeopleWorkspace::refreshBanner);
    connect(&e.reminders(), &RemindersViewModel::reloadTickChanged, workspace, &PeopleWorkspace::refreshBanner);
    return workspace;
}

QWidget *TalvorApp::makeContextPanel(RootView &root, QWidget *parent)
{
    AppEnvironment &e = m_environment;
    ContextServices services{e.notes(),
                             e.links(),
                             e.contacts(),
                             e.eventEditor(),
                             e.storeGateway(),
                             e.toasts(),
                             m_motion,
                             e.defaults(),
                             &e.people(),
                             [&e] { e.settings().setContextPanelShown(false); },
                             [&e] { e.interfaceState().setWorkspace(Workspace::Notes); },
                             [&e] { e.interfaceState().setContextReminderID(std::nullopt); },
                             [&e](QString noteID) { return openNoteInModel(e.notes(), std::move(noteID)); },
                             [&e](QString contactID, EventPtr event) {
                                 std::ignore = e.inviteContact(std::move(contactID), std::move(event));
                             },
                             [this](EventPtr event) { std::ignore = m_reveal.showInCalendar(std::move(event)); },
                             [&e](ContextDrag drag, QString reminderID) {
                                 return e.environmentLinks().linkObjectToReminder(std::move(drag), std::move(reminderID));
                             }};
    services.recordMeeting = [&e](const QString &title) { MeetingScene::recordEvent(e, title); };
    auto *panel = new ContextPanel(std::move(services), parent);
    panel->model().setContextReminderID(e.interfaceState().contextReminderID());
    connect(&e.interfaceState(), &InterfaceState::contextReminderIDChanged, panel,
            [&e, panel] { panel->model().setContextReminderID(e.interfaceState().contextReminderID()); });
    connect(panel, &ContextPanel::drawnWidthChanged, &root, [&root] { root.updateContextPanel(); });
    return panel;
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

bool TalvorApp::canvasTakesKeys() const
{
    return isCalendarWorkspace(m_host.workspace()) && !m_host.settingsShown() && m_host.isIdleForOnboarding();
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
                        [this](RootView &root, QWidget *parent) { return makeCanvas(root, parent); },
                        [this](RootView &root, QWidget *parent) { return makeSidebar(root, parent); },
                        [this](RootView &root, QWidget *parent) { return makeBoard(root, parent); },
                        [this](RootView &, QWidget *parent) { return makeNotes(parent); },
                        [this](RootView &, QWidget *parent) { return makePeople(parent); },
                        [this](RootView &root, QWidget *parent) { return makeContextPanel(root, parent); },
                        [this](RootView &, QWidget *parent) {
                            return MeetingScene::makeWorkspacePage(m_environment, parent);
                        }};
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
    // calendar's query then takes what it read. The access refresh shows the canvas, whose
    // reload shows the week's events without reading the reminders: the rest of the start
    // reads them once for every model after the first paint. When it shows no canvas, the
    // events are shown here.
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
    setUpTranscriptionLayer();
    QCoro::Task<> starting = m_environment.start();
    co_await starting;
    if (!self)
        co_return;
    // Activations before the end of the first start are part of the launch.
    m_launched = true;
}

} // namespace talvor
