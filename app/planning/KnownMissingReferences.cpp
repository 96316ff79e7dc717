/*
 * Splits a new missing-reference question into the part an earlier answer settles and the part to
 * ask again. Both locator lists are grouped by canonical reference, a reference counts as
 * unchanged when its two groups are equal in order, and the old answer and the new question are
 * then filtered by that set.
 */
#include "app/planning/KnownMissingReferences.h"

#include <QHash>

#include <algorithm>

namespace talvor {
namespace {

// The locators of each canonical reference, in their order.
QHash<QString, QList<const LiveLocator *>> byReference(const QList<LiveLocator> &locators)
{
    // Holds pointers into the caller's list, which must outlive the map and stay unmodified.
    QHash<QString, QList<const LiveLocator *>> grouped;
    for (const LiveLocator &locator : locators)
        grouped[locator.canonicalReference].append(&locator);
    return grouped;
}

bool sameLocators(const QList<const LiveLocator *> &a, const QList<const LiveLocator *> &b)
{
    // The form with both ends also compares lengths, so a group that gained or lost a locator
    // differs.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const LiveLocator *x, const LiveLocator *y) { return *x == *y; });
}

} // namespace

KnownMissingReferences::Split KnownMissingReferences::split(const QList<LiveLocator> &asked) const
{
    if (asked == locators)
        return {missing, {}};
    const QHash<QString, QList<const LiveLocator *>> before = byReference(locators);
    const QHash<QString, QList<const LiveLocator *>> now = byReference(asked);
    QSet<QString> same;
    for (auto reference = now.cbegin(); reference != now.cend(); ++reference) {
        const auto old = before.constFind(reference.key());
        if (old != before.cend() && sameLocators(*old, *reference))
            same.insert(reference.key());
    }
    Split split;
    for (const QString &reference : missing) {
        if (same.contains(reference))
            split.known.insert(reference);
    }
    // An unchanged reference that was not missing ends up in neither part of the split.
    for (const LiveLocator &locator : asked) {
        if (!same.contains(locator.canonicalReference))
            split.toAsk.append(locator);
    }
    return split;
}

} // namespace talvor
