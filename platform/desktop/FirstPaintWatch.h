#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace talvor {

// Calls `then` once, from the event loop, when the first paint of a widget that `shows`
// accepts has ended (the window's contents have reached the screen by then), or after the
// deadline when nothing it waits for was painted by then (a window the desktop keeps hidden).
// It watches every widget of the application from its construction and goes once it called,
// or with its parent (the application when none is given).
class FirstPaintWatch : public QObject {
public:
    using Shows = std::function<bool(const QWidget &)>;

    // The variable that asks for the start benchmark's probe; without it the program runs as
    // always.
    static constexpr const char *probeVariable = "TALVOR_FIRST_PAINT_PROBE";

    // With the variable set, watches for the probe: at the first paint `shows` accepts, writes
    // "first-paint <nanoseconds>" (the monotonic clock, which every process of the machine
    // shares) to standard output as soon as that paint reached the screen, before the work
    // the paint let go, and ends the event loop. Answers whether it watches.
    static bool probeIfAsked(Shows shows);

    // When `then` runs once the paint ended: after what was queued for the event loop before
    // it ran (the work that waits for the first frame comes in the order it asked), or before
    // that, as soon as the window's contents were handed to the screen (what times the frame).
    enum class Turn { AfterQueued, BeforeQueued };

    // No deadline when `deadlineMilliseconds` is negative.
    FirstPaintWatch(Shows shows, std::function<void()> then, int deadlineMilliseconds = -1, QObject *parent = nullptr,
                    Turn turn = Turn::AfterQueued);

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    bool event(QEvent *event) override;

private:
    void finish();

    Shows m_shows;
    std::function<void()> m_then;
    QTimer m_deadline;
    Turn m_turn;
    bool m_seen = false;
};

} // namespace talvor
