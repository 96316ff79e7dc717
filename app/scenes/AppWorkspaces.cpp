/*
 * Builds the widgets that fill the main window and wires them to the environment, the root view
 * and the two hosts. The makers pack services and callbacks for a new widget and, where it mirrors
 * shared state, connect the change signal and set the value once by hand, as signals report
 * changes only. Shared state links the widgets: a reminder picked for the context panel goes
 * through the interface state and from there also dims the canvas. The lambdas hold references, so
 * the environment, the root view and this object must outlive the widgets that call them.
 */
#include "app/scenes/AppWorkspaces.h"

#include "ai/analysis/NoteAnalysis.h"
#include "ai/engine/SystemModel.h"
#include "ai/engine/TextAIEngine.h"
#include "app/AppEnvironment.h"
#include "app/operations/CalendarReveal.h"
#include "app/operations/NoteTaskSends.h"
#include "app/scenes/AppShellHost.h"
#include "app/scenes/AppSidebarHost.h"
#include "app/scenes/MeetingScene.h"
#include "calendar/blocks/model/DayColumnBlocks.h"
#include "calendar/blocks/model/GhostBox.h"
#include "calendar/blocks/view/DayColumnDecorator.h"
#include "calendar/canvas/view/CalendarCanvasView.h"
#include "context/view/ContextPanel.h"
#include "core/LocalizedText.h"
#include "links/model/LinksViewModel.h"
#include "notes/records/NoteFormatting.h"
#include "notes/view/NoteAISheet.h"
#include "notes/view/NotesWorkspace.h"
#include "people/model/PeopleWorkspaceModel.h"
#include "people/view/PeopleCanvasView.h"
#include "people/view/PeopleWorkspace.h"
#include "planning/store/TravelTimeStore.h"
#include "reminders/board/model/BoardWorkspaceModel.h"
#include "reminders/board/view/BoardWorkspaceView.h"
#include "reminders/sidebar/view/RemindersSidebarView.h"
#include "shell/model/MainWindowPrompts.h"
#include "shell/view/RootView.h"
#include "toolkit/Motion.h"
#include "toolkit/PopoverLayer.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSet>

#include <memory>

namespace talvor {

AppWorkspaces::AppWorkspaces(AppEnvironment &environment, AppShellHost &host, AppSidebarHost &sidebarHost,
                             Motion &motion, GhostBox &ghosts, CalendarReveal &reveal)
    : m_environment(environment),
      m_host(host),
      m_sidebarHost(sidebarHost),
      m_motion(motion),
      m_ghosts(ghosts),
      m_reveal(reveal)
{
}

QWidget *AppWorkspaces::makeCanvas(RootView &root, QWidget *parent)
{
    AppEnvironment &e = m_environment;
    // The hooks are matched by position. Several have the same signature, such as the two that
    // toggle the sidebar and the context panel, so a swapped pair would still compile. Capturing e
    // by reference binds to the environment and not to the local name, which is why the lambdas
    // may be called after this function returns.
    CanvasHooks hooks {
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
    auto *canvas =
        new CalendarCanvasView({e.calendar(), e.clock(), nullptr, &TravelTimeStore::shared(), std::move(hooks),
                                [this, &root](const ColumnContext &context) { return makeColumn(root, context); },
                                &e.pomodoro(), &e.eventEditor(), &root.popoverLayer(), &e.slotPicker()},
                               parent);
    // The task in the context pane dims the items it is not linked to.
    const auto followTaskFocus = [&e, canvas] {
        // With no reminder in the pane the focus is set to nullopt. Otherwise the linked events
        // are gathered anew at each call, which is why changes of the links lead here as well as
        // changes of the reminder.
        const std::optional<QString> context = e.interfaceState().contextReminderID();
        canvas->setTaskFocus(context ? std::optional(linkedEventIdentities(e.links(), *context)) : std::nullopt);
    };
    QObject::connect(&e.interfaceState(), &InterfaceState::contextReminderIDChanged, canvas, followTaskFocus);
    QObject::connect(&e.links(), &LinksViewModel::linksChanged, canvas, followTaskFocus);
    followTaskFocus();
    // The header offers the columns the window hides.
    const auto followColumns = [&root, canvas] {
        canvas->setSidebarCollapsed(!root.isSidebarShown());
        canvas->setNotesPanelHidden(!root.isContextPanelShown());
    };
    QObject::connect(&root, &RootView::columnsChanged, canvas, followColumns);
    followColumns();
    return canvas;
}

// Called by the canvas through the lambda given in makeCanvas. The decorators share one GhostBox,
// so a ghost set by one column lands in the same place as a ghost set by another.
std::unique_ptr<ColumnDecorations> AppWorkspaces::makeColumn(RootView &root, const ColumnContext &context)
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
        [&e](QString contactID, EventPtr event) {
            // The invitation and the note link are started with their results dropped, while
            // linkEventToTask above returns its result to the caller.
            std::ignore = e.inviteContact(std::move(contactID), std::move(event));
        },
        [&e](QString noteID, QString folderID, QString title, EventPtr event) {
            std::ignore = e.environmentLinks().linkNoteToEvent(std::move(noteID), std::move(folderID), std::move(title),
                                                               std::move(event));
        },
        &TravelTimeStore::shared(),
    };
    return std::make_unique<DayColumnDecorator>(context,
                                                DayColumnDecorator::Services {std::move(blocks), &m_ghosts, m_motion});
}

