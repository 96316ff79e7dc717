/*
 * Builds the program's stores, view models and services in one constructor and joins them by
 * references and by callbacks that capture the environment. The remaining methods hand out bundles
 * of those callbacks to panels and writers, create the speech, dictation and quick-task objects on
 * first use, and run the flows that touch several services at once, such as inviting a guest or
 * repairing metadata. Members are built from other members, so their declaration order decides
 * what an initialiser may already use, and what the callbacks reach must live as long as they can
 * be called. One environment at a time is published through a plain pointer, which the destructor
 * clears before it waits for planning to end.
 */
#include "app/AppEnvironment.h"

#include "ai/engine/SystemModel.h"
#include "ai/jobs/MLJobQueue.h"
#include "ai/models/ModelAssets.h"
#include "ai/runtime/LocalLLM.h"
#include "ai/speech/SpeechModel.h"
#include "voice/dictation/VoiceCapture.h"
#include "voice/meeting/MeetingTranscriber.h"
#include "voice/meeting/SpeechModelMeetingSpeech.h"
#include "voice/meeting/MicrophoneConsent.h"
#include "app/VoiceDictationSource.h"
#include "app/operations/EventLinkRekeying.h"
#include "app/operations/LinksModelKeys.h"
#include "calendar/canvas/NewEventTarget.h"
#include "core/LocalizedText.h"
#include "core/QuarterHour.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "localization/Localization.h"
#include "planning/item/PlannedItem.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/TravelTimeStore.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/cloud/LocalCloudContainer.h"
#include "platform/webdav/AccountCloudContainer.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/desktop/DesktopServices.h"
#include "platform/memorypressure/MemoryPressureWatch.h"
#include "platform/textrecognition/TextRecognizer.h"
#include "reminders/model/ReminderDraftStore.h"

#include <QGuiApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>

