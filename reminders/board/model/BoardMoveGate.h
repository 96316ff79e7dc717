#pragma once

#include <QSet>
#include <QString>

namespace talvor {

// The reminders with a move under way. A move between lists writes the reminder into the new
// list and then removes it from the old one, so two overlapping moves of one reminder could
// leave two copies: the board starts a move only for a reminder that has none running. Shared
// by all columns of one board. Main thread only.
class BoardMoveGate {
public:
    // Takes the reminder for a move; false while another move of it runs.
    bool begin(const QString &externalID);
    void end(const QString &externalID);
    bool isMoving(const QString &externalID) const { return m_moving.contains(externalID); }

private:
    QSet<QString> m_moving;
};

} // namespace talvor
