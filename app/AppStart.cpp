#include "app/AppStart.h"

#include "app/AppEnvironment.h"
#include "core/DurableFile.h"
#include "core/Quarantine.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "links/storage/RecoverableJSONFile.h"
#include "settings/localdata/LocalDataInventory.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

// Set-aside damaged files: the newest 20 are kept, none older than 30 days.
constexpr int quarantineKept = 20;
constexpr double quarantineMaximumAge = 2'592'000;

// The folders of the program's settings and access files: created 0700, or made so.
QStringList ownConfigFolders()
{
    QStringList folders {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Talvor"_s,
                         QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)};
    folders.removeDuplicates();
    folders.removeAll(QString());
    return folders;
}

} // namespace

AppStart::AppStart(AppEnvironment &environment) : m_environment(environment) {}

// Every awaited task below is held in a variable: GCC 12 destroys temporaries of a co_await
// expression twice. After each suspension the environment may be gone.

QCoro::Task<> AppStart::start()
{
    const QPointer<AppEnvironment> self(&m_environment);
    QCoro::Task<> head = startHead();
    co_await head;
    if (!self)
        co_return;
    m_environment.storeGateway().refreshAccess();
    m_environment.notifications().refreshAuthorization();
    QCoro::Task<> rest = finishStart();
    co_await rest;
}

QCoro::Task<> AppStart::startRequestingAccess()
{
    const QPointer<AppEnvironment> self(&m_environment);
    QCoro::Task<> head = startHead();
    co_await head;
    if (!self)
        co_return;
    QCoro::Task<> asking = m_environment.storeGateway().requestAccess();
    co_await asking;
    if (!self)
        co_return;
    recordAccessDiagnostics();
    QCoro::Task<> rest = finishStart();
    co_await rest;
}

QCoro::Task<> AppStart::startHead()
{
    m_environment.registerNoteIntake();
    // The sync server's password comes from the keyring before any sync runs.
    QCoro::Task<> account = m_environment.syncServer().load();
    co_await account;
    QCoro::Task<> session = m_environment.diagnostics().startSession();
    co_await session;
    m_environment.diagnostics().setActiveWorkspace(m_environment.interfaceState().workspaceFeature());
    // The notes search index joins here with its subsystem.
    QCoro::Task<> pending = m_environment.invitations().pending().refreshPendingInvitations(true);
    co_await pending;
}

QCoro::Task<> AppStart::startNotes()
{
    const QPointer<AppEnvironment> self(&m_environment);
    QCoro::Task<Result<void, LocalNotesStoreError>> marking =
        m_environment.notesStore().markAsTranscripts(m_environment.links().transcriptNoteIDs());
    const Result<void, LocalNotesStoreError> marked = co_await marking;
    if (!self)
        co_return;
    if (marked) {
        QCoro::Task<> reloading = m_environment.notes().reload();
        co_await reloading;
        if (!self)
            co_return;
    } else {
        m_environment.notes().setLoadError(marked.error().description());
    }
    m_environment.notes().start();
}

QCoro::Task<> AppStart::finishStart()
{
    const QPointer<AppEnvironment> self(&m_environment);
    QCoro::Task<> maintenance = startMaintenance();
    co_await maintenance;
    if (!self)
        co_return;
    QCoro::Task<> links = m_environment.links().reload();
    co_await links;
    if (!self)
        co_return;
    QCoro::Task<> notes = startNotes();
    co_await notes;
    if (!self)
        co_return;
    // Signing in to a sync server, or out, is synced at once rather than at the next turn of
    // the loops.
    QObject::connect(&m_environment.syncServer(), &SyncServerAccount::accountChanged, &m_environment, [this] {
        auto pass = m_environment.notes().runCloudSyncNow();
        m_environment.planning().requestSync();
    });
    if (m_environment.accessGranted()) {
        QCoro::Task<> coming = comeAliveWithAccess();
        co_await coming;
        co_return;
    }
    // Without access only the widget commands (each refused) and the observers are set up;
    // a later grant brings up the rest through reloadAll.
    QCoro::Task<> commands = m_environment.reloadChain().processWidgetCommands();
    co_await commands;
    if (self)
        m_environment.reloadChain().installObservers();
}

QCoro::Task<> AppStart::comeAliveWithAccess()
{
    const QPointer<AppEnvironment> self(&m_environment);
    // Every step below may write the schedules, the list order or the links: the planning
    // journal sees those changes from the first one on.
    QCoro::Task<> attaching = m_environment.planning().attach(m_environment.planningServices());
    co_await attaching;
    if (!self)
        co_return;
    QCoro::Task<> reloading = m_environment.reloadChain().reloadModels();
    co_await reloading;
    if (!self)
        co_return;
    // A restore the last run left half done is finished or undone once the stores are read.
    QCoro::Task<> settling = m_environment.restore().settleInterruptedRestores();
    co_await settling;
    if (!self)
        co_return;
    // The drafts of an interrupted run come back once the rows they belong to are loaded.
    QCoro::Task<> recovering = m_environment.reminders().drafts().loadRecoveredDrafts();
    co_await recovering;
    if (!self)
        co_return;
    QCoro::Task<> commands = m_environment.reloadChain().processWidgetCommands();
    co_await commands;
    if (!self)
        co_return;
    QCoro::Task<> refreshing = m_environment.reloadChain().refreshNotificationsAndWidgets();
    co_await refreshing;
    if (!self)
        co_return;
    m_environment.reloadChain().installObservers();
    QCoro::Task<> rekeying = m_environment.rekeyEventLinks();
    co_await rekeying;
    if (!self)
        co_return;
    QCoro::Task<> planning = startPlanning();
    co_await planning;
}

