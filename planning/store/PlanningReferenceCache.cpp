/*
 * Answers from the last read kept under the entry's name while type and payload are unchanged, and
 * parses the payload again otherwise.
 */
#include "planning/store/PlanningReferenceCache.h"

namespace talvor {

Result<PlanningRecordReferences, PlanningStoreError> PlanningReferenceCache::of(const PlanningStoreEntry &entry)
{
    const auto known = m_byName.constFind(entry.name);
    if (known != m_byName.cend() && known->type == entry.type && known->payload == entry.payload)
        return known->references;
    Result<PlanningRecordReferences, PlanningStoreError> references = PlanningRecordReferences::of(entry.type, entry.payload);
    // Overwrites the older read of this name, so a name holds one read.
    if (references)
        m_byName.insert(entry.name, Read{entry.type, entry.payload, *references});
    return references;
}

} // namespace talvor
