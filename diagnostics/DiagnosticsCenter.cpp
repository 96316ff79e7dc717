#include "diagnostics/DiagnosticsCenter.h"

#include "core/LocalizedText.h"
#include "core/TimerInterval.h"
#include "core/UuidText.h"
#include "diagnostics/DiagnosticsDiskQueue.h"
#include "diagnostics/DiagnosticsPrivacyStore.h"
#include "diagnostics/DiagnosticsUploader.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoroTimer>
#include <QDir>
#include <QLocale>
#include <QNetworkInformation>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace talvor {

namespace {

const QString consentKey = QStringLiteral("diagnosticsExplicitConsentV2");
const QString installationKey = QStringLiteral("diagnosticsInstallationIDV2");
constexpr std::array<int, 3> downloadProgressMilestones{25, 50, 75};

// The base folder of the program's diagnostics; none when the system names no data folder.
std::optional<QString> defaultBaseFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return std::nullopt;
    return QDir(data).filePath(QStringLiteral("Talvor"));
}

DiagnosticAppLanguage systemLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    const QString first = languages.isEmpty() ? QStringLiteral("en") : languages.first().toLower();
    if (first.startsWith(u"ru"))
        return DiagnosticAppLanguage::Russian;
    if (first.startsWith(u"zh"))
        return DiagnosticAppLanguage::Chinese;
    if (first.startsWith(u"ja"))
        return DiagnosticAppLanguage::Japanese;
    if (first.startsWith(u"es"))
        return DiagnosticAppLanguage::Spanish;
    if (first.startsWith(u"de"))
        return DiagnosticAppLanguage::German;
    return DiagnosticAppLanguage::English;
}

std::optional<DiagnosticDurationBucket> bucketOf(std::optional<double> seconds)
{
    if (!seconds)
        return std::nullopt;
    return durationBucket(*seconds);
}

} // namespace

DiagnosticsCenter::DiagnosticsCenter(std::optional<DiagnosticsConfiguration> configuration, QObject *parent)
    : DiagnosticsCenter(std::move(configuration), Options{}, parent)
{
}

DiagnosticsCenter::DiagnosticsCenter(std::optional<DiagnosticsConfiguration> configuration, Options options,
                                     QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_clock(m_options.clock ? m_options.clock : &Clock::system()),
      m_uploader(m_options.uploader ? m_options.uploader : std::make_shared<SupabaseDiagnosticsUploader>())
{
    m_retryTimer.setSingleShot(true);
    m_retryTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_retryTimer, &QTimer::timeout, this, &DiagnosticsCenter::scheduleUpload);
    m_engagementTimer.setSingleShot(true);
    connect(&m_engagementTimer, &QTimer::timeout, this, &DiagnosticsCenter::engagementFired);

    // Without a data folder of the user's, diagnostics run unconfigured: a shared folder such
    // as the temporary one could have been made by another user.
    const std::optional<QString> base = m_options.storageDirectory ? m_options.storageDirectory : defaultBaseFolder();
    if (!base)
        configuration.reset();
    const bool onV2 = configuration && configuration->isOnV2Endpoint();
    if (onV2) {
        auto opened = DiagnosticsPrivacyStore::open(*base);
        if (opened)
            m_privacyStore = std::move(*opened);
        else
            configuration.reset(); // an identity that cannot be trusted: unconfigured for the run
    }
    m_configuration = std::move(configuration);
    const QString folder = base.value_or(QDir::tempPath());
    m_queue = std::make_unique<DiagnosticsDiskQueue>(
        QDir(folder).filePath(onV2 ? QStringLiteral("ConsentedDiagnosticsV3") : QStringLiteral("ConsentedDiagnosticsV2")),
        queueLimit, queueRetentionSeconds);

    bool requested = m_options.defaultConsent.value_or(false);
    if (m_options.defaults && m_options.defaults->contains(consentKey))
        requested = m_options.defaults->boolean(consentKey);
    m_enabled = applyConsentRule(requested);
    m_connectionStatus = !m_configuration ? ConnectionStatus::NotConfigured
                         : m_enabled      ? ConnectionStatus::QueueEmpty
                                          : ConnectionStatus::Disabled;
    if (!m_configuration)
        writeConsentPreference(false);
    if (m_enabled)
        startConnectivityMonitoring();
    if (m_privacyStore && m_privacyStore->state().pendingErasure) {
        writeConsentPreference(false);
        m_erasureStatus = ErasureStatus::Pending;
        QMetaObject::invokeMethod(this, [this] { resumePendingErasure(); }, Qt::QueuedConnection);
    }
}

