/*
 * Keeps one popover in line with the tour: a change of step, target window or anchor leads to
 * follow(), which opens, replaces or closes the card. m_shown records the card this class put up
 * and lets onDismissed() tell a user's dismissal from a close made here.
 */
#include "shell/views/OnboardingPresenter.h"

#include "shell/state/LiveOnboarding.h"
#include "shell/toolkit/Popover.h"
#include "shell/views/LiveOnboardingCard.h"

namespace talvor {

OnboardingPresenter::OnboardingPresenter(LiveOnboarding &tour, QUuid windowID, Popover &popover, QObject *parent)
    : QObject(parent), m_tour(tour), m_windowID(windowID), m_popover(popover)
{
    connect(&m_tour, &LiveOnboarding::stepChanged, this, &OnboardingPresenter::follow);
    connect(&m_tour, &LiveOnboarding::targetWindowIDChanged, this, &OnboardingPresenter::follow);
    connect(&m_popover, &Popover::dismissed, this, &OnboardingPresenter::onDismissed);
    follow();
}

void OnboardingPresenter::setAnchor(LiveOnboardingStep step, QWidget *anchor, Qt::Edge arrowEdge)
{
    m_anchors.insert(step, Anchor{anchor, arrowEdge});
    follow();
}

void OnboardingPresenter::follow()
{
    std::optional<LiveOnboardingStep> wanted;
    if (m_tour.targetWindowID() == m_windowID)
        wanted = m_tour.step();
    // A step without an anchor and one whose widget has been destroyed both give a null widget,
    // and so no card.
    const Anchor anchor = wanted ? m_anchors.value(*wanted) : Anchor{};
    if (!wanted || !anchor.widget) {
        // Cleared before closing, so that a dismissal reported by close() finds no step and does
        // not finish the tour.
        m_shown.reset();
        m_popover.close();
        return;
    }
    if (m_shown == wanted && m_popover.isOpen())
        return;
    m_shown = wanted;
    m_popover.setContent(new LiveOnboardingCard(m_tour, *wanted));
    m_popover.open(anchor.widget, anchor.edge);
}

void OnboardingPresenter::onDismissed()
{
    // Copied and cleared first, because finishing the tour can change its step and run follow()
    // from within that call.
    const auto closed = m_shown;
    m_shown.reset();
    if (closed && m_tour.step() == closed)
        m_tour.finishLiveOnboarding();
}

} // namespace talvor
