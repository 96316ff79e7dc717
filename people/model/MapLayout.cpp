/*
 * Gives project members a position and the map a size, either as an org chart or as a free map;
 * projectLayout picks between them. The chart is built in three passes over one slot cursor: trees
 * from their top managers, then people caught in reporting cycles, then a row of unlinked people.
 * The order matters, as a later pass reads the positions or the cursor left by the earlier ones.
 * Sizes are taken last, once the positions are known.
 */
#include "people/model/MapLayout.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace talvor {
namespace {

constexpr double slotWidth = 150;
constexpr double leftMargin = 90;
constexpr double topY = 96;
constexpr double levelHeight = 140;
constexpr double spiralStep = 2.399963;

// The order of sortPersonIDs with one collator for a whole layout.
class NameOrder {
public:
    explicit NameOrder(const NameOf &nameOf) : m_nameOf(nameOf) { m_collator.setCaseSensitivity(Qt::CaseInsensitive); }

    void sort(QStringList &ids) const
    {
        if (ids.size() < 2)
            return;
        // Names are fetched once per id before sorting, so comparisons make no lookups. The stable
        // sort leaves people whose names compare equal in their incoming order.
        QList<std::pair<QString, QString>> named;
        named.reserve(ids.size());
        for (const QString &id : std::as_const(ids))
            named.append({m_nameOf(id), id});
        std::stable_sort(named.begin(), named.end(), [this](const auto &left, const auto &right) {
            return m_collator.compare(left.first, right.first) < 0;
        });
        for (qsizetype i = 0; i < ids.size(); ++i)
            ids[i] = named.at(i).second;
    }

private:
    const NameOf &m_nameOf;
    QCollator m_collator;
};

// Places charts one subtree at a time; one slot cursor serves the whole layout.
class OrgTreePlacer {
public:
    OrgTreePlacer(const QHash<QString, QStringList> &children, const NameOrder &order, MapLayout &layout)
        : m_children(children), m_order(order), m_layout(layout)
    {
    }

    double cursor() const { return m_cursor; }
    void advance() { m_cursor += slotWidth; }

    // Places the subtree of `root` at depth 0 with an explicit stack of open managers.
    void placeSubtree(const QString &root)
    {
        std::vector<Frame> stack;
        // slot hands the place of the node finished last to the frame above it. A root without
        // open reports is placed by this call and leaves the stack empty, so the loop is skipped.
        std::optional<double> slot = enter(root, 0, stack);
        while (!stack.empty()) {
            if (slot) {
                stack.back().take(*slot);
                slot.reset();
            }
            Frame &top = stack.back();
            if (top.next < top.reports.size()) {
                // enter may push a frame and reallocate the vector, which would leave top
                // dangling: report is a copy, and top is not used after the call.
                const QString report = top.reports.at(top.next++);
                slot = enter(report, top.depth + 1, stack);
                continue;
            }
            // A manager sits midway between the first and last report: reports at 0, 150 and 300
            // put it at 150, which write turns into x = 240.
            const double own = (top.first + top.last) / 2;
            write(top.id, own, top.depth);
            stack.pop_back();
            slot = own;
        }
    }

private:
    struct Frame {
        QString id;
        int depth = 0;
        QStringList reports;
        qsizetype next = 0;
        bool hasSlot = false;
        double first = 0;
        double last = 0;

        void take(double slot)
        {
            if (!hasSlot)
                first = slot;
            hasSlot = true;
            last = slot;
        }
    };

    // The slot of a node placed at once (a leaf or a node already taken), or none when the
    // node opened a frame for its reports.
    std::optional<double> enter(const QString &id, int depth, std::vector<Frame> &stack)
    {
        // Reached when a sibling's subtree placed this report after the list was filtered, or when
        // a link is listed twice. The position stays as it was, but a slot is used up.
        if (m_visited.contains(id)) {
            const double slot = m_cursor;
            advance();
            return slot;
        }
        // Marking the node before filtering its reports is what ends cycles. With A over B and B
        // over A, B finds A marked, has no reports left and becomes a leaf.
        m_visited.insert(id);
        QStringList reports = m_children.value(id);
        m_order.sort(reports);
        reports.removeIf([this](const QString &report) { return m_visited.contains(report); });
        if (reports.isEmpty()) {
            const double slot = m_cursor;
            advance();
            write(id, slot, depth);
            return slot;
        }
        stack.push_back(Frame{id, depth, reports});
        return std::nullopt;
    }

