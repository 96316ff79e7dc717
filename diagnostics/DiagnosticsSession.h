#pragma once

#include "core/Clock.h"
#include "diagnostics/DiagnosticVocabulary.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>

namespace talvor {

class DiagnosticsCenter;
struct DiagnosticsCenterOptions;

// The running session as diagnostics see it: its identifier, the launch and end events, the
// time spent on each screen (at most 24 dwell events), the engaged mark after a delay of use
// and the per-session signals already recorded. Records through its center, under the consent
// in effect; owned by the center. Main thread only.
class DiagnosticsSession : public QObject {
    Q_OBJECT

public:
    static constexpr int dwellEventsPerSession = 24;
    static constexpr int sessionSignalLimit = 64;

    // `options` are the center's, read on every use.
    DiagnosticsSession(DiagnosticsCenter &center, const DiagnosticsCenterOptions &options, const Clock &clock);

    bool isStarted() const { return m_sessionStarted; }
    bool isEngaged() const { return m_sessionEngaged; }
    // The running session's identifier, made on first use.
    QUuid sessionID();
    // Whether a recorder may record what `key` names in this session (at most 64 keys).
    bool claimSessionSignal(const QString &key);

    QCoro::Task<> startSession();
    QCoro::Task<> endSession();
    // The screen now in use; the time spent on the previous one is recorded.
    void setActiveWorkspace(DiagnosticFeature feature);
    // Stops timing the current screen and the engagement timer.
    void closeActiveWorkspace();
    // Counts the session as engaged after a delay of use.
    void startEngagementTimer();
    // Forgets the session (the consent was withdrawn).
    void reset();

private:
    void recordWorkspaceDwell(Date end);
    void engagementFired();

    DiagnosticsCenter &m_center;
    const DiagnosticsCenterOptions &m_options;
    const Clock &m_clock;
    QTimer m_engagementTimer;
    bool m_sessionStarted = false;
    bool m_sessionEngaged = false;
    std::optional<QUuid> m_currentSessionID;
    std::optional<DiagnosticFeature> m_activeWorkspace;
    std::optional<Date> m_activeWorkspaceSince;
    int m_workspaceDwellCount = 0;
    QSet<QString> m_sessionSignals;
};

} // namespace talvor
