/*
 * Takes consented events from the disk queue to the service in passes and mirrors the queue's
 * state for display. scheduleUpload() starts a pass that fetches due batches, sends them and marks
 * them sent or failed; afterwards the disk queue is asked for the next attempt date and the retry
 * timer sleeps until then. Each pass shares a flag with this object for its cancellation, since a
 * coroutine waiting for the network is not stopped from outside. Consent and the object's own
 * existence are checked again after waits, as both can end meanwhile.
 */
#include "diagnostics/DiagnosticsUploadQueue.h"

#include "core/TimerInterval.h"
#include "diagnostics/DiagnosticsDiskQueue.h"
#include "diagnostics/DiagnosticsPrivacyStore.h"
#include "diagnostics/DiagnosticsUploader.h"

#include <QCoroSignal>
#include <QNetworkInformation>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace talvor {

DiagnosticsUploadQueue::DiagnosticsUploadQueue(std::unique_ptr<DiagnosticsDiskQueue> queue,
                                               std::shared_ptr<DiagnosticsUploading> uploader, Consent consent,
                                               const Clock &clock, bool connectivityMonitoring, QObject *parent)
    : QObject(parent),
      m_consent(consent),
      m_clock(clock),
      m_connectivityMonitoring(connectivityMonitoring),
      m_queue(std::move(queue)),
      m_uploader(std::move(uploader))
{
    m_retryTimer.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent of its interval, which is 1080 s for the
    // longest wait of 21600 s.
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_retryTimer, &QTimer::timeout, this, &DiagnosticsUploadQueue::scheduleUpload);
    // Reads the consent at once, so the values it refers to must already be constructed.
    showConsent();
}

DiagnosticsUploadQueue::~DiagnosticsUploadQueue()
{
    stopConnectivityMonitoring();
}

template <typename T> void DiagnosticsUploadQueue::assign(T &member, T value, void (DiagnosticsUploadQueue::*changed)())
{
    if (member == value)
        return;
    // Stored before the signal, so a slot that calls the getter sees the new value.
    member = std::move(value);
    Q_EMIT(this->*changed)();
}

void DiagnosticsUploadQueue::showConsent()
{
    // A missing configuration outranks the switch: enabled without a configuration still shows
    // NotConfigured.
    setConnectionStatus(!m_consent.configuration ? ConnectionStatus::NotConfigured
                            : m_consent.enabled  ? ConnectionStatus::QueueEmpty
                                                 : ConnectionStatus::Disabled);
}

void DiagnosticsUploadQueue::cancelUploads()
{
    // The pass holds its own share of the flag and sees it at its next check. Dropping the pointer
    // here lets scheduleUpload() start a new pass without waiting for the old one to end.
    if (m_uploadTask)
        *m_uploadTask = true;
    m_uploadTask.reset();
    m_retryTimer.stop();
    m_uploadInProgress = false;
}

void DiagnosticsUploadQueue::setQueuedCount(qint64 count)
{
    assign(m_queuedCount, count, &DiagnosticsUploadQueue::queuedCountChanged);
}

void DiagnosticsUploadQueue::setQueueSummary(QList<DiagnosticsSummaryItem> summary)
{
    assign(m_queueSummary, std::move(summary), &DiagnosticsUploadQueue::queueSummaryChanged);
}

void DiagnosticsUploadQueue::setConnectionStatus(ConnectionStatus status)
{
    assign(m_connectionStatus, status, &DiagnosticsUploadQueue::connectionStatusChanged);
}

QCoro::Task<> DiagnosticsUploadQueue::forgetQueue()
{
    QPointer<DiagnosticsUploadQueue> self(this);
    // A marker left behind would be reported by a later session start as a previous run.
    QCoro::Task<> removingMarker = m_queue->removeSessionMarker();
    co_await removingMarker;
    if (!self)
        co_return;
    QCoro::Task<> removing = m_queue->removeAll();
    co_await removing;
    if (!self)
        co_return;
    QCoro::Task<> refreshing = refreshQueueStatus();
    co_await refreshing;
}

QCoro::Task<> DiagnosticsUploadQueue::refreshQueueStatus()
{
    QPointer<DiagnosticsUploadQueue> self(this);
    QCoro::Task<int> counting = m_queue->count(m_clock.now());
    const int count = co_await counting;
    if (!self)
        co_return;
    setQueuedCount(count);
    QCoro::Task<QList<DiagnosticsSummaryItem>> summarising = m_queue->summary(m_clock.now());
    QList<DiagnosticsSummaryItem> summary = co_await summarising;
    if (!self)
        co_return;
    setQueueSummary(std::move(summary));
    if (!m_consent.configuration) {
        setConnectionStatus(ConnectionStatus::NotConfigured);
    } else if (m_consent.enabled) {
        // A refresh during a pass leaves Uploading in place. With an empty queue the status also
        // stays, so LastUploadSucceeded is not overwritten.
        if (m_queuedCount > 0 && !m_uploadInProgress)
            setConnectionStatus(ConnectionStatus::WaitingToUpload);
    } else {
        setConnectionStatus(ConnectionStatus::Disabled);
    }
}