namespace talvor {
namespace {

// Set as the constructor's last step and cleared by the destructor of the environment it points
// to. It owns nothing and has no lock.
AppEnvironment *g_current = nullptr;

// How long the environment's end waits for a planning pass under way.
constexpr int planningDrainMilliseconds = 10'000;

// A null clock in the options means the system clock. The result is a reference to an object the
// options do not own, so a supplied clock has to outlive its users.
const Clock &clockOf(const AppEnvironment::Options &options)
{
    return options.clock ? *options.clock : Clock::system();
}

// Same rule as for the clock: a supplied object is used in place, and null falls back to the
// standard defaults.
UserDefaults &defaultsOf(const AppEnvironment::Options &options)
{
    return options.defaults ? *options.defaults : UserDefaults::standard();
}

// The constructor calls this for several members; as it returns a reference, they are all given
// the same diagnostics object.
DiagnosticsCenter &diagnosticsOf(const AppEnvironment::Options &options)
{
    return options.diagnostics ? *options.diagnostics : DiagnosticsCenter::shared();
}

// The options keep the clock's address, so the caller passes a clock that lives as long as the
// store; the constructor passes m_clock and not a temporary.
RecentlyDeletedStore::Options recentlyDeletedOptions(const Clock &clock)
{
    RecentlyDeletedStore::Options options;
    options.clock = &clock;
    return options;
}

EventStore::Options eventStoreOptions(EventStore::Options options, const Clock &clock)
{
    // A clock the caller has set wins; the environment's clock fills in for null.
    if (!options.clock)
        options.clock = &clock;
    return options;
}

// The people graph stamps its projects on the environment's clock unless told otherwise.
ContactGraphStoreOptions peopleStoreOptions(ContactGraphStoreOptions options, const Clock &clock)
{
    // Here the unset state is the system clock and not null, so the test compares addresses. An
    // option that names the system clock is treated as unset and takes the environment's clock.
    if (options.clock == &Clock::system())
        options.clock = &clock;
    return options;
}

UserNotificationCenterOptions notificationOptions(UserNotificationCenterOptions options, const Clock &clock)
{
    // As for the event store, null is replaced by the environment's clock and a set clock stays.
    if (!options.clock)
        options.clock = &clock;
    return options;
}

ScheduleStore scheduleStoreOver(const LocalObjectStore &objectStore, const Clock &clock, DiagnosticsCenter &diagnostics)
{
    // The save callback captures this shared pointer by value, so the context stays alive for as
    // long as the schedule store keeps the callback, whatever becomes of the object store.
    std::shared_ptr<ObjectContext> context = objectStore.context;
    return ScheduleStore(context, objectStore.status, [context] { return context->save(); }, {}, clock, diagnostics);
}

} // namespace

// Single fields of the options are moved out in the list (notifications, contact store, event
// store, invitations, people store) while others are read later, down to localModel in the body; a
// field that is moved must not be read again. Many callbacks name members that come later in the
// list, which holds as long as no constructor calls them while the environment is still being
// built.
AppEnvironment::AppEnvironment(Options options, QObject *parent)
    : QObject(parent),
      m_clock(clockOf(options)),
      m_bundle(options.bundle ? *options.bundle : BundleInfo::main()),
      m_bus(options.bus.value_or(QDBusConnection::sessionBus())),
      m_defaults(defaultsOf(options)),
      m_localModel(options.localModel ? *options.localModel : static_cast<LocalModel &>(LocalLLM::shared())),
      m_interfaceState(diagnosticsOf(options)),
      m_noteAnalyses([this](QString text) { return summarizeNoteText(std::move(text), analysisServices()); },
                     [this](QString text) { return extractNoteTasks(std::move(text), analysisServices()); }),
      m_listIcons(m_defaults),
      m_settings(m_defaults, diagnosticsOf(options)),
      m_diagnostics(diagnosticsOf(options)),
      m_recentlyDeleted(m_defaults, recentlyDeletedOptions(m_clock)),
      m_notificationCenter(notificationOptions(std::move(options.notifications), m_clock), m_bus),
      m_notifications(m_notificationCenter, m_clock),
      m_pomodoro(m_notifications, &DesktopServices::beep, m_clock),
      m_proposals(m_defaults),
      m_captureRules(CivilCalendar(), m_clock),
      m_capturePipeline(m_captureRules, {&m_defaults, &m_localModel, &SystemModel::shared(), &MLJobQueue::shared(),
                                         &m_diagnostics}),
      m_contacts(std::move(options.contactStore)),
      m_links(std::make_unique<LinkStore>(std::nullopt, m_clock)),
      m_toasts(Clock::monotonic()),
      m_storeGateway(m_diagnostics, eventStoreOptions(std::move(options.eventStore), m_clock)),
      m_invitations(m_defaults, m_storeGateway, m_clock, m_diagnostics,
                    [this](const QString &text, bool isError) { m_toasts.show(text, isError); },
                    std::move(options.invitations)),
      m_objectStore(sharedLocalObjectStore()),
      m_scheduleStore(scheduleStoreOver(m_objectStore, m_clock, m_diagnostics)),
      m_calendar(m_storeGateway, m_scheduleStore, m_settings, m_clock, CivilCalendar(),
                 [this](const QString &message) { m_toasts.show(message, true); }, calendarServices()),
      m_booking(m_invitations.account(), m_invitations.dispatch(),
                [this]() -> std::optional<BookingCalendar> {
                    // Either step can come up empty: no default calendar is chosen, or the chosen
                    // identifier no longer matches a calendar in the store. Both give the booking
                    // no calendar.
                    const std::optional<QString> id = m_calendar.defaultEventCalendar();
                    const std::optional<StoreCalendar> calendar = id ? m_storeGateway.store().calendar(*id) : std::nullopt;
                    if (!calendar)
                        return std::nullopt;
                    // The booking needs the calendar together with the source it belongs to, so
                    // both identifiers come from the same looked-up calendar.
                    return BookingCalendar{calendar->identifier, calendar->source.identifier};
                },
                [this] { return m_calendar.reload(); }),
      m_reminderDrafts(ReminderDraftStore::shared()),
      m_reminders({m_storeGateway, m_scheduleStore, m_reminderDrafts, m_diagnostics, &m_toasts},
                  {[this] { return m_settings.hiddenCalendarIDs(); },
                   [this] { return m_settings.reminderDurationMinutes(); }},
                  m_clock),
      m_syncSecrets(SyncServerAccount::secretService),
      m_syncServer(m_defaults, m_syncSecrets),
      m_notesStore(std::nullopt, localized(u"Заметки", u"Notes"), m_clock),
      m_notesCloud({m_bundle.hasCloudEntitlements(), [this] { return openCloud(); }, std::nullopt, &m_clock}),
      m_notes(m_notesStore, m_notesCloud, m_defaults,
              {options.timerClock ? options.timerClock : &Clock::monotonic(), &m_clock, &m_diagnostics,
               m_bundle.hasCloudEntitlements()}),
      m_planningNotes(m_notesStore, m_notes),
      m_planning(m_bundle, {&Clock::monotonic(), &m_clock, [this] { return openCloud(); }}),
      m_undoCopies({m_storeGateway.store(), m_links, m_scheduleStore, TravelTimeStore::shared(), m_clock}),
      m_peopleStore(peopleStoreOptions(std::move(options.peopleStore), m_clock)),
      m_people(m_peopleStore, m_diagnostics, m_clock),
      m_projectLists({m_storeGateway, m_links, m_reminders, m_calendar, m_recentlyDeleted, m_undoCopies, m_toasts, m_clock,
                      [this](QString name, QString colorHex) -> QCoro::Task<std::optional<QString>> {
                          // The call returns an identifier along with whether the project was
                          // stored. The identifier is passed on only in the second case, so a
                          // project that failed to store looks to the list code like no project.
                          const auto [id, stored] = m_people.createProject(name, colorHex);
                          co_return stored ? std::optional(id) : std::nullopt;
                      },
                      [this](const QString &projectID) -> std::optional<QString> {
                          // A project that has been deleted is not found and gives no colour,
                          // which the caller can tell from a stored one.
                          const PeopleProject *project = findByID(m_people.projects(), projectID);
                          return project ? std::optional(project->colorHex) : std::nullopt;
                      },
                      [this](QString projectID) -> QCoro::Task<bool> { co_return m_people.deleteProject(projectID); }}),
      m_deletion({m_storeGateway, m_recentlyDeleted, m_undoCopies, m_calendar, m_reminders, m_toasts, m_clock,
                  [this](OccurrenceDeletionQuestion question) -> QCoro::Task<bool> {
                      // Without a presenter nobody can be asked, and the answer is false, the same
                      // as a refusal. The member is read when the question comes, so a presenter
                      // set after construction is used.
                      if (!m_occurrenceDeletionPresenter)
                          co_return false;
                      QCoro::Task<bool> asking = m_occurrenceDeletionPresenter(std::move(question));
                      co_return co_await asking;
                  }}),
      m_restore({m_storeGateway, m_scheduleStore, TravelTimeStore::shared(), m_recentlyDeleted, m_reminders, m_calendar,
                 m_toasts, m_diagnostics, m_clock, [this] { return rekeyEventLinks(); },
                 [this] { m_planning.requestSync(); }, {}}),
      m_environmentLinks({m_links, m_toasts, m_clock,
                          [this](const QString &contactID) {
                              // The first address is taken when the contact has several; an
                              // unknown contact and one without addresses both give none.
                              const std::optional<ContactEntry> contact = m_contacts.entry(contactID);
                              return contact && !contact->emails.isEmpty() ? std::optional(contact->emails.first())
                                                                           : std::nullopt;
                          },
                          // Notes join with their subsystem.
                          [](QString) -> QCoro::Task<> { co_return; }, [this] { return m_planning.available(); },
                          [this] { m_planning.requestSync(); }}),
      m_eventEditor({m_calendar, m_reminders, m_toasts, &TravelTimeStore::shared(),
                     [this](PlannedItem item) { return m_deletion.deleteEvent(std::move(item)); },
                     [this](ReminderPtr reminder) { return m_deletion.deleteReminder(std::move(reminder)); },
                     [this] { return rekeyEventLinks(); }, [this] { m_planning.requestSync(); },
                     [this](EditTarget target) {
                         // Shares the dispatch that inviteAttendee uses, so invitations from the
                         // editor and from a dropped attendee go out the same way.
                         return m_invitations.dispatch().sendInvitationsForEditTarget(std::move(target));
                     }}),
      m_widgetFolder(WidgetSharedStore::open(m_bundle)),
      m_reloadChain({m_storeGateway, m_reminders, m_calendar, m_notifications, m_objectStore, m_widgetFolder, m_bus, m_clock,
                     options.timerClock ? *options.timerClock : Clock::monotonic(), [this] { return accessGranted(); },
                     [this] { m_planning.requestSync(); }}),
      m_noteIntake(intakeServices()),
      m_noteIntakeBus(m_noteIntake, NoteIntakeBus::Limits{}),
      m_dictation(options.dictation)
{
    // The toast carries an action, so the journal is replaced when the user chooses it and not by
    // the signal itself.
    connect(&m_planning, &LocalPlanningCoordinator::journalUnusable, this, [this](const QString &description) {
        m_toasts.show(description, true,
                      {ToastCenter::Action {localized(u"Начать новый журнал", u"Start a new journal"),
                                            [this] { startFreshPlanningJournal(); }}});
    });
    connect(&m_planning, &LocalPlanningCoordinator::journalReplaced, this,
            [this](const QString &description) { m_toasts.show(description, true); });
    // The two numbers are handed on unchanged with the saved reminder, so the planning coordinator
    // can follow the edit without this class interpreting them.
    connect(&m_reminders, &RemindersViewModel::editShown, &m_planning,
            [this](const ReminderPtr &saved, quint64 before, quint64 after) {
                m_planning.followReminderEdit(*saved, before, after);
            });
    // People changes are written in the background: the last of them reaches the disk before
    // the program ends, whichever way it quits.
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { std::ignore = m_peopleStore.flush(); });
    // The local chat model answers with more processors while every window is in the background.
    if (!options.localModel)
        LocalLLM::shared().setWindowIdle([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; });
    // Published last, so whoever calls current() gets an environment whose members are all built.
    // During construction it still returns the previous value. A second environment takes the
    // place of the first.
    g_current = this;
}

