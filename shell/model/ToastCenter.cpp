/*
 * Keeps one timed message at a time: each show replaces the toast, records when it expires and
 * restarts a single-shot timer. When the timer fires, hideExpired compares that moment with the
 * clock and either hides the toast or waits for the rest; trigger hides it early and runs the
 * chosen action.
 */
#include "shell/model/ToastCenter.h"

#include "core/TimerInterval.h"

#include <chrono>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

} // namespace

const QString ToastCenter::errorIcon = u"exclamationmark.triangle.fill"_s;
const QString ToastCenter::confirmationIcon = u"checkmark.circle.fill"_s;

ToastCenter::ToastCenter(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock), m_hideTimer(this)
{
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_hideTimer, &QTimer::timeout, this, &ToastCenter::hideExpired);
}

void ToastCenter::show(const QString &message, bool isError, const std::optional<QString> &icon)
{
    // Otherwise trigger could still run a choice that belonged to the replaced toast.
    m_actions.clear();
    const double seconds = isError ? errorSeconds : confirmationSeconds;
    m_current = Toast{QUuid::createUuid(), message, icon.value_or(isError ? errorIcon : confirmationIcon), isError, {}};
    m_hideAt = m_clock.now().addingSeconds(seconds);
    m_hideTimer.start(timerInterval(seconds));
    Q_EMIT currentChanged();
}

void ToastCenter::show(const QString &message, bool isError, QList<Action> actions)
{
    // The titles are read before the list is moved away; both keep its order, so an index means
    // the same choice in the toast and in m_actions.
    QStringList titles;
    for (const Action &action : std::as_const(actions))
        titles.append(action.title);
    m_actions = std::move(actions);
    // An empty list counts as a plain toast: an error then stays 3.5 s, not 10 s.
    const double seconds = m_actions.isEmpty() ? (isError ? errorSeconds : confirmationSeconds) : actionSeconds;
    m_current = Toast{QUuid::createUuid(), message, isError ? errorIcon : confirmationIcon, isError, titles};
    m_hideAt = m_clock.now().addingSeconds(seconds);
    m_hideTimer.start(timerInterval(seconds));
    Q_EMIT currentChanged();
}

void ToastCenter::trigger(qsizetype index)
{
    if (!m_current || index < 0 || index >= m_actions.size())
        return;
    // The action may show a toast of its own: this one goes first.
    const std::function<void()> run = m_actions.at(index).run;
    // `run` is a copy, so clearing the list does not destroy the function about to be called.
    m_actions.clear();
    m_hideTimer.stop();
    m_current.reset();
    Q_EMIT currentChanged();
    if (run)
        run();
}

void ToastCenter::hideExpired()
{
    if (!m_current)
        return;
    // A call 2 s into a 2.2 s toast finds about 0.2 s left and rearms the timer for that.
    const double left = m_hideAt.secondsSince(m_clock.now());
    if (left > 0) {
        m_hideTimer.start(timerInterval(left));
        return;
    }
    m_hideTimer.stop();
    m_current.reset();
    m_actions.clear();
    Q_EMIT currentChanged();
}

} // namespace talvor
