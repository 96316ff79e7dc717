/*
 * Keeps a reminder's ID in a set from before its move starts until the move has finished, which
 * turns down a second move in between.
 */
#include "reminders/board/model/BoardMoveGate.h"

namespace talvor {

bool BoardMoveGate::begin(const QString &externalID)
{
    if (m_moving.contains(externalID))
        return false;
    m_moving.insert(externalID);
    return true;
}

void BoardMoveGate::end(const QString &externalID)
{
    m_moving.remove(externalID);
}

// The parameters are taken by value so that the coroutine itself keeps the gate, the ID and the
// callable alive across the wait.
QCoro::Task<bool> BoardMoveGate::run(std::shared_ptr<BoardMoveGate> gate, QString externalID, Move move)
{
    if (!gate->begin(externalID))
        co_return false;
    QCoro::Task<bool> moving = move();
    const bool moved = co_await moving;
    gate->end(externalID);
    co_return moved;
}

} // namespace talvor
