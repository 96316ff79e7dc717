/*
 * Filters the application's events for the first accepted paint, then posts an event to itself so
 * that the callback runs from the event loop, after that paint. The optional deadline leads to the
 * same finish(), which runs the callback at most once and schedules the object's deletion. The
 * probe is one use of this: its callback prints a timestamp and ends the loop.
 */
#include "platform/desktop/FirstPaintWatch.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace talvor {
namespace {

QEvent::Type paintEnded()
{
    // Registered once per process, so that the sender and event() compare the same number.
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

} // namespace

bool FirstPaintWatch::probeIfAsked(Shows shows)
{
    // The application object must exist already: the watch filters its events and has it as
    // parent.
    if (!std::getenv(probeVariable) || !qApp)
        return false;
    new FirstPaintWatch(std::move(shows), [] {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }, -1, nullptr, Turn::BeforeQueued);
    return true;
}

FirstPaintWatch::FirstPaintWatch(Shows shows, std::function<void()> then, int deadlineMilliseconds, QObject *parent, Turn turn)
    : QObject(parent ? parent : qApp), m_shows(std::move(shows)), m_then(std::move(then)), m_turn(turn)
{
    qApp->installEventFilter(this);
    if (deadlineMilliseconds >= 0) {
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, &FirstPaintWatch::finish);
        m_deadline.start(deadlineMilliseconds);
    }
}

bool FirstPaintWatch::eventFilter(QObject *watched, QEvent *event)
{
    // Once m_seen is set, further paints post nothing while the first posted event is still
    // queued.
    if (!m_seen && event->type() == QEvent::Paint && watched->isWidgetType() && m_shows(*static_cast<QWidget *>(watched))) {
        m_seen = true;
        // The paint under way ends, and the window's contents are flushed, before the event
        // loop takes a posted event again; one of a higher priority goes before those posted
        // earlier.
        QCoreApplication::postEvent(this, new QEvent(paintEnded()),
                                    m_turn == Turn::BeforeQueued ? Qt::HighEventPriority : Qt::NormalEventPriority);
    }
    return false;
}

bool FirstPaintWatch::event(QEvent *event)
{
    if (event->type() != paintEnded())
        return QObject::event(event);
    finish();
    return true;
}

void FirstPaintWatch::finish()
{
    if (!m_then)
        return;
    qApp->removeEventFilter(this);
    m_deadline.stop();
    // Moved out and cleared before the call, so that a timeout or posted event handled while the
    // callback runs, in a nested event loop for instance, finds nothing left to do.
    const std::function<void()> then = std::move(m_then);
    m_then = nullptr;
    deleteLater();
    then();
}

} // namespace talvor
