#pragma once

#include "shell/state/LiveOnboardingStep.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace talvor {

class LiveOnboarding;
class Popover;

// Shows the tour's cards in one main window: a step's card opens at the step's anchor while
// the tour runs in this window and is at that step; a card closed from outside (a click
// beside it, Escape) pauses the tour, unless the tour had already moved on.
class OnboardingPresenter : public QObject {
    Q_OBJECT

public:
    // `tour` and `popover` outlive the presenter.
    OnboardingPresenter(LiveOnboarding &tour, QUuid windowID, Popover &popover, QObject *parent = nullptr);

    // The view a step's card points at, and the edge of it the arrow points to.
    void setAnchor(LiveOnboardingStep step, QWidget *anchor, Qt::Edge arrowEdge);
    // The step whose card is open in this window.
    std::optional<LiveOnboardingStep> shownStep() const { return m_shown; }

private:
    struct Anchor {
        QPointer<QWidget> widget;
        Qt::Edge edge = Qt::BottomEdge;
    };

    void follow();
    void onDismissed();

    LiveOnboarding &m_tour;
    QUuid m_windowID;
    Popover &m_popover;
    QHash<LiveOnboardingStep, Anchor> m_anchors;
    std::optional<LiveOnboardingStep> m_shown;
};

} // namespace talvor
