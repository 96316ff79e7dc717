/*
 * Sends batches of diagnostic events to the configured endpoint and asks it to erase what was sent
 * under a token, each as one HTTP request. An upload is checked in full before the network is
 * touched: its size, the text of its events, the address, the token and whether the events belong
 * to that token. The answer is then sorted into sent, worth another try, or rejected, which the
 * upload queue uses to keep or drop the batch. An erasure counts as done only when the service
 * says so in the expected form.
 */
#include "diagnostics/DiagnosticsUploader.h"

#include "core/CanonicalJson.h"
#include "diagnostics/DiagnosticsPrivacyStore.h"

#include <QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextBoundaryFinder>

#include <memory>

namespace talvor {

namespace {

const QByteArray tokenHeader = QByteArrayLiteral("x-talvor-diagnostics-token");

bool isChannel(const QString &channel)
{
    return channel == u"public_beta" || channel == u"development" || channel == u"app_store";
}

bool isRegion(const QString &region)
{
    // The length is tested first, which makes the two index reads valid. "DE" passes, "de" and
    // "DEU" do not.
    return region.size() == 2 && region[0] >= u'A' && region[0] <= u'Z' && region[1] >= u'A' && region[1] <= u'Z';
}

// One request on a network access of its own: no cookie jar, no cache, no redirect, the
// time-out of the uploader. The answer's status, or none when no HTTP answer came.
struct Answer {
    std::optional<int> status;
    QByteArray body;
};

QNetworkRequest requestFor(const QUrl &url, const DiagnosticsConfiguration &configuration, const QString &token,
                           const std::optional<QSslConfiguration> &ssl, int timeoutMilliseconds)
{
    QNetworkRequest request(url);
    if (ssl)
        request.setSslConfiguration(*ssl);
    // Limits the time without any transferred bytes, not the length of the whole request.
    request.setTransferTimeout(timeoutMilliseconds);
    // A 3xx answer comes back as it is, so the key and token headers are not sent on to another
    // address. upload() then treats it as rejected.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("apikey", configuration.anonKey.toUtf8());
    request.setRawHeader(tokenHeader, token.toUtf8());
    return request;
}

// The parameters are taken by value because the coroutine has to own them across its wait.
QCoro::Task<Answer> send(QByteArray method, QNetworkRequest request, QByteArray body)
{
    // Declared before the reply, so the reply is destroyed first and its manager after it.
    auto network = std::make_unique<QNetworkAccessManager>();
    network->setCookieJar(nullptr);
    // The unique_ptr below owns the reply; automatic deletion would delete it a second time.
    network->setAutoDeleteReplies(false);
    // Only POST passes the body on; any other method is sent without one.
    std::unique_ptr<QNetworkReply> reply(method == "POST" ? network->post(request, body)
                                                          : network->sendCustomRequest(request, method));
    // A reply that has already finished does not emit the signal again, so waiting for it would
    // not end.
    if (!reply->isFinished()) {
        auto finished = qCoro(reply.get(), &QNetworkReply::finished);
        co_await finished;
    }
    Answer answer;
    // A transport failure (refused, reset, timed out, cancelled, TLS) is no answer, even when
    // a status line had arrived before it.
    const QNetworkReply::NetworkError error = reply->error();
    // Qt numbers connection and proxy errors below ContentAccessDenied and those drawn from an
    // HTTP answer from there on. A 404 therefore keeps its status, while a refused connection
    // leaves it empty.
    const bool transportFailed = error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !transportFailed)
        answer.status = status.toInt();
    answer.body = reply->readAll();
    co_return answer;
}

} // namespace

SupabaseDiagnosticsUploader::SupabaseDiagnosticsUploader(std::optional<QSslConfiguration> ssl, int timeoutMilliseconds)
    : m_ssl(std::move(ssl)), m_timeoutMilliseconds(timeoutMilliseconds)
{
}

bool SupabaseDiagnosticsUploader::isAllowedText(const QString &text, int maxLength, QStringView extra)
{
    if (text.isEmpty())
        return false;
    // Length is counted in visible characters, so a letter stored as a surrogate pair counts once.
    // "abc" gives three boundaries before -1, and a text of exactly maxLength passes.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (graphemes.toNextBoundary() != -1) {
        if (++count > maxLength)
            return false;
    }
    // Whole code points are tested, since half of a surrogate pair is not a letter. With the
    // version extras "1.2-b3" passes and "1.2 b3" fails on its space.
    for (char32_t character : text.toUcs4()) {
        if (!QChar::isLetterOrNumber(character) && !extra.contains(QChar(character)))
            return false;
    }
    return true;
}

