/*
 * Checks how diagnostics batches are uploaded and erased by letting the uploader talk to a local
 * HTTP server. A test registers the answer it wants at the endpoint, runs upload() or erase() to
 * its end on the test's thread, then compares the result and the requests the server recorded.
 * Where nothing may be sent, a good answer is registered all the same, so a request that slipped
 * out would change the result as well as the record. The server is the only shared state, and
 * init() replaces it before each test function and data row, so request counts start at zero.
 */
#include "core/CanonicalJson.h"
#include "core/async/BlockingWait.h"
#include "diagnostics/DiagnosticsUploader.h"
#include "tests/diagnostics/DiagnosticsFixtures.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// Makes the two result types usable as QVariant values, which is how QTest::addColumn and QFETCH
// carry them from a data table to its test.
Q_DECLARE_METATYPE(talvor::DiagnosticsUploadResult)
Q_DECLARE_METATYPE(talvor::DiagnosticsErasureResult)

namespace {

const QByteArray endpoint = "/functions/v1/diagnostics-v2";

// Events one second apart, so that no two are equal and a change of order shows. A batch of 3
// carries the times 800000000, 800000001 and 800000002.
QList<DiagnosticEvent> batchOf(qsizetype count)
{
    QList<DiagnosticEvent> events;
    for (qsizetype index = 0; index < count; ++index)
        events.append(testEvent(Date(800000000 + double(index))));
    return events;
}

} // namespace

class DiagnosticsUploaderTest : public QObject {
    Q_OBJECT

    std::unique_ptr<LoopbackHttpServer> m_server;

    DiagnosticsConfiguration configuration() const
    {
        return testConfiguration(m_server->baseUrl());
    }
    SupabaseDiagnosticsUploader uploader(int timeout = 5000) const
    {
        return SupabaseDiagnosticsUploader(LoopbackHttpServer::clientConfiguration(), timeout);
    }
    // Runs one upload to its end. The sender is a local here, so the task has to finish inside
    // waitForTask before the sender goes out of scope.
    DiagnosticsUploadResult upload(const QList<DiagnosticEvent> &events,
                                   std::optional<QString> token = testToken(), int timeout = 5000)
    {
        SupabaseDiagnosticsUploader sender = uploader(timeout);
        return waitForTask(sender.upload(events, configuration(), std::move(token)));
    }

private Q_SLOTS:
    void init()
    {
        m_server = std::make_unique<LoopbackHttpServer>();
        QVERIFY(m_server->isListening());
    }

    void cleanup() { m_server.reset(); }

    void aBatchGoesOutWithTheKeyAndTheTokenOnly()
    {
        m_server->serve(endpoint, LoopbackResponse(200, "{}"));
        const QList<DiagnosticEvent> events = batchOf(3);
        QCOMPARE(upload(events), DiagnosticsUploadResult::Sent);

        const QList<LoopbackRequest> requests = m_server->requestsFor(endpoint);
        QCOMPARE(requests.size(), 1);
        const LoopbackRequest &request = requests.first();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
        QCOMPARE(request.headers.value("apikey"), testAnonKey().toUtf8());
        QCOMPARE(request.headers.value("x-talvor-diagnostics-token"), testToken().toUtf8());
        QVERIFY(!request.headers.contains("authorization"));
        QVERIFY(!request.headers.contains("cookie"));

        // The body: the events in order, keys sorted, dates on whole seconds.
        QCOMPARE(request.body, SupabaseDiagnosticsUploader::body(events));
        // Parsing the body and writing it again canonically gives the same bytes only if it was
        // canonical already, which is what catches unsorted keys.
        QCOMPARE(canonicalJson(QJsonDocument::fromJson(request.body).object()), request.body);
        const QJsonArray sent = QJsonDocument::fromJson(request.body).object().value(u"events"_s).toArray();
        QCOMPARE(sent.size(), 3);
        for (qsizetype index = 0; index < sent.size(); ++index)
            QCOMPARE(DiagnosticEvent::fromJson(sent[index].toObject()), std::optional(events[index]));
        // Date counts seconds from 2001-01-01 UTC: 800000000 seconds are 9259 days and 22400
        // seconds, which is 06:13:20 on 2026-05-09.
        QCOMPARE(sent[0].toObject().value(u"occurredAt"_s).toString(), u"2026-05-09T06:13:20Z"_s);
    }

