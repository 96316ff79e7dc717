/*
 * Turns the pointer's press, moves and release into one outcome: release reads the drag flag that
 * move set, then clears both press and drag.
 */
#include "reminders/sidebar/model/ListHeaderDrag.h"

namespace talvor {

std::optional<QString> ListHeaderDrag::target(const std::optional<QString> &under) const
{
    if (!under || under == m_listID)
        return std::nullopt;
    return under;
}

std::optional<QString> ListHeaderDrag::move(QPointF at, const std::optional<QString> &under)
{
    if (!m_pressAt || !m_listID)
        return std::nullopt;
    // From the press, an offset of (3, 2) gives 5 and stays a click; (3, 3) gives 6 and drags.
    // Once dragging, coming back near the press point does not cancel it.
    if (!m_dragging && (at - *m_pressAt).manhattanLength() < reorderDistance)
        return std::nullopt;
    m_dragging = true;
    return target(under);
}

ListHeaderDrag::Release ListHeaderDrag::release(const std::optional<QString> &under)
{
    if (!m_pressAt)
        return {};
    m_pressAt.reset();
    if (!m_dragging)
        return {Release::Kind::Toggle, {}};
    m_dragging = false;
    const std::optional<QString> onto = target(under);
    if (!onto || !m_listID)
        return {};
    return {Release::Kind::Move, *onto};
}

} // namespace talvor
