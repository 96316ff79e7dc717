#pragma once

#include "ai/engine/LocalModel.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace talvor {

class DiagnosticsCenter;
class MLJobQueue;

// One request of a text feature to the local model, run as an "AI processing" job: the
// answer to `input` after the system prompt, or none. Records the request's use, its engine
// and, when the model counted as available yet gave nothing, the failure.
QCoro::Task<std::optional<QString>> askLocalModel(LocalModel &local, MLJobQueue &jobs, DiagnosticsCenter &diagnostics,
                                                  QString system, QString input, int maxTokens, double timeoutSeconds,
                                                  CancelToken cancel = {});

} // namespace talvor
