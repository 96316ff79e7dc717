#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace talvor {

// When planning sync passes are due: one 0.5 s after the last request (requests less than
// that apart coalesce into it) and the loop's next pass. Both are instants on a clock that
// does not jump; a timer wakes the owner when the first is due, and a caller that moved the
// clock may call fireDue at once. Main thread.
class PlanningPassTimer : public QObject {
    Q_OBJECT

public:
    static constexpr double requestDelaySeconds = 0.5;
    static constexpr double loopPeriodSeconds = 120;

    // `clock` outlives the timer.
    PlanningPassTimer(const Clock &clock, std::function<void()> requestDue, std::function<void()> loopDue,
                      QObject *parent = nullptr);

    // The request is due in 0.5 s, in place of any earlier one.
    void request();
    // The loop's next pass is due in `seconds`.
    void scheduleLoop(double seconds);

    // Runs the request and then the loop when they are due; each runs once per schedule.
    void fireDue();

private:
    void arm();

    const Clock &m_clock;
    std::function<void()> m_requestDue;
    std::function<void()> m_loopDue;
    std::optional<Date> m_requestAt;
    std::optional<Date> m_loopAt;
    QTimer m_timer;
};

} // namespace talvor
