#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace talvor {

class BundleInfo;

// Where consented diagnostics are sent, from the program's information keys.
struct DiagnosticsConfiguration {
    QUrl baseURL;
    QString anonKey;
    QString endpointPath;

    bool operator==(const DiagnosticsConfiguration &) const = default;

    // The configuration the information keys give; none while the endpoint or the key is
    // missing, as in every build without a diagnostics service.
    static std::optional<DiagnosticsConfiguration> fromBundle(const BundleInfo &info);
};

} // namespace talvor
