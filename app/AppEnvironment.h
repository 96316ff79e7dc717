#pragma once

#include "ai/analysis/NoteAnalysis.h"
#include "ai/intake/NoteIntakeBus.h"
#include "ai/intake/NoteServiceProvider.h"
#include "app/AppStart.h"
#include "app/InterfaceState.h"
#include "app/operations/DeletedItemRestore.h"
#include "app/operations/EnvironmentLinks.h"
#include "app/operations/ItemDeletion.h"
#include "app/operations/ProjectReminderLists.h"
#include "app/operations/UndoCopies.h"
#include "app/ReloadChain.h"
#include "calendar/editors/session/EventEditorSession.h"
#include "calendar/model/CalendarViewModel.h"
#include "capture/model/CaptureHandoff.h"
#include "capture/model/CaptureItemWriter.h"
#include "capture/model/QuickPanelModel.h"
#include "capture/model/QuickTaskDraft.h"
#include "capture/pipeline/CapturePipeline.h"
#include "capture/rules/CaptureParser.h"
#include "contacts/ContactsService.h"
#include "core/Clock.h"
#include "invitations/dispatch/InvitationServices.h"
#include "links/model/LinksViewModel.h"
#include "notes/store/LocalNotesStore.h"
#include "notes/sync/NotesCloudSync.h"
#include "notes/model/NotesViewModel.h"
#include "people/graph/ContactGraphStore.h"
#include "people/graph/PeopleViewModel.h"
#include "app/planning/LocalPlanningCoordinator.h"
#include "app/planning/NotesStoreSource.h"
#include "app/planning/PlanningCoordinatorInputs.h"
#include "planning/store/ScheduleStore.h"
#include "platform/eventstore/EventStore.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "reminders/model/RecentlyDeletedStore.h"
#include "slots/model/ComposeModel.h"
#include "slots/model/ProposalBooking.h"
#include "slots/model/ProposalStore.h"
#include "slots/picker/SlotPickerModel.h"
#include "reminders/model/RemindersViewModel.h"
#include "reminders/sidebar/model/ListIconStore.h"
#include "preferences/AppSettings.h"
#include "settings/syncserver/SyncServerAccount.h"
#include "shell/focus/PomodoroTimer.h"
#include "shell/model/RowFrameRegistry.h"
#include "shell/model/ToastCenter.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/NotificationService.h"
#include "store/widgetcontract/WidgetSharedStore.h"

#include <QDBusConnection>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class BundleInfo;
class DiagnosticsCenter;
class MeetingSpeechEngine;
class MeetingTranscriber;
class MemoryPressureWatch;
class SpeechModel;
class VoiceCapture;
class ReminderDraftStore;
class UserDefaults;
struct LocalObjectStore;

// The one application object, the program's composition root: it creates and owns the
// program's stores, services and view models, the interface state that belongs to no single
// screen (InterfaceState) and the reload chain that keeps them current (ReloadChain), and
// brings the program to life through the start paths (AppStart). Construction reads nothing but the
// preferences and asks nothing: every file, access check, observer and call that waits on the
// session bus waits for a start path, and only `startRequestingAccess` asks the user for
// access. Main thread only.
class AppEnvironment : public QObject {
    Q_OBJECT

public:
    // What the environment is built over: the program's own world by default, a temporary one
    // in tests. Everything given must outlive the environment.
    struct Options {
        // The standard user-defaults store when none.
        UserDefaults *defaults = nullptr;
        // The shared diagnostics center when none.
        DiagnosticsCenter *diagnostics = nullptr;
        // The wall clock when none; also the clock of the owned stores, models and the focus
        // timer, and of the calendar store and the notification centre unless their options
        // name one. Toasts always measure their time on the monotonic clock.
        const Clock *clock = nullptr;
        // The monotonic clock when none: the reload chain's quiet time, which a step of the
        // wall clock must neither stretch nor cut.
        const Clock *timerClock = nullptr;
        // The program's information dictionary when none (app group, planning entitlements).
        const BundleInfo *bundle = nullptr;
        // The user's calendar tree with the program's access when empty.
        EventStore::Options eventStore;
        // The user's contacts tree with the program's access when empty.
        ContactStoreOptions contactStore;
        // The program's own notification state when empty.
        UserNotificationCenterOptions notifications;
        // The session bus when none: notifications and the widget's signals.
        std::optional<QDBusConnection> bus;
        // "contact-graph.json" in the data folder when empty.
        ContactGraphStoreOptions peopleStore;
        // The local chat model of note analysis, capture and the note intake; the shared
        // runner when none is given.
        LocalModel *localModel = nullptr;
        // The data folder's invitation outbox and the standard network settings when empty.
        InvitationServices::Options invitations;
        // The capture views' dictation; the program's dictation service, made at first use,
        // when none.
        DictationSource *dictation = nullptr;
    };

