/*
 * Feeds the WebDAV container faulty server answers and checks which cloud error comes out, then
 * checks that the password appears nowhere but in the authorization header. A loopback server is
 * given fixed answers by method and path. For the fault table it first serves a healthy empty
 * zone, then the row's rules, and one database call is made against it. Every fault in the table
 * must be reported as retryable.
 */
#include "platform/webdav/WebDavCloudContainer.h"
#include "tests/platform/webdav/WebDavFixtures.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QDirIterator>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(talvor::CloudErrorCode)

namespace {

// The paths are built on each other in this order and start with /Talvor/ because the tests open
// their container at the server's address plus "Talvor". If the container's folder layout changes,
// these have to change with it.
const QByteArray container = "/Talvor/iCloud.com.ostrelvandrik.Talvor/";
const QByteArray zoneFolder = container + "zones/TalvorDocumentsV1/";
const QByteArray incarnation = "e621e1f8-c36c-495a-93fc-0c247a3e6e5f";
const QByteArray zoneFile = zoneFolder + "zone.json";
const QByteArray commits = zoneFolder + incarnation + "/commits/";
const QByteArray snapshots = zoneFolder + incarnation + "/snapshots/";

// The listing holds a single entry, the folder itself, which is how WebDAV describes a folder with
// nothing in it.
QByteArray emptyListing(const QByteArray &path)
{
    return "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>" + path +
           "</D:href><D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype></D:prop></D:propstat>"
           "</D:response></D:multistatus>";
}

// A zone that exists, with no commit yet: what every case builds its fault on.
void serveEmptyZone(LoopbackHttpServer &server)
{
    // The incarnation in this file must equal the folder name in the commits and snapshots paths,
    // since that is where their listings are served.
    server.serve("GET", zoneFile,
                 {200, R"({"format":"talvor.zone","incarnation":")" + incarnation +
                           R"(","name":"TalvorDocumentsV1","version":1})"});
    server.serve("PROPFIND", commits, {207, emptyListing(commits)});
    server.serve("PROPFIND", snapshots, {207, emptyListing(snapshots)});
}

enum class Call { FetchZone, SaveZone, FetchChanges, Save };

// One answer laid over the empty zone. Several rows use the same method and path as
// serveEmptyZone(), so the rule registered later has to win.
struct Rule {
    QByteArray method;
    QByteArray path;
    LoopbackResponse response;
};

} // namespace

Q_DECLARE_METATYPE(Call)
Q_DECLARE_METATYPE(QList<Rule>)

class WebDavFaultsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void faultyAnswersBecomeCloudErrors_data();
    void faultyAnswersBecomeCloudErrors();
    void passwordTravelsOnlyInTheAuthorizationHeader();
};

void WebDavFaultsTest::faultyAnswersBecomeCloudErrors_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QList<Rule>>("rules");
    QTest::addColumn<CloudErrorCode>("code");
    QTest::addColumn<QString>("detail");

    LoopbackResponse retryLater(503, "busy");
    // The 120 seconds must arrive in the error as 120.0, which is checked at the end of the test.
    retryLater.headers = {{"Retry-After", "120"}};
    LoopbackResponse slow(200, QByteArray(1000, 'x'));
    slow.cutAfter = 0;
    slow.cut = LoopbackResponse::Cut::Stall;
    LoopbackResponse redirect(302);
    // Points to another loopback address; the row expects the redirect to be reported, not
    // followed.
    redirect.location = "http://127.0.0.2:1/elsewhere/";

    // SaveZone is the one call that starts without an existing zone, so it has to create folders
    // and meets the 507 there.
    QTest::newRow("storage full") << Call::SaveZone << QList<Rule>{{"MKCOL", "/*", {507}}}
                                  << CloudErrorCode::QuotaExceeded << u"HTTP 507"_s;
    QTest::newRow("unavailable, retry later") << Call::FetchZone << QList<Rule>{{"GET", zoneFile, retryLater}}
                                              << CloudErrorCode::ServiceUnavailable << u"HTTP 503"_s;
    // A 412 usually means that another writer came first, which invites another try. Here no write
    // ever succeeds, so the call must give up with an error instead of trying without end.
    QTest::newRow("every write refused with 412")
        << Call::Save << QList<Rule>{{"MKCOL", "/*", {201}}, {"PUT", "/*", {412}}} << CloudErrorCode::ServiceUnavailable
        << u"HTTP 412"_s;
    QTest::newRow("server error") << Call::FetchChanges << QList<Rule>{{"PROPFIND", commits, {500}}}
                                  << CloudErrorCode::ServiceUnavailable << u"HTTP 500"_s;
    // The status is right but the XML stops inside an open element: a 207 alone must not pass as a
    // listing, or missing commits would look like an empty folder.
    QTest::newRow("listing cut short")
        << Call::FetchChanges
        << QList<Rule>{{"PROPFIND", commits, {207, "<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>"}}}
        << CloudErrorCode::ServiceUnavailable << u"not a WebDAV answer"_s;
    // This body is well-formed XML, so a parser raises no error; only the wrong root element shows
    // that it is no listing.
    QTest::newRow("a web page instead of a listing")
        << Call::FetchChanges << QList<Rule>{{"PROPFIND", commits, {207, "<html><body>Log in</body></html>"}}}
        << CloudErrorCode::ServiceUnavailable << u"not a WebDAV answer"_s;
    // The JSON breaks off after its first key, so the zone exists but its file can't be parsed.
    QTest::newRow("damaged zone file") << Call::FetchChanges << QList<Rule>{{"GET", zoneFile, {200, "{\"format\":"}}}
                                       << CloudErrorCode::ServiceUnavailable << u"does not read"_s;
    QTest::newRow("slow answer") << Call::FetchZone << QList<Rule>{{"GET", zoneFile, slow}}
                                 << CloudErrorCode::NetworkFailure << u"timed out"_s;
    QTest::newRow("redirect") << Call::FetchZone << QList<Rule>{{"GET", zoneFile, redirect}}
                              << CloudErrorCode::ServiceUnavailable << u"not followed"_s;
    QTest::newRow("credentials refused") << Call::FetchZone << QList<Rule>{{"GET", zoneFile, {401}}}
                                         << CloudErrorCode::NotAuthenticated << u"HTTP 401"_s;
}