void AppEnvironment::registerNoteIntake()
{
    // The flag stores the outcome of the registration. After a failure the next call tries again;
    // after a success further calls do nothing.
    if (!m_noteIntakeRegistered)
        m_noteIntakeRegistered = m_noteIntakeBus.registerOn(m_bus);
}

AppEnvironment::~AppEnvironment()
{
    // An environment built later may have taken the pointer over; it then stays published when
    // this one goes.
    if (g_current == this)
        g_current = nullptr;
    // This runs in the destructor's body, before the members are destroyed, because the pass still
    // uses the stores. The pointer is cleared first, so handlers that run during the wait and ask
    // for the current environment find none and skip their work.
    finishPlanningPass();
}

void AppEnvironment::finishPlanningPass()
{
    // A planning pass under way resumes into the stores after each step it awaits: it ends
    // (or gives up at its next step) before they go. Nobody's input is taken meanwhile.
    const QDeadlineTimer deadline(planningDrainMilliseconds);
    // Each turn handles waiting events for up to 50 ms and then looks again, so a pass that ends
    // early ends the wait early. After 10,000 ms the loop gives up and destruction goes on even if
    // the pass still reports that it is running.
    while (m_planning.running() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 50);
}

AppEnvironment *AppEnvironment::current()
{
    // Null before the first environment is finished and after the published one has begun to end,
    // so callers test it, as the application delegate does.
    return g_current;
}