    explicit AppEnvironment(Options options, QObject *parent = nullptr);
    // Lets a planning pass under way end first.
    ~AppEnvironment() override;

    // Lets a planning pass under way end (for at most a few seconds), running the event loop
    // meanwhile: everything the pass and the coroutines resumed with it reach, the owner's
    // windows and the models' listeners among them, must still be there.
    void finishPlanningPass();

    // The published environment, for code without a view; the last one built, null once it is
    // gone.
    static AppEnvironment *current();

    UserDefaults &defaults() const { return m_defaults; }
    const Clock &clock() const { return m_clock; }
    const BundleInfo &bundle() const { return m_bundle; }
    ListIconStore &listIcons() { return m_listIcons; }
    AppSettings &settings() { return m_settings; }
    DiagnosticsCenter &diagnostics() const { return m_diagnostics; }
    RecentlyDeletedStore &recentlyDeleted() { return m_recentlyDeleted; }
    PomodoroTimer &pomodoro() { return m_pomodoro; }
    // The pending slot proposals, and the state of drawing availability on the calendar.
    ProposalStore &proposals() { return m_proposals; }
    SlotPickerModel &slotPicker() { return m_slotPicker; }
    // What the slot proposal panel works with: the proposals and the picker, the invitation
    // account, the clipboard and the desktop's links, the calendar's free-slot search and busy
    // check, the booking through the invitation account, and the contacts.
    SlotPanelServices slotPanel();
    ContactsService &contacts() { return m_contacts; }
    LinksViewModel &links() { return m_links; }
    ToastCenter &toasts() { return m_toasts; }
    RowFrameRegistry &listHeaderFrames() { return m_listHeaderFrames; }
    RowFrameRegistry &rowFrames() { return m_rowFrames; }
    StoreGateway &storeGateway() { return m_storeGateway; }
    // The invitation accounts, the outbox, its unfinished deliveries and the sending.
    InvitationServices &invitations() { return m_invitations; }
    SyncServerAccount &syncServer() { return m_syncServer; }
    ScheduleStore &scheduleStore() { return m_scheduleStore; }
    CalendarViewModel &calendar() { return m_calendar; }
    RemindersViewModel &reminders() { return m_reminders; }
    NotesViewModel &notes() { return m_notes; }
    // The notes' files below their screen model.
    LocalNotesStore &notesStore() { return m_notesStore; }
    // The local chat model every model request of the program goes to.
    LocalModel &localModel() { return m_localModel; }
    NoteAnalysisStore &noteAnalyses() { return m_noteAnalyses; }
    // Typed and dictated text to drafts: the capture rules, or the language model when one
    // answers.
    CapturePipeline &captureParser() { return m_capturePipeline; }
    // Between the capture panels and the stores: a draft's target, the hidden-list toast and
    // the diagnostic event of each save.
    CaptureHandoff captureHandoff();
    // The reminders and calendar models' adds, the default event calendar and the reload.
    CaptureItemServices captureItemServices();
    // Writes accepted drafts as reminders and events.
    CaptureItemWriter captureWriter();
    // What a quick panel needs; its close, open-hit and open-summary actions end the request.
    QuickPanelServices quickPanelServices();
    // The one quick task draft of the tray panel and the quick task window, made at first use.
    QuickTaskDraft &quickTask();
    // The dictation of the capture views.
    DictationSource &dictation();
    // The session bus of this program (the options' own in tests).
    const QDBusConnection &bus() const { return m_bus; }
    // Text handed over by other programs, on the session bus as well.
    NoteServiceProvider &noteIntake() { return m_noteIntake; }
    // Takes the intake's name on the bus, which waits for the bus's answer: the start paths do
    // it, after the window's first paint. Nothing once it is taken.
    void registerNoteIntake();
    bool noteIntakeRegistered() const { return m_noteIntakeRegistered; }
    // The meeting recorder and transcriber, made on first use (its recovery check lists the
    // stored recordings). It transcribes with the speech model.
    MeetingTranscriber &meetingTranscriber();
    // The one speech model of dictation and meetings, made on first use: the installed
    // Whisper model, else the system recogniser; never loaded beside the local chat model,
    // dropped under memory pressure and before a model is removed.
    SpeechModel &speechModel();
    // The dictation service of the capture fields, made on first use.
    VoiceCapture &voiceCapture();
    // The program's own question before the first meeting recording (the desktop has no
    // microphone prompt of its own everywhere); without one the microphone is refused.
    void setMicrophoneQuestion(std::function<QCoro::Task<bool>()> ask);
    // True once the user agreed; a yes is kept.
    QCoro::Task<bool> requestMicrophone();
    // The people graph of the people workspace and its screen model.
    ContactGraphStore &peopleStore() { return m_peopleStore; }
    PeopleViewModel &people() { return m_people; }
    // Saving and deleting people projects with their reminder lists.
    ProjectReminderLists &projectLists() { return m_projectLists; }
    LocalPlanningCoordinator &planning() { return m_planning; }
    // What the planning layer works with: the stores, the links and the screens' values.
    LocalPlanningCoordinatorServices planningServices();
    // The undo copies and the guarded deletions of events and reminders.
    UndoCopies &undoCopies() { return m_undoCopies; }
    ItemDeletion &deletion() { return m_deletion; }
    // Bringing deleted items back from their undo copies.
    DeletedItemRestore &restore() { return m_restore; }
    // The links the user makes by dragging one object onto another.
    EnvironmentLinks &environmentLinks() { return m_environmentLinks; }
    // The item open in the event editor, its saves, deletions and conflicts.
    EventEditorSession &eventEditor() { return m_eventEditor; }