DiagnosticsCenter::~DiagnosticsCenter()
{
    stopConnectivityMonitoring();
}

DiagnosticsCenter &DiagnosticsCenter::shared()
{
    static const std::unique_ptr<DiagnosticsCenter> center = [] {
        Options options;
        options.defaults = &UserDefaults::standard();
        return std::make_unique<DiagnosticsCenter>(DiagnosticsConfiguration::fromBundle(BundleInfo::main()), options);
    }();
    return *center;
}

bool DiagnosticsCenter::applyConsentRule(bool requested)
{
    if (!requested || !m_configuration)
        return false;
    if (m_configuration->isOnV2Endpoint() && (!m_privacyStore || !m_privacyStore->ensureToken()))
        return false;
    if (m_privacyStore && m_privacyStore->state().pendingErasure)
        return false;
    return true;
}

template <typename T>
void DiagnosticsCenter::assign(T &member, T value, void (DiagnosticsCenter::*changed)())
{
    if (member == value)
        return;
    member = std::move(value);
    Q_EMIT(this->*changed)();
}

void DiagnosticsCenter::setEnabled(bool enabled)
{
    assign(m_enabled, enabled, &DiagnosticsCenter::enabledChanged);
}

void DiagnosticsCenter::setQueuedCount(qint64 count)
{
    assign(m_queuedCount, count, &DiagnosticsCenter::queuedCountChanged);
}

void DiagnosticsCenter::setQueueSummary(QList<DiagnosticsSummaryItem> summary)
{
    assign(m_queueSummary, std::move(summary), &DiagnosticsCenter::queueSummaryChanged);
}

void DiagnosticsCenter::setConnectionStatus(ConnectionStatus status)
{
    assign(m_connectionStatus, status, &DiagnosticsCenter::connectionStatusChanged);
}

void DiagnosticsCenter::setErasureStatus(ErasureStatus status)
{
    assign(m_erasureStatus, status, &DiagnosticsCenter::erasureStatusChanged);
}

void DiagnosticsCenter::writeConsentPreference(bool enabled)
{
    if (m_options.defaults)
        std::ignore = m_options.defaults->set(consentKey, DefaultsValue(enabled)); // the store reports its own problems
    else
        m_consentPreference = enabled;
}

std::optional<QString> DiagnosticsCenter::endpointPath() const
{
    if (!m_configuration)
        return std::nullopt;
    return m_configuration->endpointPath;
}

void DiagnosticsCenter::setConsent(bool requested)
{
    m_consentGeneration = QUuid::createUuid();
    setEnabled(applyConsentRule(requested));
    writeConsentPreference(m_enabled);
    setConnectionStatus(!m_configuration ? ConnectionStatus::NotConfigured
                        : m_enabled      ? ConnectionStatus::QueueEmpty
                                         : ConnectionStatus::Disabled);
    if (m_enabled) {
        startConnectivityMonitoring();
        QMetaObject::invokeMethod(this, [this] { startSession(); }, Qt::QueuedConnection);
        return;
    }
    if (m_uploadTask)
        *m_uploadTask = true;
    m_uploadTask.reset();
    m_retryTimer.stop();
    m_engagementTimer.stop();
    stopConnectivityMonitoring();
    m_uploadInProgress = false;
    m_sessionStarted = false;
    m_sessionEngaged = false;
    m_currentSessionID.reset();
    m_activeWorkspace.reset();
    m_activeWorkspaceSince.reset();
    m_workspaceDwellCount = 0;
    m_sessionSignals.clear();
    if (m_options.defaults)
        std::ignore = m_options.defaults->remove(installationKey); // the store reports its own problems
    m_installationPreference.reset();
    forgetQueue();
}