// Called from the initialiser of m_calendar, while the environment is still being built. It may
// therefore store addresses and callbacks but must not call into members that come later, such as
// the reload chain.
CalendarViewModelServices AppEnvironment::calendarServices()
{
    CalendarViewModelServices services;
    services.diagnostics = &m_diagnostics;
    // The user's answer is awaited but dropped: the calendar learns that the question is over, not
    // whether permission was given.
    services.requestNotificationPermission = [this]() -> QCoro::Task<> {
        QCoro::Task<bool> asking = m_notifications.requestAuthorization();
        co_await asking;
    };
    services.refreshNotificationsAndWidgets = [this] { return m_reloadChain.refreshNotificationsAndWidgets(); };
    return services;
}

MeetingTranscriber &AppEnvironment::meetingTranscriber()
{
    // Built at the first request and kept, so the speech model is not created for a program run
    // that records no meeting. Later calls return the same object.
    if (!m_meetingTranscriber) {
        m_meetingSpeech = std::make_unique<SpeechModelMeetingSpeech>(speechModel());
        MeetingTranscriberServices services;
        services.store = &AudioRecoveryStore::shared();
        // A borrowed pointer: the environment keeps the adapter in m_meetingSpeech, which has to
        // stay alive while the transcriber can use it.
        services.speech = m_meetingSpeech.get();
        services.jobs = &MLJobQueue::shared();
        services.transcript.summarize = [this](QString text) {
            return summarizeNoteText(std::move(text), analysisServices());
        };
        services.transcript.extractTasks = [this](QString text) {
            return extractNoteTasks(std::move(text), analysisServices());
        };
        services.transcript.registerTranscriptNote = [this](QString id) {
            return m_links.addTranscriptNoteID(std::move(id));
        };
        // Goes through the environment's own consent step, so the question set with
        // setMicrophoneQuestion is the one a meeting asks.
        services.requestMicrophone = [this] { return requestMicrophone(); };
        services.diagnostics = &m_diagnostics;
        m_meetingTranscriber = std::make_unique<MeetingTranscriber>(m_notes, std::move(services));
    }
    return *m_meetingTranscriber;
}

// Meetings and voice capture both take their model from here, so they share one instance and with
// it the release rules set up below.
SpeechModel &AppEnvironment::speechModel()
{
    if (!m_speechModel) {
        m_speechModel = std::make_unique<SpeechModel>();
        // The exclusion needs the concrete on-device model. When the options supplied a local
        // model of another type, the cast gives null and no exclusion is set up.
        if (auto *languageModel = dynamic_cast<LocalLLM *>(&m_localModel))
            m_speechModel->excludeLanguageModel(*languageModel);
        m_speechModel->releaseOnModelRemoval(ModelAssets::shared());
        // The watch is passed by reference and owned by the environment, so that it lives on after
        // this call and can still report pressure.
        m_speechPressure = std::make_unique<MemoryPressureWatch>();
        m_speechModel->dropOnMemoryPressure(*m_speechPressure);
    }
    return *m_speechModel;
}

// Created on first use like the meeting transcriber, over the same speech model, recovery store
// and job queue, so work from both meets in one queue.
VoiceCapture &AppEnvironment::voiceCapture()
{
    if (!m_voiceCapture) {
        VoiceCaptureOptions options;
        options.store = &AudioRecoveryStore::shared();
        options.model = &speechModel();
        options.jobs = &MLJobQueue::shared();
        options.diagnostics = &m_diagnostics;
        m_voiceCapture = std::make_unique<VoiceCapture>(std::move(options));
    }
    return *m_voiceCapture;
}

void AppEnvironment::setMicrophoneQuestion(std::function<QCoro::Task<bool>()> ask)
{
    // Kept for later requests; replacing it affects the requests that start afterwards. Until it
    // is set, the consent step receives an empty function.
    m_microphoneQuestion = std::move(ask);
}

QCoro::Task<bool> AppEnvironment::requestMicrophone()
{
    // The consent object is a local of the coroutine, so it stays in the frame while the request
    // waits for its answer. A fresh one is made for each request, with the defaults passed in.
    MicrophoneConsent consent(m_defaults, m_microphoneQuestion);
    QCoro::Task<bool> asking = consent.request();
    co_return co_await asking;
}

AnalysisServices AppEnvironment::analysisServices()
{
    // Pointers to members and shared objects, with nothing owned. The bundle is cheap to make for
    // each analysis but must not outlive the environment.
    return AnalysisServices{&m_defaults, &m_localModel, &SystemModel::shared(), &MLJobQueue::shared(), &m_diagnostics};
}