    // Asks whether one occurrence of a series is to be deleted; without a presenter nothing
    // of a series is deleted.
    using OccurrenceDeletionPresenter = std::function<QCoro::Task<bool>(OccurrenceDeletionQuestion)>;
    void setOccurrenceDeletionPresenter(OccurrenceDeletionPresenter presenter);
    // The program's one store of unsaved reminder edits, shared with the quit guard.
    ReminderDraftStore &reminderDrafts() const { return m_reminderDrafts; }
    NotificationService &notifications() { return m_notifications; }
    // None when the program has no app group (then no widget command or snapshot exists).
    const std::optional<WidgetSharedStore> &widgetFolder() const { return m_widgetFolder; }

    // --- Start paths (see AppStart) ---------------------------------------------------------
    QCoro::Task<> start() { return m_start.start(); }
    QCoro::Task<> startRequestingAccess() { return m_start.startRequestingAccess(); }
    QCoro::Task<> reloadAll() { return m_start.reloadAll(); }

    // Calendar and reminder access are both full.
    bool accessGranted() const;

    // --- Keeping current ------------------------------------------------------------------
    // The observers of store changes, activation and widget commands, the reload chain and
    // the widget's commands and snapshot.
    ReloadChain &reloadChain() { return m_reloadChain; }

    QCoro::Task<> startMaintenance() { return m_start.startMaintenance(); }
    // Object links follow events and reminders that changed their key; nothing while the
    // planning layer runs, which does it itself.
    QCoro::Task<> rekeyEventLinks();

    // The interface state that belongs to no single screen.
    InterfaceState &interfaceState() { return m_interfaceState; }
    // A feature needs an optional local model that is missing: the window's alert about it,
    // and its diagnostic event.
    void requireModel(RequiredModel model);

