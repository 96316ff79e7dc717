/*
 * Turns stored identity edges into a map from object ids to canonical ids, and spreads calendar
 * bindings over the resulting classes. The overload that takes only a state is a cache in front of
 * the one that takes decoded objects: on a miss it decodes the object records and hands them on.
 * The second overload filters the edges, joins the ends of sameObject edges by union, and then
 * translates restoredAs edges, which needs the finished alias map. Spreading the bindings works on
 * such a map alone and reads no state.
 */
#include "planning/store/IdentityAliases.h"

#include "core/TextFolding.h"
#include "planning/records/IdentityEdge.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/LastResult.h"
#include "planning/store/PlanningRecordCoding.h"
#include "planning/store/PlanningReferenceResolution.h"
#include "planning/store/SelectedRecords.h"

#include <utility>

namespace talvor {
namespace {

// Classes of reference ids joined by union, each represented by its smallest id.
class AliasClasses {
public:
    explicit AliasClasses(const QList<QString> &references)
    {
        m_parent.reserve(references.size());
        for (const QString &reference : references)
            m_parent.insert(reference, reference);
    }

    // Expects an id that was given to the constructor; another one would end at the empty string
    // that value() returns for a missing key. With parents c -> b -> a, root(c) walks to a, and
    // the second loop then stores a as the parent of both c and b, using the old parent that
    // exchange returns to continue.
    QString root(const QString &reference)
    {
        QString current = reference;
        while (m_parent.value(current) != current)
            current = m_parent.value(current);
        // Every id on the way now points at the root directly.
        for (QString step = reference; step != current;)
            step = std::exchange(m_parent[step], current);
        return current;
    }

    // The order of the calls does not change the roots: uniting b with c makes b the root, and
    // uniting a with b afterwards puts a above b, so all three end at a.
    void unite(const QString &a, const QString &b)
    {
        const QString rootA = root(a);
        const QString rootB = root(b);
        if (rootA == rootB)
            return;
        // The smaller id stays the root, so a root is the smallest id of its class.
        if (codePointLess(rootA, rootB))
            m_parent[rootB] = rootA;
        else
            m_parent[rootA] = rootB;
    }

private:
    QHash<QString, QString> m_parent;
};

} // namespace

Result<IdentityAliases, PlanningStoreError> resolveIdentityAliases(const PlanningStoreState &state)
{
    // A pass asks for the aliases of the states it loads several times, and the aliases
    // change far less often than the state.
    static LastResult<SelectedRecordsKey, IdentityAliases> last;
    // The key has to name every record type that the computation below reads; one left out could
    // change without causing a miss.
    SelectedRecordsKey records(
        state, {PlanningRecordTypes::object, PlanningRecordTypes::identityAlias, PlanningRecordTypes::restoreRedirect});
    if (std::optional<IdentityAliases> known = last.find(records))
        return std::move(*known);
    const Result<QList<PlanningObject>, PlanningStoreError> objects = decodeStoredRecords<PlanningObject>(state, PlanningRecordTypes::object);
    if (!objects)
        return Failure{objects.error()};
    Result<IdentityAliases, PlanningStoreError> aliases = resolveIdentityAliases(*objects, state);
    // Only a success is remembered, so a state that fails to decode is worked through again on
    // each call and reports its error each time.
    if (aliases)
        last.remember(std::move(records), *aliases);
    return aliases;
}

Result<IdentityAliases, PlanningStoreError> resolveIdentityAliases(const QList<PlanningObject> &objects,
                                                                   const PlanningStoreState &state)
{
    QHash<QString, QString> objectTypes;
    objectTypes.reserve(objects.size());
    for (const PlanningObject &object : objects)
        objectTypes.insert(object.referenceID, object.objectType);

    QList<PlanningExtensions::IdentityEdge> edges;
    // Both record types feed one list. From here on the kind of an edge decides its use, not the
    // record type it was stored under.
    for (const QStringView type : {PlanningRecordTypes::identityAlias, PlanningRecordTypes::restoreRedirect}) {
        const Result<QList<PlanningExtensions::IdentityEdge>, PlanningStoreError> decoded =
            decodeStoredRecords<PlanningExtensions::IdentityEdge>(state, type);
        if (!decoded)
            return Failure{decoded.error()};
        edges += *decoded;
    }
    // Only live edges between objects of exactly the edge's type count.
    edges.removeIf([&objectTypes](const PlanningExtensions::IdentityEdge &edge) {
        const auto from = objectTypes.constFind(edge.fromReferenceID);
        const auto to = objectTypes.constFind(edge.toReferenceID);
        return edge.revoked || from == objectTypes.cend() || to == objectTypes.cend() || *from != edge.objectType
               || *to != edge.objectType;
    });

    // Built from the same ids the filter checked, so both ends of each remaining edge have a
    // parent entry.
    AliasClasses classes(objectTypes.keys());
    for (const PlanningExtensions::IdentityEdge &edge : edges) {
        if (edge.kind == u"sameObject")
            classes.unite(edge.fromReferenceID, edge.toReferenceID);
    }
    IdentityAliases aliases;
    aliases.aliasMap.reserve(objectTypes.size());
    for (auto object = objectTypes.cbegin(); object != objectTypes.cend(); ++object)
        aliases.aliasMap.insert(object.key(), classes.root(object.key()));
    // Edges of different aliases collect under one canonical id: if b is an alias of a, then a
    // restoredAs x and b restoredAs y give a -> {x, y}.
    for (const PlanningExtensions::IdentityEdge &edge : edges) {
        if (edge.kind == u"restoredAs")
            aliases.restoreTargets[aliases.canonicalID(edge.fromReferenceID)].insert(aliases.canonicalID(edge.toReferenceID));
    }
    return aliases;
}

QMap<QString, QString> groupAliasedReferences(const QMap<QString, QString> &calendarBindings,
                                               const QHash<QString, QString> &aliasMap)
{
    // The inverted alias map also lists the members without a binding, which are the ones that may
    // gain one below.
    QHash<QString, QStringList> membersByCanonical;
    for (auto alias = aliasMap.cbegin(); alias != aliasMap.cend(); ++alias)
        membersByCanonical[alias.value()].append(alias.key());

    QMap<QString, QString> spread = calendarBindings;
    const QHash<QString, QStringList> groups = groupReferencesByCanonical(calendarBindings.keys(), aliasMap);
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        // With a, b and c in one class and a and b both bound to X, the set holds X alone and c
        // gets X too. With b bound to Y the set has two values and all three lose their binding.
        QSet<QString> values;
        for (const QString &key : group.value())
            values.insert(calendarBindings.value(key));
        // A canonical id that the alias map never gives has no members here, so the binding copied
        // at the start stays.
        for (const QString &member : membersByCanonical.value(group.key())) {
            if (values.size() == 1)
                spread.insert(member, *values.cbegin());
            else
                spread.remove(member);
        }
    }
    return spread;
}

} // namespace talvor
