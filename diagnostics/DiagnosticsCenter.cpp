#include "diagnostics/DiagnosticsCenter.h"

#include "platform/bundle/BundleInfo.h"

namespace talvor {

// Until the event queue exists, the recorders build nothing: there is no configuration, so
// consent can never be in effect and the rule "nothing while off or unconfigured" covers
// every call.

DiagnosticsCenter::DiagnosticsCenter(std::optional<DiagnosticsConfiguration> configuration, QObject *parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
}

DiagnosticsCenter &DiagnosticsCenter::shared()
{
    static DiagnosticsCenter center(DiagnosticsConfiguration::fromBundle(BundleInfo::main()));
    return center;
}

void DiagnosticsCenter::setConsent(bool requested)
{
    m_consentGeneration = QUuid::createUuid();
    const bool enabled = requested && isConfigured();
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT enabledChanged();
}

void DiagnosticsCenter::recordFeatureUsed(DiagnosticFeature, DiagnosticOperation, DiagnosticOutcome,
                                          std::optional<double>)
{
}

void DiagnosticsCenter::recordFeatureUsedLater(DiagnosticFeature feature, DiagnosticOperation operation,
                                               DiagnosticOutcome outcome)
{
    QMetaObject::invokeMethod(
        this, [this, feature, operation, outcome] { recordFeatureUsed(feature, operation, outcome); },
        Qt::QueuedConnection);
}

void DiagnosticsCenter::recordOnboardingResult(DiagnosticOperation, DiagnosticOutcome)
{
}

void DiagnosticsCenter::recordOperationFailure(DiagnosticFeature, DiagnosticOperation, DiagnosticErrorCode,
                                               DiagnosticErrorCategory, std::optional<DiagnosticEngine>)
{
}

void DiagnosticsCenter::recordPermissionResult(DiagnosticFeature, DiagnosticOutcome, std::optional<DiagnosticErrorCode>,
                                               std::optional<DiagnosticErrorCategory>)
{
}

void DiagnosticsCenter::recordEngineSelected(DiagnosticEngine, DiagnosticFeature, DiagnosticOperation,
                                             DiagnosticOutcome, std::optional<double>, const std::optional<QString> &)
{
}

void DiagnosticsCenter::recordModelDownloadProgress(DiagnosticEngine, DiagnosticFeature,
                                                    const std::optional<QString> &, double)
{
}

void DiagnosticsCenter::recordModelEvent(const DiagnosticModelEvent &)
{
}

void DiagnosticsCenter::setActiveWorkspace(DiagnosticFeature)
{
}

void DiagnosticsCenter::closeActiveWorkspace()
{
}

void DiagnosticsCenter::startEngagementTimer()
{
}

QCoro::Task<> DiagnosticsCenter::startSession()
{
    co_return;
}

QCoro::Task<> DiagnosticsCenter::endSession()
{
    co_return;
}

} // namespace talvor