QCoro::Task<> DiagnosticsCenter::forgetQueue()
{
    QPointer<DiagnosticsCenter> self(this);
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

QCoro::Task<> DiagnosticsCenter::refreshQueueStatus()
{
    QPointer<DiagnosticsCenter> self(this);
    QCoro::Task<int> counting = m_queue->count(now());
    const int count = co_await counting;
    if (!self)
        co_return;
    setQueuedCount(count);
    QCoro::Task<QList<DiagnosticsSummaryItem>> summarising = m_queue->summary(now());
    QList<DiagnosticsSummaryItem> summary = co_await summarising;
    if (!self)
        co_return;
    setQueueSummary(std::move(summary));
    if (!m_configuration) {
        setConnectionStatus(ConnectionStatus::NotConfigured);
    } else if (m_enabled) {
        if (m_queuedCount > 0 && !m_uploadInProgress)
            setConnectionStatus(ConnectionStatus::WaitingToUpload);
    } else {
        setConnectionStatus(ConnectionStatus::Disabled);
    }
}

QCoro::Task<> DiagnosticsCenter::enqueue(DiagnosticEvent event)
{
    if (!m_enabled || !m_configuration || !event.isUploadEligible())
        co_return;
    QCoro::Task<> queueing = m_queue->enqueue(std::move(event), now());
    co_await queueing;
}

QUuid DiagnosticsCenter::installationID()
{
    if (m_privacyStore && m_privacyStore->state().token)
        return DiagnosticsPrivacyStore::installationID(*m_privacyStore->state().token);
    const std::optional<QString> stored =
        m_options.defaults ? m_options.defaults->string(installationKey) : m_installationPreference;
    if (stored) {
        if (const std::optional<QUuid> parsed = parseUuidText(*stored))
            return *parsed;
    }
    const QUuid fresh = QUuid::createUuid();
    if (m_options.defaults)
        std::ignore = m_options.defaults->set(installationKey, DefaultsValue(uuidText(fresh))); // reported by the store
    else
        m_installationPreference = uuidText(fresh);
    return fresh;
}

QUuid DiagnosticsCenter::sessionID()
{
    if (!m_currentSessionID)
        m_currentSessionID = QUuid::createUuid();
    return *m_currentSessionID;
}

DiagnosticEvent DiagnosticsCenter::makeEvent(DiagnosticEventName name)
{
    const DiagnosticAppLanguage language = m_options.language ? m_options.language() : systemLanguage();
    return DiagnosticEvent::make(name, installationID(), sessionID(), endpointPath(), language, now());
}

void DiagnosticsCenter::setLanguageSource(std::function<DiagnosticAppLanguage()> language)
{
    m_options.language = std::move(language);
}

void DiagnosticsCenter::setLocalModelCheck(std::function<bool()> installed)
{
    m_options.localModelInstalled = std::move(installed);
}

// ---- Connectivity

void DiagnosticsCenter::startConnectivityMonitoring()
{
    if (!m_options.connectivityMonitoringEnabled || !m_enabled || !m_configuration || m_pathMonitoring)
        return;
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return; // no backend: uploads still start with events, sessions and retries
    QNetworkInformation *information = QNetworkInformation::instance();
    m_pathMonitoring = true;
    connect(information, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability reachability) {
                pathUpdated(reachability == QNetworkInformation::Reachability::Online);
            });
    const bool online = information->reachability() == QNetworkInformation::Reachability::Online;
    QMetaObject::invokeMethod(this, [this, online] { pathUpdated(online); }, Qt::QueuedConnection);
}

void DiagnosticsCenter::stopConnectivityMonitoring()
{
    if (m_pathMonitoring) {
        if (QNetworkInformation *information = QNetworkInformation::instance())
            disconnect(information, nullptr, this, nullptr);
    }
    m_pathMonitoring = false;
    m_lastPathSatisfied.reset();
}

void DiagnosticsCenter::pathUpdated(bool satisfied)
{
    handlePathUpdate(satisfied);
}