// Also called while the constructor runs, for m_noteIntake. It gathers addresses and callbacks and
// does not create a note or show a toast itself.
IntakeServices AppEnvironment::intakeServices()
{
    IntakeServices services;
    services.analysis = analysisServices();
    services.createNote = [this](QString bodyHTML) -> QCoro::Task<bool> {
        QCoro::Task<std::optional<NotesViewModel::CreatedNote>> creating =
            m_notes.createNote(std::move(bodyHTML), std::nullopt, NoteKind::Note);
        const std::optional<NotesViewModel::CreatedNote> created = co_await creating;
        // The intake needs to know whether a note came into being, not which one, so the created
        // note is reduced to a yes or no.
        co_return created.has_value();
    };
    services.showToast = [this](const QString &text, bool error) { m_toasts.show(text, error); };
    return services;
}

SlotPanelServices AppEnvironment::slotPanel()
{
    // The plain members are set by position, in the order the struct declares them; the callbacks
    // are then assigned by name below.
    SlotPanelServices services{m_proposals, m_slotPicker, m_invitations.account(), m_handOff, m_clock,
                               {}, {}, {}, &m_contacts, m_calendar.calendar()};
    services.freeSlots = [this](Date from, int count, int days, double seconds) {
        return m_calendar.freeSlots(from, count, days, seconds);
    };
    services.book = [this](SlotProposal proposal, Date start) { return m_booking.book(std::move(proposal), start); };
    services.isBusy = [this](Date start, Date end) { return m_calendar.isBusy(start, end); };
    return services;
}

void AppEnvironment::requireModel(RequiredModel model)
{
    // The state is set before the diagnostics record, so the requirement reaches the interface
    // whether or not a version is found below.
    m_interfaceState.setRequiredModel(model);
    const bool speech = model == RequiredModel::Speech;
    const ModelID id = speech ? ModelID::WhisperLargeV3Turbo : ModelID::GemmaModel;
    // Stays empty when no catalog is there or when it has no entry for the model; the event is
    // then recorded without a version.
    std::optional<QString> version;
    if (const std::optional<Catalog> &catalog = ModelAssets::shared().catalog()) {
        for (const Descriptor &descriptor : catalog->descriptors) {
            if (descriptor.id == id)
                version = descriptor.version;
        }
    }
    captureHandoff().recordModelRequired(speech ? DiagnosticEngine::WhisperLargeV3Turbo : DiagnosticEngine::GemmaModel,
                                         version);
}

bool AppEnvironment::accessGranted() const
{
    return m_storeGateway.hasFullAccess();
}

Result<std::unique_ptr<CloudContainer>, CloudError> AppEnvironment::openCloud()
{
    // Opened first even when a sync server is set, because the identifier and the local part of
    // the final container both come from it. A failure here ends the opening with the same error.
    Result<std::unique_ptr<LocalCloudContainer>, CloudError> local = LocalCloudContainer::openForBundle(m_bundle);
    if (!local)
        return Failure{local.error()};
    // Without a sync server nothing leaves this computer: the local container only says so.
    if (Result<void, CloudError> signedOut = (*local)->signOut(); !signedOut)
        return Failure{signedOut.error()};
    WebDavCloudContainerOptions options;
    // Read before the local container is moved into the result below; afterwards the pointer no
    // longer holds it.
    options.identifier = (*local)->identifier();
    options.clock = &m_clock;
    // The endpoint is read from the account when the container asks for it and not fixed at
    // opening. The callback holds a pointer to m_syncServer, so the container must not outlive the
    // environment.
    return std::unique_ptr<CloudContainer>(std::make_unique<AccountCloudContainer>(
        [account = &m_syncServer] { return account->endpoint(); }, std::move(options), std::move(local).value()));
}

LocalPlanningCoordinatorServices AppEnvironment::planningServices()
{
    // Set by position, so the order of these entries has to follow the struct. The screens are
    // callbacks, so the planning side reads the visible range and the locale as they are at the
    // call.
    return LocalPlanningCoordinator::Services{
        m_scheduleStore,
        m_listIcons,
        m_links,
        m_storeGateway,
        m_recentlyDeleted,
        m_planningNotes,
        PlanningScreens{
            [this] {
                // A list of plain copies made at each call. Later changes to the contacts show up
                // at the next call, not in a list already handed out.
                QList<PlanningContact> contacts;
                for (const ContactEntry &entry : m_contacts.contacts())
                    contacts.append({entry.id, entry.name, entry.emails, entry.phones});
                return contacts;
            },
            [this] { return PlanningVisibleRange{m_calendar.rangeStart(), m_calendar.rangeEnd()}; },
            [] { return Localization::shared().locale(); },
            [this] { return m_reloadChain.reloadModels(); },
        },
    };
}

void AppEnvironment::startFreshPlanningJournal()
{
    // Both outcomes end in a toast, as this runs from the action of an earlier toast and has no
    // caller to report to.
    if (const Result<void, LocalPlanningJournalError> fresh = m_planning.startFreshJournal(); !fresh)
        m_toasts.show(fresh.error().description(), true);
    else
        m_toasts.show(localized(u"Начат новый журнал планирования.", u"A new planning journal was started."), false);
}

