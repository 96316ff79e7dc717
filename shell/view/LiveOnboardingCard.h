#pragma once

#include "shell/model/LiveOnboardingStep.h"

#include <QWidget>

class QPushButton;

namespace talvor {

class LiveOnboarding;

// The card of one tour step: "Step 3 of 5", the step's symbol on an accent square, its title
// and text, and Skip tour, Back (from the second step on) and Next (Finish on the last step,
// the default that Return presses). 350 px wide.
class LiveOnboardingCard : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 350;

    // `tour` outlives the card.
    LiveOnboardingCard(LiveOnboarding &tour, LiveOnboardingStep step, QWidget *parent = nullptr);

    LiveOnboardingStep step() const { return m_step; }
    QPushButton *skipButton() const { return m_skip; }
    // None on the first step.
    QPushButton *backButton() const { return m_back; }
    QPushButton *nextButton() const { return m_next; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    LiveOnboarding &m_tour;
    LiveOnboardingStep m_step;
    QPushButton *m_skip;
    QPushButton *m_back = nullptr;
    QPushButton *m_next;
};

} // namespace talvor
