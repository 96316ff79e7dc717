#pragma once

#include "planning/item/PlannedItem.h"

#include <QList>

#include <optional>

namespace talvor {

// The horizontal place of one timed item in a day column, as fractions of the column's width,
// and its drawing order: 1 for an item alone; its column in the background layer (long items
// under much shorter ones), scaled to stay below 10 when the layer has more than ten columns;
// 10 + its column in the foreground layer.
struct LaidOutItem {
    PlannedItem item;
    double x = 0;
    double width = 1;
    double zIndex = 1;
    // The item's id once made: the layout makes it, and every view of the item reads it here
    // rather than make it again (an id is costly to make).
    mutable std::optional<QString> madeID = std::nullopt;

    // Whether the item is drawn in the foreground layer.
    bool isForeground() const;
    // `item.id()`, made at most once.
    const QString &id() const;
};

// The minimum by which a long item outlasts an overlapping one to go to the background.
inline constexpr double backgroundDurationDifference = 2700;
// The share of the column left free for the background layer when it is not empty.
inline constexpr double foregroundInset = 0.16;
// The drawing order of the foreground layer's first column.
inline constexpr double foregroundZBase = 10;

inline bool LaidOutItem::isForeground() const
{
    return zIndex >= foregroundZBase;
}

inline const QString &LaidOutItem::id() const
{
    if (!madeID)
        madeID = item.id();
    return *madeID;
}

// One entry per item, placing the timed items of one day column side by side where they
// overlap (each starts strictly before the other ends). Clusters of overlapping items come in
// the order of their first start, each with its background layer before its foreground
// layer, both by start. Items are told apart by `PlannedItem::id()`.
QList<LaidOutItem> layoutOverlaps(const QList<PlannedItem> &items);

} // namespace talvor