QCoro::Task<> AppEnvironment::rekeyEventLinks()
{
    // The planning coordinator follows the identity journal and the restored items itself.
    if (m_planning.available())
        co_return;
    // Both objects are locals of the coroutine and stay in its frame until the run has ended. The
    // rekeying is given the keys, so they are declared first and destroyed last.
    LinksModelKeys keys(m_links);
    EventLinkRekeying rekeying(keys, m_storeGateway, [this] { return m_recentlyDeleted.recreationReceipts(); });
    QCoro::Task<> running = rekeying.run();
    co_await running;
}

void AppEnvironment::showToday()
{
    // The anchor moves before the reload, so that the reload starts with today's date in place.
    // The day comes from the environment's clock.
    m_calendar.setAnchorDate(m_clock.now());
    m_calendar.reload();
}

void AppEnvironment::restoreLastDeleted()
{
    // Runs to its end on its own.
    std::ignore = m_restore.restoreLastDeleted();
}

void AppEnvironment::mergeDuplicateScheduleMetadata(const QString &externalID)
{
    // A second request for the same identifier is ignored while the first is marked; other
    // identifiers are not held back.
    if (m_interfaceState.scheduleRepairInFlight().contains(externalID))
        return;
    // The state hands out the set to be copied, changed and written back as a whole. Changing the
    // copy alone would not reach the interface.
    QSet<QString> inFlight = m_interfaceState.scheduleRepairInFlight();
    inFlight.insert(externalID);
    m_interfaceState.setScheduleRepairInFlight(inFlight);
    const Result<int, ScheduleStore::MutationError> merged = m_scheduleStore.mergeDuplicates(externalID);
    if (!merged) {
        m_toasts.show(localizedFormat(u"Не удалось свести дубли метаданных: %@", u"Couldn't merge the duplicate metadata: %@",
                                      {merged.error().description()}),
                      true);
    } else {
        // The list is read anew after the merge, so the repaired identifier leaves it on the
        // store's word. If the read fails, an empty list is published. Sorting keeps the order the
        // same from one reading to the next.
        const Result<QStringList, ScheduleStore::MutationError> duplicates = m_scheduleStore.duplicateExternalIDs();
        QStringList ids = duplicates ? *duplicates : QStringList();
        ids.sort();
        m_interfaceState.setDuplicateScheduleIDs(ids);
        m_toasts.show(localizedFormat(u"Дубли метаданных сведены к одной записи: удалено %d.",
                                      u"Duplicate metadata merged into one record: %d removed.", {qint64(*merged)}),
                      false);
    }
    // Read again and not taken from the earlier copy, so identifiers added in the meantime are
    // kept. Both the failed and the successful merge come through here, which lets the user try
    // again after a failure.
    inFlight = m_interfaceState.scheduleRepairInFlight();
    inFlight.remove(externalID);
    m_interfaceState.setScheduleRepairInFlight(inFlight);
}

std::optional<QString> AppEnvironment::reminderTitle(const QString &externalID)
{
    // An empty identifier is answered without a lookup.
    if (externalID.isEmpty())
        return std::nullopt;
    // The lookup can return an item of another kind, such as an event; the cast turns that into
    // null, just like an item that is not there. The caller thus gets a title with text or none.
    const ReminderPtr reminder = std::dynamic_pointer_cast<Reminder>(m_storeGateway.calendarItem(externalID));
    if (!reminder || reminder->title().isEmpty())
        return std::nullopt;
    return reminder->title();
}

void AppEnvironment::setOccurrenceDeletionPresenter(OccurrenceDeletionPresenter presenter)
{
    // The deletion service reads this member at each question, so a new presenter applies from the
    // next question on. An empty one makes the answer false again.
    m_occurrenceDeletionPresenter = std::move(presenter);
}

void AppEnvironment::openEditor(const PlannedItem &item)
{
    m_eventEditor.setEventEditor(EditTarget::of(item, {&m_storeGateway, &TravelTimeStore::shared(), {}}));
}

void AppEnvironment::newEvent()
{
    const Date start = ceilToQuarterHour(m_clock.now());
    // The end lies 3600 seconds after the rounded start and not after the present moment: a start
    // of 10:15 gives an end of 11:15, whatever time it was before rounding.
    m_eventEditor.setEventEditor(newTimedEventTarget(start, start.addingSeconds(3600), std::nullopt));
}

