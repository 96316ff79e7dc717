#pragma once

#include <QString>

#include <optional>

namespace talvor {

class BundleInfo;

// Whether planning data may be synced through the cloud: only a program that carries its
// cloud entitlements and has one of the program's own two bundle identifiers
// ("com.ostrelvandrik.Talvor" or "com.ostrelvandrik.Talvor.CloudDevelopment", compared
// exactly). Asked once by the planning coordinator, which keeps the answer.
bool isPlanningCloudAvailable(const std::optional<QString> &bundleIdentifier, bool hasCloudEntitlements);

// The same question about the identifier and entitlements of `bundle`.
bool isPlanningCloudAvailable(const BundleInfo &bundle);

} // namespace talvor
