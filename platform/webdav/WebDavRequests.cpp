/*
 * Builds the errors shared by the WebDAV classes and sends long lists of requests in groups of
 * limited size.
 */
#include "platform/webdav/WebDavRequests.h"

namespace talvor::webdav {

CloudError invalid(const QString &detail)
{
    return CloudError::make(CloudErrorCode::InvalidArguments, detail);
}

CloudError damaged(const QString &what)
{
    return CloudError::make(CloudErrorCode::ServiceUnavailable,
                            QStringLiteral("%1 on the server does not read as Talvor wrote it").arg(what));
}

// A refusal by the server does not stop the rounds: it comes back as an ordinary answer, so
// callers must check each one. 150 requests go out as 64, 64 and 22.
Result<QList<WebDavAnswer>, CloudError> sendInRounds(const WebDavClient &client, const QList<WebDavRequest> &requests)
{
    QList<WebDavAnswer> answers;
    answers.reserve(requests.size());
    for (qsizetype start = 0; start < requests.size(); start += parallelRequests) {
        for (auto &outcome : client.sendAll(requests.mid(start, parallelRequests))) {
            if (!outcome)
                return Failure{outcome.error().cloudError()};
            answers.append(std::move(outcome).value());
        }
    }
    return answers;
}

} // namespace talvor::webdav
