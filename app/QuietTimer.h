#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <QObject>
#include <QTimer>

#include <optional>

namespace talvor {

// Fires once the clock has gone `quietSeconds` without a new `restart`: a burst of restarts
// gives one `elapsed`, that long after the last of them. The clock decides, not the timer: the
// timer only wakes the object to read the clock, so a clock moved by hand fires it through
// `checkDue`. Main thread only.
class QuietTimer : public QObject {
    Q_OBJECT

public:
    QuietTimer(const Clock &clock, double quietSeconds, QObject *parent = nullptr);

    // Starts the quiet time anew from now.
    void restart();
    bool isPending() const { return m_deadline.has_value(); }
    // Sends `elapsed` when the quiet time is over on the clock, else waits for the rest of it.
    void checkDue();

Q_SIGNALS:
    void elapsed();

private:
    void arm();

    const Clock &m_clock;
    const double m_quietSeconds;
    std::optional<Date> m_deadline;
    QTimer m_wakeUp;
};

} // namespace talvor
