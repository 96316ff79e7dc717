#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

namespace talvor {

// A one-shot wait measured on an injected clock: `action` runs once the clock reaches the
// deadline. A timer looks when the deadline should have come; a caller that moved the clock
// (a test) calls fireIfDue at once. Starting again replaces the deadline; stopping forgets it.
class ClockDeadline : public QObject {
    Q_OBJECT

public:
    ClockDeadline(const Clock &clock, std::function<void()> action, QObject *parent = nullptr);

    void start(double seconds);
    void stop();
    bool isPending() const { return m_due.has_value(); }
    // Runs the action when the deadline has passed.
    void fireIfDue();

private:
    const Clock &m_clock;
    std::function<void()> m_action;
    std::optional<Date> m_due;
    QTimer m_timer;
};

} // namespace talvor
