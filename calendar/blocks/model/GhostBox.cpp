/*
 * Keeps one ghost with its opacity and the session that owns it, announcing changes through
 * signals. Delayed removals wait in a queue, each with its session and due time, and one
 * single-shot timer serves them all. When it fires, due entries are run and the timer is set for
 * the earliest one left.
 */
#include "calendar/blocks/model/GhostBox.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace talvor {

GhostBox::GhostBox(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &GhostBox::clearDue);
}

QUuid GhostBox::beginSession()
{
    m_session = QUuid::createUuid();
    Q_EMIT sessionChanged();
    setOpacity(1);
    return m_session;
}

void GhostBox::setGhost(const std::optional<CalendarGhost> &ghost)
{
    if (ghost == m_ghost)
        return;
    m_ghost = ghost;
    // Drops the duration left by an earlier moveGhost, so a newly set ghost jumps into place.
    m_transition = 0;
    Q_EMIT ghostChanged();
}

void GhostBox::moveGhost(const QRectF &rect, bool fade, int milliseconds)
{
    if (m_ghost)
        m_ghost->rect = rect;
    m_transition = milliseconds;
    Q_EMIT ghostChanged();
    if (fade)
        setOpacity(0);
}

void GhostBox::clearGhostLater(bool reduceMotion, bool shrunk, const QUuid &session)
{
    if (reduceMotion) {
        clear(session);
        return;
    }
    const double seconds = shrunk ? shrinkSeconds : landSeconds;
    m_pending.append({session, m_clock.now().addingSeconds(seconds)});
    // Restarts only for an earlier deadline: a landing (180 ms) overtakes a shrink with 250 ms
    // left, while a later one waits for clearDue to rearm.
    if (!m_timer.isActive() || m_timer.remainingTime() > int(std::ceil(seconds * 1000)))
        m_timer.start(std::chrono::milliseconds(qint64(std::ceil(seconds * 1000))));
}

void GhostBox::clearDue()
{
    const Date now = m_clock.now();
    QList<Pending> due;
    QList<Pending> waiting;
    for (const Pending &pending : std::as_const(m_pending))
        (pending.due <= now ? due : waiting).append(pending);
    // Stored before clearing, since clear emits signals and a slot may queue another removal.
    m_pending = waiting;
    for (const Pending &pending : std::as_const(due))
        clear(pending.session);
    if (!m_pending.isEmpty()) {
        const Date next = std::ranges::min(m_pending, {}, &Pending::due).due;
        m_timer.start(std::chrono::milliseconds(qint64(std::ceil(std::max(next.secondsSince(now), 0.0) * 1000))));
    }
}

void GhostBox::clear(const QUuid &session)
{
    if (session != m_session)
        return;
    setGhost(std::nullopt);
    // Undoes a fade only once the ghost is gone, so it does not reappear.
    setOpacity(1);
}

void GhostBox::setOpacity(double opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    Q_EMIT opacityChanged();
}

} // namespace talvor
