#include "diagnostics/DiagnosticsConfiguration.h"

#include "platform/bundle/BundleInfo.h"

namespace talvor {

std::optional<DiagnosticsConfiguration> DiagnosticsConfiguration::fromBundle(const BundleInfo &info)
{
    const QUrl baseURL(info.diagnosticsSupabaseURL().value_or(QString()), QUrl::StrictMode);
    const QString anonKey = info.diagnosticsAnonKey().value_or(QString());
    if (!baseURL.isValid() || baseURL.scheme() != QLatin1String("https") || baseURL.host().isEmpty() || anonKey.isEmpty())
        return std::nullopt;
    return DiagnosticsConfiguration{baseURL, anonKey, info.diagnosticsEndpointPath().value_or(QString())};
}

} // namespace talvor
