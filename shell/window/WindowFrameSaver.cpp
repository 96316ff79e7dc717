/*
 * Restores a window's frame when it is attached, then watches its events and stores the frame once
 * it has been still for quietSeconds, or at once when the window is closed. A move or resize notes
 * the time and starts the timer; checkSaveDue() measures the pause by the clock, and saveNow()
 * writes and clears whatever was waiting.
 */
#include "shell/window/WindowFrameSaver.h"

#include "core/TimerInterval.h"
#include "platform/defaults/UserDefaults.h"
#include "shell/window/WindowFrame.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <chrono>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;

QList<QRect> screenGeometries()
{
    QList<QRect> geometries;
    for (const QScreen *screen : QGuiApplication::screens())
        geometries.append(screen->geometry());
    return geometries;
}

bool desktopPlacesWindows()
{
    return QGuiApplication::platformName().startsWith(u"wayland"_s);
}

} // namespace

const QString WindowFrameSaver::defaultsKey = u"talvorMainWindowFrame"_s;

WindowFrameSaver::WindowFrameSaver(UserDefaults &defaults, const Clock &clock, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_clock(clock)
{
    m_wakeUp.setSingleShot(true);
    connect(&m_wakeUp, &QTimer::timeout, this, &WindowFrameSaver::checkSaveDue);
}

void WindowFrameSaver::attach(QWidget *window)
{
    if (!window || window == m_window)
        return;
    // A change still waiting for the previous window is dropped. Otherwise the timer would store
    // the new window's frame on its account.
    if (m_window) {
        m_window->removeEventFilter(this);
        m_lastChange.reset();
        m_wakeUp.stop();
    }
    m_window = window;
    restore(*window);
    window->installEventFilter(this);
}

void WindowFrameSaver::restore(QWidget &window)
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    // Without a primary screen the default size at the origin stands in, so a first start gives a
    // window of that size at (0, 0).
    const QRect available = primary ? primary->availableGeometry() : QRect(QPoint(0, 0), WindowFrame::defaultSize);
    const auto decision =
        WindowFrame::restore(m_defaults.string(defaultsKey), screenGeometries(), available, desktopPlacesWindows());
    // Events sent while the geometry is being set must not count as a change by the user and be
    // written back.
    m_restoring = true;
    switch (decision.kind) {
    case WindowFrame::Restore::Kind::KeepCurrent:
        break;
    case WindowFrame::Restore::Kind::SizeOnly:
        window.resize(decision.frame.size());
        break;
    case WindowFrame::Restore::Kind::DefaultSize:
    case WindowFrame::Restore::Kind::Apply:
        window.setGeometry(decision.frame);
        break;
    }
    m_restoring = false;
}

bool WindowFrameSaver::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            if (!m_restoring)
                frameChanged();
            break;
        // The filter sees the event before the window does, so the frame is stored even if the
        // window then refuses to close.
        case QEvent::Close:
            saveNow();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowFrameSaver::frameChanged()
{
    m_lastChange = m_clock.now();
    // Starting a running timer begins its wait anew, so a long drag leads to one write after it
    // ends.
    m_wakeUp.start(timerInterval(quietSeconds));
}

void WindowFrameSaver::checkSaveDue()
{
    if (!m_lastChange)
        return;
    // A timer that fires early by this clock is started again for the remainder instead of saving
    // too soon.
    const double left = quietSeconds - m_clock.now().secondsSince(*m_lastChange);
    if (left > 0) {
        m_wakeUp.start(timerInterval(left));
        return;
    }
    saveNow();
}

void WindowFrameSaver::saveNow()
{
    // Cleared first, so that a save on closing is not followed by a second one from the timer.
    m_lastChange.reset();
    m_wakeUp.stop();
    if (!m_window)
        return;
    // A failed write keeps the value for this run and is reported by the store itself.
    std::ignore = m_defaults.set(defaultsKey, WindowFrame::format(m_window->geometry()));
}

} // namespace talvor
