/*
 * Answers questions about the program from a JSON dictionary held in memory. main() parses the
 * compiled-in resource at its first call and keeps the result; an instance built from other JSON
 * goes through the same getters. The named getters differ only in their key and go through
 * string(), so a missing or mistyped value gives none. hasCloudEntitlements checks the container
 * identifier against the nested Entitlements object.
 */
#include "platform/bundle/BundleInfo.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

// Resources of a static library are registered only when something references them.
static void registerBundleResources()
{
    // The macro has to be used outside any namespace, which is why this function stands before
    // talvor opens.
    Q_INIT_RESOURCE(talvor_bundle);
}

namespace talvor {
namespace {

bool listContains(const QJsonValue &list, const QString &wanted)
{
    // A missing key arrives as an undefined value, which is no array, and so counts as not listed.
    if (!list.isArray())
        return false;
    const QJsonArray items = list.toArray();
    return std::any_of(items.begin(), items.end(), [&](const QJsonValue &item) {
        return item.isString() && item.toString() == wanted;
    });
}

QJsonObject readCompiledDictionary()
{
    registerBundleResources();
    QFile file(QStringLiteral(":/talvor/bundle/Info.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Text that does not parse gives a null document, whose object is empty, so the getters then
    // return none.
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

BundleInfo::BundleInfo(QJsonObject dictionary) : m_dictionary(std::move(dictionary)) {}

const BundleInfo &BundleInfo::main()
{
    // A local static is built once, even when several threads make the first call together.
    static const BundleInfo info(readCompiledDictionary());
    return info;
}

std::optional<QString> BundleInfo::string(const QString &key) const
{
    const QJsonValue value = m_dictionary.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> BundleInfo::bundleIdentifier() const
{
    return string(QStringLiteral("CFBundleIdentifier"));
}

std::optional<QString> BundleInfo::shortVersion() const
{
    return string(QStringLiteral("CFBundleShortVersionString"));
}

std::optional<QString> BundleInfo::buildVersion() const
{
    return string(QStringLiteral("CFBundleVersion"));
}

std::optional<QString> BundleInfo::diagnosticsSupabaseURL() const
{
    return string(QStringLiteral("TalvorDiagnosticsSupabaseURL"));
}

std::optional<QString> BundleInfo::diagnosticsAnonKey() const
{
    return string(QStringLiteral("TalvorDiagnosticsAnonKey"));
}

std::optional<QString> BundleInfo::diagnosticsEndpointPath() const
{
    return string(QStringLiteral("TalvorDiagnosticsEndpointPath"));
}

std::optional<QString> BundleInfo::widgetAppGroup() const
{
    return string(QStringLiteral("TalvorWidgetAppGroup"));
}

std::optional<QString> BundleInfo::widgetURLScheme() const
{
    return string(QStringLiteral("TalvorWidgetURLScheme"));
}

std::optional<QString> BundleInfo::cloudContainerIdentifier() const
{
    return string(QStringLiteral("TalvorCloudContainerIdentifier"));
}

bool BundleInfo::hasCloudEntitlements() const
{
    const std::optional<QString> container = cloudContainerIdentifier();
    // An empty identifier is refused here, since a list holding an empty string would match it.
    if (!container || container->isEmpty())
        return false;
    const QJsonObject entitlements = m_dictionary.value(QStringLiteral("Entitlements")).toObject();
    return listContains(entitlements.value(QStringLiteral("CloudContainerIdentifiers")), *container)
        && listContains(entitlements.value(QStringLiteral("CloudServices")), QStringLiteral("CloudKit"));
}

} // namespace talvor
