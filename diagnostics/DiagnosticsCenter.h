#pragma once

#include "core/Clock.h"
#include "diagnostics/DiagnosticEvent.h"
#include "diagnostics/DiagnosticVocabulary.h"
#include "diagnostics/DiagnosticsConfiguration.h"
#include "diagnostics/DiagnosticsUploadQueue.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace talvor {

class DiagnosticsDiskQueue;
class DiagnosticsPrivacyStore;
class DiagnosticsSession;
class DiagnosticsUploading;
class UserDefaults;

// One event of a local model's download, verification or removal.
struct DiagnosticModelEvent {
    DiagnosticEventName name = DiagnosticEventName::ModelDownloadStarted;
    DiagnosticFeature feature = DiagnosticFeature::LocalAi;
    DiagnosticOperation operation = DiagnosticOperation::ModelDownload;
    std::optional<DiagnosticOutcome> outcome;
    std::optional<DiagnosticErrorCode> errorCode;
    std::optional<DiagnosticErrorCategory> errorCategory;
    DiagnosticEngine model = DiagnosticEngine::GemmaModel;
    std::optional<QString> modelVersion;
    bool modelInstalled = false;

    bool operator==(const DiagnosticModelEvent &) const = default;
};

// How a DiagnosticsCenter keeps, sends and describes what it records.
struct DiagnosticsCenterOptions {
    // The base folder; none: "Talvor" in the user's data folder (no folder there: unconfigured).
    std::optional<QString> storageDirectory;
    // Where the consent and the installation identifier are kept; none keeps them for the run.
    UserDefaults *defaults = nullptr;
    // The consent assumed while the preference holds none.
    std::optional<bool> defaultConsent;
    double engagementDelaySeconds = 30;
    bool connectivityMonitoringEnabled = true;
    // None: the HTTPS uploader.
    std::shared_ptr<DiagnosticsUploading> uploader;
    double erasureRetryDelaySeconds = 30;
    const Clock *clock = nullptr;
    // The effective interface language of each event; none: the system's.
    std::function<DiagnosticAppLanguage()> language;
    // Whether a local model is installed, for the launch event; none: never.
    std::function<bool()> localModelInstalled;
};

// The one place through which the program records anonymous diagnostics. Nothing is built,
// kept or sent unless the user has consented and the deployment configured a service. Events
// wait in a bounded queue on disk and go out in batches of 16 with growing waits; an erasure
// request stays on disk until the service confirms it. The recorders are virtual so that
// tests of their callers can watch the calls. The queue and its uploads are a
// DiagnosticsUploadQueue, the running session a DiagnosticsSession. Main thread only.
class DiagnosticsCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(qint64 queuedCount READ queuedCount NOTIFY queuedCountChanged)
    Q_PROPERTY(talvor::DiagnosticsUploadQueue::ConnectionStatus connectionStatus READ connectionStatus NOTIFY
                   connectionStatusChanged)
    Q_PROPERTY(ErasureStatus erasureStatus READ erasureStatus NOTIFY erasureStatusChanged)