// Works on the note selected at this moment: title and text are taken once, so later edits do not
// reach a sheet already open. With no selection the ID and the title stay empty strings. No parent
// is passed to the sheet, so its owner is up to the caller.
QWidget *AppWorkspaces::makeNoteAISheet(std::function<void()> close)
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
    // Keeps one sheet view per analysis: a sheet opened again on the same analysis finds the view
    // made earlier among its direct children and goes on with it. Without the lookup each opening
    // would add another view, and marks made on the first would not show.
    auto *forSheet = analysis->findChild<SheetNoteAnalysis *>(QString(), Qt::FindDirectChildrenOnly);
    if (!forSheet)
        forSheet = new SheetNoteAnalysis(analysis, analysis);
    // Shared by the two send callbacks below, so it outlives this function for as long as either
    // of them exists.
    const auto sends =
        std::make_shared<NoteTaskSends>(NoteTaskSends {e.captureParser(), e.reminders(), e.captureWriter(), e.clock()});
    NoteAISheetServices services {[&e](const QString &text) {
                                      return TextAIEngines::label(TextAIEngines::effective(
                                          text, e.defaults(), e.localModel(), SystemModel::shared()));
                                  },
                                  [sends](QString task) { return sends->toReminders(std::move(task)); },
                                  [sends](QString task) { return sends->toCalendar(std::move(task)); }};
    auto *model = new NoteAISheetModel(title, text, forSheet, std::move(services));
    auto *sheet = new NoteAISheet(*model, std::move(close));
    model->setParent(sheet);
    return sheet;
}

// The row frames and the window ID are the same pair that makeColumn gives the calendar columns,
// so both sides refer to the same window. The host is shared with the board, so context reminder
// and deletions take one path for both.
QWidget *AppWorkspaces::makeSidebar(RootView &root, QWidget *parent)
{
    AppEnvironment &e = m_environment;
    return new RemindersSidebarView({e.reminders(), e.calendar(), e.listIcons(), e.links(), m_sidebarHost, e.toasts(),
                                     e.rowFrames(), e.listHeaderFrames(), m_motion, root.windowID(),
                                     [&root] { root.closeSidebar(); }, &root.popoverLayer()},
                                    parent);
}

QWidget *AppWorkspaces::makeBoard(RootView &root, QWidget *parent)
{
    AppEnvironment &e = m_environment;
    // Has no parent until the view is built: the board's constructor adds its own children first,
    // and Qt deletes children in the order they were added.
    auto *model =
        new BoardWorkspaceModel({e.reminders(), e.listIcons(), e.settings(), e.diagnostics(), CivilCalendar()});
    auto *board = new BoardWorkspaceView(*model, e.calendar(), m_sidebarHost, &root.popoverLayer(), parent);
    // Its last child: the columns that use it go first.
    model->setParent(board);
    return board;
}

