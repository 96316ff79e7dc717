#pragma once

#include "platform/cloud/CloudError.h"
#include "platform/webdav/WebDavClient.h"

namespace talvor::webdav {

// Answers fetched at once: enough to keep the manager's connections busy.
inline constexpr qsizetype parallelRequests = 64;

CloudError invalid(const QString &detail);
// Something on the server that Talvor wrote and that no longer reads as written.
CloudError damaged(const QString &what);

// The requests in rounds of `parallelRequests`; stops at the first transport failure.
Result<QList<WebDavAnswer>, CloudError> sendInRounds(const WebDavClient &client, const QList<WebDavRequest> &requests);

} // namespace talvor::webdav
