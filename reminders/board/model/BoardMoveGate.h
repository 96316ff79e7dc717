#pragma once

#include <QSet>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <memory>

namespace talvor {

// The reminders with a move under way. A move between lists writes the reminder into the new
// list and then removes it from the old one, so two overlapping moves of one reminder could
// leave two copies: the board starts a move only for a reminder that has none running. Shared
// by all columns, cards and card editors of one board. Main thread only.
class BoardMoveGate {
public:
    using Move = std::function<QCoro::Task<bool>()>;

    // Takes the reminder for a move; false while another move of it runs.
    bool begin(const QString &externalID);
    void end(const QString &externalID);
    bool isMoving(const QString &externalID) const { return m_moving.contains(externalID); }

    // Runs `move` unless a move of the reminder runs already (taken before the first wait);
    // whether it moved.
    static QCoro::Task<bool> run(std::shared_ptr<BoardMoveGate> gate, QString externalID, Move move);

private:
    QSet<QString> m_moving;
};

} // namespace talvor
