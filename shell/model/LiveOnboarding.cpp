/*
 * Runs the welcome choice and the guided tour as a small state machine over the settings and the
 * host. finishWelcome() records the choice, startPendingFirstRunTour() waits for the right moment,
 * and startLiveOnboarding() saves the workspace and opens the first card. Moving between cards
 * goes through showStep(), which hides the card and lets checkTransitionDue() open the next one
 * after the pause. Pausing and ending both pass through endPresentation(), but only ending changes
 * the stored status and step.
 */
#include "shell/model/LiveOnboarding.h"

#include "core/TimerInterval.h"
#include "shell/model/ShellHost.h"

#include <chrono>

namespace talvor {
namespace {

using Status = AppSettings::OnboardingStatus;

} // namespace

LiveOnboarding::LiveOnboarding(ShellHost &host, AppSettings &settings, const Clock &clock, QObject *parent)
    : QObject(parent), m_host(host), m_settings(settings), m_clock(clock)
{
    m_transitionTimer.setSingleShot(true);
    m_transitionTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_transitionTimer, &QTimer::timeout, this, &LiveOnboarding::checkTransitionDue);
}

void LiveOnboarding::setWelcomeBootstrapInProgress(bool running)
{
    if (running == m_welcomeBootstrapInProgress)
        return;
    m_welcomeBootstrapInProgress = running;
    Q_EMIT welcomeBootstrapInProgressChanged();
}

void LiveOnboarding::setWelcomePresentationRequest(const std::optional<QUuid> &window)
{
    if (window == m_welcomePresentationRequest)
        return;
    m_welcomePresentationRequest = window;
    Q_EMIT welcomePresentationRequestChanged();
}

bool LiveOnboarding::finishWelcome(bool startTour, const QUuid &window)
{
    if (m_welcomeBootstrapInProgress)
        return false;
    // The flag is still up when this returns. Until setWelcomeBootstrapInProgress(false) is
    // called, another finishWelcome() returns false and startPendingFirstRunTour() does nothing.
    setWelcomeBootstrapInProgress(true);
    m_pendingFirstRunWindowID = startTour ? std::optional(window) : std::nullopt;
    m_settings.setPendingFirstRunTour(startTour);
    m_settings.setOnboardingVersion(tourVersion);
    m_settings.setOnboardingStepIndex(0);
    if (!startTour)
        endOnboarding(Status::Skipped);
    return true;
}

void LiveOnboarding::startLiveOnboarding(bool resume, const QUuid &window)
{
    if (!isIdleForOnboarding())
        return;
    cancelTransition();
    // Has to be worked out before the settings are overwritten below: once the status is
    // InProgress and the version is current, any start would look like a paused tour.
    const bool resuming =
        resume && m_settings.onboardingStatus() == Status::InProgress && m_settings.onboardingVersion() == tourVersion;
    // Remembered before the switch to the calendar, so that endPresentation() can bring it back.
    m_previousWorkspace = m_host.workspace();
    setTargetWindowID(window);
    m_host.setSettingsShown(false);
    m_host.setWorkspace(Workspace::Calendar);
    // Announced once the tour's window and workspace are in place, so that observers see them.
    setPresentationActive(true);
    m_settings.setPendingFirstRunTour(false);
    m_pendingFirstRunWindowID.reset();
    m_settings.setOnboardingVersion(tourVersion);
    m_settings.setOnboardingStatus(Status::InProgress);
    // A stored index that matches no step falls back to the first card, as does a fresh start.
    const auto stored = resuming ? LiveOnboardingSteps::fromRawValue(m_settings.onboardingStepIndex()) : std::nullopt;
    const LiveOnboardingStep first = stored.value_or(LiveOnboardingStep::TaskLists);
    m_settings.setOnboardingStepIndex(LiveOnboardingSteps::rawValue(first));
    setStep(first);
}

void LiveOnboarding::startPendingFirstRunTour(const QUuid &window, bool windowIsKey)
{
    if (!m_settings.pendingFirstRunTour() || m_welcomeBootstrapInProgress || !m_host.scheduleAccessGranted()
        || !isIdleForOnboarding() || !windowIsKey)
        return;
    // The chosen window is kept in memory while the pending flag is in the settings. After a
    // restart, or once releaseFirstRunWindow() has cleared the identity, any key window may
    // therefore take the tour.
    if (m_pendingFirstRunWindowID && *m_pendingFirstRunWindowID != window)
        return;
    startLiveOnboarding(false, window);
}