    void theStatusDecidesTheOutcome_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<DiagnosticsUploadResult>("result");
        for (int status : {200, 201, 204})
            QTest::addRow("%d", status) << status << DiagnosticsUploadResult::Sent;
        for (int status : {408, 425, 429, 500, 503, 599})
            QTest::addRow("%d", status) << status << DiagnosticsUploadResult::RetryLater;
        // 600 is the first number past the 5xx range, so it pins the upper bound: a check for 500
        // and above alone would call it RetryLater.
        for (int status : {400, 401, 403, 404, 409, 413, 422, 600})
            QTest::addRow("%d", status) << status << DiagnosticsUploadResult::Rejected;
    }

    void theStatusDecidesTheOutcome()
    {
        QFETCH(int, status);
        QFETCH(DiagnosticsUploadResult, result);
        m_server->serve(endpoint, LoopbackResponse(status, "{}"));
        QCOMPARE(upload(batchOf(1)), result);
        // One request even for RetryLater: the result only tells the caller to try again, the
        // uploader does not repeat the request itself.
        QCOMPARE(m_server->requestsFor(endpoint).size(), 1);
    }

    // A redirect would carry the key and the token to wherever it points: it is not followed.
    void aRedirectIsNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        for (int status : {301, 302, 307, 308})
            QTest::addRow("%d", status) << status;
    }

    void aRedirectIsNotFollowed()
    {
        QFETCH(int, status);
        LoopbackResponse moved(status);
        moved.location = m_server->baseUrl().toUtf8() + "elsewhere";
        m_server->serve(endpoint, moved);
        m_server->serve("/elsewhere", LoopbackResponse(200));
        QCOMPARE(upload(batchOf(1)), DiagnosticsUploadResult::Rejected);

        // An erasure that followed the redirect could end as NotConfirmed too, as the target sends
        // no confirmation, so here the empty list of requests is the telling check.
        SupabaseDiagnosticsUploader sender = uploader();
        QCOMPARE(waitForTask(sender.erase(configuration(), testToken())), DiagnosticsErasureResult::NotConfirmed);
        QVERIFY(m_server->requestsFor("/elsewhere").isEmpty());
    }

    // Three ways to get no answer: a server that goes silent, one that resets the connection, and
    // one that is gone. The batch may still be good, so all three give RetryLater and not
    // Rejected.
    void noAnswerIsRetriedLater()
    {
        LoopbackResponse silent(200, QByteArray(64, 'x'));
        silent.cutAfter = 0;
        silent.cut = LoopbackResponse::Cut::Stall;
        m_server->serve(endpoint, silent);
        // The silence has to outlast the uploader's own timeout, which is cut from 5000 to 300 to
        // keep the test short.
        QCOMPARE(upload(batchOf(1), testToken(), 300), DiagnosticsUploadResult::RetryLater);

        LoopbackResponse reset(200, QByteArray(64, 'x'));
        reset.cutAfter = 0;
        reset.cut = LoopbackResponse::Cut::Reset;
        m_server->serve(endpoint, reset);
        QCOMPARE(upload(batchOf(1)), DiagnosticsUploadResult::RetryLater);

        // Taken before the server goes, because configuration() reads the address from m_server.
        // For the same reason the upload below is built by hand: the upload() helper would
        // dereference a null pointer.
        const QString closed = m_server->baseUrl();
        m_server.reset();
        SupabaseDiagnosticsUploader sender = uploader();
        QCOMPARE(waitForTask(sender.upload(batchOf(1), testConfiguration(closed), testToken())),
                 DiagnosticsUploadResult::RetryLater);
        m_server = std::make_unique<LoopbackHttpServer>();
    }

    void aBatchThatFailsACheckIsRejectedUnsent_data()
    {
        QTest::addColumn<QList<DiagnosticEvent>>("events");
        QTest::addColumn<std::optional<QString>>("token");
        const std::optional<QString> token = testToken();
        // Breaks just the last of two good events, so a check that looked at the first event alone
        // would let the batch through.
        auto changed = [](auto change) {
            QList<DiagnosticEvent> events = batchOf(2);
            change(events.last());
            return events;
        };
        QTest::newRow("empty") << QList<DiagnosticEvent>() << token;
        QTest::newRow("21 events") << batchOf(21) << token;
        QTest::newRow("space in the version") << changed([](DiagnosticEvent &e) { e.appVersion = u"1.0 beta"_s; })
                                              << token;
        QTest::newRow("comma in the version") << changed([](DiagnosticEvent &e) { e.appVersion = u"1,0"_s; }) << token;
        QTest::newRow("small region") << changed([](DiagnosticEvent &e) { e.deviceRegion = u"zz"_s; }) << token;
        QTest::newRow("other channel") << changed([](DiagnosticEvent &e) { e.releaseChannel = u"nightly"_s; }) << token;
        QTest::newRow("schema 2") << changed([](DiagnosticEvent &e) { e.schema = 2; }) << token;
        QTest::newRow("long model version")
            << changed([](DiagnosticEvent &e) { e.modelVersion = QString(81, QLatin1Char('1')); }) << token;
        QTest::newRow("feature used") << changed([](DiagnosticEvent &e) { e.name = DiagnosticEventName::FeatureUsed; })
                                      << token;
        QTest::newRow("dwell") << changed([](DiagnosticEvent &e) { e.operation = DiagnosticOperation::ViewDwell; })
                               << token;
        // The first event keeps its installation ID and the last gets a new one, so the batch
        // mixes two installations.
        QTest::newRow("another installation")
            << changed([](DiagnosticEvent &e) { e.installationID = QUuid::createUuid(); }) << token;
        // From here the batch is good and the token is at fault: missing, 63 characters long, or
        // 64 characters long but in capitals.
        QTest::newRow("no token") << batchOf(1) << std::optional<QString>();
        QTest::newRow("token of 63") << batchOf(1) << std::optional(QString(63, QLatin1Char('a')));
        QTest::newRow("token in capitals") << batchOf(1) << std::optional(QString(64, QLatin1Char('A')));
    }

    void aBatchThatFailsACheckIsRejectedUnsent()
    {
        QFETCH(QList<DiagnosticEvent>, events);
        QFETCH(std::optional<QString>, token);
        m_server->serve(endpoint, LoopbackResponse(200));
        QCOMPARE(upload(events, token), DiagnosticsUploadResult::Rejected);
        QVERIFY(m_server->requests().isEmpty());
    }

    void fieldChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("device with comma") << u"Mac14,2"_s << 32 << u",._-"_s << true;
        QTest::newRow("empty") << QString() << 32 << u"._-"_s << false;
        // The limit is inclusive: 32 characters pass at a maximum of 32, and 33 do not.
        QTest::newRow("32 characters") << QString(32, QLatin1Char('a')) << 32 << u"._-"_s << true;
        QTest::newRow("33 characters") << QString(33, QLatin1Char('a')) << 32 << u"._-"_s << false;
        // Letters are not limited to ASCII: the six Cyrillic ones pass, and the hyphen is covered
        // by the extras.
        QTest::newRow("another script") << u"версия-2"_s << 32 << u"._-"_s << true;
        QTest::newRow("a slash") << u"1/2"_s << 32 << u"._-"_s << false;
        // Counted as the user sees them: an accent composed with its letter is one character,
        // but a combining mark is neither a letter nor a number.
        QTest::newRow("combining mark") << u"e\u0301"_s << 1 << u"._-"_s << false;
    }

    void fieldChecks()
    {
        QFETCH(QString, text);
        QFETCH(int, maxLength);
        QFETCH(QString, extra);
        QFETCH(bool, allowed);
        QCOMPARE(SupabaseDiagnosticsUploader::isAllowedText(text, maxLength, extra), allowed);
    }

    void erasureWantsAConfirmation_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<DiagnosticsErasureResult>("result");
        QTest::newRow("erased") << 200 << QByteArray(R"({"code":"erased","detail":"done"})")
                                << DiagnosticsErasureResult::Erased;
        // Same code and status as the row above, but count is a number and not a string, which is
        // enough to leave the erasure unconfirmed.
        QTest::newRow("a number besides") << 200 << QByteArray(R"({"code":"erased","count":3})")
                                          << DiagnosticsErasureResult::NotConfirmed;
        QTest::newRow("another code") << 200 << QByteArray(R"({"code":"queued"})") << DiagnosticsErasureResult::NotConfirmed;
        QTest::newRow("not an object") << 200 << QByteArray(R"(["erased"])") << DiagnosticsErasureResult::NotConfirmed;
        // The body says erased but the status is not 200; 202 means accepted for later work, so it
        // proves no erasure.
        QTest::newRow("202") << 202 << QByteArray(R"({"code":"erased"})") << DiagnosticsErasureResult::NotConfirmed;
        QTest::newRow("204") << 204 << QByteArray() << DiagnosticsErasureResult::NotConfirmed;
        QTest::newRow("500") << 500 << QByteArray(R"({"code":"erased"})") << DiagnosticsErasureResult::NotConfirmed;
    }

    void erasureWantsAConfirmation()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(DiagnosticsErasureResult, result);
        m_server->serve(endpoint, LoopbackResponse(status, body));
        SupabaseDiagnosticsUploader sender = uploader();
        QCOMPARE(waitForTask(sender.erase(configuration(), testToken())), result);

        const QList<LoopbackRequest> requests = m_server->requestsFor(endpoint);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("DELETE"));
        QCOMPARE(requests.first().headers.value("apikey"), testAnonKey().toUtf8());
        QCOMPARE(requests.first().headers.value("x-talvor-diagnostics-token"), testToken().toUtf8());
        QVERIFY(!requests.first().headers.contains("content-type"));
        QVERIFY(requests.first().body.isEmpty());
    }

    void anErasureThatCannotBeFormedIsNotSent()
    {
        m_server->serve(endpoint, LoopbackResponse(200, R"({"code":"erased"})"));
        SupabaseDiagnosticsUploader sender = uploader();
        // The same two malformed tokens make upload() return Rejected; erase() has a result of its
        // own for them, which tells a request that was never sent from one the server did not
        // confirm.
        for (const QString &token : {QString(63, QLatin1Char('a')), QString(64, QLatin1Char('A'))})
            QCOMPARE(waitForTask(sender.erase(configuration(), token)), DiagnosticsErasureResult::CannotSend);
        QVERIFY(m_server->requests().isEmpty());
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output has to be included here, after the
// class, for the test to link.
TALVOR_TEST_MAIN(DiagnosticsUploaderTest)
#include "tst_diagnosticsuploader.moc"
