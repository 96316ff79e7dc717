#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace talvor {

class UserDefaults;

// Keeps the main window's frame between launches under "talvorMainWindowFrame": restores it
// when a window is attached, checked against the screens present, and saves the window's
// frame once it has been still for 300 ms and when it closes, not at every move. One saver
// serves the program; it follows the window attached last. Main thread only.
class WindowFrameSaver : public QObject {
    Q_OBJECT

public:
    static const QString defaultsKey;
    static constexpr double quietSeconds = 0.3;

    // `defaults` and `clock` outlive the saver.
    explicit WindowFrameSaver(UserDefaults &defaults, const Clock &clock = Clock::monotonic(),
                              QObject *parent = nullptr);

    // Restores the stored frame onto the top-level `window` and follows it from now on; the
    // window followed before is let go. Attaching the followed window again does nothing.
    void attach(QWidget *window);
    QWidget *attached() const { return m_window; }

    // A move or resize waits for its quiet time.
    bool isSavePending() const { return m_lastChange.has_value(); }
    // Saves a frame whose quiet time is over on the clock. The saver's timer calls it; a
    // caller that knows the clock moved may call it at once.
    void checkSaveDue();
    // Saves the followed window's frame now, pending or not.
    void saveNow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restore(QWidget &window);
    void frameChanged();

    UserDefaults &m_defaults;
    const Clock &m_clock;
    QPointer<QWidget> m_window;
    std::optional<Date> m_lastChange;
    QTimer m_wakeUp;
    bool m_restoring = false;
};

} // namespace talvor
