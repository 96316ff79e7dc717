#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace talvor {

class NotificationService;

// The focus timer: a session of some minutes counts down, can be paused, resumed or stopped,
// and its end plays a sound and posts a notification. The time left is always computed from
// the end instant on the clock, so late ticks never make it drift. Stores nothing. Main
// thread only.
class PomodoroTimer : public QObject {
    Q_OBJECT
    Q_PROPERTY(double total READ total WRITE setTotal NOTIFY totalChanged)
    Q_PROPERTY(double remaining READ remaining WRITE setRemaining NOTIFY remainingChanged)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    static constexpr int tickMilliseconds = 250;

    // `notifications` and `clock` outlive the timer; `endSound` plays at every session's end
    // (the desktop's sound, DesktopServices::beep, in the program).
    PomodoroTimer(NotificationService &notifications, std::function<void()> endSound,
                  const Clock &clock = Clock::system(), QObject *parent = nullptr);

    // Seconds of the session; 0 without one.
    double total() const { return m_total; }
    void setTotal(double seconds);
    // Seconds left: refreshed at every tick while running, kept while paused.
    double remaining() const { return m_remaining; }
    void setRemaining(double seconds);
    bool running() const { return m_running; }
    void setRunning(bool running);

    // "MM:SS" of the whole seconds left (halves away from zero); minutes are not capped.
    QString remainingText() const;
    // How much of the session has passed, 0 to 1; 0 without a session.
    double progress() const;
    // Whether the ticker runs.
    bool isTicking() const { return m_ticker.isActive(); }

    // A new session of `minutes` (at least 1); a session in progress ends without a signal.
    void start(int minutes);
    // Keeps the seconds left. A session whose end has passed finishes instead.
    void pause();
    // Continues a paused session.
    void resume();
    // Ends the session silently.
    void stop();
    // Refreshes the time left, and finishes the session once its end has come. The ticker
    // calls it; a caller that knows the clock moved may call it at once.
    void tick();

Q_SIGNALS:
    void totalChanged();
    void remainingChanged();
    void runningChanged();

private:
    void startTicking();
    void finish();
    double secondsLeft() const;

    NotificationService &m_notifications;
    const Clock &m_clock;
    std::function<void()> m_endSound;
    double m_total = 0;
    double m_remaining = 0;
    bool m_running = false;
    QTimer m_ticker;
    std::optional<Date> m_endDate;
};

} // namespace talvor