QWidget *AppWorkspaces::makeNotes(QWidget *parent)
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
        // The question goes over the window that holds parent at the time of asking, so the window
        // is looked up here and not when the workspace is built.
        QMessageBox ask(QMessageBox::Question,
                        localized(u"Переместить заметку в корзину?", u"Move the note to the trash?"),
                        localized(u"«%1» можно восстановить из «Недавно удалённых» в течение 30 дней.",
                                  u"“%1” can be restored from Recently Deleted for 30 days.")
                            .arg(note.name),
                        QMessageBox::NoButton, parent->window());
        // The note's name is part of the text, so markup in it must appear as typed.
        ask.setTextFormat(Qt::PlainText);
        QPushButton *trash = ask.addButton(localized(u"В корзину", u"Move to Trash"), QMessageBox::DestructiveRole);
        ask.addButton(localized(u"Отмена", u"Cancel"), QMessageBox::RejectRole);
        ask.setDefaultButton(trash);
        ask.exec();
        if (ask.clickedButton() != trash)
            return;
        // Marked only after the answer, so a cancelled question leaves the note free to be asked
        // about again. The mark goes once the deletion has ended; if it stayed, a note restored
        // from the trash could not be deleted a second time from this workspace.
        deleting->insert(note.id);
        // A coroutine lambda without captures: the closure is a temporary that is gone once the
        // first suspension returns, while parameters are copied into the coroutine's frame. The
        // note and the set of running deletions therefore survive even when the workspace is
        // closed; the environment is passed by reference and must still exist.
        [](AppEnvironment &environment, NoteItem item, std::shared_ptr<QSet<QString>> running) -> QCoro::Task<> {
            const QString id = item.id;
            QCoro::Task<> trashing = environment.notes().deleteNote(std::move(item));
            co_await trashing;
            // Requested only once the deletion has been awaited, so the sync is not asked for
            // while the note is still being removed.
            environment.planning().requestSync();
            running->remove(id);
        }(e, note, deleting);
    };
    actions.newFolder = [&e] { e.interfaceState().setNewFolderShown(true); };
    auto *workspace = new NotesWorkspace(e.notes(), std::move(actions), parent);
    QObject::connect(&e.interfaceState(), &InterfaceState::noteSearchFocusTickChanged, workspace,
                     [workspace] { workspace->sidebar().focusSearch(); });
    QObject::connect(&e.interfaceState(), &InterfaceState::newNoteRequested, workspace, &NotesWorkspace::createNote);
    // The same widget can stand for notes and for meetings; its sidebar is told which by the
    // workspace shown.
    const auto followWorkspace = [&e, workspace] {
        workspace->sidebar().setMeetingsWorkspace(e.interfaceState().workspace() == Workspace::Meetings);
    };
    QObject::connect(&e.interfaceState(), &InterfaceState::workspaceChanged, workspace, followWorkspace);
    followWorkspace();
    return workspace;
}

