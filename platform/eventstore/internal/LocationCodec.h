#pragma once

#include "platform/eventstore/internal/ICal.h"
#include "platform/eventstore/StructuredLocation.h"

#include <optional>

namespace talvor::LocationCodec {

// The structured location of an event or alarm: its X-APPLE-STRUCTURED-LOCATION, else its
// GEO with the LOCATION text as title.
std::optional<StructuredLocation> read(icalcomponent *component);

// Replaces both properties with `location` (none removes them).
void write(icalcomponent *component, const std::optional<StructuredLocation> &location);

// "geo:lat,lon[,alt][;u=accuracy]" (RFC 5870).
std::optional<GeoLocation> parseGeoUri(const QString &uri);
QString geoUri(const GeoLocation &geo);

} // namespace talvor::LocationCodec
