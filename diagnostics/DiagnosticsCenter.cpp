/*
 * Gates diagnostics on consent, turns calls from the program into events, and carries an erasure
 * request through until the service confirms it. A recorder claims its session signal or checks
 * consent, builds an event with the common header, and hands it over; the event loop later drops
 * it if the consent generation has changed, or else queues it and schedules an upload. Consent,
 * configuration, token and pending erasure meet in one rule, which the constructor and each later
 * decision both apply. An erasure saves its request first, then turns consent off, empties the
 * queue and starts a retry loop. Coroutines here hold a QPointer to the center and test it after a
 * wait before touching members.
 */
#include "diagnostics/DiagnosticsCenter.h"

#include "core/LocalizedText.h"
#include "core/TimerInterval.h"
#include "core/UuidText.h"
#include "diagnostics/DiagnosticsDiskQueue.h"
#include "diagnostics/DiagnosticsPrivacyStore.h"
#include "diagnostics/DiagnosticsSession.h"
#include "diagnostics/DiagnosticsUploadQueue.h"
#include "diagnostics/DiagnosticsUploader.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoroTimer>
#include <QDir>
#include <QLocale>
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
// Percentages in ascending order, so one large jump in progress records the lower milestones
// first.
constexpr std::array<int, 3> downloadProgressMilestones{25, 50, 75};

// The base folder of the program's diagnostics; none when the system names no data folder.
std::optional<QString> defaultBaseFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty())
        return std::nullopt;
    // Only the path is built here. On Linux it is typically ~/.local/share/Talvor.
    return QDir(data).filePath(QStringLiteral("Talvor"));
}

// Looks at the user's first interface language alone: a list of "fr-FR", "de-DE" gives English,
// not German. The tag is lowercased and matched by its prefix, so region and script do not matter:
// "zh-Hans-CN" gives Chinese.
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

// An unknown duration stays none instead of landing in the bucket for zero seconds.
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