void WebDavFaultsTest::faultyAnswersBecomeCloudErrors()
{
    QFETCH(Call, call);
    QFETCH(QList<Rule>, rules);
    QFETCH(CloudErrorCode, code);
    QFETCH(QString, detail);
    LoopbackHttpServer server(LoopbackHttpServer::Transport::Http);
    QVERIFY(server.isListening());
    if (call != Call::SaveZone)
        serveEmptyZone(server);
    // Has to follow serveEmptyZone(), so that the fault replaces the healthy answer.
    for (const Rule &rule : rules)
        server.serve(rule.method, rule.path, rule.response);
    // The 1500 ms limit makes the stalled answer time out soon; the arguments before it repeat the
    // defaults.
    Computer computer(server.baseUrl() + u"Talvor"_s, {}, nullptr, std::nullopt, 1500);
    QVERIFY(computer.container);

    // Stays empty if the call succeeds, so a fault that goes unnoticed fails at the QVERIFY below
    // the switch.
    std::optional<CloudError> error;
    switch (call) {
    case Call::FetchZone:
        if (Result<CloudRecordZone, CloudError> result = computer.database().fetchZone(documents); !result)
            error = result.error();
        break;
    case Call::SaveZone:
        if (Result<CloudRecordZone, CloudError> result = computer.database().saveZone({documents}); !result)
            error = result.error();
        break;
    case Call::FetchChanges:
        if (Result<CloudZoneChangesPage, CloudError> result =
                computer.database().fetchZoneChanges(documents, std::nullopt, std::nullopt, 10);
            !result)
            error = result.error();
        break;
    case Call::Save: {
        // A record with nothing but its type and ID is enough, since the row fails on the write
        // itself.
        CloudRecord record(u"TalvorDocumentV1"_s, CloudRecordID{u"n1"_s, documents});
        if (Result<CloudModifyRecordsResult, CloudError> result =
                computer.database().modifyRecords({record}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
            !result)
            error = result.error();
        break;
    }
    }
    QVERIFY(error);
    QCOMPARE(error->code, code);
    // Only a part of the detail is compared, so its remaining wording may change freely.
    QVERIFY2(error->detail.contains(detail), qPrintable(error->detail));
    // Every one of these may go right later: pending changes stay pending.
    QVERIFY(error->isRetryable());
    if (QByteArray(QTest::currentDataTag()) == "unavailable, retry later")
        QCOMPARE(error->retryAfterSeconds, 120.0);
}

void WebDavFaultsTest::passwordTravelsOnlyInTheAuthorizationHeader()
{
    LoopbackHttpServer server(LoopbackHttpServer::Transport::Http);
    serveEmptyZone(server);
    {
        // The block destroys the container before the requests and files are examined, so anything
        // it does on closing is covered as well.
        Computer computer(server.baseUrl() + u"Talvor"_s);
        QVERIFY(computer.database().fetchZoneChanges(documents, std::nullopt, std::nullopt, 10));
        // The result doesn't matter here; the call is made for the requests it may send.
        std::ignore = computer.container->userRecordID();
    }
    // The expected header joins name and password with a colon, takes the UTF-8 bytes and encodes
    // them in Base64. Another text encoding would give a different value because of the password's
    // non-ASCII letter.
    const QByteArray basic = "Basic " + (userName + u':' + password).toUtf8().toBase64();
    const QList<LoopbackRequest> requests = server.requests();
    QVERIFY(!requests.isEmpty());
    for (const LoopbackRequest &request : requests) {
        // Every request must carry the header, the first one included, so the client may not wait
        // for a 401 before sending it.
        QCOMPARE(request.headers.value("authorization"), basic);
        QVERIFY(!request.path.contains(password.toUtf8()) && !request.body.contains(password.toUtf8()));
    }
    // Nothing the layer wrote on this computer holds it.
    QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    // Looks for the plain password as well as the encoded header, because Base64 text would slip
    // past a search for the password alone. A failure prints the file's path, not its contents.
    while (files.hasNext()) {
        const QByteArray bytes = fileBytes(files.next());
        QVERIFY2(!bytes.contains(password.toUtf8()) && !bytes.contains(basic), qPrintable(files.filePath()));
    }
}

TALVOR_TEST_MAIN(WebDavFaultsTest)
#include "tst_webdavfaults.moc"
