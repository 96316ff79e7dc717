#pragma once

#include "shell/model/LiveOnboardingStep.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <optional>

namespace talvor {

class LiveOnboarding;
class Popover;

// Shows the tour's cards in one main window: a step's card opens at the first of the step's
// anchors on screen while the tour runs in this window and is at that step, or in the middle
// of the window while none is (a layout that hides them); a card closed from outside (a click
// beside it, Escape) pauses the tour, unless the tour had already moved on.
class OnboardingPresenter : public QObject {
    Q_OBJECT

public:
    // `tour` and `popover` outlive the presenter.
    OnboardingPresenter(LiveOnboarding &tour, QUuid windowID, Popover &popover, QObject *parent = nullptr);

    // The views a step's card may point at, the first one on screen taken, and the edge of it
    // the card goes to.
    void setAnchor(LiveOnboardingStep step, QList<QWidget *> anchors, Qt::Edge edge);
    // The step whose card is open in this window.
    std::optional<LiveOnboardingStep> shownStep() const { return m_shown; }

private:
    struct Anchor {
        QList<QPointer<QWidget>> widgets;
        Qt::Edge edge = Qt::BottomEdge;
    };

    bool eventFilter(QObject *watched, QEvent *event) override;
    void follow();
    // The first of the step's anchors on screen, null when none is.
    QWidget *shownAnchor(const Anchor &anchor) const;
    void onDismissed();

    LiveOnboarding &m_tour;
    QUuid m_windowID;
    Popover &m_popover;
    QHash<LiveOnboardingStep, Anchor> m_anchors;
    std::optional<LiveOnboardingStep> m_shown;
};

} // namespace talvor
