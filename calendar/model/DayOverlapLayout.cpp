#include "calendar/model/DayOverlapLayout.h"

#include <QHash>

#include <algorithm>
#include <limits>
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

// First-fit columns for one layer of one cluster, each item widened to the right over the
// columns that hold nothing overlapping it.
void assignColumns(Layer layer, double inset, double zBase, QList<LaidOutItem> &result)
{
    if (layer.empty())
        return;
    sortByStart(layer);
    std::vector<Date> columnEnds;
    QHash<QString, int> columnOf;
    for (const Placed *placed : layer) {
        const auto free = std::find_if(columnEnds.begin(), columnEnds.end(),
                                       [placed](Date end) { return end <= placed->start; });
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

    const double columnWidth = (1 - inset) / columns;
    for (const Placed *placed : layer) {
        const int column = columnOf.value(placed->id);
        int span = 1;
        for (int next = column + 1; next < columns; ++next) {
            const Layer &neighbours = members[next];
            const bool blocked = std::any_of(neighbours.begin(), neighbours.end(), [placed](const Placed *other) {
                return other->id != placed->id && other->overlaps(*placed);
            });
            if (blocked)
                break;
            ++span;
        }
        result.append({*placed->item, inset + columnWidth * column, columnWidth * span, zBase + column});
    }
}

void layoutCluster(const Layer &cluster, QList<LaidOutItem> &result)
{
    if (cluster.size() == 1) {
        result.append({*cluster.front()->item, 0, 1, 1});
        return;
    }
    // Long items that directly overlap one at least 2700 s shorter lie in the background.
    // Layers are chosen per entry, so that every entry is laid out exactly once even when
    // two entries share an id.
    Layer background;
    Layer foreground;
    for (const Placed *q : cluster) {
        const bool underShorter = std::any_of(cluster.begin(), cluster.end(), [q](const Placed *p) {
            return p->id != q->id && p->overlaps(*q) && q->duration() - p->duration() >= backgroundDurationDifference;
        });
        (underShorter ? background : foreground).push_back(q);
    }
    assignColumns(background, 0, 0, result);
    assignColumns(foreground, background.empty() ? 0 : foregroundInset, 10, result);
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
