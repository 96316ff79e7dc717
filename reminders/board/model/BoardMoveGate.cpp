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

} // namespace talvor
