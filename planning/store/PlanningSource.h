#pragma once

#include <QString>

namespace talvor {

// One calendar or reminder list of the system calendar store as the planning coordinator
// reads it.
struct PlanningSource {
    // The store's identifier of the calendar or list on this device.
    QString sourceID;
    // "local", "exchange", "caldav", "subscribed" or "other".
    QString providerClass;
    // "event" or "reminder".
    QString entityType;
    // The title the user sees.
    QString label;

    bool operator==(const PlanningSource &) const = default;
};

} // namespace talvor
