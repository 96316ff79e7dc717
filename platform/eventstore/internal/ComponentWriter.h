#pragma once

#include "core/Result.h"
#include "platform/eventstore/internal/ComponentReader.h"
#include "platform/eventstore/StoreError.h"

namespace talvor::ComponentWriter {

// Writes the groups `changed` of `wanted` into `component` (a child of `calendar`), which
// holds `current` as read. Only the properties of those groups are replaced; list elements
// whose origin is `originKey` are written over the element they were read from.
Result<void, StoreError> apply(icalcomponent *calendar, icalcomponent *component, const ComponentData &current,
                               const ItemFields &wanted, ItemFieldSet changed, const QString &originKey, Date now);

// A new VEVENT or VTODO with `uid` holding `wanted`, added to `calendar`.
Result<icalcomponent *, StoreError> create(icalcomponent *calendar, EntityType type, const QString &uid,
                                           const ItemFields &wanted, Date now);

// Sets LAST-MODIFIED and DTSTAMP to `now`; a change of the timing or the rules also counts up
// the SEQUENCE.
void stamp(icalcomponent *component, Date now, ItemFieldSet changed);

// The zone an item's `timeZone` names, as `calendar` resolves it.
Result<CivilZone, StoreError> zoneNamed(icalcomponent *calendar, const QString &identifier);

} // namespace talvor::ComponentWriter