QCoro::Task<> DiagnosticsUploadQueue::enqueue(DiagnosticEvent event)
{
    // Events that fail this check are dropped silently. Queueing does not start an upload; that
    // takes a call of scheduleUpload().
    if (!m_consent.enabled || !m_consent.configuration || !event.isUploadEligible())
        co_return;
    QCoro::Task<> queueing = m_queue->enqueue(std::move(event), m_clock.now());
    co_await queueing;
}

// ---- Connectivity

void DiagnosticsUploadQueue::startConnectivityMonitoring()
{
    if (!m_connectivityMonitoring || !m_consent.enabled || !m_consent.configuration || m_pathMonitoring)
        return;
    if (!QNetworkInformation::instance() &&
        !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return; // no backend: uploads still start with events, sessions and retries
    QNetworkInformation *information = QNetworkInformation::instance();
    m_pathMonitoring = true;
    // Only Online counts as a usable path; Local, Site, Disconnected and Unknown are all passed on
    // as false.
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                pathUpdated(reachability == QNetworkInformation::Reachability::Online);
            });
    // The signal tells only of changes, so the present state is passed on by hand. The queued call
    // runs after this method has returned, and is dropped if this object is destroyed first.
    const bool online = information->reachability() == QNetworkInformation::Reachability::Online;
    QMetaObject::invokeMethod(
        this, [this, online] { pathUpdated(online); }, Qt::QueuedConnection);
}

void DiagnosticsUploadQueue::stopConnectivityMonitoring()
{
    if (m_pathMonitoring) {
        if (QNetworkInformation *information = QNetworkInformation::instance())
            disconnect(information, nullptr, this, nullptr);
    }
    m_pathMonitoring = false;
    // Forgotten so that the first report after a restart counts as unknown, not as a return from
    // an absence.
    m_lastPathSatisfied.reset();
}

void DiagnosticsUploadQueue::pathUpdated(bool satisfied)
{
    handlePathUpdate(satisfied);
}

QCoro::Task<> DiagnosticsUploadQueue::handlePathUpdate(bool satisfied)
{
    if (!m_consent.enabled)
        co_return;
    // The previous value decides what an online report does: false then true makes all events due
    // before uploading, while a first true or a repeated true only starts a pass. A loss is just
    // remembered.
    const std::optional<bool> previous = std::exchange(m_lastPathSatisfied, satisfied);
    if (!satisfied)
        co_return;
    m_retryTimer.stop();
    if (!previous || *previous) {
        scheduleUpload();
        co_return;
    }
    QPointer<DiagnosticsUploadQueue> self(this);
    QCoro::Task<> making = m_queue->makeAllDue(m_clock.now());
    co_await making;
    if (self)
        scheduleUpload();
}

// ---- Uploads

void DiagnosticsUploadQueue::scheduleUpload()
{
    if (!m_consent.enabled || !m_consent.configuration || m_uploadTask)
        return;
    m_retryTimer.stop();
    m_uploadTask = std::make_shared<bool>(false);
    // Not awaited: a QCoro task starts at once and runs on by itself. The flag has to be stored
    // first, because the task compares itself with it when it ends.
    uploadTaskBody(m_uploadTask);
}

QCoro::Task<> DiagnosticsUploadQueue::uploadTaskBody(std::shared_ptr<bool> cancelled)
{
    QPointer<DiagnosticsUploadQueue> self(this);
    QCoro::Task<> pass = runUploadPass(cancelled);
    co_await pass;
    if (!self)
        co_return;
    // After a cancellation the member may already hold a newer task's flag, which must stay.
    if (m_uploadTask == cancelled)
        m_uploadTask.reset();
    // Comes after the reset, because scheduleRetry() does nothing while a task is set.
    QCoro::Task<> retrying = scheduleRetry();
    co_await retrying;
}

