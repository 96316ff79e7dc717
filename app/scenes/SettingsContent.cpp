/*
 * Builds the settings window's content: a sidebar of panes, each tied to the application's
 * services through callbacks. The shown pane is kept in the interface state, so a choice in the
 * sidebar is written there and the state's change signal moves the view. The view is thrown away
 * and built again when the language changes, while the models held by the content stay. Panes get
 * their data through callbacks, and service signals call their refresh methods. Helper coroutines
 * at the top carry out the longer planning steps and check their guarded pointers again after
 * waiting.
 */
#include "app/scenes/SettingsContent.h"

#include "app/AppEnvironment.h"
#include "app/AppLog.h"
#include "app/operations/ModelReload.h"
#include "ai/models/ModelAssets.h"
#include "app/InterfaceRequests.h"
#include "invitations/view/InviteAccountsPane.h"
#include "settings/view/SyncServerPane.h"
#include "core/LocalizedText.h"
#include "localization/Localization.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/desktop/DesktopServices.h"
#include "settings/model/DefaultCalendarChoice.h"
#include "settings/view/AIModelsPane.h"
#include "settings/view/DuplicateMetadataBox.h"
#include "settings/view/GeneralSections.h"
#include "settings/view/LocalDataSectionView.h"
#include "settings/view/PlanningSections.h"
#include "settings/view/PlanningSyncSection.h"
#include "settings/view/ListsPane.h"
#include "settings/view/PrivacyDiagnosticsPane.h"
#include "settings/view/RecentlyDeletedSection.h"
#include "settings/view/SettingsForm.h"
#include "settings/view/SettingsView.h"
#include "settings/view/SharingSupportPanes.h"
#include "settings/view/TutorialSection.h"
#include "shell/model/LiveOnboarding.h"
#include "shell/model/ShellHost.h"
#include "toolkit/ShellLabel.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <tuple>

using namespace Qt::StringLiterals;

