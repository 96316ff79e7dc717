#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace talvor {

class BundleInfo;

// Where consented diagnostics are sent: the diagnostics function of one service, with the
// public key presented there. The program ships none; a deployment supplies all three values
// through its information keys, and without them diagnostics stay unconfigured.
struct DiagnosticsConfiguration {
    // The one path of the diagnostics function a configuration may name.
    static constexpr QStringView v2EndpointPath = u"/functions/v1/diagnostics-v2";

    QUrl baseURL;
    QString anonKey;
    QString endpointPath;

    bool operator==(const DiagnosticsConfiguration &) const = default;

    // The configuration the information keys give: an https base URL with a host and no user,
    // password, query or fragment, a publishable key or anon token, and exactly the v2 path,
    // each trimmed of white space. None otherwise, without saying why.
    static std::optional<DiagnosticsConfiguration> fromBundle(const BundleInfo &info);

    // The three texts checked as fromBundle checks them (any path under "/functions/v1/").
    static std::optional<DiagnosticsConfiguration> validated(const QString &baseURL, const QString &anonKey,
                                                             const QString &endpointPath);
    // A publishable key ("sb_publishable_" and 9 to 497 letters, numbers, "_" or "-") or a
    // JSON web token of at most 2048 characters whose payload's "role" is "anon".
    static bool isValidAnonKey(const QString &key);

    // The base URL's scheme, host and port with the endpoint path; none when it cannot be formed.
    std::optional<QUrl> endpointURL() const;
    bool isOnV2Endpoint() const { return endpointPath == v2EndpointPath; }
};

} // namespace talvor