void LiveOnboarding::releaseFirstRunWindow(const QUuid &window)
{
    if (m_pendingFirstRunWindowID == window)
        m_pendingFirstRunWindowID.reset();
}

void LiveOnboarding::nextStep()
{
    // Between two cards there is no step, so a second press during the pause is ignored and can't
    // skip a card.
    if (!m_step)
        return;
    const int position = LiveOnboardingSteps::rawValue(*m_step);
    if (position == LiveOnboardingSteps::count - 1) {
        endOnboarding(Status::Completed);
        return;
    }
    // Stored before the pause begins, so a tour interrupted during it resumes at the new card. The
    // last position was handled above, which leaves position + 1 a valid step.
    m_settings.setOnboardingStepIndex(position + 1);
    showStep(*LiveOnboardingSteps::fromRawValue(position + 1));
}

void LiveOnboarding::previousStep()
{
    if (!m_step || *m_step == LiveOnboardingStep::TaskLists)
        return;
    const int position = LiveOnboardingSteps::rawValue(*m_step);
    m_settings.setOnboardingStepIndex(position - 1);
    showStep(*LiveOnboardingSteps::fromRawValue(position - 1));
}

void LiveOnboarding::showStep(LiveOnboardingStep step)
{
    cancelTransition();
    setStep(std::nullopt);
    m_transitionStep = step;
    // The due time is kept on the clock as well as in the timer, because checkTransitionDue()
    // decides by the clock and may be called by others than the timer.
    m_transitionDue = m_clock.now().addingSeconds(stepDelaySeconds);
    m_transitionTimer.start(timerInterval(stepDelaySeconds));
}

void LiveOnboarding::checkTransitionDue()
{
    if (!m_transitionStep)
        return;
    const double left = m_transitionDue.secondsSince(m_clock.now());
    // Called too early, it waits for the rest: 0.10 seconds into a pause of 0.14, the timer is
    // started again for about 0.04.
    if (left > 0) {
        m_transitionTimer.start(timerInterval(left));
        return;
    }
    // Copied first, since cancelTransition() clears the waiting step.
    const LiveOnboardingStep step = *m_transitionStep;
    cancelTransition();
    if (m_presentationActive && m_settings.onboardingStatus() == Status::InProgress)
        setStep(step);
}

// Status and step index are left as they are, because InProgress with a stored index is what
// startLiveOnboarding() looks for when asked to resume. Without a tour in progress the call does
// nothing.
void LiveOnboarding::finishLiveOnboarding()
{
    if (m_settings.onboardingStatus() != Status::InProgress)
        return;
    cancelTransition();
    setStep(std::nullopt);
    endPresentation();
}

// Resetting the index and leaving InProgress means that a later start begins at the first card.
// Also used when the tour is declined on the welcome screen, before any presentation began.
void LiveOnboarding::endOnboarding(AppSettings::OnboardingStatus status)
{
    cancelTransition();
    setStep(std::nullopt);
    m_settings.setOnboardingStatus(status);
    m_settings.setOnboardingStepIndex(0);
    endPresentation();
}

bool LiveOnboarding::isIdleForOnboarding() const
{
    return !m_presentationActive && m_host.isIdleForOnboarding();
}

bool LiveOnboarding::isContextPanelVisible(const std::optional<QUuid> &window) const
{
    if (m_settings.contextPanelShown())
        return true;
    return m_presentationActive && m_targetWindowID == window;
}

void LiveOnboarding::setStep(std::optional<LiveOnboardingStep> step)
{
    if (step == m_step)
        return;
    m_step = step;
    Q_EMIT stepChanged();
}

void LiveOnboarding::setPresentationActive(bool active)
{
    if (active == m_presentationActive)
        return;
    m_presentationActive = active;
    Q_EMIT presentationActiveChanged();
}

void LiveOnboarding::setTargetWindowID(const std::optional<QUuid> &window)
{
    if (window == m_targetWindowID)
        return;
    m_targetWindowID = window;
    Q_EMIT targetWindowIDChanged();
}

void LiveOnboarding::cancelTransition()
{
    m_transitionTimer.stop();
    m_transitionStep.reset();
}

void LiveOnboarding::endPresentation()
{
    // Empty when no tour was running, for example after a skip on the welcome screen; the
    // workspace is then left alone. Otherwise it is restored before the presentation is announced
    // as over, so observers of that signal already see it.
    if (m_previousWorkspace) {
        m_host.setWorkspace(*m_previousWorkspace);
        m_previousWorkspace.reset();
    }
    setPresentationActive(false);
    setTargetWindowID(std::nullopt);
}

} // namespace talvor