QWidget *AppWorkspaces::makePeople(RootView &root, QWidget *parent)
{
    AppEnvironment &e = m_environment;
    PeopleWorkspaceServices services {
        [&e](const QString &projectID) {
            // Access is tested first: without full access the answer is NoAccess even for a
            // project that has no list. After that, no linked ID gives None, an ID the store finds
            // gives Present, and one it does not find gives Missing.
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
            co_return ProjectListSummary {list->title, list->reminders, list->open};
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
    // Returns the index of the action chosen, or nullopt for Cancel, which Escape counts as too.
    // With two actions, the second button gives 1. The list must not be empty, since its first
    // button becomes the default.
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
    canvasHooks.confirm = [ask](const QString &title, const QString &action) {
        return ask(title, {action}).has_value();
    };
    canvasHooks.askProjectDeletion = [ask](const QString &title,
                                           const std::optional<QString> &withList) -> std::optional<bool> {
        QList<QString> actions {localized(u"Удалить", u"Delete")};
        if (withList)
            actions.append(*withList);
        const std::optional<int> chosen = ask(title, actions);
        // Index 0 is plain deletion and index 1 exists only when withList is given, so the result
        // is false for the project alone, true for the project with its list, and nullopt when
        // cancelled.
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
        // The title is empty both for a project without a linked list and for a link whose list
        // the store does not find, so a caller cannot tell the two apart.
        const std::optional<QString> listID = e.links().reminderListID(projectID);
        const std::optional<StoreCalendar> list = listID ? e.storeGateway().reminderList(*listID) : std::nullopt;
        return list ? std::optional(list->title) : std::nullopt;
    };
    canvasHooks.settings.clock = &e.clock();
    canvasHooks.chat.loadNotes = [&e] { return e.notes().prepareSearchIndex(); };
    // A copy of the hook set above, so this line has to come after it; placed earlier it would
    // copy an empty one.
    canvasHooks.chat.requireModel = canvasHooks.requireModel;
    // Zero stands for an amount that could not be read.
    canvasHooks.chat.physicalMemory = MemoryWarningCheck::physicalMemoryBytes().value_or(0);
    canvasHooks.chat.ai.diagnostics = &e.diagnostics();
    canvasHooks.chat.ai.model = &e.localModel();
    canvasHooks.overlay = &root.popoverLayer();
    PeopleWorkspaceHooks hooks {
        [this](Workspace workspace) { m_host.setWorkspace(workspace); }, [&e] { e.interfaceState().openSettings(); },
        [&e] {
            e.people().reload();
            std::ignore = e.contacts().load();
            e.diagnostics().recordFeatureUsedLater(DiagnosticFeature::People, DiagnosticOperation::Open,
                                                   DiagnosticOutcome::Success);
        }};
    auto *workspace = new PeopleWorkspace(e.people(), e.contacts(), m_motion, std::move(services),
                                          std::move(canvasHooks), std::move(hooks), parent);
    // These three signals match what the project state depends on: the link, the access and the
    // list itself. Leaving one out could keep an old banner on screen after that part changed.
    QObject::connect(&e.links(), &LinksViewModel::linksChanged, workspace, &PeopleWorkspace::refreshBanner);
    QObject::connect(&e.storeGateway(), &StoreGateway::reminderAccessChanged, workspace,
                     &PeopleWorkspace::refreshBanner);
    QObject::connect(&e.reminders(), &RemindersViewModel::reloadTickChanged, workspace,
                     &PeopleWorkspace::refreshBanner);
    return workspace;
}

QWidget *AppWorkspaces::makeContextPanel(RootView &root, QWidget *parent)
{
    AppEnvironment &e = m_environment;
    ContextServices services {e.notes(),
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
                                  return e.environmentLinks().linkObjectToReminder(std::move(drag),
                                                                                   std::move(reminderID));
                              }};
    services.recordMeeting = [&e](const QString &title) { MeetingScene::recordEvent(e, title); };
    services.taskContext = [&e](const QString &reminderID) {
        // Built afresh for each request from the links and notes of that moment; events are
        // resolved by identity through the gateway.
        return TaskContext({e.links(), e.notes().allNotes(), e.contacts(), e.clock(),
                            [&e](const QString &identity) { return e.storeGateway().resolveEvent(identity); }},
                           reminderID);
    };
    auto *panel = new ContextPanel(std::move(services), parent);
    panel->model().setContextReminderID(e.interfaceState().contextReminderID());
    QObject::connect(&e.interfaceState(), &InterfaceState::contextReminderIDChanged, panel,
                     [&e, panel] { panel->model().setContextReminderID(e.interfaceState().contextReminderID()); });
    QObject::connect(panel, &ContextPanel::drawnWidthChanged, &root, [&root] { root.updateContextPanel(); });
    return panel;
}

bool AppWorkspaces::canvasTakesKeys() const
{
    // Settings, an open palette, an open or saving event editor, a reminder in the context pane
    // and the transcription each keep the canvas from taking keys, even while a calendar workspace
    // is shown. The canvas asks through its hook, so no stored flag has to be kept up to date.
    return isCalendarWorkspace(m_host.workspace()) && !m_host.settingsShown() && m_host.isIdleForOnboarding();
}

} // namespace talvor
