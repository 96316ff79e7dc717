#pragma once

#include "core/Clock.h"
#include "core/Date.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <optional>

namespace talvor {

// The ghost that follows a dragged block over the whole window: its frame in window
// coordinates, the item's title and colour, a second line and whether it is drawn like a
// free event.
struct CalendarGhost {
    QRectF rect;
    QString title;
    QColor color;
    QString subtitle;
    bool isFree = false;
    bool operator==(const CalendarGhost &) const = default;
};

// The ghost of one main window and the drag it belongs to. Every drag begins a session; the
// delayed clean-up of a drag removes the ghost only while its session is still the latest, so
// a newer drag is never disturbed. Waits are measured on the injected clock. Main thread only.
class GhostBox : public QObject {
    Q_OBJECT

public:
    // How long a landing and a shrinking ghost stay before they are removed.
    static constexpr double landSeconds = 0.18;
    static constexpr double shrinkSeconds = 0.28;

    // `clock` outlives the box.
    explicit GhostBox(const Clock &clock = Clock::monotonic(), QObject *parent = nullptr);

    const std::optional<CalendarGhost> &ghost() const { return m_ghost; }
    // 1 while shown normally, 0 after a fading drop.
    double opacity() const { return m_opacity; }
    QUuid session() const { return m_session; }
    // How long the overlay animates the latest change of the ghost; 0 jumps.
    int transitionMilliseconds() const { return m_transition; }

    // A new session, fully opaque again; the ghost is left alone.
    QUuid beginSession();
    // Announces only a different value.
    void setGhost(const std::optional<CalendarGhost> &ghost);
    // Moves a shown ghost (announced even without one) over `milliseconds`, fading it out
    // with `fade`.
    void moveGhost(const QRectF &rect, bool fade, int milliseconds = 0);
    // Removes the ghost once its animation has run (at once with reduced motion), unless
    // another drag began meanwhile.
    void clearGhostLater(bool reduceMotion, bool shrunk, const QUuid &session);
    // Runs the clean-ups whose time has come on the clock; the box's timer calls it.
    void clearDue();

Q_SIGNALS:
    void ghostChanged();
    void opacityChanged();
    void sessionChanged();

private:
    void setOpacity(double opacity);
    void clear(const QUuid &session);

    struct Pending {
        QUuid session;
        Date due;
    };

    const Clock &m_clock;
    std::optional<CalendarGhost> m_ghost;
    double m_opacity = 1;
    QUuid m_session = QUuid::createUuid();
    int m_transition = 0;
    QList<Pending> m_pending;
    QTimer m_timer;
};

} // namespace talvor