QCoro::Task<> DiagnosticsCenter::handlePathUpdate(bool satisfied)
{
    if (!m_enabled)
        co_return;
    const std::optional<bool> previous = std::exchange(m_lastPathSatisfied, satisfied);
    if (!satisfied)
        co_return;
    m_retryTimer.stop();
    if (!previous || *previous) {
        scheduleUpload();
        co_return;
    }
    QPointer<DiagnosticsCenter> self(this);
    QCoro::Task<> making = m_queue->makeAllDue(now());
    co_await making;
    if (self)
        scheduleUpload();
}

// ---- Uploads

void DiagnosticsCenter::scheduleUpload()
{
    if (!m_enabled || !m_configuration || m_uploadTask)
        return;
    m_retryTimer.stop();
    m_uploadTask = std::make_shared<bool>(false);
    uploadTaskBody(m_uploadTask);
}

QCoro::Task<> DiagnosticsCenter::uploadTaskBody(std::shared_ptr<bool> cancelled)
{
    QPointer<DiagnosticsCenter> self(this);
    QCoro::Task<> pass = runUploadPass(cancelled);
    co_await pass;
    if (!self)
        co_return;
    if (m_uploadTask == cancelled)
        m_uploadTask.reset();
    QCoro::Task<> retrying = scheduleRetry();
    co_await retrying;
}

QCoro::Task<> DiagnosticsCenter::runUploadPass(std::shared_ptr<bool> cancelled)
{
    if (!m_enabled || !m_configuration || m_uploadInProgress)
        co_return;
    QPointer<DiagnosticsCenter> self(this);
    m_uploadInProgress = true;
    setConnectionStatus(ConnectionStatus::Uploading);
    ConnectionStatus outcome = ConnectionStatus::QueueEmpty;
    while (m_enabled && !*cancelled) {
        QCoro::Task<QList<QueuedDiagnostic>> batching = m_queue->dueBatch(uploadBatchSize, now());
        const QList<QueuedDiagnostic> batch = co_await batching;
        if (!self)
            co_return;
        if (!m_enabled || *cancelled || batch.isEmpty())
            break;
        QSet<QUuid> ids;
        QList<DiagnosticEvent> events;
        for (const QueuedDiagnostic &item : batch) {
            ids.insert(item.id);
            events.append(item.event);
        }
        const std::optional<QString> token = m_privacyStore ? m_privacyStore->state().token : std::nullopt;
        const std::shared_ptr<DiagnosticsUploading> uploader = m_uploader;
        QCoro::Task<DiagnosticsUploadResult> uploading = uploader->upload(events, *m_configuration, token);
        const DiagnosticsUploadResult result = co_await uploading;
        if (!self)
            co_return;
        if (!m_enabled || *cancelled)
            break;
        if (result == DiagnosticsUploadResult::RetryLater) {
            QCoro::Task<> failing = m_queue->markFailed(ids, now());
            co_await failing;
            if (!self)
                co_return;
            break;
        }
        QCoro::Task<> sending = m_queue->markSent(ids);
        co_await sending;
        if (!self)
            co_return;
        if (result == DiagnosticsUploadResult::Sent)
            outcome = ConnectionStatus::LastUploadSucceeded;
    }
    m_uploadInProgress = false;
    QCoro::Task<> refreshing = refreshQueueStatus();
    co_await refreshing;
    if (!self || !m_enabled)
        co_return;
    setConnectionStatus(m_queuedCount < 1 ? outcome : ConnectionStatus::WaitingToUpload);
}

QCoro::Task<> DiagnosticsCenter::scheduleRetry()
{
    if (!m_enabled || !m_configuration || m_uploadTask || m_retryTimer.isActive())
        co_return;
    QPointer<DiagnosticsCenter> self(this);
    const Date asked = now();
    QCoro::Task<std::optional<Date>> asking = m_queue->nextAttemptDate(asked);
    const std::optional<Date> next = co_await asking;
    if (!self || !next)
        co_return;
    const double delay = std::clamp(next->secondsSince(now()), 0.0, longestWaitSeconds);
    m_retryTimer.start(timerInterval(delay));
}

