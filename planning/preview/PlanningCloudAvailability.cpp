/*
 * Only the first overload decides; the one taking a bundle just reads the two values and forwards
 * them.
 */
#include "planning/preview/PlanningCloudAvailability.h"

#include "platform/bundle/BundleInfo.h"

namespace talvor {

bool isPlanningCloudAvailable(const std::optional<QString> &bundleIdentifier, bool hasCloudEntitlements)
{
    // Returning on a missing identifier here keeps the dereferences below valid.
    if (!hasCloudEntitlements || !bundleIdentifier)
        return false;
    return *bundleIdentifier == u"com.ostrelvandrik.Talvor" || *bundleIdentifier == u"com.ostrelvandrik.Talvor.CloudDevelopment";
}

bool isPlanningCloudAvailable(const BundleInfo &bundle)
{
    return isPlanningCloudAvailable(bundle.bundleIdentifier(), bundle.hasCloudEntitlements());
}

} // namespace talvor
