#pragma once

#include <QPointF>
#include <QString>

#include <optional>

namespace talvor {

// A press on a list section's header: a click opens or closes the section; moved far enough,
// it drags the list onto another list's header to put it at that list's place. The view says
// where the pointer is and which list header lies under it; this decides.
class ListHeaderDrag {
public:
    // How far the pointer moves (Manhattan length) before a press becomes a drag.
    static constexpr qreal reorderDistance = 6;

    struct Release {
        enum class Kind { Nothing, Toggle, Move };
        Kind kind = Kind::Nothing;
        // For Move: the list whose place the dragged one takes.
        QString target;
    };

    // `listID` is the section's list; the section of no list toggles but never drags.
    explicit ListHeaderDrag(std::optional<QString> listID = std::nullopt) : m_listID(std::move(listID)) {}
    void setListID(std::optional<QString> listID) { m_listID = std::move(listID); }

    void press(QPointF at) { m_pressAt = at; m_dragging = false; }
    // The list header the drag would drop on now (highlighted by the view), if any; under is
    // the list of the header under the pointer.
    std::optional<QString> move(QPointF at, const std::optional<QString> &under);
    Release release(const std::optional<QString> &under);
    bool isDragging() const { return m_dragging; }

private:
    std::optional<QString> target(const std::optional<QString> &under) const;

    std::optional<QString> m_listID;
    std::optional<QPointF> m_pressAt;
    bool m_dragging = false;
};

} // namespace talvor