// The order of the steps matters: the configuration and the privacy store must be settled before
// the consent rule reads them, and the consent before the upload queue is built. The clock and the
// preferences are held as plain pointers, so a caller that passes them must keep them alive as
// long as the center.
DiagnosticsCenter::DiagnosticsCenter(std::optional<DiagnosticsConfiguration> configuration, Options options,
                                     QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_clock(m_options.clock ? m_options.clock : &Clock::system()),
      m_uploader(m_options.uploader ? m_options.uploader : std::make_shared<SupabaseDiagnosticsUploader>())
{
    m_session = std::make_unique<DiagnosticsSession>(*this, m_options, *m_clock);

    // Without a data folder of the user's, diagnostics run unconfigured: a shared folder such
    // as the temporary one could have been made by another user.
    const std::optional<QString> base = m_options.storageDirectory ? m_options.storageDirectory : defaultBaseFolder();
    // Without a configuration the consent rule refuses every request, so this one reset keeps
    // diagnostics off for the run.
    if (!base)
        configuration.reset();
    // Read once, before a failed privacy store can reset the configuration; the queue folder below
    // still follows this value.
    const bool onV2 = configuration && configuration->isOnV2Endpoint();
    if (onV2) {
        auto opened = DiagnosticsPrivacyStore::open(*base);
        if (opened)
            m_privacyStore = std::move(*opened);
        else
            configuration.reset(); // an identity that cannot be trusted: unconfigured for the run
    }
    m_configuration = std::move(configuration);
    // The temporary folder only gives the queue object a path. It is reached when no base was
    // found, and then the configuration is already gone and consent cannot be on.
    const QString folder = base.value_or(QDir::tempPath());
    auto queue =
        std::make_unique<DiagnosticsDiskQueue>(QDir(folder).filePath(onV2 ? QStringLiteral("ConsentedDiagnosticsV3")
                                                                          : QStringLiteral("ConsentedDiagnosticsV2")),
                                               queueLimit, queueRetentionSeconds);

    // A stored decision beats the default: with a default of true and a stored false, diagnostics
    // stay off.
    bool requested = m_options.defaultConsent.value_or(false);
    if (m_options.defaults && m_options.defaults->contains(consentKey))
        requested = m_options.defaults->boolean(consentKey);
    // Set directly, without a signal, since nothing can be connected to the center yet.
    m_enabled = applyConsentRule(requested);
    m_uploads = std::make_unique<DiagnosticsUploadQueue>(
        std::move(queue), m_uploader, DiagnosticsUploadQueue::Consent {m_enabled, m_configuration, m_privacyStore},
        *m_clock, m_options.connectivityMonitoringEnabled);
    connect(m_uploads.get(), &DiagnosticsUploadQueue::queuedCountChanged, this, &DiagnosticsCenter::queuedCountChanged);
    connect(m_uploads.get(), &DiagnosticsUploadQueue::queueSummaryChanged, this,
            &DiagnosticsCenter::queueSummaryChanged);
    connect(m_uploads.get(), &DiagnosticsUploadQueue::connectionStatusChanged, this,
            &DiagnosticsCenter::connectionStatusChanged);
    // A stored consent does not survive a run without a configuration: if one appears in a later
    // run, the user has to agree again.
    if (!m_configuration)
        writeConsentPreference(false);
    // Only the monitoring resumes here. The session is not started, unlike after setConsent(true),
    // so the owner has to call startSession().
    if (m_enabled)
        m_uploads->startConnectivityMonitoring();
    // An erasure left unfinished by an earlier run. The consent rule has already kept diagnostics
    // off; the preference is now made to agree, and the request is taken up again from the event
    // loop, once the constructor has returned.
    if (m_privacyStore && m_privacyStore->state().pendingErasure) {
        writeConsentPreference(false);
        m_erasureStatus = ErasureStatus::Pending;
        QMetaObject::invokeMethod(this, [this] { resumePendingErasure(); }, Qt::QueuedConnection);
    }
}

// Defined here because the header only forward-declares the types some of the unique_ptr members
// own, and destroying them needs the full types.
DiagnosticsCenter::~DiagnosticsCenter() = default;

DiagnosticsCenter &DiagnosticsCenter::shared()
{
    // Initialised on the first call and kept until the program's static objects are destroyed.
    static const std::unique_ptr<DiagnosticsCenter> center = [] {
        Options options;
        options.defaults = &UserDefaults::standard();
        return std::make_unique<DiagnosticsCenter>(DiagnosticsConfiguration::fromBundle(BundleInfo::main()), options);
    }();
    return *center;
}

// Turns a wish into the consent in effect. Nothing is created for a refusal: the token is ensured
// only after the request and the configuration have passed, so saying no never makes an identity.
// On the V2 endpoint a token that cannot be ensured means no consent, and a pending erasure keeps
// diagnostics off until it is confirmed.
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

// The member is written before the signal goes out, so a slot that reads the property sees the new
// value. An equal value emits nothing.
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

// Applies in full even when the decision is the same as before: a repeated true also replaces the
// generation and queues another session start.
void DiagnosticsCenter::setConsent(bool requested)
{
    // Replaced first, so that events already handed over but not yet recorded are dropped.
    // Switching off and on again quickly does not bring them back, because the generation is a
    // fresh UUID and not a flag.
    m_consentGeneration = QUuid::createUuid();
    setEnabled(applyConsentRule(requested));
    // Stores the consent in effect, not the wish: a request for true without a configuration is
    // saved as false.
    writeConsentPreference(m_enabled);
    m_uploads->showConsent();
    if (m_enabled) {
        m_uploads->startConnectivityMonitoring();
        // Queued so that the caller returns before the session starts; the call is discarded if
        // the center is destroyed first.
        QMetaObject::invokeMethod(this, [this] { startSession(); }, Qt::QueuedConnection);
        return;
    }
    // Uploads are cancelled before the queue is forgotten at the end.
    m_uploads->cancelUploads();
    m_session->reset();
    m_uploads->stopConnectivityMonitoring();
    // Forgetting the stored identifier means that, where no token exists, a later consent starts
    // under a new random one. The token in the privacy store is left alone, since an erasure
    // request still needs it.
    if (m_options.defaults)
        std::ignore = m_options.defaults->remove(installationKey); // the store reports its own problems
    m_installationPreference.reset();
    m_uploads->forgetQueue();
}

// Can write as well as read: with no token and no readable stored value, it draws a random
// identifier and keeps it, so later calls return the same one. A stored text that does not parse
// is replaced in the same way.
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

// Call this only once recording is allowed, as it may create and store an installation identifier.
// The language is asked for at each event, so a change of interface language shows from the next
// event on.
DiagnosticEvent DiagnosticsCenter::makeEvent(DiagnosticEventName name)
{
    const DiagnosticAppLanguage language = m_options.language ? m_options.language() : systemLanguage();
    return DiagnosticEvent::make(name, installationID(), m_session->sessionID(), endpointPath(), language, now());
}

void DiagnosticsCenter::setLanguageSource(std::function<DiagnosticAppLanguage()> language)
{
    m_options.language = std::move(language);
}

void DiagnosticsCenter::setLocalModelCheck(std::function<bool()> installed)
{
    m_options.localModelInstalled = std::move(installed);
}

// ---- The queue and the session

DiagnosticsUploadQueue &DiagnosticsCenter::uploads()
{
    return *m_uploads;
}

const DiagnosticsUploadQueue &DiagnosticsCenter::uploads() const
{
    return *m_uploads;
}

QCoro::Task<> DiagnosticsCenter::refreshQueueStatus()
{
    return m_uploads->refreshQueueStatus();
}

QCoro::Task<> DiagnosticsCenter::enqueue(DiagnosticEvent event)
{
    return m_uploads->enqueue(std::move(event));
}

QUuid DiagnosticsCenter::sessionID()
{
    return m_session->sessionID();
}

bool DiagnosticsCenter::claimSessionSignal(const QString &key)
{
    return m_session->claimSessionSignal(key);
}

bool DiagnosticsCenter::isSessionStarted() const
{
    return m_session->isStarted();
}

bool DiagnosticsCenter::isSessionEngaged() const
{
    return m_session->isEngaged();
}

void DiagnosticsCenter::setActiveWorkspace(DiagnosticFeature feature)
{
    m_session->setActiveWorkspace(feature);
}

void DiagnosticsCenter::closeActiveWorkspace()
{
    m_session->closeActiveWorkspace();
}

void DiagnosticsCenter::startEngagementTimer()
{
    m_session->startEngagementTimer();
}

QCoro::Task<> DiagnosticsCenter::startSession()
{
    return m_session->startSession();
}

QCoro::Task<> DiagnosticsCenter::endSession()
{
    return m_session->endSession();
}

// ---- Erasure

QCoro::Task<> DiagnosticsCenter::requestErasure()
{
    // Without a token there is nothing to ask the service to erase.
    if (!m_privacyStore || !m_privacyStore->state().token)
        co_return;
    // The request is saved before anything else changes, together with the token that names the
    // reports. If the program ends right after this, the constructor finds the request in the next
    // run. If saving fails, consent and queue stay as they were.
    if (!m_privacyStore->save(m_privacyStore->state().token, true)) {
        setErasureStatus(ErasureStatus::SaveFailed);
        co_return;
    }
    // Comes after the save, so the consent rule already sees the pending erasure and refuses any
    // attempt to turn diagnostics back on.
    setConsent(false);
    QPointer<DiagnosticsCenter> self(this);
    QCoro::Task<> removing = m_uploads->queue().removeAll();
    co_await removing;
    if (!self)
        co_return;
    setErasureStatus(ErasureStatus::Pending);
    // Finishes once the retry loop has been started, not when the service has confirmed. Callers
    // follow the outcome through the erasure status.
    QCoro::Task<> resuming = resumePendingErasure();
    co_await resuming;
}

QCoro::Task<> DiagnosticsCenter::resumePendingErasure()
{
    // The running flag keeps it to one loop, so the constructor's queued call and a new request
    // can both end up here without asking the service twice in parallel.
    if (m_erasureRunning || !m_configuration || !m_privacyStore || !m_privacyStore->state().pendingErasure
        || !m_privacyStore->state().token)
        co_return;
    m_erasureRunning = true;
    // Not awaited: the loop runs on by itself. The token and the configuration are passed by
    // value, so it keeps its own copies across its waits.
    erasureTaskBody(*m_privacyStore->state().token, *m_configuration);
}

// Repeats until the service confirms and the confirmation is saved, or the request is no longer
// pending. Each round waits for batches under way, asks, and sleeps on failure.
QCoro::Task<> DiagnosticsCenter::erasureTaskBody(QString token, DiagnosticsConfiguration configuration)
{
    QPointer<DiagnosticsCenter> self(this);
    // The floor keeps the doubling below working: a delay of 0 would stay 0 and the loop would
    // retry without pause.
    double delay = std::max(m_options.erasureRetryDelaySeconds, 0.01);
    while (self) {
        if (!m_privacyStore->state().pendingErasure)
            break;
        setErasureStatus(ErasureStatus::InProgress);
        // A batch still on its way would reach the service after the erasure it asks for.
        QCoro::Task<> settling = m_uploads->waitForBatchesOnTheirWay();
        co_await settling;
        if (!self)
            co_return;
        // A local share keeps the uploader alive through the request even if the center is
        // destroyed meanwhile.
        const std::shared_ptr<DiagnosticsUploading> uploader = m_uploader;
        QCoro::Task<DiagnosticsErasureResult> erasing = uploader->erase(configuration, token);
        const DiagnosticsErasureResult result = co_await erasing;
        if (!self)
            co_return;
        // The token and the request are dropped only after the service has erased the reports. If
        // that save fails, the request still counts as pending and the service is asked again
        // later.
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
        // With the default of 30 seconds the waits run 30, 60, 120 and so on, up to the limit
        // shared with the upload queue.
        delay = std::min(delay * 2, DiagnosticsUploadQueue::longestWaitSeconds);
    }
    // Lets a later request start a new loop. The early returns above skip this because the center,
    // and the flag with it, is gone.
    if (self)
        m_erasureRunning = false;
}

// ---- Recording

QCoro::Task<> DiagnosticsCenter::recordIfConsentUnchanged(DiagnosticEvent event, QUuid generation)
{
    // Consent was decided anew between hand() and this call, so the event belongs to an older
    // decision.
    if (m_consentGeneration != generation)
        co_return;
    // Emitted before the event is moved into the queue, as it would be empty afterwards.
    Q_EMIT eventRecorded(event);
    QPointer<DiagnosticsCenter> self(this);
    QCoro::Task<> queueing = m_uploads->enqueue(std::move(event));
    co_await queueing;
    if (!self)
        co_return;
    QCoro::Task<> refreshing = m_uploads->refreshQueueStatus();
    co_await refreshing;
    // The upload is scheduled last, when the event has been through the queue and the status is up
    // to date.
    if (self)
        m_uploads->scheduleUpload();
}

// The generation is read now, not when the queued call runs; comparing the two is what reveals a
// decision made in between. The queued call passes the event by value, so the coroutine owns its
// copy after the lambda is gone.
void DiagnosticsCenter::hand(DiagnosticEvent event)
{
    const QUuid generation = m_consentGeneration;
    QMetaObject::invokeMethod(
        this, [this, event = std::move(event), generation] { recordIfConsentUnchanged(event, generation); },
        Qt::QueuedConnection);
}

void DiagnosticsCenter::recordFeatureUsed(DiagnosticFeature feature, DiagnosticOperation operation,
                                          DiagnosticOutcome outcome, std::optional<double> durationSeconds)
{
    // The outcome is not part of the key, so the first call decides: a failure followed by a
    // success of the same operation leaves only the failure.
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
    // The generation is read when this queued call runs, so an event recorded this way falls under
    // the consent in effect then, not at the time of the call. The recording itself takes a second
    // turn of the event loop through hand().
    QMetaObject::invokeMethod(
        this, [this, feature, operation, outcome] { recordFeatureUsed(feature, operation, outcome); },
        Qt::QueuedConnection);
}

void DiagnosticsCenter::recordOnboardingResult(DiagnosticOperation operation, DiagnosticOutcome outcome)
{
    // Here the outcome is part of the key, so a failed step that later succeeds gives two events.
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
    // Checked before the event is built, because makeEvent may store a new identifier. There is no
    // session key, so repeated failures are each handed over.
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
    // The same gate as for failures, since a permission result claims no session key either.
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
    // The engine is part of the key: using one engine, then another, then the first again gives
    // two events. The duration and model version are those of the first use.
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

// Can be called on each progress update; the session keys filter out the repeats. At 0.6 the 25
// and 50 milestones are recorded and 75 is passed over; a jump straight to 0.8 records all three.
void DiagnosticsCenter::recordModelDownloadProgress(DiagnosticEngine model, DiagnosticFeature feature,
                                                    const std::optional<QString> &modelVersion, double fraction)
{
    for (const int milestone : downloadProgressMilestones) {
        // Written as a negated comparison so that a fraction that is not a number passes no
        // milestone.
        if (!(fraction >= milestone / 100.0))
            continue;
        // The key leaves out the model version, so two versions of one model share their
        // milestones within a session.
        if (!claimSessionSignal(QStringLiteral("progress:%1:%2").arg(rawValue(model)).arg(milestone)))
            continue;
        DiagnosticEvent event = makeEvent(DiagnosticEventName::ModelDownloadProgress);
        event.feature = feature;
        event.operation = DiagnosticOperation::ModelDownload;
        event.modelID = model;
        event.modelVersion = modelVersion;
        // These milestones describe a download still under way, so the model is never reported as
        // installed.
        event.modelInstalled = false;
        hand(std::move(event));
    }
}

void DiagnosticsCenter::recordModelEvent(const DiagnosticModelEvent &model)
{
    // Consent and configuration are the only limits here; a repeated model event is handed over
    // again.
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
    // Reached only for a value outside the enumeration. Without a default case, compilers can warn
    // when a new status has no text.
    return {};
}

QString erasureStatusText(DiagnosticsCenter::ErasureStatus status)
{
    using Status = DiagnosticsCenter::ErasureStatus;
    switch (status) {
    case Status::Idle:
        return {};
    case Status::Pending:
    // Shares its text with Pending because the retry loop switches between the two on each
    // attempt, and the line in the settings should not flicker.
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
