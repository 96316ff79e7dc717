#include "app/AppDelegate.h"

#include "app/AppEnvironment.h"
#include "app/TerminationSignalWatcher.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "reminders/model/ReminderDraftStore.h"
#include "reminders/model/ReminderDraftsModel.h"

#include <QApplication>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSessionManager>

#include <optional>

namespace talvor {
namespace {

// Every pending draft saved to its reminder, then the draft file's flush. The references are
// the frame's own: the guard holding the call that started this may go before it ends.
QCoro::Task<DraftFlushReport> flushDraftsForQuit(ReminderDraftsModel &drafts, ReminderDraftStore &file)
{
    const QPointer<ReminderDraftsModel> model(&drafts);
    QCoro::Task<std::optional<bool>> saving = drafts.flushDraftsForQuit();
    const std::optional<bool> blocked = co_await saving;
    QCoro::Task<Result<void, ReminderDraftStore::SaveFailure>> flushing = file.flush();
    const Result<void, ReminderDraftStore::SaveFailure> flushed = co_await flushing;
    if (!blocked)
        co_return flushed ? DraftFlushOutcome::Saved : DraftFlushOutcome::Failed;
    co_return DraftFlushReport(*blocked ? DraftFlushOutcome::Conflict : DraftFlushOutcome::Failed,
                               model ? model->inlineDrafts().unsavedTitles() : QStringList(), bool(flushed));
}

} // namespace

AppDelegate::AppDelegate(std::function<void()> quitApplication, QObject *parent)
    : QObject(parent), m_quitApplication(std::move(quitApplication))
{
    connect(&m_quitGuard, &QuitGuard::terminationReplied, this, [this](bool quit) {
        if (!quit)
            return;
        // The event loop's quit closes the windows before it returns; a window that refuses
        // leaves the program running, and a later request is a new quit.
        const QScopedValueRollback quitting(m_quitting, true);
        m_quitApplication();
    });
}

AppDelegate::~AppDelegate()
{
    if (m_launched)
        qApp->removeEventFilter(this);
}

void AppDelegate::applicationDidFinishLaunching()
{
    Q_ASSERT(!m_launched);
    m_launched = true;

    if (AppEnvironment *environment = AppEnvironment::current()) {
        m_quitGuard.setSessionEnd([&diagnostics = environment->diagnostics()] { return diagnostics.endSession(); });
        // Every pending draft is saved to its reminder, then the draft file takes what is left;
        // a row that could not be saved offers to quit keeping its draft on disk (it comes back
        // at the next start) or discarding it.
        ReminderDraftsModel &drafts = environment->reminders().drafts();
        m_quitGuard.setReminderDrafts(
            [&drafts, &file = environment->reminderDrafts()] { return flushDraftsForQuit(drafts, file); },
            [&drafts] { return drafts.discardAllDrafts(); });
        [](AppEnvironment *environment) -> QCoro::Task<> {
            QCoro::Task<> starting = environment->diagnostics().startSession();
            co_await starting;
            if (AppEnvironment *current = AppEnvironment::current())
                current->diagnostics().setActiveWorkspace(current->interfaceState().screenFeature());
        }(environment);
    }

    qApp->installEventFilter(this);
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            applicationDidBecomeActive();
        else if (state == Qt::ApplicationInactive)
            applicationWillResignActive();
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, &AppDelegate::commitDataRequest, Qt::DirectConnection);
    m_signals = new TerminationSignalWatcher(this);
    connect(m_signals, &TerminationSignalWatcher::terminationRequested, this, &AppDelegate::applicationShouldTerminate);
}

void AppDelegate::applicationDidBecomeActive()
{
    if (AppEnvironment *environment = AppEnvironment::current()) {
        environment->diagnostics().startEngagementTimer();
        environment->diagnostics().setActiveWorkspace(environment->interfaceState().screenFeature());
    }
}

void AppDelegate::applicationWillResignActive()
{
    if (AppEnvironment *environment = AppEnvironment::current())
        environment->diagnostics().closeActiveWorkspace();
}

QuitGuard::Reply AppDelegate::applicationShouldTerminate()
{
    if (m_quitting)
        return QuitGuard::Reply::Now;
    return m_quitGuard.requestTermination();
}

QuitGuard::Reply AppDelegate::closeRequestsTermination()
{
    if (m_quitting)
        return QuitGuard::Reply::Now;
    QMetaObject::invokeMethod(this, [this] { applicationShouldTerminate(); }, Qt::QueuedConnection);
    return QuitGuard::Reply::Later;
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Only clicks that reach a window count, once per click; the click itself goes on.
    if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
        if (AppEnvironment *environment = AppEnvironment::current()) {
            environment->diagnostics().recordFeatureUsed(environment->interfaceState().screenFeature(), DiagnosticOperation::Interaction,
                                                         DiagnosticOutcome::Success);
        }
    }
    return QObject::eventFilter(watched, event);
}

bool AppDelegate::commitData(QuitGuard::Interaction interaction)
{
    // The session manager wants its answer before this call returns.
    std::optional<bool> quit;
    QEventLoop loop;
    connect(&m_quitGuard, &QuitGuard::terminationReplied, &loop, [&](bool allowed) {
        quit = allowed;
        loop.quit();
    });
    m_quitGuard.requestTermination(interaction);
    if (!quit)
        loop.exec();
    return *quit;
}

void AppDelegate::commitDataRequest(QSessionManager &manager)
{
    const bool interactive = manager.allowsInteraction();
    const bool mayEnd = commitData(interactive ? QuitGuard::Interaction::Allowed : QuitGuard::Interaction::NotAllowed);
    if (!interactive)
        return;
    // Only a session that let the program ask may be asked to stay.
    if (!mayEnd)
        manager.cancel();
    manager.release();
}

} // namespace talvor