std::optional<double> DiagnosticsCenter::retryDelaySeconds() const
{
    if (!m_retryTimer.isActive())
        return std::nullopt;
    return m_retryTimer.interval() / 1000.0;
}

QCoro::Task<> DiagnosticsCenter::clearQueue()
{
    if (m_uploadTask)
        *m_uploadTask = true;
    m_uploadTask.reset();
    m_retryTimer.stop();
    m_uploadInProgress = false;
    QPointer<DiagnosticsCenter> self(this);
    QCoro::Task<> removing = m_queue->removeAll();
    co_await removing;
    if (!self)
        co_return;
    QCoro::Task<> refreshing = refreshQueueStatus();
    co_await refreshing;
    if (self && m_enabled && m_configuration)
        setConnectionStatus(ConnectionStatus::QueueEmpty);
}

// ---- Erasure

QCoro::Task<> DiagnosticsCenter::requestErasure()
{
    if (!m_privacyStore || !m_privacyStore->state().token)
        co_return;
    if (!m_privacyStore->save(m_privacyStore->state().token, true)) {
        setErasureStatus(ErasureStatus::SaveFailed);
        co_return;
    }
    setConsent(false);
    QPointer<DiagnosticsCenter> self(this);
    QCoro::Task<> removing = m_queue->removeAll();
    co_await removing;
    if (!self)
        co_return;
    setErasureStatus(ErasureStatus::Pending);
    QCoro::Task<> resuming = resumePendingErasure();
    co_await resuming;
}

QCoro::Task<> DiagnosticsCenter::resumePendingErasure()
{
    if (m_erasureRunning || !m_configuration || !m_privacyStore || !m_privacyStore->state().pendingErasure
        || !m_privacyStore->state().token)
        co_return;
    m_erasureRunning = true;
    erasureTaskBody(*m_privacyStore->state().token, *m_configuration);
}

QCoro::Task<> DiagnosticsCenter::erasureTaskBody(QString token, DiagnosticsConfiguration configuration)
{
    QPointer<DiagnosticsCenter> self(this);
    double delay = std::max(m_options.erasureRetryDelaySeconds, 0.01);
    while (self) {
        if (!m_privacyStore->state().pendingErasure)
            break;
        setErasureStatus(ErasureStatus::InProgress);
        const std::shared_ptr<DiagnosticsUploading> uploader = m_uploader;
        QCoro::Task<DiagnosticsErasureResult> erasing = uploader->erase(configuration, token);
        const DiagnosticsErasureResult result = co_await erasing;
        if (!self)
            co_return;
        if (result == DiagnosticsErasureResult::Erased && m_privacyStore->save(std::nullopt, false)) {
            setErasureStatus(ErasureStatus::Confirmed);
            break;
        }
        setErasureStatus(ErasureStatus::Pending);
        QCoro::Task<> sleeping = QCoro::sleepFor(timerInterval(delay));
        co_await sleeping;
        if (!self)
            co_return;
        if (!m_privacyStore->state().pendingErasure)
            break;
        delay = std::min(delay * 2, longestWaitSeconds);
    }
    if (self)
        m_erasureRunning = false;
}

// ---- Sessions