QCoro::Task<> AppEnvironment::inviteContact(QString contactID, EventPtr event)
{
    // The load may outlast the environment. The weak pointer is checked after the wait and before
    // members are touched; the arguments are taken by value and live in the coroutine's frame.
    const QPointer<AppEnvironment> self(this);
    QCoro::Task<> loading = m_contacts.load();
    co_await loading;
    if (!self)
        co_return;
    // Looked up after the load has ended, since a contact may not be known before it.
    const std::optional<ContactEntry> contact = m_contacts.entry(contactID);
    if (!contact) {
        m_toasts.show(localized(u"Контакт не найден в ваших контактах", u"Contact not found in your contacts"), true);
        co_return;
    }
    const QStringList emails = contact->usableEmails();
    // The list holds just the addresses the contact counts as usable, so a contact with entries on
    // record can still end here.
    if (emails.isEmpty()) {
        m_toasts.show(localizedFormat(u"У «%@» нет email — приглашение отправить нельзя",
                                      u"“%@” has no email — can't send an invitation", {contact->name}),
                      true);
        co_return;
    }
    // With one address the invitation is prepared at once; with two or more the user picks one
    // first. The new identifier sets this request apart from an earlier one for the same contact.
    if (emails.size() == 1)
        m_interfaceState.setPendingInvite(PendingInvite{QUuid::createUuid(), contact->name, emails.first(), std::move(event)});
    else
        m_interfaceState.setContactEventChoice(ContactEventChoice{QUuid::createUuid(), contact->name, emails, std::move(event)});
}

QCoro::Task<> AppEnvironment::inviteAttendee(QString email, QString displayName, EventPtr event)
{
    // The copy re-reads the event and takes its current revision.
    EditTarget target = EditTarget::of(PlannedItem::event(std::move(event)), {&m_storeGateway, &TravelTimeStore::shared(), {}});
    const QString address = email.toLower();
    for (const EditTarget::Invitee &guest : std::as_const(target.invitees)) {
        if (guest.email.toLower() == address) {
            m_toasts.show(localizedFormat(u"%@ уже участник события", u"%@ is already an attendee", {displayName}),
                          false);
            co_return;
        }
    }
    // The guest goes into the local copy of the event. If the sending is refused for lack of an
    // account, the same copy opens in the editor with the guest already in it.
    target.invitees.append({email, EditTarget::Invitee::Status::Pending});
    target.sendInvitations = true;
    const QPointer<AppEnvironment> self(this);
    // The target is passed without a move, because three of the outcomes below still need it for
    // the editor.
    QCoro::Task<InviteOutcome> sending = m_invitations.dispatch().sendInvitationsForEditTarget(target);
    const InviteOutcome outcome = co_await sending;
    if (!self)
        co_return;
    // A clear failure shows its message and leaves the editor closed; the outcomes that leave
    // something for the user to settle open it with the target.
    switch (outcome.kind) {
    case InviteOutcome::Kind::Sent:
        m_toasts.show(localizedFormat(u"Приглашение для %@ отправлено", u"Invitation sent to %@", {displayName}), false);
        break;
    case InviteOutcome::Kind::Failed:
        m_toasts.show(localizedFormat(u"Не удалось отправить приглашение: %@", u"Couldn't send the invitation: %@",
                                      {outcome.message}),
                      true);
        break;
    case InviteOutcome::Kind::SavedWithoutInvitations:
        m_toasts.show(localized(u"Гость добавлен, но этот сервер не рассылает приглашения",
                                u"Guest added, but this server does not send invitations"),
                      true);
        break;
    case InviteOutcome::Kind::Uncertain:
    case InviteOutcome::Kind::PartialSuccess:
        // Never repeated here: the editor holds the guest for the user to check.
        m_toasts.show(outcome.message, true);
        m_eventEditor.setEventEditor(target);
        break;
    case InviteOutcome::Kind::NeedsAccount:
        m_toasts.show(localized(u"Аккаунт рассылки не настроен — участник добавлен в редактор события",
                                u"Invite account isn't set up — attendee added to the event editor"),
                      true);
        m_eventEditor.setEventEditor(target);
        break;
    }
}

CaptureHandoff AppEnvironment::captureHandoff()
{
    // A new value at each call, holding callbacks and not a snapshot: lists, the default calendar
    // and the hidden calendars are read when the handoff needs them.
    return CaptureHandoff({
        [this] { return m_storeGateway.writableReminderLists(); },
        [this] { return m_calendar.defaultEventCalendar(); },
        [this] { return m_settings.hiddenCalendarIDs(); },
        [this](QString identifier) -> std::optional<QString> {
            // Reminder lists are tried first and writable event calendars after them, so one
            // identifier can name either kind. If neither has it, there is no title.
            if (const std::optional<StoreCalendar> list = m_storeGateway.reminderList(identifier))
                return list->title;
            for (const StoreCalendar &calendar : m_storeGateway.writableEventCalendars()) {
                if (calendar.identifier == identifier)
                    return calendar.title;
            }
            return std::nullopt;
        },
        [this](QString message) { m_toasts.show(message, false); },
        &m_diagnostics,
    });
}

CaptureItemServices AppEnvironment::captureItemServices()
{
    // Set by position. The callbacks return the view models' own results, so the writer sees their
    // outcome directly.
    return {
        [this](QString title, std::optional<QString> listID, std::optional<Date> due, QString notes,
               std::optional<RecurrenceRule> rule) {
            return m_reminders.addReminder(std::move(title), std::move(listID), due, std::move(notes), std::move(rule));
        },
        [this](EditTarget target) { return m_calendar.createEvent(std::move(target)); },
        [this] { return m_calendar.defaultEventCalendar(); },
        [this] { return m_calendar.reload(); },
    };
}

