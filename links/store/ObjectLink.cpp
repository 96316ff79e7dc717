/*
 * Folds every field of a link into one seed, so that links can serve as keys of a hash container.
 */
#include "links/store/ObjectLink.h"

#include <QHashFunctions>

namespace talvor {

size_t qHash(const ObjectLink &link, size_t seed) noexcept
{
    seed = qHashMulti(seed, link.id, link.sourceType, link.sourceID, link.targetType, link.targetID,
                      link.createdAt.secondsSinceReference());
    // QMap iterates in key order, so equal metadata feeds the seed in the same sequence however it
    // was filled.
    for (auto entry = link.metadata.begin(); entry != link.metadata.end(); ++entry)
        seed = qHashMulti(seed, entry.key(), entry.value());
    return seed;
}

} // namespace talvor
