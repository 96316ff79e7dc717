#pragma once

#include <QString>

#include <optional>

namespace talvor {

// A point on the earth; altitude and accuracy in metres.
struct GeoLocation {
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double horizontalAccuracy = 0;

    bool operator==(const GeoLocation &) const = default;
};

// A named place with an optional position and a radius in metres, as calendar programs attach
// to events and to location alarms.
struct StructuredLocation {
    QString title;
    std::optional<GeoLocation> geo;
    double radius = 0;

    bool operator==(const StructuredLocation &) const = default;
};

} // namespace talvor