QCoro::Task<> AppStart::startPlanning()
{
    // Runs beside the start; it asks a pass of its own once the contacts are in.
    loadContactsForPlanning();
    QCoro::Task<> starting = m_environment.planning().start(m_environment.planningServices());
    co_await starting;
}

QCoro::Task<> AppStart::loadContactsForPlanning()
{
    // The contacts join the candidates when the user allowed them; nothing is asked here.
    const QPointer<AppEnvironment> self(&m_environment);
    QCoro::Task<> loading = m_environment.contacts().load(ContactsService::AccessQuestion::OnlyWhenGranted);
    co_await loading;
    if (self && m_environment.contacts().authorized() && !m_environment.contacts().contacts().isEmpty())
        m_environment.planning().requestSync();
}

QCoro::Task<> AppStart::reloadAll()
{
    const bool grantedBefore = m_environment.accessGranted();
    m_environment.storeGateway().refreshAccess();
    m_environment.notifications().refreshAuthorization();
    m_environment.planning().requestSync();
    if (grantedBefore || !m_environment.accessGranted())
        co_return;
    QCoro::Task<> coming = comeAliveWithAccess();
    co_await coming;
}

QCoro::Task<> AppStart::startMaintenance()
{
    // Off the main thread and not awaited: the prune touches nothing but the quarantine folder,
    // the rest only temporary files old enough to belong to no write under way, and the mode
    // of the program's own folders.
    const Date now = m_environment.clock().now();
    // Every folder the program writes, each with all the folders below it: the temporary
    // files of a write cut short are looked for by one rule, whichever store left them.
    QStringList roots;
    if (const std::optional<LocalDataInventory::Locations> locations = LocalDataInventory::defaultLocations())
        roots = locations->roots();
    if (m_environment.widgetFolder())
        roots << m_environment.widgetFolder()->root();
    std::ignore = QtConcurrent::run([now, roots] {
        const auto probe = RecoverableJSONFile::fileURL(u"quarantine-probe"_s);
        if (probe)
            Quarantine::prune(QFileInfo(*probe).absolutePath(), quarantineKept, now, quarantineMaximumAge);
        QStringList folders = roots;
        for (const QString &own : ownConfigFolders()) {
            std::ignore = makePrivateFolder(own);
            folders.append(own);
        }
        if (probe) {
            const QString planning = QDir(QFileInfo(*probe).absolutePath()).filePath(u"Planning"_s);
            if (QFileInfo(planning).isDir())
                std::ignore = makePrivateFolder(planning);
        }
        folders.removeDuplicates();
        // File times are the system's.
        const Date fileNow = Clock::system().now();
        for (const QString &folder : std::as_const(folders))
            removeLeftoverTemporaryFilesBelow(folder, fileNow);
    });
    QCoro::Task<> compacting = m_environment.invitations().compactOutbox();
    co_await compacting;
}

void AppStart::recordAccessDiagnostics()
{
    if (!m_environment.diagnostics().enabled() || !m_environment.diagnostics().isConfigured())
        return;
    struct Result {
        DiagnosticFeature feature;
        bool granted;
        DiagnosticErrorCode deniedCode;
    };
    const EventStore &store = m_environment.storeGateway().store();
    const QList<Result> results {
        {DiagnosticFeature::Calendar, store.authorizationStatus(EntityType::Event) == AuthorizationStatus::FullAccess,
         DiagnosticErrorCode::CalendarPermissionDenied},
        {DiagnosticFeature::Reminders,
         store.authorizationStatus(EntityType::Reminder) == AuthorizationStatus::FullAccess,
         DiagnosticErrorCode::RemindersPermissionDenied},
    };
    DiagnosticsCenter *center = &m_environment.diagnostics();
    QMetaObject::invokeMethod(
        center,
        [center, results] {
            for (const Result &result : results) {
                if (result.granted)
                    center->recordPermissionResult(result.feature, DiagnosticOutcome::Success, std::nullopt,
                                                   std::nullopt);
                else
                    center->recordPermissionResult(result.feature, DiagnosticOutcome::Denied, result.deniedCode,
                                                   DiagnosticErrorCategory::Permission);
            }
        },
        Qt::QueuedConnection);
}

} // namespace talvor
