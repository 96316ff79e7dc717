/*
 * Gives links one fixed direction and drops duplicates. Sorting by id comes first, so the first
 * link met for a pair of ends has the smallest id. Turning comes before the comparison, so two
 * opposite links count as duplicates.
 */
#include "links/model/CanonicalLinks.h"

#include <QSet>

#include <algorithm>

namespace talvor {
namespace {

using namespace Qt::StringLiterals;
using Type = LinkObjectType;

bool isReversed(const ObjectLink &link)
{
    const bool intoEvent = link.targetType == Type::Event && (link.sourceType == Type::Note || link.sourceType == Type::Contact);
    const bool intoReminder = link.targetType == Type::Reminder
        && (link.sourceType == Type::Event || link.sourceType == Type::Note || link.sourceType == Type::Contact);
    return intoEvent || intoReminder;
}

void reverse(ObjectLink &link)
{
    std::swap(link.sourceType, link.targetType);
    std::swap(link.sourceID, link.targetID);
    // These keys described the old target, which is the source after the swap.
    for (const QString &key : {u"title"_s, u"folderID"_s, u"email"_s, u"name"_s, u"startDate"_s})
        link.metadata.remove(key);
}

struct Ends {
    Type sourceType;
    QString sourceID;
    Type targetType;
    QString targetID;

    bool operator==(const Ends &) const = default;
    friend size_t qHash(const Ends &ends, size_t seed) noexcept
    {
        return qHashMulti(seed, ends.sourceType, ends.sourceID, ends.targetType, ends.targetID);
    }
};

} // namespace

QList<ObjectLink> canonicalLinks(QList<ObjectLink> links)
{
    std::ranges::stable_sort(links, [](const ObjectLink &a, const ObjectLink &b) { return a.id < b.id; });
    QSet<Ends> seen;
    seen.reserve(links.size());
    QList<ObjectLink> result;
    result.reserve(links.size());
    for (ObjectLink &link : links) {
        if (isReversed(link))
            reverse(link);
        // Link "1" from note N to event E and link "2" from E to N both give E -> N here. "1" is
        // kept, without the metadata removed by its turn, and "2" is dropped whole.
        Ends ends{link.sourceType, link.sourceID, link.targetType, link.targetID};
        if (seen.contains(ends))
            continue;
        seen.insert(std::move(ends));
        result.append(std::move(link));
    }
    return result;
}

} // namespace talvor