bool SupabaseDiagnosticsUploader::isValid(const DiagnosticEvent &event)
{
    constexpr QStringView versionExtra = u"._-";
    constexpr QStringView deviceExtra = u",._-";
    // The comma is allowed only in the two device fields. A missing model version is accepted, but
    // one that is present must not be empty.
    return event.schema == 1 && isAllowedText(event.appVersion, 32, versionExtra)
           && isAllowedText(event.buildNumber, 32, versionExtra) && isChannel(event.releaseChannel)
           && isAllowedText(event.systemVersion, 16, versionExtra) && isAllowedText(event.deviceModel, 32, deviceExtra)
           && isAllowedText(event.osBuild, 32, deviceExtra) && isRegion(event.deviceRegion)
           && (!event.modelVersion || isAllowedText(*event.modelVersion, 80, versionExtra));
}

QByteArray SupabaseDiagnosticsUploader::body(const QList<DiagnosticEvent> &events)
{
    QJsonArray array;
    for (const DiagnosticEvent &event : events)
        array.append(event.toJson());
    return canonicalJson(QJsonObject{{QStringLiteral("events"), array}});
}

QCoro::Task<DiagnosticsUploadResult> SupabaseDiagnosticsUploader::upload(QList<DiagnosticEvent> events,
                                                                         DiagnosticsConfiguration configuration,
                                                                         std::optional<QString> token)
{
    // The caller's batches must fit this limit, as a larger list is refused whole and not split.
    if (events.isEmpty() || events.size() > largestBatch)
        co_return DiagnosticsUploadResult::Rejected;
    // One invalid event rejects the whole batch.
    for (const DiagnosticEvent &event : std::as_const(events)) {
        if (!isValid(event))
            co_return DiagnosticsUploadResult::Rejected;
    }
    const std::optional<QUrl> url = configuration.endpointURL();
    if (!url)
        co_return DiagnosticsUploadResult::Rejected;
    const QByteArray payload = body(events);
    // Measured on the very bytes that are sent, after encoding.
    if (payload.size() > largestBody)
        co_return DiagnosticsUploadResult::Rejected;
    if (!token || !DiagnosticsPrivacyStore::isValidToken(*token))
        co_return DiagnosticsUploadResult::Rejected;
    // The identifier is derived from the token, so an event made under another token rejects the
    // batch.
    const QUuid installation = DiagnosticsPrivacyStore::installationID(*token);
    for (const DiagnosticEvent &event : std::as_const(events)) {
        if (!event.isUploadEligible() || event.installationID != installation)
            co_return DiagnosticsUploadResult::Rejected;
    }
    QNetworkRequest request = requestFor(*url, configuration, *token, m_ssl, m_timeoutMilliseconds);
    request.setRawHeader("Content-Type", "application/json");
    QCoro::Task<Answer> sending = send("POST", request, payload);
    const Answer answer = co_await sending;
    if (!answer.status)
        co_return DiagnosticsUploadResult::RetryLater;
    const int status = *answer.status;
    if (status >= 200 && status <= 299)
        co_return DiagnosticsUploadResult::Sent;
    // These answers can change with time: request timeout, too early, too many requests and server
    // errors. So 503 is tried again, while 400 or 401 ends as rejected.
    if (status == 408 || status == 425 || status == 429 || (status >= 500 && status <= 599))
        co_return DiagnosticsUploadResult::RetryLater;
    co_return DiagnosticsUploadResult::Rejected;
}

QCoro::Task<DiagnosticsErasureResult> SupabaseDiagnosticsUploader::erase(DiagnosticsConfiguration configuration,
                                                                        QString token)
{
    const std::optional<QUrl> url = configuration.endpointURL();
    // CannotSend means that no request went out; every later failure is NotConfirmed.
    if (!url || !DiagnosticsPrivacyStore::isValidToken(token))
        co_return DiagnosticsErasureResult::CannotSend;
    QCoro::Task<Answer> sending = send("DELETE", requestFor(*url, configuration, token, m_ssl, m_timeoutMilliseconds), {});
    const Answer answer = co_await sending;
    // An empty status also differs from 200, so a transport failure ends here, as does any other
    // success code such as 204.
    if (answer.status != 200)
        co_return DiagnosticsErasureResult::NotConfirmed;
    const QJsonDocument document = QJsonDocument::fromJson(answer.body);
    // Text that does not parse gives a null document, which is no object either.
    if (!document.isObject())
        co_return DiagnosticsErasureResult::NotConfirmed;
    const QJsonObject object = document.object();
    // A single member that is not a string spoils the confirmation: {"code":"erased","count":3} is
    // NotConfirmed.
    for (auto member = object.begin(); member != object.end(); ++member) {
        if (!member.value().isString())
            co_return DiagnosticsErasureResult::NotConfirmed;
    }
    // A missing "code" reads as an empty string and so does not match.
    co_return object.value(QLatin1String("code")).toString() == QLatin1String("erased")
        ? DiagnosticsErasureResult::Erased
        : DiagnosticsErasureResult::NotConfirmed;
}

} // namespace talvor
