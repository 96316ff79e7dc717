#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace talvor {

// The program's information dictionary: its identity, the diagnostics endpoint, the widget
// contract and the cloud entitlements. The running program's own dictionary is compiled in
// as a resource (`main()`); tests and callers that want another one construct it from JSON.
class BundleInfo {
public:
    explicit BundleInfo(QJsonObject dictionary);

    // The dictionary compiled into this program, read once.
    static const BundleInfo &main();

    const QJsonObject &dictionary() const { return m_dictionary; }

    // The value of `key` when it is present and a string; none otherwise. Empty strings are
    // returned as they are: what an empty value means is the caller's rule.
    std::optional<QString> string(const QString &key) const;

    std::optional<QString> bundleIdentifier() const;
    std::optional<QString> shortVersion() const;
    std::optional<QString> buildVersion() const;
    std::optional<QString> diagnosticsSupabaseURL() const;
    std::optional<QString> diagnosticsAnonKey() const;
    std::optional<QString> diagnosticsEndpointPath() const;
    std::optional<QString> widgetAppGroup() const;
    std::optional<QString> widgetURLScheme() const;
    std::optional<QString> cloudContainerIdentifier() const;

    // True only when the entitlements list the program's own, non-empty cloud container
    // identifier among the cloud containers and the "CloudKit" service among the cloud
    // services; false when either list or the identifier is missing or mistyped.
    bool hasCloudEntitlements() const;

private:
    QJsonObject m_dictionary;
};

} // namespace talvor
