/*
 * Builds the diagnostics destination from three texts, or yields nothing. fromBundle passes the
 * texts to validated and then narrows the result to the v2 path; validated stops at the first text
 * that fails. The key's prefix picks its check: length and alphabet for a publishable key,
 * otherwise the decoded payload of a three-piece token. endpointURL later joins the stored parts
 * into the address to call.
 */
#include "diagnostics/DiagnosticsConfiguration.h"

#include "platform/bundle/BundleInfo.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace talvor {

namespace {

constexpr QStringView publishablePrefix = u"sb_publishable_";

bool isPublishableKeyCharacter(char32_t character)
{
    return QChar::isLetterOrNumber(character) || character == U'_' || character == U'-';
}

bool isValidPublishableKey(const QString &key)
{
    // The length includes the 15 characters of the prefix, so 24 leaves at least 9 after it.
    if (key.size() < 24 || key.size() > 512)
        return false;
    for (char32_t character : key.toUcs4()) {
        if (!isPublishableKeyCharacter(character))
            return false;
    }
    return true;
}

bool isAnonToken(const QString &key)
{
    // Empty pieces are counted, so "a..b" has three and fails later, when its empty payload is no
    // JSON.
    const QStringList pieces = key.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (pieces.size() != 3)
        return false;
    QByteArray payload = pieces[1].toLatin1();
    if (pieces[1].size() != payload.size())
        return false;
    // The payload comes in the URL-safe Base64 alphabet without padding; this restores the
    // standard form, so 18 characters gain two "=".
    payload.replace('-', '+').replace('_', '/');
    while (payload.size() % 4 != 0)
        payload.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(payload, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonValue role = document.object().value(QLatin1String("role"));
    return role.isString() && role.toString() == QLatin1String("anon") && key.size() <= 2048;
}

} // namespace

std::optional<DiagnosticsConfiguration> DiagnosticsConfiguration::fromBundle(const BundleInfo &info)
{
    // An absent value becomes an empty text, which validated refuses in each of the three places.
    std::optional<DiagnosticsConfiguration> configuration =
        validated(info.diagnosticsSupabaseURL().value_or(QString()), info.diagnosticsAnonKey().value_or(QString()),
                  info.diagnosticsEndpointPath().value_or(QString()));
    if (!configuration || !configuration->isOnV2Endpoint())
        return std::nullopt;
    return configuration;
}

std::optional<DiagnosticsConfiguration> DiagnosticsConfiguration::validated(const QString &baseURL,
                                                                           const QString &anonKey,
                                                                           const QString &endpointPath)
{
    const QString urlText = baseURL.trimmed();
    const QString key = anonKey.trimmed();
    const QString path = endpointPath.trimmed();
    const QUrl url(urlText, QUrl::StrictMode);
    // The scheme is compared as written: the parser would lower its case.
    if (!urlText.startsWith(QLatin1String("https:")) || !url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || url.hasQuery() || url.hasFragment()
        || urlText.contains(QLatin1Char('@')))
        return std::nullopt;
    if (!isValidAnonKey(key))
        return std::nullopt;
    if (!path.startsWith(QLatin1String("/functions/v1/")) || path.size() > 128 || path.contains(QLatin1Char('?'))
        || path.contains(QLatin1Char('#')))
        return std::nullopt;
    return DiagnosticsConfiguration{url, key, path};
}

bool DiagnosticsConfiguration::isValidAnonKey(const QString &key)
{
    if (key.startsWith(publishablePrefix))
        return isValidPublishableKey(key);
    return isAnonToken(key);
}

std::optional<QUrl> DiagnosticsConfiguration::endpointURL() const
{
    // The struct can be filled without validated, so the base is checked again here.
    if (!baseURL.isValid() || baseURL.isRelative())
        return std::nullopt;
    QUrl url;
    url.setScheme(baseURL.scheme());
    url.setHost(baseURL.host());
    // port() gives -1 when the base names none, and setPort(-1) leaves it unset. A path in the
    // base is dropped.
    url.setPort(baseURL.port());
    url.setPath(endpointPath);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace talvor
