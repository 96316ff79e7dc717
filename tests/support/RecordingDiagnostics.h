/*
 * Turns the overridden DiagnosticsCenter calls into lines of text in one list, with rawValue()
 * giving the words for the enum values. The overrides do not pass the call on to the base class,
 * so writing the line is all they do. A test lets its code act and then takes the lines with
 * ran(), which first delivers queued calls and leaves the list empty for the next step.
 */
#pragma once

#include "diagnostics/DiagnosticsCenter.h"

#include <QCoreApplication>
#include <QStringList>

#include <utility>

namespace talvor::test {

// A diagnostics center that writes down every call, e.g. "feature settings/settings_change/success"
// or "screen notes", so that tests of its callers can compare the list.
class RecordingDiagnostics : public DiagnosticsCenter {
public:
    using DiagnosticsCenter::DiagnosticsCenter;

    // Notes that a duration was given but not its value, which would differ from run to run: 1.5
    // seconds gives "feature settings/settings_change/success timed".
    void recordFeatureUsed(DiagnosticFeature feature, DiagnosticOperation operation, DiagnosticOutcome outcome,
                           std::optional<double> durationSeconds) override
    {
        calls.append(QStringLiteral("feature %1/%2/%3%4")
                         .arg(rawValue(feature), rawValue(operation), rawValue(outcome),
                              durationSeconds ? QStringLiteral(" timed") : QString()));
    }
    void recordOnboardingResult(DiagnosticOperation operation, DiagnosticOutcome outcome) override
    {
        calls.append(QStringLiteral("onboarding %1/%2").arg(rawValue(operation), rawValue(outcome)));
    }
    // The engine is a fifth part, with its own slash, only when there is one; otherwise the line
    // ends after the category.
    void recordOperationFailure(DiagnosticFeature feature, DiagnosticOperation operation, DiagnosticErrorCode code,
                                DiagnosticErrorCategory category, std::optional<DiagnosticEngine> engine) override
    {
        calls.append(QStringLiteral("failure %1/%2/%3/%4%5")
                         .arg(rawValue(feature), rawValue(operation), rawValue(code), rawValue(category),
                              engine ? QLatin1Char('/') + rawValue(*engine) : QString()));
    }
    // Code and category each bring their own slash, so a result with neither is just "permission"
    // with the feature and outcome.
    void recordPermissionResult(DiagnosticFeature feature, DiagnosticOutcome outcome,
                                std::optional<DiagnosticErrorCode> code,
                                std::optional<DiagnosticErrorCategory> category) override
    {
        calls.append(QStringLiteral("permission %1/%2%3%4")
                         .arg(rawValue(feature), rawValue(outcome),
                              code ? QLatin1Char('/') + rawValue(*code) : QString(),
                              category ? QLatin1Char('/') + rawValue(*category) : QString()));
    }
    // e.g. "engine GemmaModel local_ai/capture_parse/success timed"
    void recordEngineSelected(DiagnosticEngine engine, DiagnosticFeature feature, DiagnosticOperation operation,
                              DiagnosticOutcome outcome, std::optional<double> durationSeconds,
                              const std::optional<QString> &modelVersion) override
    {
        // The model version comes last, after the mark for the duration: version "2.0" ends the
        // line with "success timed 2.0".
        calls.append(QStringLiteral("engine %1 %2/%3/%4%5%6")
                         .arg(rawValue(engine), rawValue(feature), rawValue(operation), rawValue(outcome),
                              durationSeconds ? QStringLiteral(" timed") : QString(),
                              modelVersion ? QLatin1Char(' ') + *modelVersion : QString()));
    }
    void recordModelDownloadProgress(DiagnosticEngine model, DiagnosticFeature feature,
                                     const std::optional<QString> &modelVersion, double fraction) override
    {
        // The first arg() call fills %1 to %3 together and leaves %4 to the number, which is
        // written in its short form: 0.5 as "0.5" and 1.0 as "1". A missing version leaves its
        // part empty, so two slashes meet.
        calls.append(QStringLiteral("progress %1/%2/%3/%4")
                         .arg(rawValue(model), rawValue(feature), modelVersion.value_or(QString()))
                         .arg(fraction));
    }
    // e.g. "model model_download_result GemmaModel/2.0 model_download failure MODEL_CHECKSUM_MISMATCH/integrity"
    void recordModelEvent(const DiagnosticModelEvent &event) override
    {
        // A missing version or outcome is written as "-", so the words after it keep their places,
        // while a missing error code or category adds nothing. The feature is named, at the very
        // end, only when it is not LocalAi.
        calls.append(QStringLiteral("model %1 %2/%3 %4 %5%6%7")
                         .arg(rawValue(event.name), rawValue(event.model), event.modelVersion.value_or(QStringLiteral("-")),
                              rawValue(event.operation), event.outcome ? rawValue(*event.outcome) : QStringLiteral("-"),
                              event.errorCode ? QLatin1Char(' ') + rawValue(*event.errorCode) : QString(),
                              event.errorCategory ? QLatin1Char('/') + rawValue(*event.errorCategory) : QString())
                     + (event.modelInstalled ? QStringLiteral(" installed") : QString())
                     + (event.feature == DiagnosticFeature::LocalAi ? QString() : QLatin1Char(' ') + rawValue(event.feature)));
    }
    void setActiveWorkspace(DiagnosticFeature feature) override { calls.append(QStringLiteral("screen ") + rawValue(feature)); }
    void closeActiveWorkspace() override { calls.append(QStringLiteral("close screen")); }
    void startEngagementTimer() override { calls.append(QStringLiteral("engagement")); }
    // A QCoro task runs at once up to its first suspension, and there is none here, so the line is
    // in the list when the call returns, awaited or not. The same holds for endSession().
    QCoro::Task<> startSession() override
    {
        calls.append(QStringLiteral("start session"));
        co_return;
    }
    QCoro::Task<> endSession() override
    {
        calls.append(QStringLiteral("end session"));
        co_return;
    }

    // The calls made so far, including those queued for the event loop; the list starts anew.
    QStringList ran()
    {
        // A null receiver means all objects of this thread. Only queued calls are delivered;
        // timers and other kinds of event wait for the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        return std::exchange(calls, {});
    }

    // Open to tests that want to look without delivering queued calls or emptying the list.
    QStringList calls;
};

} // namespace talvor::test
