/*
 * Runs many named waits on one single-shot timer, which `arm` sets for the earliest due time after
 * each change. Due actions run from `fireDue`, earliest first.
 */
#include "notes/model/NotesDueTimers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvor {

NotesDueTimers::NotesDueTimers(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &NotesDueTimers::fireDue);
}

void NotesDueTimers::schedule(const QString &name, double seconds, std::function<void()> action)
{
    m_waits.insert(name, Wait{m_clock.now().addingSeconds(seconds), std::move(action)});
    arm();
}

void NotesDueTimers::cancel(const QString &name)
{
    if (m_waits.remove(name))
        arm();
}

void NotesDueTimers::fireDue()
{
    // An action may schedule or cancel waits, so each due one is taken out before it runs.
    for (;;) {
        // Read anew on each pass, so a wait that falls due while an action runs is handled in the
        // same call.
        const Date now = m_clock.now();
        auto earliest = m_waits.end();
        for (auto it = m_waits.begin(); it != m_waits.end(); ++it) {
            if (it->due <= now && (earliest == m_waits.end() || it->due < earliest->due))
                earliest = it;
        }
        if (earliest == m_waits.end())
            break;
        std::function<void()> action = std::move(earliest->action);
        m_waits.erase(earliest);
        action();
    }
    arm();
}

void NotesDueTimers::arm()
{
    if (m_waits.isEmpty()) {
        m_timer.stop();
        return;
    }
    Date next = m_waits.begin()->due;
    for (const Wait &wait : std::as_const(m_waits))
        next = std::min(next, wait.due);
    const double seconds = std::max(0.0, next.secondsSince(m_clock.now()));
    // Rounded up, so 0.4 ms waits 1 ms rather than firing early. A wait beyond the `int` range is
    // capped; the timer then fires with nothing due and is armed again.
    m_timer.start(int(std::min(std::ceil(seconds * 1000), double(std::numeric_limits<int>::max()))));
}

} // namespace talvor
