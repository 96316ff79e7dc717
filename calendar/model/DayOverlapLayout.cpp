#include "calendar/model/DayOverlapLayout.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace talvor {
namespace {

// An item with its times and identity read once.
struct Placed {
    const PlannedItem *item;
    Date start;
    Date end;
    QString id;

    double duration() const { return end.secondsSince(start); }
    bool overlaps(const Placed &other) const { return start < other.end && end > other.start; }
};

using Layer = std::vector<const Placed *>;

void sortByStart(Layer &layer)
{
    std::stable_sort(layer.begin(), layer.end(), [](const Placed *a, const Placed *b) { return a->start < b->start; });
}

// How a layer is drawn: its left inset, the drawing order of its first column, and the order
// it must stay below (the background stays below the foreground however many columns it has).
struct LayerPlace {
    double inset;
    double zBase;
    std::optional<double> zLimit;
};

// First-fit columns for one layer of one cluster, each item widened to the right over the
// columns that hold nothing overlapping it.
void assignColumns(Layer layer, const LayerPlace &place, QList<LaidOutItem> &result)
{
    if (layer.empty())
        return;
    sortByStart(layer);
    std::vector<Date> columnEnds;
    QHash<QString, int> columnOf;
    for (const Placed *placed : layer) {
        const auto free =
            std::find_if(columnEnds.begin(), columnEnds.end(), [placed](Date end) { return end <= placed->start; });
        int column = int(free - columnEnds.begin());
        if (free == columnEnds.end())
            columnEnds.push_back(placed->end);
        else
            *free = placed->end;
        columnOf.insert(placed->id, column);
    }
    const int columns = int(columnEnds.size());
    // The items of each column as recorded under their ids (the last record of an id wins).
    std::vector<Layer> members(columns);
    for (const Placed *placed : layer)
        members[columnOf.value(placed->id)].push_back(placed);

    const double columnWidth = (1 - place.inset) / columns;
    // Column numbers as orders, squeezed below the limit only when they would reach it.
    const double zStep =
        place.zLimit && columns > *place.zLimit - place.zBase ? (*place.zLimit - place.zBase) / columns : 1;
    for (const Placed *placed : layer) {
        const int column = columnOf.value(placed->id);
        int span = 1;
        for (int next = column + 1; next < columns; ++next) {
            // A column's items are in start order: none after the first that starts at or
            // after this item's end can overlap it.
            const Layer &neighbours = members[next];
            bool blocked = false;
            for (auto other = neighbours.begin();
                 !blocked && other != neighbours.end() && (*other)->start < placed->end; ++other)
                blocked = (*other)->id != placed->id && (*other)->overlaps(*placed);
            if (blocked)
                break;
            ++span;
        }
        result.append({*placed->item, place.inset + columnWidth * column, columnWidth * span,
                       place.zBase + zStep * column, placed->id});
    }
}

// Whether `q` directly overlaps an item of the cluster at least 2700 s shorter than itself.
// The cluster is in start order, and an item that overlaps `q` starts less than the longest
// duration before `q` does: only that stretch of the cluster is looked at.
bool liesUnderShorter(const Placed *q, const Layer &cluster, double longestDuration)
{
    const Date earliest = q->start.addingSeconds(-longestDuration - 1);
    auto candidate = std::partition_point(cluster.begin(), cluster.end(),
                                          [earliest](const Placed *p) { return p->start <= earliest; });
    for (; candidate != cluster.end() && (*candidate)->start < q->end; ++candidate) {
        const Placed *p = *candidate;
        if (p->id != q->id && p->overlaps(*q) && q->duration() - p->duration() >= backgroundDurationDifference)
            return true;
    }
    return false;
}

void layoutCluster(const Layer &cluster, QList<LaidOutItem> &result)
{
    if (cluster.size() == 1) {
        result.append({*cluster.front()->item, 0, 1, 1, cluster.front()->id});
        return;
    }
    double longestDuration = 0;
    for (const Placed *placed : cluster)
        longestDuration = std::max(longestDuration, placed->duration());
    // Layers are chosen per entry, so that every entry is laid out exactly once even when
    // two entries share an id.
    Layer background;
    Layer foreground;
    for (const Placed *q : cluster)
        (liesUnderShorter(q, cluster, longestDuration) ? background : foreground).push_back(q);
    assignColumns(background, {0, 0, foregroundZBase}, result);
    assignColumns(foreground, {background.empty() ? 0 : foregroundInset, foregroundZBase, std::nullopt}, result);
}

} // namespace

QList<LaidOutItem> layoutOverlaps(const QList<PlannedItem> &items)
{
    std::vector<Placed> placed;
    placed.reserve(items.size());
    for (const PlannedItem &item : items)
        placed.push_back({&item, item.start(), item.end(), item.id()});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.start < b.start; });

    QList<LaidOutItem> result;
    result.reserve(items.size());
    Layer cluster;
    Date clusterEnd(-std::numeric_limits<double>::infinity());
    for (const Placed &entry : placed) {
        if (entry.start < clusterEnd) {
            cluster.push_back(&entry);
            clusterEnd = std::max(clusterEnd, entry.end);
            continue;
        }
        if (!cluster.empty())
            layoutCluster(cluster, result);
        cluster = {&entry};
        clusterEnd = entry.end;
    }
    if (!cluster.empty())
        layoutCluster(cluster, result);
    return result;
}

} // namespace talvor