QCoro::Task<> DiagnosticsCenter::startSession()
{
    if (!m_enabled || !m_configuration || m_sessionStarted)
        co_return;
    startConnectivityMonitoring();
    m_sessionStarted = true;
    m_sessionEngaged = false;
    m_sessionSignals.clear();
    m_workspaceDwellCount = 0;
    const QUuid generation = m_consentGeneration;
    QPointer<DiagnosticsCenter> self(this);
    QCoro::Task<std::optional<PreviousDiagnosticsRun>> replacing = m_queue->replaceSessionMarker(sessionID(), now());
    const std::optional<PreviousDiagnosticsRun> previous = co_await replacing;
    if (!self || !m_enabled || m_consentGeneration != generation)
        co_return;
    if (previous) {
        DiagnosticEvent ended = makeEvent(DiagnosticEventName::UnexpectedAppTermination);
        ended.feature = previous->lastFeature.value_or(DiagnosticFeature::Lifecycle);
        ended.operation = previous->lastOperation.value_or(DiagnosticOperation::Launch);
        ended.outcome = DiagnosticOutcome::Failure;
        ended.errorCode = DiagnosticErrorCode::UnexpectedAppTermination;
        ended.errorCategory = DiagnosticErrorCategory::Unexpected;
        ended.modelID = previous->lastEngine;
        QCoro::Task<> queueing = enqueue(std::move(ended));
        co_await queueing;
        if (!self)
            co_return;
    }
    DiagnosticEvent launch = makeEvent(DiagnosticEventName::AppLaunch);
    launch.feature = DiagnosticFeature::Lifecycle;
    launch.operation = DiagnosticOperation::Launch;
    launch.outcome = DiagnosticOutcome::Success;
    launch.modelInstalled = m_options.localModelInstalled && m_options.localModelInstalled();
    QCoro::Task<> queueing = enqueue(std::move(launch));
    co_await queueing;
    if (!self)
        co_return;
    QCoro::Task<> refreshing = refreshQueueStatus();
    co_await refreshing;
    if (!self)
        co_return;
    scheduleUpload();
    startEngagementTimer();
}

void DiagnosticsCenter::setActiveWorkspace(DiagnosticFeature feature)
{
    if (!m_enabled || !m_configuration || !m_sessionStarted)
        return;
    if (m_activeWorkspace == feature && m_activeWorkspaceSince)
        return;
    recordWorkspaceDwell(now());
    m_activeWorkspace = feature;
    m_activeWorkspaceSince = now();
}

void DiagnosticsCenter::recordWorkspaceDwell(Date end)
{
    const std::optional<DiagnosticFeature> screen = std::exchange(m_activeWorkspace, std::nullopt);
    const std::optional<Date> since = std::exchange(m_activeWorkspaceSince, std::nullopt);
    if (!screen || !since || m_workspaceDwellCount >= dwellEventsPerSession)
        return;
    ++m_workspaceDwellCount;
    const double seconds = end.secondsSince(*since);
    if (!m_enabled || !m_configuration)
        return;
    DiagnosticEvent dwell = makeEvent(DiagnosticEventName::OperationResult);
    dwell.feature = *screen;
    dwell.operation = DiagnosticOperation::ViewDwell;
    dwell.outcome = DiagnosticOutcome::Success;
    dwell.durationBucket = durationBucket(seconds);
    hand(std::move(dwell));
}

void DiagnosticsCenter::closeActiveWorkspace()
{
    m_engagementTimer.stop();
    recordWorkspaceDwell(now());
}

void DiagnosticsCenter::startEngagementTimer()
{
    if (!m_enabled || !m_configuration || !m_sessionStarted || m_sessionEngaged || m_engagementTimer.isActive())
        return;
    m_engagementTimer.start(timerInterval(m_options.engagementDelaySeconds));
}

void DiagnosticsCenter::engagementFired()
{
    if (!m_enabled || !m_sessionStarted)
        return;
    m_sessionEngaged = true;
    if (!m_configuration)
        return;
    DiagnosticEvent engaged = makeEvent(DiagnosticEventName::SessionEngaged);
    engaged.feature = DiagnosticFeature::Lifecycle;
    engaged.operation = DiagnosticOperation::Launch;
    engaged.outcome = DiagnosticOutcome::Success;
    engaged.durationBucket = DiagnosticDurationBucket::From30To120s;
    hand(std::move(engaged));
}

QCoro::Task<> DiagnosticsCenter::endSession()
{
    if (!m_enabled || !m_configuration || !m_sessionStarted)
        co_return;
    closeActiveWorkspace();
    m_sessionStarted = false;
    DiagnosticEvent end = makeEvent(DiagnosticEventName::SessionEnd);
    end.feature = DiagnosticFeature::Lifecycle;
    end.operation = DiagnosticOperation::Launch;
    end.outcome = DiagnosticOutcome::Success;
    QPointer<DiagnosticsCenter> self(this);
    QCoro::Task<> queueing = enqueue(std::move(end));
    co_await queueing;
    if (!self)
        co_return;
    QCoro::Task<> removing = m_queue->removeSessionMarker();
    co_await removing;
    if (!self)
        co_return;
    m_currentSessionID.reset();
    QCoro::Task<> refreshing = refreshQueueStatus();
    co_await refreshing;
}

