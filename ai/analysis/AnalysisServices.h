#pragma once

namespace talvor {

class DiagnosticsCenter;
class LocalModel;
class MLJobQueue;
class SystemModel;
class UserDefaults;

// What the text features of the models ask (note analysis, capture, intake): the engine
// choice, the models, the job queue and the diagnostics.
struct AnalysisServices {
    const UserDefaults *defaults = nullptr;
    LocalModel *local = nullptr;
    SystemModel *system = nullptr;
    MLJobQueue *jobs = nullptr;
    DiagnosticsCenter *diagnostics = nullptr;

    // The program's own: the standard defaults, the shared runner, queue and diagnostics.
    static AnalysisServices standard(LocalModel &local);
};

} // namespace talvor
