#pragma once

#include "core/Clock.h"
#include "core/Date.h"
#include "preferences/AppSettings.h"
#include "shell/model/LiveOnboardingStep.h"
#include "shell/model/Workspace.h"

#include <QObject>
#include <QTimer>
#include <QUuid>

#include <optional>

namespace talvor {

class ShellHost;

// The welcome screen's start and the live tour as the application runs them: when the tour
// may start and in which main window, at which card, the pause between two cards, and how it
// is paused, skipped or completed. Progress is kept in the settings, so a paused tour resumes
// in a later run; the workspace shown before the tour comes back after it. Windows are named
// by the identity each main window makes for itself. Main thread only.
class LiveOnboarding : public QObject {
    Q_OBJECT

public:
    // The tour version the stored progress belongs to.
    static constexpr qint64 tourVersion = 2;
    // The pause between two cards.
    static constexpr double stepDelaySeconds = 0.14;

    // `host`, `settings` and `clock` outlive the object.
    LiveOnboarding(ShellHost &host, AppSettings &settings, const Clock &clock = Clock::monotonic(),
                   QObject *parent = nullptr);

    // The card on screen; none outside the tour and between two cards.
    std::optional<LiveOnboardingStep> step() const { return m_step; }
    bool presentationActive() const { return m_presentationActive; }
    std::optional<QUuid> targetWindowID() const { return m_targetWindowID; }
    std::optional<QUuid> pendingFirstRunWindowID() const { return m_pendingFirstRunWindowID; }
    std::optional<Workspace> previousWorkspace() const { return m_previousWorkspace; }

    // True while a start begun on any welcome screen runs.
    bool welcomeBootstrapInProgress() const { return m_welcomeBootstrapInProgress; }
    void setWelcomeBootstrapInProgress(bool running);
    // The main window asked to show the welcome screen again.
    std::optional<QUuid> welcomePresentationRequest() const { return m_welcomePresentationRequest; }
    void setWelcomePresentationRequest(const std::optional<QUuid> &window);

    // The welcome screen's choice. False, changing nothing, while a welcome start runs.
    bool finishWelcome(bool startTour, const QUuid &window);
    // Starts the tour in `window` when nothing modal is up; resumes at the stored card when
    // asked and the stored progress is a paused tour of this version.
    void startLiveOnboarding(bool resume, const QUuid &window);
    // Starts the tour chosen on the welcome screen once access is granted, nothing else is
    // up and the chosen window (or any, once it went away) is key.
    void startPendingFirstRunTour(const QUuid &window, bool windowIsKey);
    // A main window went away: the pending first-run tour may start in another one.
    void releaseFirstRunWindow(const QUuid &window);

    // The card's Next (Finish on the last card) and Back.
    void nextStep();
    void previousStep();
    // Closes the card and opens `step` after the pause.
    void showStep(LiveOnboardingStep step);
    // Pauses a running tour; its progress stays so that it can be resumed.
    void finishLiveOnboarding();
    // Ends the tour for good with `status` (completed or skipped).
    void endOnboarding(AppSettings::OnboardingStatus status);

    bool isIdleForOnboarding() const;
    // The user's choice, or the tour running in that window.
    bool isContextPanelVisible(const std::optional<QUuid> &window) const;

    // Whether a card waits for the end of the pause.
    bool isTransitionPending() const { return m_transitionStep.has_value(); }
    // Opens the waiting card once the pause is over on the clock. The object's timer calls it;
    // a caller that knows the clock moved may call it at once.
    void checkTransitionDue();

Q_SIGNALS:
    void stepChanged();
    void presentationActiveChanged();
    void targetWindowIDChanged();
    void welcomeBootstrapInProgressChanged();
    void welcomePresentationRequestChanged();

private:
    void setStep(std::optional<LiveOnboardingStep> step);
    void setPresentationActive(bool active);
    void setTargetWindowID(const std::optional<QUuid> &window);
    void cancelTransition();
    void endPresentation();

    ShellHost &m_host;
    AppSettings &m_settings;
    const Clock &m_clock;
    std::optional<LiveOnboardingStep> m_step;
    bool m_presentationActive = false;
    std::optional<QUuid> m_targetWindowID;
    std::optional<QUuid> m_pendingFirstRunWindowID;
    std::optional<Workspace> m_previousWorkspace;
    bool m_welcomeBootstrapInProgress = false;
    std::optional<QUuid> m_welcomePresentationRequest;
    std::optional<LiveOnboardingStep> m_transitionStep;
    Date m_transitionDue;
    QTimer m_transitionTimer;
};

} // namespace talvor