    void write(const QString &id, double slot, int depth)
    {
        m_layout.positions.insert(id, QPointF(leftMargin + slot, topY + levelHeight * depth));
    }

    const QHash<QString, QStringList> &m_children;
    const NameOrder &m_order;
    MapLayout &m_layout;
    QSet<QString> m_visited;
    double m_cursor = 0;
};

double largest(const MapLayout &layout, double (QPointF::*coordinate)() const)
{
    // The optional keeps a negative maximum negative; the fallback 0 is for an empty layout alone.
    std::optional<double> result;
    for (const QPointF &point : layout.positions)
        result = std::max(result.value_or((point.*coordinate)()), (point.*coordinate)());
    return result.value_or(0);
}

} // namespace

void sortPersonIDs(QStringList &ids, const NameOf &nameOf)
{
    NameOrder(nameOf).sort(ids);
}

MapLayout orgTreeLayout(const QStringList &members, const QList<PersonLink> &links, const NameOf &nameOf)
{
    const QSet<QString> memberSet(members.cbegin(), members.cend());
    QHash<QString, QStringList> children;
    QSet<QString> hasManager;
    QSet<QString> hasReports;
    for (const PersonLink &link : links) {
        if (link.kind != LinkKind::Reports || !memberSet.contains(link.a) || !memberSet.contains(link.b))
            continue;
        children[link.a].append(link.b);
        hasManager.insert(link.b);
        hasReports.insert(link.a);
    }
    const NameOrder order(nameOf);
    const auto membersWhere = [&](const auto &keep) {
        QStringList ids;
        for (const QString &id : members)
            if (keep(id))
                ids.append(id);
        order.sort(ids);
        return ids;
    };

    MapLayout layout;
    OrgTreePlacer placer(children, order, layout);
    const QStringList roots =
        membersWhere([&](const QString &id) { return hasReports.contains(id) && !hasManager.contains(id); });
    for (const QString &root : roots)
        placer.placeSubtree(root);
    // People reachable only through a cycle of reporting links.
    const QStringList inCycles = membersWhere([&](const QString &id) {
        return !layout.positions.contains(id) && (hasManager.contains(id) || hasReports.contains(id));
    });
    // Placing one person can place the rest of the cycle, so positions are checked again. The
    // first by name ends up on the top level.
    for (const QString &id : inCycles)
        if (!layout.positions.contains(id))
            placer.placeSubtree(id);

    const QStringList unlinked =
        membersWhere([&](const QString &id) { return !hasManager.contains(id) && !hasReports.contains(id); });
    // Unlinked people go one level below the deepest chart and carry on at the cursor, to its
    // right. After one manager with three leaves the row has y = 236 + 140 = 376 and starts at x =
    // 450 + 90 = 540.
    const double rowY = layout.positions.isEmpty() ? topY + levelHeight : largest(layout, &QPointF::y) + levelHeight;
    for (const QString &id : unlinked) {
        layout.positions.insert(id, QPointF(placer.cursor() + leftMargin, rowY));
        placer.advance();
    }
    layout.width = std::max(1000.0, largest(layout, &QPointF::x) + 90 + 120);
    layout.height = std::max(680.0, largest(layout, &QPointF::y) + 160);
    return layout;
}

MapLayout freeMapLayout(const QStringList &members, const QMap<QString, QPointF> &positions)
{
    MapLayout layout;
    // Counts members without a stored position, not all members. The first lands at (846, 550),
    // and the radius grows by 30 for each next one. Storing a position for one of them moves the
    // later ones a step back along the spiral.
    int spiral = 0;
    for (const QString &id : members) {
        if (const auto stored = positions.constFind(id); stored != positions.cend()) {
            layout.positions.insert(id, *stored);
            continue;
        }
        const double angle = spiral * spiralStep;
        const double radius = 46 + 30 * spiral;
        layout.positions.insert(id, QPointF(800 + radius * std::cos(angle), 550 + radius * std::sin(angle)));
        ++spiral;
    }
    if (members.isEmpty()) {
        layout.width = 1800;
        layout.height = 1300;
        return layout;
    }
    layout.width = std::max(1600.0, largest(layout, &QPointF::x) + 200);
    layout.height = std::max(1100.0, largest(layout, &QPointF::y) + 200);
    return layout;
}

MapLayout projectLayout(const PeopleProject &project, const NameOf &nameOf)
{
    // The tree ignores stored positions, and the free map does not need names.
    return project.layoutTree ? orgTreeLayout(project.members, project.links, nameOf)
                              : freeMapLayout(project.members, project.positions);
}

} // namespace talvor