DictationSource &AppEnvironment::dictation()
{
    // A source given in the options is used and not owned. Otherwise the first call makes one,
    // keeps it in m_ownDictation and points m_dictation at it, so later calls skip this branch.
    if (!m_dictation) {
        m_ownDictation = std::make_unique<VoiceDictationSource>(m_diagnostics);
        m_dictation = m_ownDictation.get();
    }
    return *m_dictation;
}

QuickTaskDraft &AppEnvironment::quickTask()
{
    // One draft serves the whole life of the environment, so a caller that asks again gets the
    // same object with its state.
    if (!m_quickTask) {
        QuickTaskServices services;
        // The access is refreshed before it is read, so a permission changed while the program
        // runs counts. Anything short of full access is answered with false.
        services.refreshAndCheckReminderAccess = [this] {
            m_storeGateway.refreshAccess();
            return m_storeGateway.reminderAccess() == StoreGateway::Access::FullAccess;
        };
        services.addReminder = [this](QString title, std::optional<QString> listID, std::optional<Date> due) {
            return m_reminders.addReminder(std::move(title), std::move(listID), due);
        };
        services.reloadCalendar = [this] { return m_calendar.reload(); };
        services.refreshNotificationsAndWidgets = [this] { return m_reloadChain.refreshNotificationsAndWidgets(); };
        m_quickTask = std::make_unique<QuickTaskDraft>(m_defaults, std::move(services), m_clock);
    }
    return *m_quickTask;
}

CaptureItemWriter AppEnvironment::captureWriter()
{
    // A writer by value with its own set of callbacks; it can be copied freely but depends on the
    // environment staying alive.
    return CaptureItemWriter(captureItemServices(), m_clock);
}

QuickPanelServices AppEnvironment::quickPanelServices()
{
    // Both locals are captured by value below, so the callbacks still work after this method has
    // returned. The copies hold callbacks into the environment and so must not outlive it.
    const CaptureHandoff handoff = captureHandoff();
    const CaptureItemWriter writer = captureWriter();
    QuickPanelServices services;
    services.searchFullText = [this](SearchQuery query) { return m_calendar.searches().searchFullText(std::move(query)); };
    services.searchTitles = [this](QString text) { return m_calendar.searches().searchTitles(std::move(text)); };
    services.search = [this](QString text) { return m_calendar.searches().search(std::move(text)); };
    services.prepareSearch = [this] { m_calendar.searches().prepareLiveSearch(); };
    services.parse = [this](QString text, Date now) { return m_capturePipeline.parse(std::move(text), now); };
    services.rules = &m_captureRules;
    services.periodSummary = [this](Date start, Date end) { return m_calendar.periodSummary(start, end); };
    services.recognizeLines = [](QImage image) { return recognizeLines(std::move(image)); };
    // Worked out at each call from the current defaults and models, so a changed setting shows
    // without making the bundle anew.
    services.parsingEngine = [this] {
        return TextAIEngines::effective(QString(), m_defaults, m_localModel, SystemModel::shared());
    };
    services.resolveTarget = [handoff](CaptureDraft draft) { return handoff.resolveTarget(std::move(draft)); };
    services.createItem = [writer](CaptureDraft draft, QString title) { return writer.create(std::move(draft), std::move(title)); };
    services.recordCaptureEvent = [handoff](DraftKind kind, bool saved) { handoff.recordCaptureEvent(kind, saved); };
    services.toastIfCreatedInHiddenList = [handoff](CaptureDraft draft) { handoff.toastIfCreatedInHiddenList(draft); };
    services.showError = [this](QString message) { m_toasts.show(message, true); };
    services.close = [this] { m_interfaceState.setCapture(std::nullopt); };
    // The panel closes and the calendar comes forward before the hit is revealed. The reveal then
    // runs on its own, and its result is dropped.
    services.openHit = [this](SearchHit hit) {
        m_interfaceState.setCapture(std::nullopt);
        m_interfaceState.setWorkspace(Workspace::Calendar);
        std::ignore = m_calendar.revealSearchHit(std::move(hit));
    };
    services.openSummary = [this](PeriodSummary summary) {
        // Anchor and mode are set before the reload, so that it starts from the summary's period.
        m_calendar.setAnchorDate(summary.start);
        // A summary of more than one day opens the week and a shorter one the days: 7 days give
        // Week, 1 day gives Days. The mode is set only if it differs from the current one.
        const auto mode = summary.days.size() > 1 ? CalendarViewModel::Mode::Week : CalendarViewModel::Mode::Days;
        if (m_calendar.mode() != mode)
            m_calendar.setMode(mode);
        std::ignore = m_calendar.reload();
        m_interfaceState.setCapture(std::nullopt);
    };
    services.openSpeechModelSettings = [this] { m_interfaceState.openSettings(SettingsDestination::AiModels); };
    // Making the bundle also creates the dictation source if there is none yet; the bundle borrows
    // it.
    services.dictation = &dictation();
    services.dictationLanguage = [this] { return AppSettings::code(m_settings.dictationLanguage()); };
    services.clock = &m_clock;
    return services;
}

} // namespace talvor
