#pragma once

#include "toolkit/Popover.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QSlider;

namespace talvor {

class PomodoroTimer;
class ToolBarButton;

// The focus timer's control in the window toolbar: a toolbar button ("timer", or
// "timer.circle.fill" with the time left as its tooltip while a countdown runs or is paused)
// that opens a popover. Without a countdown the popover picks a length (presets of 10 to 60
// minutes, a slider of 5 to 120 in steps of 5, 30 at first) and starts it; with one it shows
// the progress ring and the time left, and pauses, resumes or stops it. The chosen length
// lives as long as the control.
class FocusControl : public QWidget {
    Q_OBJECT

public:
    static constexpr int defaultMinutes = 30;

    // `timer` outlives the control; the popover covers `popoverHost` while open (the window's
    // popover layer).
    FocusControl(PomodoroTimer &timer, QWidget &popoverHost, QWidget *parent = nullptr);
    // The popover goes with the control, whose forms it shows.
    ~FocusControl() override;

    // A slider value as minutes: the nearest multiple of 5, halves away from zero.
    static int minutesFromSlider(double value);

    int minutes() const { return m_minutes; }
    void setMinutes(int minutes);
    bool isCountdownActive() const;
    // The button shown now.
    ToolBarButton *button() const;
    Popover *popover() const { return m_popover; }
    void openPopover();

private:
    void followTimer();
    // Shows the chosen length in the idle form, once the current event is handled.
    void refreshIdleFormLater();
    QWidget *buildIdleForm();
    QWidget *buildActiveForm();

    PomodoroTimer &m_timer;
    QWidget &m_host;
    ToolBarButton *m_idleButton;
    ToolBarButton *m_activeButton;
    QPointer<Popover> m_popover;
    int m_minutes = defaultMinutes;
    // Which form the open popover shows.
    bool m_showsActiveForm = false;
};

} // namespace talvor
