/*
 * Builds the folder address from typed text and decides whether it may be used. joined() does not
 * judge its result; checkWebDavEndpoint() does, and asks isLoopback() about plain http.
 */
#include "platform/webdav/WebDavEndpoint.h"

#include <QHostAddress>

namespace talvor {

QUrl WebDavEndpoint::joined(const QString &serverURL, const QString &folder)
{
    QUrl url(serverURL.trimmed(), QUrl::StrictMode);
    QString path = url.path();
    const QString inside = folder.trimmed();
    if (!inside.isEmpty()) {
        // One leading slash of the folder is dropped, so "/dav" with "Talvor" or "/Talvor" gives
        // "/dav/Talvor".
        if (!path.endsWith(u'/'))
            path += u'/';
        path += inside.startsWith(u'/') ? inside.mid(1) : inside;
    }
    url.setPath(path);
    return url;
}

bool WebDavEndpoint::isLoopback(const QUrl &url)
{
    const QString host = url.host();
    if (host.compare(u"localhost", Qt::CaseInsensitive) == 0)
        return true;
    // Only a numeric address parses; any other host name gives a null address and counts as
    // remote, without a DNS lookup.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<WebDavEndpointProblem> checkWebDavEndpoint(const WebDavEndpoint &endpoint)
{
    const QUrl &url = endpoint.folderURL;
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return WebDavEndpointProblem::Invalid;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https")
        return std::nullopt;
    if (scheme != u"http")
        return WebDavEndpointProblem::Invalid;
    if (WebDavEndpoint::isLoopback(url) || endpoint.insecureConfirmed)
        return std::nullopt;
    return WebDavEndpointProblem::InsecureUnconfirmed;
}

} // namespace talvor
