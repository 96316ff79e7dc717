#pragma once

#include "planning/item/PlannedItem.h"

#include <QColor>
#include <QSet>
#include <QString>

#include <optional>

namespace talvor {

class LinksViewModel;

// A block's task focus while a task is shown in the context pane: its own block and the
// events linked to it stand out, the others are dimmed.
enum class BlockFocus { None, Linked, Dimmed };

// "none", "linked" or "dimmed": the block's accessibility identifier ends with it.
QString focusName(BlockFocus focus);

// The identities of the events the reminder `contextReminderID` links to.
QSet<QString> linkedEventIdentities(const LinksViewModel &links, const QString &contextReminderID);

// The focus of `item`: none without a task in focus or when that task links to no event; else
// linked for the task's own block and its linked events, dimmed for the rest.
BlockFocus blockFocus(const PlannedItem &item, const std::optional<QString> &contextReminderID,
                      const QSet<QString> &linkedEvents);

// How a block is drawn.
struct BlockLook {
    // The item's colour lifted to the minimum brightness.
    QColor base;
    // White text on a strong fill, else text in `base` on a light fill.
    bool whiteText = false;
    double fillOpacity = 0.42;
    // A free event: faint fill and a dashed border.
    bool dashedBorder = false;
    // Of the whole block.
    double opacity = 1;
    // Drawn with its colours desaturated (the task in focus is elsewhere).
    bool desaturated = false;
    bool operator==(const BlockLook &) const = default;
};

BlockLook blockLook(const PlannedItem &item, BlockFocus focus, bool isDragging, bool isEmphasized);

// An event marked free in its calendar.
bool isFreeEvent(const PlannedItem &item);
bool isCompletedReminder(const PlannedItem &item);

} // namespace talvor
