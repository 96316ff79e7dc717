/*
 * Counts a session down against an end instant: start() and resume() set it from the seconds
 * remaining, tick() measures the distance to it, and pause() turns it back into seconds. m_endDate
 * is therefore set while the countdown runs and empty otherwise. The property setters signal real
 * changes but leave the ticker and the end instant alone, so the session methods have to move
 * these together.
 */
#include "shell/focus/PomodoroTimer.h"

#include "core/CheckedConversion.h"
#include "store/gateway/NotificationService.h"

#include <QCoro/QCoroTask>

#include <algorithm>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

QCoro::Task<> requestAuthorization(NotificationService &notifications)
{
    QCoro::Task<bool> asking = notifications.requestAuthorization();
    co_await asking;
}

} // namespace

PomodoroTimer::PomodoroTimer(NotificationService &notifications, std::function<void()> endSound, const Clock &clock,
                             QObject *parent)
    : QObject(parent), m_notifications(notifications), m_clock(clock), m_endSound(std::move(endSound))
{
    m_ticker.setInterval(tickMilliseconds);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &PomodoroTimer::tick);
}

void PomodoroTimer::setTotal(double seconds)
{
    if (seconds == m_total)
        return;
    m_total = seconds;
    Q_EMIT totalChanged();
}

void PomodoroTimer::setRemaining(double seconds)
{
    if (seconds == m_remaining)
        return;
    m_remaining = seconds;
    Q_EMIT remainingChanged();
}

void PomodoroTimer::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

QString PomodoroTimer::remainingText() const
{
    // Seconds that give no integer, and negative ones, show as 00:00. For example 89.6 rounds to
    // 90 and shows as 01:30, and 6000 shows as 100:00.
    const qint64 seconds = std::max<qint64>(roundedInteger(m_remaining).value_or(0), 0);
    return u"%1:%2"_s.arg(seconds / 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

double PomodoroTimer::progress() const
{
    // Written as a negation so that NaN is caught along with zero and negative totals. With a
    // total of 1500 and 375 left the result below is 0.75.
    if (!(m_total > 0))
        return 0;
    return std::clamp(1.0 - m_remaining / m_total, 0.0, 1.0);
}

double PomodoroTimer::secondsLeft() const
{
    return m_endDate ? m_endDate->secondsSince(m_clock.now()) : 0;
}

void PomodoroTimer::start(int minutes)
{
    // Not awaited: the answer decides later whether the end notification can be posted.
    requestAuthorization(m_notifications);
    // The order matters: the remaining time is copied from the new total, and startTicking()
    // derives the end instant from the remaining time.
    setTotal(std::max(minutes, 1) * 60.0);
    setRemaining(m_total);
    setRunning(true);
    startTicking();
}

void PomodoroTimer::startTicking()
{
    m_endDate = m_clock.now().addingSeconds(m_remaining);
    m_ticker.start();
}

void PomodoroTimer::tick()
{
    if (!m_running || !m_endDate)
        return;
    const double left = secondsLeft();
    if (left <= 0) {
        finish();
        return;
    }
    setRemaining(left);
}

void PomodoroTimer::pause()
{
    // A session whose end passed between two ticks has ended: it finishes with its signal
    // instead of staying paused at no time left.
    if (m_running && m_endDate && secondsLeft() <= 0) {
        finish();
        return;
    }
    setRunning(false);
    m_ticker.stop();
    // Must come before the reset below, since secondsLeft() returns 0 without an end instant and
    // the paused time would be lost.
    if (m_endDate)
        setRemaining(std::max(secondsLeft(), 0.0));
    m_endDate.reset();
}

void PomodoroTimer::resume()
{
    if (!(m_remaining > 0) || m_running)
        return;
    setRunning(true);
    startTicking();
}

void PomodoroTimer::stop()
{
    setRunning(false);
    m_ticker.stop();
    m_endDate.reset();
    setRemaining(0);
    setTotal(0);
}

void PomodoroTimer::finish()
{
    setRunning(false);
    m_ticker.stop();
    m_endDate.reset();
    // Taken before setTotal(0) wipes the length: a total of 1500 seconds is announced as 25
    // minutes.
    const qint64 minutes = roundedInteger(m_total / 60.0).value_or(0);
    setRemaining(0);
    setTotal(0);
    // The session is already cleared here, so a callback that looks at the timer sees it ended.
    if (m_endSound)
        m_endSound();
    m_notifications.scheduleFocusTimerNotification(minutes);
}

} // namespace talvor