namespace talvor {

namespace {

using Destination = SettingsDestination;

// The position in this list is the pane's index in the view, and it is used in both directions:
// Planning is index 5, and a chosen index 5 is read back as Planning. Reordering the list
// therefore needs no other change, but a destination left out of it has no pane, and indexOf gives
// -1 for it.
const QList<Destination> destinations{Destination::General, Destination::AiModels, Destination::PrivacyDiagnostics,
                                      Destination::Invites,  Destination::Sharing,  Destination::Planning,
                                      Destination::Lists,    Destination::Trash,    Destination::Support,
                                      Destination::SyncServer};

// The switch has no default case, so a compiler that checks enum switches can report a destination
// without a symbol. The empty string after it serves a value outside the cases.
QString symbol(Destination destination)
{
    switch (destination) {
    case Destination::General:
        return u"gearshape"_s;
    case Destination::AiModels:
        return u"cpu"_s;
    case Destination::PrivacyDiagnostics:
        return u"hand.raised"_s;
    case Destination::Invites:
        return u"envelope"_s;
    case Destination::Sharing:
        return u"person.2"_s;
    case Destination::Planning:
        return u"wand.and.stars"_s;
    case Destination::Lists:
        return u"list.bullet"_s;
    case Destination::Trash:
        return u"trash"_s;
    case Destination::Support:
        return u"questionmark.circle"_s;
    case Destination::SyncServer:
        return u"cloud"_s;
    }
    return QString();
}

// Asks the desktop for whichever program handles the calendar file type, so no particular program
// is named. The sharing pane and the recently deleted section both use it.
void openCalendarApp()
{
    DesktopServices::openDefaultApplication(u"text/calendar"_s);
}

// Takes a copy of the coordinator's current values for the section to show. They are given by
// position, so their order has to match that of PlanningSyncState, and a field added there needs
// its value at the same place here.
PlanningSyncState syncState(const LocalPlanningCoordinator &planning)
{
    return {planning.running(),           planning.issue(),
            planning.lastSync(),          planning.unresolvedCount(),
            planning.conflicts(),         planning.unresolvedSources(),
            planning.sources(),           planning.pendingEventEdits(),
            planning.unresolvedObjects(), planning.objectTitles(),
            planning.localCandidates()};
}

// Records that the foreign calendar reference is the chosen local calendar or list, then runs
// a pass; a refused record becomes the coordinator's issue and no pass runs.
QCoro::Task<> matchPlanningSource(QPointer<LocalPlanningCoordinator> planning, QString reference, PlanningSource source)
{
    // The coordinator can be there without a bridge, and then there is no store to write to, so
    // nothing is recorded and no issue is set.
    if (!planning || !planning->bridge())
        co_return;
    // The reference and the source are parameters taken by value, so the coroutine owns them and
    // can move them on even though the caller's arguments may be gone by the time it resumes.
    const Result<void, PlanningStoreError> saved =
        co_await planning->bridge()->store().saveSourceDescriptor(std::move(reference), std::move(source));
    // The coordinator may have been destroyed while the save was awaited, so the pointer is
    // checked again before its result is reported or a pass is started.
    if (!planning)
        co_return;
    if (!saved) {
        planning->setIssue(saved.error().description());
        co_return;
    }
    co_await planning->syncRound();
}

// Loads the contacts, asking again for access the user refused, then runs a pass whether or
// not they came.
QCoro::Task<> loadContactsForMatching(QPointer<AppEnvironment> environment)
{
    if (!environment)
        co_return;
    // The pointer is checked both before and after this wait, because the question to the user can
    // stay open while the application shuts down.
    co_await environment->contacts().load(ContactsService::AccessQuestion::AskAgainWhenRefused);
    if (environment)
        co_await environment->planning().syncRound();
}

// Gives an empty string when the bundle names no address. The diagnostics pane and the support
// section both take the address from here, so they agree.
QString supportAddress()
{
    return BundleInfo::main().string(u"TalvorSupportEmail"_s).value_or(QString());
}

} // namespace

// Fields are initialised in the order the header declares them, not the order written here.
// m_general is given m_autostart, so m_autostart has to stay declared before it. The models are
// ready before buildView() runs, since the panes' callbacks use them.
SettingsContent::SettingsContent(AppEnvironment &environment, std::function<void()> quit,
                                 std::optional<LocalDataInventory::EraseResult> launchErasure, Tour tour, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_quit(std::move(quit)), m_tour(tour),
      m_autostart(QCoreApplication::applicationFilePath()),
      m_general(Localization::shared(), environment.settings(), m_autostart),
      m_inviteAccounts(environment.invitations().account(),
                       [&environment] { return environment.storeGateway().writableEventCalendars(); },
                       environment.invitations().accountCheck()),
      m_localData(
          [account = QPointer<InviteAccount>(&environment.invitations().account())] {
              // The locations are looked up anew on each call. Where there are none, the empty
              // optional is passed on and no credential step is attached.
              std::optional<LocalDataInventory::Locations> locations = LocalDataInventory::defaultLocations();
              if (locations)
                  locations->eraseCredentials = [account]() -> QCoro::Task<bool> {
                      // An account that no longer exists cannot confirm its sign-out, so the step
                      // reports failure instead of claiming that the credentials are gone.
                      if (!account)
                          co_return false;
                      QCoro::Task<bool> signingOut = account->signOutAll();
                      co_return co_await signingOut;
                  };
              return locations;
          },
          std::move(launchErasure))
{
    setObjectName(u"settings.content"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildView();
    // Connected after the first buildView(), so m_view is set whenever this runs. The same path
    // serves a click in the sidebar and a request from elsewhere in the application to open a
    // certain pane.
    connect(&environment.interfaceState(), &InterfaceState::settingsDestinationChanged, this, [this] {
        m_view->setCurrentPane(int(destinations.indexOf(m_environment.interfaceState().settingsDestination())));
        // The duplicates are looked up again at each change of pane, so the trash pane does not
        // keep showing the result from when the window opened.
        refreshDuplicates();
    });
    // Every text follows a new interface language: the panes are built again once the choice
    // that changed it has returned.
    connect(&Localization::shared(), &Localization::languageChanged, this,
            [this] { QTimer::singleShot(0, this, &SettingsContent::buildView); });
    // What the panes show of the model catalogue and the schedule records is brought up to
    // date each time the window opens.
    ModelAssets::shared().refreshStates();
    ModelAssets::shared().refreshAvailableDiskBytes();
    refreshDuplicates();
}

// Runs once from the constructor and again after each language change. It first collects a title,
// a symbol and a build function for each destination, then replaces the old view with one made
// from that list and connects the new view's signals.
void SettingsContent::buildView()
{
    QList<SettingsView::Pane> panes;
    for (Destination destination : destinations) {
        // The title is translated here and stored as plain text, so it cannot follow a later
        // language change by itself; building the view again is what renews it.
        SettingsView::Pane pane{title(destination), symbol(destination), {}};
        // Each destination in the list needs a branch in this chain. Without one its pane would
        // still be listed, but with an empty build function.
        if (destination == Destination::General)
            pane.build = [this](QWidget *parent) { return generalPane(parent); };
        else if (destination == Destination::AiModels)
            pane.build = [this](QWidget *parent) {
                // The folder is a plain path, and fromLocalFile() turns it into a file URL. In a
                // name such as "a#b" the "#" then stays part of the path instead of starting a
                // fragment.
                return new AIModelsPane(ModelAssets::shared(), m_environment.defaults(),
                                        {{}, [](const QString &folder) { DesktopServices::openUrl(QUrl::fromLocalFile(folder)); }},
                                        parent);
            };
        else if (destination == Destination::PrivacyDiagnostics)
            pane.build = [this](QWidget *parent) {
                return new PrivacyDiagnosticsPane(
                    m_environment.diagnostics(),
                    [] { DesktopServices::openBundledResource(u"PrivacyPolicy"_s, u"html"_s); },
                    supportAddress(), parent);
            };
        else if (destination == Destination::Invites)
            pane.build = [this](QWidget *parent) { return invitationsPane(parent); };
        else if (destination == Destination::Sharing)
            pane.build = [](QWidget *parent) {
                return new SharingPane(openCalendarApp, parent);
            };
        else if (destination == Destination::Support)
            pane.build = [](QWidget *parent) {
                auto *form = new SettingsForm(parent);
                form->addSection(localized(u"Техническая поддержка", u"Technical support"), new SupportSection(supportAddress()),
                                 u"settings.section.support"_s);
                return form;
            };
        else if (destination == Destination::Planning)
            pane.build = [this](QWidget *parent) {
                auto *form = new SettingsForm(parent);
                // Availability is read when the pane is built. If it changes later, the section
                // appears or goes only when the pane is built again.
                if (m_environment.planning().available())
                    form->addSection(localized(u"Облачная синхронизация", u"Cloud sync"), planningSync(),
                                     u"settings.section.planningSync"_s);
                form->addSection(localized(u"ДЛИТЕЛЬНОСТЬ НАПОМИНАНИЙ В КАЛЕНДАРЕ", u"REMINDER DURATION IN CALENDAR"),
                                 new ReminderDurationSection(m_environment.settings()));
                form->addSection(localized(u"РАБОЧИЕ ЧАСЫ", u"WORKING HOURS"), new WorkingHoursSection(m_environment.settings()));
                form->addSection(localized(u"ВЫХОДНЫЕ И ПРАЗДНИКИ", u"WEEKENDS & HOLIDAYS"),
                                 new WeekendsSection(m_environment.settings()), u"settings.section.weekends"_s);
                return form;
            };
        else if (destination == Destination::Lists)
            pane.build = [this](QWidget *parent) { return listsPane(parent); };
        else if (destination == Destination::SyncServer)
            pane.build = [this](QWidget *parent) { return new SyncServerPane(m_environment.syncServer(), parent); };
        else if (destination == Destination::Trash)
            pane.build = [this](QWidget *parent) { return trashPane(parent); };
        panes.append(pane);
    }
    // There is no view yet on the first call. Later, deleteLater() removes the old one only once
    // control is back in the event loop, so it is hidden first; otherwise both views would share
    // the layout until then.
    if (m_view) {
        m_view->hide();
        m_view->deleteLater();
    }
    // The starting index comes from the interface state and not from the old view, so a rebuild
    // after a language change opens on the pane the user was reading.
    m_view = new SettingsView(panes, int(destinations.indexOf(m_environment.interfaceState().settingsDestination())), this);
    layout()->addWidget(m_view);
    // A child created in a parent that is already on screen starts hidden, which is the case at
    // each rebuild, so it has to be shown explicitly.
    m_view->show();

    // The choice goes through the interface state, whose signal then comes back to
    // setCurrentPane(). Index 3 is stored as Invites; an index outside the list falls back to
    // General. The connection ends with the view, so a replaced view no longer changes the state.
    connect(m_view, &SettingsView::paneChosen, this,
            [this](int index) { m_environment.interfaceState().setSettingsDestination(destinations.value(index, Destination::General)); });
    connect(m_view, &SettingsView::closeRequested, this, [this] { m_environment.interfaceState().setSettingsShown(false); });
}

// Reads the store and puts the result into the interface state instead of handing it to a pane.
// The box in the trash pane listens to that state, so this works whether or not the pane has been
// built.
void SettingsContent::refreshDuplicates()
{
    const Result<QStringList, ScheduleStore::MutationError> duplicates = m_environment.scheduleStore().duplicateExternalIDs();
    // A store that cannot be read says nothing about duplicates: the list shown stays as it was.
    if (!duplicates) {
        qCWarning(appLog, "Cannot look for duplicate reminder records: %s", qUtf8Printable(duplicates.error().detail));
        return;
    }
    QStringList ids = *duplicates;
    // Sorting makes the list depend only on which reminders are affected, not on the order the
    // store returned them in, so the rows keep their places between look-ups.
    ids.sort();
    m_environment.interfaceState().setDuplicateScheduleIDs(ids);
}

QWidget *SettingsContent::generalPane(QWidget *parent)
{
    auto *form = new SettingsForm(parent);
    form->addSection(QString(), new GeneralPreferencesSection(m_general), u"settings.section.general"_s);
    form->addSection(localized(u"ОБУЧЕНИЕ", u"ONBOARDING"), tutorialSection(), u"settings.section.tutorial"_s);
    // The writable calendars are fetched once, while the pane is being built, and handed over as a
    // list. Calendars added later are therefore not in this choice until the pane is built again.
    form->addSection(localized(u"КАЛЕНДАРЬ ПО УМОЛЧАНИЮ", u"DEFAULT CALENDAR"),
                     new DefaultCalendarSection(std::make_unique<DefaultCalendarChoice>(
                         m_environment.settings(), m_environment.storeGateway().writableEventCalendars())),
                     u"settings.section.defaultCalendar"_s);
    form->addSection(localized(u"КОНФИДЕНЦИАЛЬНОСТЬ И ЛИЦЕНЗИИ", u"PRIVACY & LICENSES"),
                     new LegalSection([](const QString &name, const QString &extension) {
                         DesktopServices::openBundledResource(name, extension);
                     }, [notes = QPointer<NotesViewModel>(&m_environment.notes())] {
                         // Only the derived index goes; it is filled again when search needs it.
                         if (notes)
                             std::ignore = notes->resetSearchIndex();
                     }),
                     u"settings.section.legal"_s);
    return form;
}

// Connects the section to the coordinator in two directions: the callbacks read its state and
// start its work, and the signals below tell the section to refresh. The section keeps no link to
// the coordinator beyond these.
QWidget *SettingsContent::planningSync()
{
    AppEnvironment &environment = m_environment;
    LocalPlanningCoordinator &planning = environment.planning();
    // The callbacks hold this guarded pointer, so once the coordinator is gone they do nothing or
    // return an empty state. Those that capture the environment by reference depend on it
    // outliving the content.
    const QPointer<LocalPlanningCoordinator> coordinator(&planning);
    auto *section = new PlanningSyncSection({
        .state = [coordinator] { return coordinator ? syncState(*coordinator) : PlanningSyncState(); },
        .sync = [coordinator] {
            if (coordinator)
                std::ignore = coordinator->syncRound();
        },
        .matchSource =
            [coordinator](const PlanningExtensions::SourceDescriptor &descriptor, const PlanningSource &source) {
                // The coroutine starts at once and goes on after its task object is dropped, so
                // nothing waits for it here. The descriptor and source arrive as references, and
                // passing them to by-value parameters gives the coroutine its own copies.
                std::ignore = matchPlanningSource(coordinator, descriptor.calendarReferenceID, source);
            },
        .matchEventEdit =
            [coordinator](const EventIdentityJournal::Receipt &receipt, const PlanningCandidate &candidate) {
                if (coordinator)
                    std::ignore = coordinator->resolvePendingEventEdit(receipt, candidate);
            },
        .matchObject =
            [coordinator](PreviewObjectKind kind, const QString &key, const PlanningCandidate &candidate) {
                if (coordinator)
                    std::ignore = coordinator->applyCloudReference(kind, key, candidate);
            },
        .loadContacts = [&environment] { std::ignore = loadContactsForMatching(&environment); },
        .choiceLabel = [coordinator](const PlanningCandidate &candidate) {
            // Without the coordinator there is no label of its own for the candidate, so the
            // candidate's plain title is used.
            return coordinator ? coordinator->eventChoiceLabel(candidate) : candidate.title;
        },
        .accountTitle = [&environment](const QString &sourceID) -> std::optional<QString> {
            // The ID names a calendar, and the account's title is read from that calendar's
            // source. An ID the local store does not know gives no title instead of an empty one.
            const std::optional<StoreCalendar> calendar = environment.storeGateway().store().calendar(sourceID);
            if (!calendar)
                return std::nullopt;
            return calendar->source.title;
        },
    });
    // A braced list in a range-based loop needs elements of a single type, so these signals must
    // share one signature. A signal with other parameters needs its own connect() call. The
    // section is the receiver, so the connections end when its pane is rebuilt.
    for (auto signal : {&LocalPlanningCoordinator::runningChanged, &LocalPlanningCoordinator::issueChanged,
                        &LocalPlanningCoordinator::lastSyncChanged, &LocalPlanningCoordinator::unresolvedSourcesChanged,
                        &LocalPlanningCoordinator::unresolvedCountChanged, &LocalPlanningCoordinator::conflictsChanged,
                        &LocalPlanningCoordinator::sourcesChanged, &LocalPlanningCoordinator::unresolvedObjectsChanged,
                        &LocalPlanningCoordinator::objectTitlesChanged, &LocalPlanningCoordinator::localCandidatesChanged,
                        &LocalPlanningCoordinator::pendingEventEditsChanged, &LocalPlanningCoordinator::eventChoiceLabelsChanged})
        connect(&planning, signal, section, &PlanningSyncSection::refresh);
    return section;
}

// The lists and calendars are passed as functions, so the pane can fetch them afresh after a
// reload, while the icons and settings are handed over directly.
QWidget *SettingsContent::listsPane(QWidget *parent)
{
    AppEnvironment &environment = m_environment;
    return new ListsPane(
        {
            .reminderLists = [&environment] {
                // Without full access to reminders the store is not asked at all and the pane gets
                // an empty list, which looks the same as having no lists.
                StoreGateway &storeGateway = environment.storeGateway();
                return storeGateway.reminderAccess() == StoreGateway::Access::FullAccess
                           ? storeGateway.store().calendars(EntityType::Reminder)
                           : QList<StoreCalendar>();
            },
            .eventCalendars = [&environment] { return environment.storeGateway().writableEventCalendars(); },
            .listIcons = environment.listIcons(),
            .settings = environment.settings(),
            .reload = [&environment] {
                std::ignore = reloadRemindersAndCalendar(environment.storeGateway(), environment.reminders(), environment.calendar());
            },
        },
        parent);
}

// Joins two sources in one pane: the accounts come from m_inviteAccounts, which outlives the pane,
// and the unfinished deliveries come from the environment's pending invitations.
QWidget *SettingsContent::invitationsPane(QWidget *parent)
{
    auto *pane = new InviteAccountsPane(m_inviteAccounts, parent);
    // The pane lines up with the sections of the other panes.
    pane->layout()->setContentsMargins(0, 0, 0, 0);
    PendingInvitations &pending = m_environment.invitations().pending();
    UnfinishedDeliveriesBox &deliveries = pane->deliveries();
    // Both objects are captured by reference. The box belongs to the pane, and the pane is the
    // context of the connections below, so they end no later than the box does.
    const auto refresh = [&pending, &deliveries] {
        deliveries.setRecords(pending.pendingInviteOperations());
        deliveries.setInFlight(pending.inviteRecoveryInFlight());
    };
    // The signals report only changes, so the records already there have to be put in once by
    // hand.
    refresh();
    connect(&pending, &PendingInvitations::pendingInviteOperationsChanged, pane, refresh);
    connect(&pending, &PendingInvitations::inviteRecoveryInFlightChanged, pane, refresh);
    // The recovery is started and not awaited; its progress comes back through the two signals
    // connected above.
    connect(&deliveries, &UnfinishedDeliveriesBox::checkRequested, pane,
            [&pending](const InviteOutboxRecord &record) { std::ignore = pending.recoverInvitation(record); });
    // Runs each time the pane is built, so reopening it after a language change checks the stored
    // credentials again.
    std::ignore = m_inviteAccounts.refreshStoredCredentials();
    return pane;
}

// Offers the tour again from the settings. Its conditions are spread over several objects, so each
// signal that can change the idle state is connected to the section's refresh.
QWidget *SettingsContent::tutorialSection()
{
    AppEnvironment &environment = m_environment;
    // May be null. The section then gets no window, even if the tour names one, and the idle
    // callback answers false.
    LiveOnboarding *onboarding = m_tour.onboarding;
    auto *section = new TutorialSection({
        .settings = environment.settings(),
        .window = onboarding ? m_tour.window : std::nullopt,
        .idle = [onboarding] { return onboarding && onboarding->isIdleForOnboarding(); },
        .close = [&environment] { environment.interfaceState().setSettingsShown(false); },
        .accessGranted = [&environment] { return environment.accessGranted(); },
        .startTour = [onboarding](bool resume, const QUuid &window) { onboarding->startLiveOnboarding(resume, window); },
        .showWelcome = [onboarding](const QUuid &window) { onboarding->setWelcomePresentationRequest(window); },
    });
    // What the idle state reads: the panels, the editor, the context reminder, the
    // transcription panel and the tour itself.
    if (m_tour.host)
        connect(m_tour.host, &ShellHost::paletteChanged, section, &TutorialSection::refresh);
    // The host and the onboarding are optional, and connect() with a null sender fails with a
    // warning, so each is connected only when present.
    if (onboarding)
        connect(onboarding, &LiveOnboarding::presentationActiveChanged, section, &TutorialSection::refresh);
    connect(&environment.eventEditor(), &EventEditorSession::eventEditorChanged, section, &TutorialSection::refresh);
    connect(&environment.eventEditor(), &EventEditorSession::eventEditorSavingChanged, section, &TutorialSection::refresh);
    connect(&environment.interfaceState(), &InterfaceState::contextReminderIDChanged, section,
            &TutorialSection::refresh);
    connect(&environment.interfaceState(), &InterfaceState::transcriptionShownChanged, section,
            &TutorialSection::refresh);
    return section;
}

// Puts three blocks in one form: the recently deleted items, the box for duplicate schedule
// records and the deletion of local data. The running restores and the local data model are fields
// of the content, so they outlast this pane when it is built again.
QWidget *SettingsContent::trashPane(QWidget *parent)
{
    auto *form = new SettingsForm(parent);
    AppEnvironment &environment = m_environment;
    form->addSection(QString(),
                     new RecentlyDeletedSection({
                         .journal = environment.recentlyDeleted(),
                         .notes = environment.notes(),
                         .running = m_runningRestores,
                         .restoreItem = [&environment](DeletedItem copy) { return environment.restore().restoreDeletedItem(std::move(copy)); },
                         .markRestored = [&environment](const DeletedItem &copy) { environment.restore().toggleRestoredMark(copy, true); },
                         .requestPlanningSync = [&environment] { environment.planning().requestSync(); },
                         .toast = [&environment](const QString &text, bool error) { environment.toasts().show(text, error); },
                         .now = [&environment] { return environment.clock().now(); },
                     }, openCalendarApp),
                     u"settings.section.recentlyDeleted"_s);
    // The box reads the list that refreshDuplicates() left in the interface state and does not
    // query the store itself. A repair goes to the environment, and the box hears of its progress
    // and of a changed list through the two signals below.
    auto *duplicates = new DuplicateMetadataBox({
        .duplicates = [&environment] { return environment.interfaceState().duplicateScheduleIDs(); },
        .repairing = [&environment] { return environment.interfaceState().scheduleRepairInFlight(); },
        .title = [&environment](const QString &id) { return environment.reminderTitle(id); },
        .repair = [&environment](const QString &id) { environment.mergeDuplicateScheduleMetadata(id); },
    });
    connect(&environment.interfaceState(), &InterfaceState::duplicateScheduleIDsChanged, duplicates,
            &DuplicateMetadataBox::refresh);
    connect(&environment.interfaceState(), &InterfaceState::scheduleRepairInFlightChanged, duplicates,
            &DuplicateMetadataBox::refresh);
    form->addBlock(duplicates);
    form->addSection(QString(), new LocalDataSectionView(m_localData, m_quit), u"settings.section.localData"_s);
    return form;
}

} // namespace talvor
