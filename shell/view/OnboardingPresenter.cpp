/*
 * Keeps one popover in step with the tour. Changes of step or target window, newly set anchors and
 * anchors that appear or vanish lead to follow(), which compares the wanted step and place with
 * what is open and changes only what differs. m_shown holds the step whose card is up; clearing it
 * is how a close made here is told apart from one made by the user.
 */
#include "shell/view/OnboardingPresenter.h"

#include "shell/model/LiveOnboarding.h"
#include "toolkit/Popover.h"
#include "shell/view/LiveOnboardingCard.h"

#include <QEvent>

namespace talvor {

OnboardingPresenter::OnboardingPresenter(LiveOnboarding &tour, QUuid windowID, Popover &popover, QObject *parent)
    : QObject(parent), m_tour(tour), m_windowID(windowID), m_popover(popover)
{
    connect(&m_tour, &LiveOnboarding::stepChanged, this, &OnboardingPresenter::follow);
    connect(&m_tour, &LiveOnboarding::targetWindowIDChanged, this, &OnboardingPresenter::follow);
    connect(&m_popover, &Popover::dismissed, this, &OnboardingPresenter::onDismissed);
    follow();
}

void OnboardingPresenter::setAnchor(LiveOnboardingStep step, QList<QWidget *> anchors, Qt::Edge edge)
{
    Anchor anchor{{}, edge};
    for (QWidget *widget : anchors) {
        if (!widget)
            continue;
        anchor.widgets.append(widget);
        // A layout switch shows one anchor and hides another: the card moves along.
        widget->installEventFilter(this);
    }
    m_anchors.insert(step, anchor);
    follow();
}

QWidget *OnboardingPresenter::shownAnchor(const Anchor &anchor) const
{
    for (const QPointer<QWidget> &widget : anchor.widgets) {
        if (widget && widget->isVisible())
            return widget;
    }
    return nullptr;
}

void OnboardingPresenter::follow()
{
    std::optional<LiveOnboardingStep> wanted;
    if (m_tour.targetWindowID() == m_windowID)
        wanted = m_tour.step();
    if (!wanted) {
        // Reset before the close, so that a dismissed signal raised by it finds no shown step and
        // onDismissed leaves the tour alone.
        m_shown.reset();
        m_popover.close();
        return;
    }
    // A step without an entry yields an empty anchor, and its card opens centred.
    const Anchor anchor = m_anchors.value(*wanted);
    QWidget *const at = shownAnchor(anchor);
    if (m_shown == wanted && m_popover.isOpen() && m_popover.anchor() == at)
        return;
    // A new step needs a new card; when just the anchor changed, the same card is moved.
    if (m_shown != wanted || !m_popover.content())
        m_popover.setContent(new LiveOnboardingCard(m_tour, *wanted));
    m_shown = wanted;
    if (at)
        m_popover.open(at, anchor.edge);
    else
        m_popover.openCentred();
}

bool OnboardingPresenter::eventFilter(QObject *watched, QEvent *event)
{
    // Several events may queue several calls; the spare ones return early in follow(), as the card
    // is already in place.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && m_shown) {
        for (const QPointer<QWidget> &widget : m_anchors.value(*m_shown).widgets) {
            if (widget == watched) {
                // After the layout that shows or hides it has settled.
                QMetaObject::invokeMethod(this, &OnboardingPresenter::follow, Qt::QueuedConnection);
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

void OnboardingPresenter::onDismissed()
{
    const auto closed = m_shown;
    m_shown.reset();
    if (closed && m_tour.step() == closed)
        m_tour.finishLiveOnboarding();
}

} // namespace talvor
