/*
 * Turns a run's launch, screen changes, time of use and end into diagnostic events that go through
 * the center. startSession() comes first: the screen timing, the engagement timer and endSession()
 * do nothing until it has set the started flag. A marker is written to the disk queue at the start
 * and removed at the end, so a marker found by the next start tells of a run that never finished
 * endSession(). The coroutines check after each wait that this object still exists.
 */
#include "diagnostics/DiagnosticsSession.h"

#include "core/TimerInterval.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "diagnostics/DiagnosticsDiskQueue.h"

#include <QPointer>

#include <utility>

namespace talvor {

DiagnosticsSession::DiagnosticsSession(DiagnosticsCenter &center, const DiagnosticsCenterOptions &options,
                                       const Clock &clock)
    : m_center(center), m_options(options), m_clock(clock)
{
    m_engagementTimer.setSingleShot(true);
    connect(&m_engagementTimer, &QTimer::timeout, this, &DiagnosticsSession::engagementFired);
}

// Records nothing: the time on the open screen is dropped here, while closeActiveWorkspace()
// records it. With the identifier gone, the next sessionID() makes a new one.
void DiagnosticsSession::reset()
{
    m_engagementTimer.stop();
    m_sessionStarted = false;
    m_sessionEngaged = false;
    m_currentSessionID.reset();
    m_activeWorkspace.reset();
    m_activeWorkspaceSince.reset();
    m_workspaceDwellCount = 0;
    m_sessionSignals.clear();
}

QUuid DiagnosticsSession::sessionID()
{
    if (!m_currentSessionID)
        m_currentSessionID = QUuid::createUuid();
    return *m_currentSessionID;
}

QCoro::Task<> DiagnosticsSession::startSession()
{
    if (!m_center.enabled() || !m_center.isConfigured() || m_sessionStarted)
        co_return;
    m_center.startConnectivityMonitoring();
    // Set before the first wait, so a second call that arrives while the marker is being written
    // returns at the check above.
    m_sessionStarted = true;
    m_sessionEngaged = false;
    m_sessionSignals.clear();
    m_workspaceDwellCount = 0;
    // Compared again after the wait: enabled() alone would miss diagnostics that were turned off
    // and on again meanwhile.
    const QUuid generation = m_center.consentGeneration();
    QPointer<DiagnosticsSession> self(this);
    QCoro::Task<std::optional<PreviousDiagnosticsRun>> replacing =
        m_center.queue().replaceSessionMarker(sessionID(), m_clock.now());
    const std::optional<PreviousDiagnosticsRun> previous = co_await replacing;
    if (!self || !m_center.enabled() || m_center.consentGeneration() != generation)
        co_return;
    // A value here comes from the marker just replaced. Its event is queued before the launch
    // event, and a feature or operation it lacks falls back to Lifecycle and Launch.
    if (previous) {
        DiagnosticEvent ended = m_center.makeEvent(DiagnosticEventName::UnexpectedAppTermination);
        ended.feature = previous->lastFeature.value_or(DiagnosticFeature::Lifecycle);
        ended.operation = previous->lastOperation.value_or(DiagnosticOperation::Launch);
        ended.outcome = DiagnosticOutcome::Failure;
        ended.errorCode = DiagnosticErrorCode::UnexpectedAppTermination;
        ended.errorCategory = DiagnosticErrorCategory::Unexpected;
        ended.modelID = previous->lastEngine;
        QCoro::Task<> queueing = m_center.enqueue(std::move(ended));
        co_await queueing;
        if (!self)
            co_return;
    }
    DiagnosticEvent launch = m_center.makeEvent(DiagnosticEventName::AppLaunch);
    launch.feature = DiagnosticFeature::Lifecycle;
    launch.operation = DiagnosticOperation::Launch;
    launch.outcome = DiagnosticOutcome::Success;
    // An unset callback counts as no model installed and is not called.
    launch.modelInstalled = m_options.localModelInstalled && m_options.localModelInstalled();
    QCoro::Task<> queueing = m_center.enqueue(std::move(launch));
    co_await queueing;
    if (!self)
        co_return;
    QCoro::Task<> refreshing = m_center.refreshQueueStatus();
    co_await refreshing;
    if (!self)
        co_return;
    m_center.scheduleUpload();
    m_center.startEngagementTimer();
}

void DiagnosticsSession::setActiveWorkspace(DiagnosticFeature feature)
{
    if (!m_center.enabled() || !m_center.isConfigured() || !m_sessionStarted)
        return;
    // Naming the current screen again keeps its first start time, so repeated calls do not split
    // one stay into several dwell events.
    if (m_activeWorkspace == feature && m_activeWorkspaceSince)
        return;
    // Must come before the new screen is stored, because it empties both fields. With screen A set
    // at 10 s and B at 25 s, this records 15 s for A and B then counts from 25 s.
    recordWorkspaceDwell(m_clock.now());
    m_activeWorkspace = feature;
    m_activeWorkspaceSince = m_clock.now();
}

void DiagnosticsSession::recordWorkspaceDwell(Date end)
{
    // Both fields are emptied before any check, so one stay cannot be recorded twice.
    const std::optional<DiagnosticFeature> screen = std::exchange(m_activeWorkspace, std::nullopt);
    const std::optional<Date> since = std::exchange(m_activeWorkspaceSince, std::nullopt);
    if (!screen || !since || m_workspaceDwellCount >= dwellEventsPerSession)
        return;
    ++m_workspaceDwellCount;
    const double seconds = end.secondsSince(*since);
    if (!m_center.enabled() || !m_center.isConfigured())
        return;
    DiagnosticEvent dwell = m_center.makeEvent(DiagnosticEventName::OperationResult);
    dwell.feature = *screen;
    dwell.operation = DiagnosticOperation::ViewDwell;
    dwell.outcome = DiagnosticOutcome::Success;
    // The event carries only the bucket, not the exact seconds.
    dwell.durationBucket = durationBucket(seconds);
    m_center.hand(std::move(dwell));
}

void DiagnosticsSession::closeActiveWorkspace()
{
    m_engagementTimer.stop();
    recordWorkspaceDwell(m_clock.now());
}

void DiagnosticsSession::startEngagementTimer()
{
    // The isActive() check matters because starting a running QTimer begins its delay again;
    // repeated calls would keep pushing the mark back.
    if (!m_center.enabled() || !m_center.isConfigured() || !m_sessionStarted || m_sessionEngaged ||
        m_engagementTimer.isActive())
        return;
    m_engagementTimer.start(timerInterval(m_options.engagementDelaySeconds));
}

void DiagnosticsSession::engagementFired()
{
    // Checked again because the consent can change while the timer runs.
    if (!m_center.enabled() || !m_sessionStarted)
        return;
    // Set even without a configuration, so the timer is not started again in this session.
    m_sessionEngaged = true;
    if (!m_center.isConfigured())
        return;
    DiagnosticEvent engaged = m_center.makeEvent(DiagnosticEventName::SessionEngaged);
    engaged.feature = DiagnosticFeature::Lifecycle;
    engaged.operation = DiagnosticOperation::Launch;
    engaged.outcome = DiagnosticOutcome::Success;
    engaged.durationBucket = DiagnosticDurationBucket::From30To120s;
    m_center.hand(std::move(engaged));
}

QCoro::Task<> DiagnosticsSession::endSession()
{
    if (!m_center.enabled() || !m_center.isConfigured() || !m_sessionStarted)
        co_return;
    // Comes before the end event is made, so the last screen's dwell is handed over ahead of it.
    m_center.closeActiveWorkspace();
    // Cleared before the first wait, so a second call returns at the check above.
    m_sessionStarted = false;
    DiagnosticEvent end = m_center.makeEvent(DiagnosticEventName::SessionEnd);
    end.feature = DiagnosticFeature::Lifecycle;
    end.operation = DiagnosticOperation::Launch;
    end.outcome = DiagnosticOutcome::Success;
    QPointer<DiagnosticsSession> self(this);
    QCoro::Task<> queueing = m_center.enqueue(std::move(end));
    co_await queueing;
    if (!self)
        co_return;
    // Removed only once the wait for the end event is over; a crash before that leaves the marker
    // for the next start to report.
    QCoro::Task<> removing = m_center.queue().removeSessionMarker();
    co_await removing;
    if (!self)
        co_return;
    m_currentSessionID.reset();
    QCoro::Task<> refreshing = m_center.refreshQueueStatus();
    co_await refreshing;
}

bool DiagnosticsSession::claimSessionSignal(const QString &key)
{
    // The first claim of a key returns true and later ones false. Once 64 keys are held, new keys
    // are refused too, until startSession() or reset() empties the set.
    if (!m_center.enabled() || !m_center.isConfigured() || m_sessionSignals.size() >= sessionSignalLimit)
        return false;
    if (m_sessionSignals.contains(key))
        return false;
    m_sessionSignals.insert(key);
    return true;
}

} // namespace talvor