// ---- Recording

QCoro::Task<> DiagnosticsCenter::recordIfConsentUnchanged(DiagnosticEvent event, QUuid generation)
{
    if (m_consentGeneration != generation)
        co_return;
    Q_EMIT eventRecorded(event);
    QPointer<DiagnosticsCenter> self(this);
    QCoro::Task<> queueing = enqueue(std::move(event));
    co_await queueing;
    if (!self)
        co_return;
    QCoro::Task<> refreshing = refreshQueueStatus();
    co_await refreshing;
    if (self)
        scheduleUpload();
}

void DiagnosticsCenter::hand(DiagnosticEvent event)
{
    const QUuid generation = m_consentGeneration;
    QMetaObject::invokeMethod(
        this, [this, event = std::move(event), generation] { recordIfConsentUnchanged(event, generation); },
        Qt::QueuedConnection);
}

bool DiagnosticsCenter::claimSessionSignal(const QString &key)
{
    if (!m_enabled || !m_configuration || m_sessionSignals.size() >= sessionSignalLimit)
        return false;
    if (m_sessionSignals.contains(key))
        return false;
    m_sessionSignals.insert(key);
    return true;
}

void DiagnosticsCenter::recordFeatureUsed(DiagnosticFeature feature, DiagnosticOperation operation,
                                          DiagnosticOutcome outcome, std::optional<double> durationSeconds)
{
    if (!claimSessionSignal(QStringLiteral("use:%1:%2").arg(rawValue(feature), rawValue(operation))))
        return;
    DiagnosticEvent event = makeEvent(DiagnosticEventName::FeatureUsed);
    event.feature = feature;
    event.operation = operation;
    event.outcome = outcome;
    event.durationBucket = bucketOf(durationSeconds);
    hand(std::move(event));
}

void DiagnosticsCenter::recordFeatureUsedLater(DiagnosticFeature feature, DiagnosticOperation operation,
                                               DiagnosticOutcome outcome)
{
    QMetaObject::invokeMethod(
        this, [this, feature, operation, outcome] { recordFeatureUsed(feature, operation, outcome); },
        Qt::QueuedConnection);
}

void DiagnosticsCenter::recordOnboardingResult(DiagnosticOperation operation, DiagnosticOutcome outcome)
{
    if (!claimSessionSignal(QStringLiteral("onboarding:%1:%2").arg(rawValue(operation), rawValue(outcome))))
        return;
    DiagnosticEvent event = makeEvent(DiagnosticEventName::OnboardingResult);
    event.feature = DiagnosticFeature::Onboarding;
    event.operation = operation;
    event.outcome = outcome;
    hand(std::move(event));
}

void DiagnosticsCenter::recordOperationFailure(DiagnosticFeature feature, DiagnosticOperation operation,
                                               DiagnosticErrorCode code, DiagnosticErrorCategory category,
                                               std::optional<DiagnosticEngine> engine)
{
    if (!m_enabled || !m_configuration)
        return;
    DiagnosticEvent event = makeEvent(DiagnosticEventName::OperationResult);
    event.feature = feature;
    event.operation = operation;
    event.outcome = DiagnosticOutcome::Failure;
    event.errorCode = code;
    event.errorCategory = category;
    event.modelID = engine;
    hand(std::move(event));
}

void DiagnosticsCenter::recordPermissionResult(DiagnosticFeature feature, DiagnosticOutcome outcome,
                                               std::optional<DiagnosticErrorCode> code,
                                               std::optional<DiagnosticErrorCategory> category)
{
    if (!m_enabled || !m_configuration)
        return;
    DiagnosticEvent event = makeEvent(DiagnosticEventName::PermissionResult);
    event.feature = feature;
    event.operation = DiagnosticOperation::PermissionRequest;
    event.outcome = outcome;
    event.errorCode = code;
    event.errorCategory = category;
    hand(std::move(event));
}

