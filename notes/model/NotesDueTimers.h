#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

namespace talvor {

// Named waits on a clock that does not jump: each name is due at one instant and runs its
// action once when the clock reaches it; scheduling a name again replaces its wait. The clock
// decides, the timer only wakes the object to read it, so a test that moved the clock calls
// fireDue. Main thread.
class NotesDueTimers : public QObject {
    Q_OBJECT

public:
    // `clock` outlives the object.
    explicit NotesDueTimers(const Clock &clock, QObject *parent = nullptr);

    // `action` runs `seconds` from now, in place of any wait under `name`.
    void schedule(const QString &name, double seconds, std::function<void()> action);
    void cancel(const QString &name);
    bool isScheduled(const QString &name) const { return m_waits.contains(name); }

    // Runs the actions that are due, earliest first.
    void fireDue();

private:
    struct Wait {
        Date due;
        std::function<void()> action;
    };
    void arm();

    const Clock &m_clock;
    QHash<QString, Wait> m_waits;
    QTimer m_timer;
};

} // namespace talvor
