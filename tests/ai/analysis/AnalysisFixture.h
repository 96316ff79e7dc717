#pragma once

#include "ai/analysis/NoteAnalysis.h"
#include "ai/engine/SystemModel.h"
#include "ai/jobs/MLJobQueue.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/ai/engine/ScriptedModel.h"
#include "tests/support/RecordingDiagnostics.h"

#include <QTemporaryDir>

#include <chrono>

namespace talvor::test {

// What a text feature asks of the program, for tests: the stored engine choice, a scripted
// local model, the desktop's system model (none), a job queue and recorded diagnostics.
struct ModelServices {
    QTemporaryDir folder;
    UserDefaults defaults{folder.path() + QStringLiteral("/defaults.json")};
    ScriptedModel model;
    SystemModel system;
    MLJobQueue jobs{std::chrono::seconds(10)};
    RecordingDiagnostics diagnostics;

    explicit ModelServices(const QString &engine) { (void)defaults.set(QStringLiteral("textAIEngine"), DefaultsValue(engine)); }
    AnalysisServices analysis() { return AnalysisServices{&defaults, &model, &system, &jobs, &diagnostics}; }
};

} // namespace talvor::test