void DiagnosticsCenter::recordEngineSelected(DiagnosticEngine engine, DiagnosticFeature feature,
                                             DiagnosticOperation operation, DiagnosticOutcome outcome,
                                             std::optional<double> durationSeconds,
                                             const std::optional<QString> &modelVersion)
{
    if (!claimSessionSignal(
            QStringLiteral("engine:%1:%2:%3").arg(rawValue(feature), rawValue(operation), rawValue(engine))))
        return;
    DiagnosticEvent event = makeEvent(DiagnosticEventName::EngineSelected);
    event.feature = feature;
    event.operation = operation;
    event.outcome = outcome;
    event.durationBucket = bucketOf(durationSeconds);
    event.modelID = engine;
    event.modelVersion = modelVersion;
    hand(std::move(event));
}

void DiagnosticsCenter::recordModelDownloadProgress(DiagnosticEngine model, DiagnosticFeature feature,
                                                    const std::optional<QString> &modelVersion, double fraction)
{
    for (const int milestone : downloadProgressMilestones) {
        if (!(fraction >= milestone / 100.0))
            continue;
        if (!claimSessionSignal(QStringLiteral("progress:%1:%2").arg(rawValue(model)).arg(milestone)))
            continue;
        DiagnosticEvent event = makeEvent(DiagnosticEventName::ModelDownloadProgress);
        event.feature = feature;
        event.operation = DiagnosticOperation::ModelDownload;
        event.modelID = model;
        event.modelVersion = modelVersion;
        event.modelInstalled = false;
        hand(std::move(event));
    }
}

void DiagnosticsCenter::recordModelEvent(const DiagnosticModelEvent &model)
{
    if (!m_enabled || !m_configuration)
        return;
    DiagnosticEvent event = makeEvent(model.name);
    event.feature = model.feature;
    event.operation = model.operation;
    event.outcome = model.outcome;
    event.errorCode = model.errorCode;
    event.errorCategory = model.errorCategory;
    event.modelID = model.model;
    event.modelVersion = model.modelVersion;
    event.modelInstalled = model.modelInstalled;
    hand(std::move(event));
}

QString connectionStatusText(DiagnosticsCenter::ConnectionStatus status)
{
    using Status = DiagnosticsCenter::ConnectionStatus;
    switch (status) {
    case Status::NotConfigured:
        return localized(u"Не настроено и выключено", u"Not configured and disabled");
    case Status::Disabled:
        return localized(u"Выключено", u"Disabled");
    case Status::QueueEmpty:
        return localized(u"Включено, очередь пуста", u"Enabled, queue empty");
    case Status::WaitingToUpload:
        return localized(u"Включено, ожидает отправки", u"Enabled, waiting to upload");
    case Status::Uploading:
        return localized(u"Отправка", u"Uploading");
    case Status::LastUploadSucceeded:
        return localized(u"Последняя отправка удалась", u"Last upload succeeded");
    }
    return {};
}

QString erasureStatusText(DiagnosticsCenter::ErasureStatus status)
{
    using Status = DiagnosticsCenter::ErasureStatus;
    switch (status) {
    case Status::Idle:
        return {};
    case Status::Pending:
    case Status::InProgress:
        return localized(u"Удаление ждёт подтверждения сервера. Без сети запрос повторится; отправка диагностики выключена.",
                         u"Deletion is awaiting server confirmation. The request retries if offline; diagnostic sharing is off.");
    case Status::Confirmed:
        return localized(u"Сервер подтвердил удаление отчётов. Заметки и другие данные программы не изменились.",
                         u"The server confirmed report deletion. Notes and other app data are unchanged.");
    case Status::SaveFailed:
        return localized(u"Не удалось сохранить запрос на удаление. Попробуйте ещё раз; отчёты не удалены.",
                         u"Could not save the deletion request. Try again; the reports have not been erased.");
    }
    return {};
}

} // namespace talvor
