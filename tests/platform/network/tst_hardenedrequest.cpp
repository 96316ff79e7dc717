/*
 * Sends hardened requests through a real QNetworkAccessManager to a loopback server and checks
 * both ends: what the caller gets back and what the server saw. The helper fetch() runs one
 * request to its end and answers the reply's question about a redirect, so the tests can stay
 * sequential. Requests counted at the server show whether a redirect was followed, and the headers
 * it received show whether a cookie came back.
 */
#include "platform/network/HardenedRequest.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestMain.h"

#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QSignalSpy>

#include <memory>

using namespace talvor;
using namespace talvor::test;

namespace {

// The status is empty when no HTTP answer came or the wait ran out; in the latter case the body is
// empty too.
struct Answer {
    std::optional<int> status;
    QByteArray body;
};

// Sends the request and waits for its end; a redirect the reply asks about is allowed, or
// refused by aborting the reply.
Answer fetch(QNetworkAccessManager &manager, const QNetworkRequest &request, bool allowRedirects = false)
{
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    // The reply holds a redirect back until redirectAllowed() is emitted. Aborting ends it with
    // finished(), so the wait below returns on a refusal as well.
    QObject::connect(reply.get(), &QNetworkReply::redirected, reply.get(), [&reply, allowRedirects](const QUrl &) {
        if (allowRedirects)
            Q_EMIT reply->redirectAllowed();
        else
            reply->abort();
    });
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // The check comes first because a reply that had already finished would not signal again, and
    // the wait would last its full 10 s.
    if (!reply->isFinished() && !finished.wait(10'000))
        return {};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return {status.isValid() ? std::optional(status.toInt()) : std::nullopt, reply->readAll()};
}

// Requests in these tests differ in their redirect budget alone; an empty value means no budget,
// which is not the same as a budget of 0.
HardenedRequestOptions options(std::optional<int> verifiedRedirects)
{
    return {.timeoutMilliseconds = 10'000, .ssl = std::nullopt, .verifiedRedirects = verifiedRedirects, .http2 = true};
}

} // namespace

class HardenedRequestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without a redirect budget the caller sees the redirect itself; with one, a redirect is
    // followed only when the caller allows it, and never past the budget.
    void followsRedirectsOnlyAsTheCallerAllows_data()
    {
        QTest::addColumn<std::optional<int>>("budget");
        QTest::addColumn<bool>("allow");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("targetRequests");
        // Allowing is true here on purpose: without a budget the consent must have no effect, so
        // the target sees 0 requests and the caller gets the 302.
        QTest::newRow("no budget") << std::optional<int>() << true << QByteArray() << 0;
        QTest::newRow("allowed") << std::optional<int>(2) << true << QByteArray("arrived") << 1;
        QTest::newRow("refused") << std::optional<int>(2) << false << QByteArray() << 0;
    }

    void followsRedirectsOnlyAsTheCallerAllows()
    {
        QFETCH(std::optional<int>, budget);
        QFETCH(bool, allow);
        QFETCH(QByteArray, body);
        QFETCH(int, targetRequests);
        LoopbackHttpServer server(LoopbackHttpServer::Transport::Http);
        QVERIFY(server.isListening());
        LoopbackResponse moved(302);
        moved.location = server.baseUrl().toUtf8() + "target";
        server.serve("/start", moved);
        server.serve("/target", LoopbackResponse(200, "arrived"));
        QNetworkAccessManager manager;
        const Answer answer = fetch(manager, hardenedRequest(QUrl(server.baseUrl() + QStringLiteral("start")), options(budget)), allow);
        QCOMPARE(answer.body, body);
        QCOMPARE(server.requestsFor("/target").size(), targetRequests);
        if (!budget)
            QCOMPARE(answer.status, std::optional(302));
    }

    // A cookie a server sets is neither kept nor sent back, whatever jar the manager has.
    void sendsNoCookieBack()
    {
        LoopbackHttpServer server(LoopbackHttpServer::Transport::Http);
        QVERIFY(server.isListening());
        LoopbackResponse first(200, "one");
        first.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=secret; Path=/")));
        server.serve("/first", first);
        server.serve("/second", LoopbackResponse(200, "two"));
        QNetworkAccessManager manager;
        // A working jar is set so that the request, not a missing jar, has to keep the cookie out.
        // Both fetches share this manager, and the cookie's path "/" would cover the second
        // address.
        manager.setCookieJar(new QNetworkCookieJar(&manager));
        QCOMPARE(fetch(manager, hardenedRequest(QUrl(server.baseUrl() + QStringLiteral("first")), options(std::nullopt))).body,
                 QByteArray("one"));
        QCOMPARE(fetch(manager, hardenedRequest(QUrl(server.baseUrl() + QStringLiteral("second")), options(std::nullopt))).body,
                 QByteArray("two"));
        QVERIFY(manager.cookieJar()->cookiesForUrl(QUrl(server.baseUrl())).isEmpty());
        const QList<LoopbackRequest> second = server.requestsFor("/second");
        // The count is checked first, since first() on an empty list is not allowed.
        QCOMPARE(second.size(), 1);
        QVERIFY(!second.first().headers.contains("cookie"));
    }
};

TALVOR_TEST_MAIN(HardenedRequestTest)
#include "tst_hardenedrequest.moc"