QCoro::Task<> DiagnosticsUploadQueue::runUploadPass(std::shared_ptr<bool> cancelled)
{
    if (!m_consent.enabled || !m_consent.configuration || m_uploadInProgress)
        co_return;
    QPointer<DiagnosticsUploadQueue> self(this);
    m_uploadInProgress = true;
    setConnectionStatus(ConnectionStatus::Uploading);
    ConnectionStatus outcome = ConnectionStatus::QueueEmpty;
    // Runs until no batch is due: 40 due events go as 16, 16 and 8, and the empty fourth batch
    // ends the loop.
    while (m_consent.enabled && !*cancelled) {
        QCoro::Task<QList<QueuedDiagnostic>> batching = m_queue->dueBatch(batchSize, m_clock.now());
        const QList<QueuedDiagnostic> batch = co_await batching;
        if (!self)
            co_return;
        if (!m_consent.enabled || *cancelled || batch.isEmpty())
            break;
        QSet<QUuid> ids;
        QList<DiagnosticEvent> events;
        for (const QueuedDiagnostic &item : batch) {
            ids.insert(item.id);
            events.append(item.event);
        }
        const std::optional<QString> token =
            m_consent.privacyStore ? m_consent.privacyStore->state().token : std::nullopt;
        // This share keeps the uploader alive until its answer comes, even if the queue is
        // destroyed during the wait.
        const std::shared_ptr<DiagnosticsUploading> uploader = m_uploader;
        QCoro::Task<DiagnosticsUploadResult> uploading = uploader->upload(events, *m_consent.configuration, token);
        ++m_batchesOnTheirWay;
        const DiagnosticsUploadResult result = co_await uploading;
        if (!self)
            co_return;
        // Counted down before the cancellation check, so waitForBatchesOnTheirWay() also hears of
        // batches from cancelled passes.
        --m_batchesOnTheirWay;
        Q_EMIT batchAnswered();
        if (!m_consent.enabled || *cancelled)
            break;
        // One refusal for now ends the whole pass; further due batches are left for a later one.
        if (result == DiagnosticsUploadResult::RetryLater) {
            QCoro::Task<> failing = m_queue->markFailed(ids, m_clock.now());
            co_await failing;
            if (!self)
                co_return;
            break;
        }
        // Rejected batches are marked too, or the next turn of the loop could fetch the same
        // events again. Only Sent changes the outcome that is shown.
        QCoro::Task<> sending = m_queue->markSent(ids);
        co_await sending;
        if (!self)
            co_return;
        if (result == DiagnosticsUploadResult::Sent)
            outcome = ConnectionStatus::LastUploadSucceeded;
    }
    // Lowered before the refresh, which does not show WaitingToUpload while it is set.
    m_uploadInProgress = false;
    QCoro::Task<> refreshing = refreshQueueStatus();
    co_await refreshing;
    if (!self || !m_consent.enabled)
        co_return;
    setConnectionStatus(m_queuedCount < 1 ? outcome : ConnectionStatus::WaitingToUpload);
}

QCoro::Task<> DiagnosticsUploadQueue::scheduleRetry()
{
    if (!m_consent.enabled || !m_consent.configuration || m_uploadTask || m_retryTimer.isActive())
        co_return;
    QPointer<DiagnosticsUploadQueue> self(this);
    const Date asked = m_clock.now();
    QCoro::Task<std::optional<Date>> asking = m_queue->nextAttemptDate(asked);
    const std::optional<Date> next = co_await asking;
    if (!self || !next)
        co_return;
    // The clock is read again so that the time spent asking is taken off the wait. A date already
    // past gives 0 and fires at once; one 30000 s away is cut to 21600 s, after which the pass
    // asks again.
    const double delay = std::clamp(next->secondsSince(m_clock.now()), 0.0, longestWaitSeconds);
    m_retryTimer.start(timerInterval(delay));
}

QCoro::Task<> DiagnosticsUploadQueue::waitForBatchesOnTheirWay()
{
    QPointer<DiagnosticsUploadQueue> self(this);
    // Several cancelled passes can each have a batch out, so one answer is not enough and the
    // count is tested after every signal.
    while (self && m_batchesOnTheirWay > 0) {
        auto answered = qCoro(this, &DiagnosticsUploadQueue::batchAnswered);
        co_await answered;
    }
}

std::optional<double> DiagnosticsUploadQueue::retryDelaySeconds() const
{
    if (!m_retryTimer.isActive())
        return std::nullopt;
    // The full wait the timer was started with, not the time left.
    return m_retryTimer.interval() / 1000.0;
}

QCoro::Task<> DiagnosticsUploadQueue::clearQueue()
{
    // Comes first, so that a running pass takes no further batch while the queue is being emptied.
    cancelUploads();
    QPointer<DiagnosticsUploadQueue> self(this);
    QCoro::Task<> removing = m_queue->removeAll();
    co_await removing;
    if (!self)
        co_return;
    QCoro::Task<> refreshing = refreshQueueStatus();
    co_await refreshing;
    // The refresh does not set QueueEmpty itself, so an earlier WaitingToUpload would otherwise
    // stay on show.
    if (self && m_consent.enabled && m_consent.configuration)
        setConnectionStatus(ConnectionStatus::QueueEmpty);
}

} // namespace talvor
