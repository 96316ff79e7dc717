/*
 * Wraps one model call in a queued job and reports the result to the diagnostics. The coroutine
 * suspends while the job runs, then records use and engine with the same outcome and duration
 * before handing the answer back.
 */
#include "ai/analysis/LocalModelRequest.h"

#include "ai/jobs/MLJobQueue.h"
#include "diagnostics/DiagnosticsCenter.h"

#include <QElapsedTimer>

namespace talvor {

// The three references must stay valid until the task ends, since they are used again after the
// wait. The strings and the token are the coroutine's own copies.
QCoro::Task<std::optional<QString>> askLocalModel(LocalModel &local, MLJobQueue &jobs, DiagnosticsCenter &diagnostics,
                                                  QString system, QString input, int maxTokens, double timeoutSeconds,
                                                  CancelToken cancel)
{
    // Read before the wait, because availability may differ once the job has ended.
    const bool wasAvailable = local.isAvailable();
    // Started before the job is queued, so the recorded seconds include any wait in the queue.
    QElapsedTimer clock;
    clock.start();
    const QList<ChatTurn> turns{ChatTurn{ChatTurn::Role::User, std::move(input)}};
    LocalModel *model = &local;
    // Awaited objects are kept in named variables: GCC 12 destroys temporaries of a co_await
    // expression twice.
    QCoro::Task<std::optional<QString>> job = jobs.run(
        MLJobQueue::processingTitle(), MLJobQueue::Kind::Processing,
        [model, system, turns, maxTokens, timeoutSeconds, cancel](JobScope) {
            return model->respond(system, turns, maxTokens, timeoutSeconds, {}, cancel);
        });
    std::optional<QString> answer = co_await job;

    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    // Only the presence of an answer counts here: an empty string is still a success.
    const DiagnosticOutcome outcome = answer ? DiagnosticOutcome::Success : DiagnosticOutcome::Failure;
    diagnostics.recordFeatureUsed(DiagnosticFeature::LocalAi, DiagnosticOperation::AiRequest, outcome, seconds);
    diagnostics.recordEngineSelected(DiagnosticEngine::GemmaModel, DiagnosticFeature::LocalAi,
                                     DiagnosticOperation::AiRequest, outcome, seconds, std::nullopt);
    if (!answer && wasAvailable) {
        diagnostics.recordOperationFailure(DiagnosticFeature::LocalAi, DiagnosticOperation::AiRequest,
                                           DiagnosticErrorCode::AiRequestFailure, DiagnosticErrorCategory::Unavailable,
                                           DiagnosticEngine::GemmaModel);
    }
    co_return answer;
}

} // namespace talvor