    // The "Today" command: the calendar's anchor moves to now, its mode and selection stay.
    void showToday();
    // The "Restore deleted" command: brings back the item deleted last.
    void restoreLastDeleted();
    // Keeps the newest schedule record of the reminder and deletes the others, then lists the
    // duplicates again; a toast tells the outcome. A repair of the same reminder under way
    // makes this return at once.
    void mergeDuplicateScheduleMetadata(const QString &externalID);
    // The reminder's title; none for an unknown reminder or one without a title.
    std::optional<QString> reminderTitle(const QString &externalID);
    // Opens the event editor on a new event.
    void newEvent();
    // Opens the event editor on a copy of the item as the store holds it.
    void openEditor(const PlannedItem &item);
    // Proposes the invitation of a contact to the event: the confirmation of its one usable
    // address, or the choice between several; a toast when the contact is unknown or has none.
    QCoro::Task<> inviteContact(QString contactID, EventPtr event);
    // Adds the guest to the event and sends the invitation, reporting the outcome itself.
    QCoro::Task<> inviteAttendee(QString email, QString displayName, EventPtr event);

private:
    // What the calendar model's writes ask of the environment.
    CalendarViewModelServices calendarServices();
    // The engine choice, models, job queue and diagnostics of every model request.
    AnalysisServices analysisServices();
    IntakeServices intakeServices();
    // The user's answer to a planning journal that cannot be used.
    void startFreshPlanningJournal();

    // The program's cloud container for a sync: the sync server account's, or, without one,
    // the local container signed out, so that every cloud state says there is no account.
    Result<std::unique_ptr<CloudContainer>, CloudError> openCloud();

    // What the environment is built over.
    const Clock &m_clock;
    const BundleInfo &m_bundle;
    const QDBusConnection m_bus;
    UserDefaults &m_defaults;

    // The owned objects, in the order they are built. Objects of subsystems that join later
    // take their place in this order.
    LocalModel &m_localModel;
    InterfaceState m_interfaceState;
    NoteAnalysisStore m_noteAnalyses;
    ListIconStore m_listIcons;
    AppSettings m_settings;
    DiagnosticsCenter &m_diagnostics;
    RecentlyDeletedStore m_recentlyDeleted;
    // Before the focus timer, which posts its end through the service.
    UserNotificationCenter m_notificationCenter;
    NotificationService m_notifications;
    PomodoroTimer m_pomodoro;
    ProposalStore m_proposals;
    SlotPickerModel m_slotPicker;
    CaptureParser m_captureRules;
    CapturePipeline m_capturePipeline;
    ContactsService m_contacts;
    LinksViewModel m_links;
    ToastCenter m_toasts;
    RowFrameRegistry m_listHeaderFrames;
    RowFrameRegistry m_rowFrames;
    StoreGateway m_storeGateway;
    InvitationServices m_invitations;
    const LocalObjectStore &m_objectStore;
    ScheduleStore m_scheduleStore;
    CalendarViewModel m_calendar;
    DesktopHandOff m_handOff;
    ProposalBooking m_booking;
    ReminderDraftStore &m_reminderDrafts;
    RemindersViewModel m_reminders;
    // The sync server account the notes and planning sync go through; none keeps them here.
    SecretStore m_syncSecrets;
    SyncServerAccount m_syncServer;
    // The notes in "Notes" of the data folder, their cloud sync, and the workspace's model
    // over them.
    LocalNotesStore m_notesStore;
    NotesCloudSync m_notesCloud;
    NotesViewModel m_notes;
    NotesStoreSource m_planningNotes;
    // Keeps object links current itself while it runs.
    LocalPlanningCoordinator m_planning;
    UndoCopies m_undoCopies;
    ContactGraphStore m_peopleStore;
    PeopleViewModel m_people;
    ProjectReminderLists m_projectLists;
    OccurrenceDeletionPresenter m_occurrenceDeletionPresenter;
    ItemDeletion m_deletion;
    DeletedItemRestore m_restore;
    EnvironmentLinks m_environmentLinks;
    EventEditorSession m_eventEditor;
    const std::optional<WidgetSharedStore> m_widgetFolder;
    ReloadChain m_reloadChain;
    NoteServiceProvider m_noteIntake;
    NoteIntakeBus m_noteIntakeBus;
    bool m_noteIntakeRegistered = false;
    // Declared before their users, so that they go last.
    std::unique_ptr<SpeechModel> m_speechModel;
    std::unique_ptr<MemoryPressureWatch> m_speechPressure;
    std::unique_ptr<VoiceCapture> m_voiceCapture;
    std::unique_ptr<MeetingSpeechEngine> m_meetingSpeech;
    std::unique_ptr<MeetingTranscriber> m_meetingTranscriber;
    std::function<QCoro::Task<bool>()> m_microphoneQuestion;
    std::unique_ptr<QuickTaskDraft> m_quickTask;
    DictationSource *m_dictation;
    std::unique_ptr<DictationSource> m_ownDictation;
    AppStart m_start {*this};
};

} // namespace talvor
