#pragma once

#include <QCoro/QCoroTask>

namespace talvor {

class AppEnvironment;

// The start sequence of the program over its environment: the note intake's bus name, the
// sync account, the diagnostics session and the pending invitations first, then the upkeep of
// local files, the links and the notes; with access the planning journal, the models,
// interrupted restores and drafts, the widget's commands and the observers, and last the
// planning layer. Without access only the widget's commands (each refused) and the observers;
// a later grant brings up the rest. Part of the environment; main thread only.
class AppStart {
public:
    explicit AppStart(AppEnvironment &environment);

    // Each may run more than once on one environment; the observers are installed once.
    // The start of every main window: reads access, never asks for it.
    QCoro::Task<> start();
    // The start after the user chose to give access: asks for it, then goes on as `start`.
    QCoro::Task<> startRequestingAccess();
    // The catch-up when a main window becomes active again: when access was granted since the
    // last look, the program comes alive as a start with access would.
    QCoro::Task<> reloadAll();
    // Upkeep of local files at each start: the prune of set-aside damaged files runs off the
    // main thread and is not waited for.
    QCoro::Task<> startMaintenance();

private:
    // The access decision as diagnostics, when the user consented to them.
    void recordAccessDiagnostics();
    QCoro::Task<> startHead();
    QCoro::Task<> finishStart();
    // Marks the link store's transcript notes, loads the notes model and starts its sync loop.
    QCoro::Task<> startNotes();
    // What a start with access brings up, and the catch-up after a late grant.
    QCoro::Task<> comeAliveWithAccess();
    // Brings the planning layer up once both accesses are granted; later calls do nothing.
    QCoro::Task<> startPlanning();
    // Loads the contacts the user already allowed, then asks the planning layer for a pass.
    QCoro::Task<> loadContactsForPlanning();

    AppEnvironment &m_environment;
};

} // namespace talvor
