#pragma once

#include "diagnostics/DiagnosticVocabulary.h"
#include "diagnostics/DiagnosticsConfiguration.h"

#include <QCoroTask>
#include <QObject>
#include <QUuid>

#include <optional>

namespace talvor {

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

// The one place through which the program records anonymous diagnostics. Nothing is built
// while the user has not consented or no endpoint is configured; the recorders are virtual
// so that tests of their callers can watch the calls. Main thread only.
class DiagnosticsCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)

public:
    explicit DiagnosticsCenter(std::optional<DiagnosticsConfiguration> configuration = std::nullopt,
                               QObject *parent = nullptr);

    // The instance of the program, created on first use.
    static DiagnosticsCenter &shared();

    // The user's consent in effect: off by default, and never on without a configuration.
    bool enabled() const { return m_enabled; }
    const std::optional<DiagnosticsConfiguration> &configuration() const { return m_configuration; }
    bool isConfigured() const { return m_configuration.has_value(); }
    // Replaced at every consent decision; an event built under an older value is dropped.
    QUuid consentGeneration() const { return m_consentGeneration; }

    // Applies the user's consent decision.
    void setConsent(bool requested);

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

Q_SIGNALS:
    void enabledChanged();

private:
    std::optional<DiagnosticsConfiguration> m_configuration;
    bool m_enabled = false;
    QUuid m_consentGeneration = QUuid::createUuid();
};

} // namespace talvor