public:
    using ConnectionStatus = DiagnosticsUploadQueue::ConnectionStatus;
    enum class ErasureStatus { Idle, Pending, InProgress, Confirmed, SaveFailed };
    Q_ENUM(ErasureStatus)

    using Options = DiagnosticsCenterOptions;

    static constexpr int queueLimit = 200;
    static constexpr double queueRetentionSeconds = 1209600;

    // A center that keeps nothing on disk beyond the queue under the default folder and no
    // preferences: for the program's pieces in tests.
    explicit DiagnosticsCenter(std::optional<DiagnosticsConfiguration> configuration = std::nullopt,
                               QObject *parent = nullptr);
    DiagnosticsCenter(std::optional<DiagnosticsConfiguration> configuration, Options options, QObject *parent = nullptr);
    ~DiagnosticsCenter() override;

    // The instance of the program, created on first use over the bundle's configuration and
    // the standard preferences.
    static DiagnosticsCenter &shared();

    // The user's consent in effect: off by default, and never on without a configuration.
    bool enabled() const { return m_enabled; }
    qint64 queuedCount() const { return uploads().queuedCount(); }
    const QList<DiagnosticsSummaryItem> &queueSummary() const { return uploads().queueSummary(); }
    ConnectionStatus connectionStatus() const { return uploads().connectionStatus(); }
    ErasureStatus erasureStatus() const { return m_erasureStatus; }
    const std::optional<DiagnosticsConfiguration> &configuration() const { return m_configuration; }
    bool isConfigured() const { return m_configuration.has_value(); }
    const DiagnosticsPrivacyStore *privacyStore() const { return m_privacyStore.get(); }
    DiagnosticsDiskQueue &queue() { return uploads().queue(); }
    DiagnosticsUploadQueue &uploads();
    const DiagnosticsUploadQueue &uploads() const;
    // Replaced at every consent decision; an event built under an older value is dropped.
    QUuid consentGeneration() const { return m_consentGeneration; }

    // Applies the user's consent decision; a token is made when it takes effect.
    void setConsent(bool requested);
    // Brings the count, the summary and the status up to date with the queue.
    QCoro::Task<> refreshQueueStatus();
    // Admits one eligible event into the queue while diagnostics are on.
    QCoro::Task<> enqueue(DiagnosticEvent event);
    // The identifier every event carries: derived from the token, else a stored random one.
    QUuid installationID();
    // The running session's identifier, made on first use.
    QUuid sessionID();

    void startConnectivityMonitoring() { uploads().startConnectivityMonitoring(); }
    // A new network path status; a return after a known absence makes held-back events due.
    void pathUpdated(bool satisfied) { uploads().pathUpdated(satisfied); }

    // Starts an upload pass when on, configured and none runs.
    void scheduleUpload() { uploads().scheduleUpload(); }
    // Stops uploading and empties the local queue.
    QCoro::Task<> clearQueue() { return uploads().clearQueue(); }
    // Saves an erasure request, turns diagnostics off and asks the service until it confirms.
    QCoro::Task<> requestErasure();
    QCoro::Task<> resumePendingErasure();
    // The wait of the sleeping retry, for tests and the settings pane; none when none sleeps.
    std::optional<double> retryDelaySeconds() const { return uploads().retryDelaySeconds(); }
    bool isUploading() const { return uploads().isUploading(); }

    // The recording step of every builder: the event is queued only when the consent has not
    // changed since `generation`; then the status is refreshed and an upload scheduled.
    QCoro::Task<> recordIfConsentUnchanged(DiagnosticEvent event, QUuid generation);
    // Whether a recorder may record what `key` names in this session (at most 64 keys).
    bool claimSessionSignal(const QString &key);
    // An event with the common header for this installation and session.
    DiagnosticEvent makeEvent(DiagnosticEventName name);
    // Records `event` once the caller has returned, under the consent in effect now.
    void hand(DiagnosticEvent event);

    // One "feature_used" event per session and feature/operation pair.
    virtual void recordFeatureUsed(DiagnosticFeature feature, DiagnosticOperation operation,
                                   DiagnosticOutcome outcome, std::optional<double> durationSeconds = std::nullopt);
    // recordFeatureUsed, run on the center's thread once the caller has returned; nobody waits for it.
    void recordFeatureUsedLater(DiagnosticFeature feature, DiagnosticOperation operation, DiagnosticOutcome outcome);
    // One "onboarding_result" event per session and operation/outcome pair.
    virtual void recordOnboardingResult(DiagnosticOperation operation, DiagnosticOutcome outcome);
    // One "operation_result" failure event per call.
    virtual void recordOperationFailure(DiagnosticFeature feature, DiagnosticOperation operation,
                                        DiagnosticErrorCode code, DiagnosticErrorCategory category,
                                        std::optional<DiagnosticEngine> engine);
    // One "permission_result" event of the operation "permission_request" per call: the
    // outcome of an access request, with the error's code and category when it was refused.
    virtual void recordPermissionResult(DiagnosticFeature feature, DiagnosticOutcome outcome,
                                        std::optional<DiagnosticErrorCode> code,
                                        std::optional<DiagnosticErrorCategory> category);
    // One "engine_selected" event per session and feature/operation/engine.
    virtual void recordEngineSelected(DiagnosticEngine engine, DiagnosticFeature feature,
                                      DiagnosticOperation operation, DiagnosticOutcome outcome,
                                      std::optional<double> durationSeconds, const std::optional<QString> &modelVersion);
    // The 25, 50 and 75 percent milestones of a model download, once per session each.
    virtual void recordModelDownloadProgress(DiagnosticEngine model, DiagnosticFeature feature,
                                             const std::optional<QString> &modelVersion, double fraction);

    // A model event, every time it is called (no per-session limit).
    virtual void recordModelEvent(const DiagnosticModelEvent &event);

    // The screen now in use; the time spent on the previous one is recorded.
    virtual void setActiveWorkspace(DiagnosticFeature feature);
    // Stops timing the current screen and the engagement timer (the program lost focus).
    virtual void closeActiveWorkspace();
    // Counts the session as engaged after a delay of use.
    virtual void startEngagementTimer();

    virtual QCoro::Task<> startSession();
    virtual QCoro::Task<> endSession();

    // Where the effective interface language and the local model's presence come from.
    void setLanguageSource(std::function<DiagnosticAppLanguage()> language);
    void setLocalModelCheck(std::function<bool()> installed);

    bool isSessionStarted() const;
    bool isSessionEngaged() const;

Q_SIGNALS:
    void enabledChanged();
    void queuedCountChanged();
    void queueSummaryChanged();
    void connectionStatusChanged();
    void erasureStatusChanged();
    // An event reached the recording step under the consent it was built with (whether or not
    // the queue then keeps it).
    void eventRecorded(const talvor::DiagnosticEvent &event);

private:
    bool applyConsentRule(bool requested);
    // Stores `value` and notifies through `changed` only when it differs.
    template <typename T>
    void assign(T &member, T value, void (DiagnosticsCenter::*changed)());
    void setEnabled(bool enabled);
    void setErasureStatus(ErasureStatus status);
    void writeConsentPreference(bool enabled);
    Date now() const { return m_clock->now(); }
    std::optional<QString> endpointPath() const;
    QCoro::Task<> erasureTaskBody(QString token, DiagnosticsConfiguration configuration);

    Options m_options;
    const Clock *m_clock;
    ErasureStatus m_erasureStatus = ErasureStatus::Idle;
    std::unique_ptr<DiagnosticsPrivacyStore> m_privacyStore;
    bool m_erasureRunning = false;
    QUuid m_consentGeneration = QUuid::createUuid();
    bool m_enabled = false;
    std::optional<DiagnosticsConfiguration> m_configuration;
    std::shared_ptr<DiagnosticsUploading> m_uploader;
    // The preferences kept for the run when the center has no store.
    std::optional<bool> m_consentPreference;
    std::optional<QString> m_installationPreference;
    std::unique_ptr<DiagnosticsUploadQueue> m_uploads;
    std::unique_ptr<DiagnosticsSession> m_session;
};

// The settings pane's line for a status, in the interface language; empty for an idle erasure.
QString connectionStatusText(DiagnosticsCenter::ConnectionStatus status);
QString erasureStatusText(DiagnosticsCenter::ErasureStatus status);

} // namespace talvor
