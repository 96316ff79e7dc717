/*
 * Checks what EWSClient sends over HTTP and how it turns answers into a value or an EWSError.
 * Canned answers are built with soap(), and read() picks single values back out of the request the
 * server recorded. A test serves its answer first, then makes the client, waits for the task, and
 * looks at the requests after that. The tests that talk to a server make their own, so no request
 * or route passes from one to the next. Functions ending in _data supply rows, and Qt Test runs
 * the function of the same name once per row.
 */
#include "invitations/EWSClient.h"
#include "tests/invitations/InviteTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestMain.h"

#include <QTest>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

const QString ewsUser = u"ana@example.test"_s;
const QString mailPassword = u"mail-pass-1234"_s;
const QByteArray path = "/EWS/Exchange.asmx";

// Declares the prefixes s, m and t, so the bodies passed in can use them without declaring them
// again. A body is inserted as it stands, without escaping, and so has to be XML already.
QByteArray soap(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\""
           " xmlns:m=\"http://schemas.microsoft.com/exchange/services/2006/messages\""
           " xmlns:t=\"http://schemas.microsoft.com/exchange/services/2006/types\"><s:Body>"
           + body + "</s:Body></s:Envelope>";
}

// The folder id in this answer, AAMkCal=, is the value verifySignIn() is expected to return.
QByteArray folderAnswer()
{
    return soap("<m:GetFolderResponse><m:ResponseMessages>"
                "<m:GetFolderResponseMessage ResponseClass=\"Success\"><m:ResponseCode>NoError</m:ResponseCode>"
                "<m:Folders><t:CalendarFolder><t:FolderId Id=\"AAMkCal=\" ChangeKey=\"AgAA\"/></t:CalendarFolder>"
                "</m:Folders></m:GetFolderResponseMessage></m:ResponseMessages></m:GetFolderResponse>");
}

// The item id differs from the folder id of folderAnswer(), so a createMeeting() that returned the
// wrong one of the two would fail its test.
QByteArray createdAnswer()
{
    return soap("<m:CreateItemResponse><m:ResponseMessages>"
                "<m:CreateItemResponseMessage ResponseClass=\"Success\"><m:ResponseCode>NoError</m:ResponseCode>"
                "<m:Items><t:CalendarItem><t:ItemId Id=\"AAMkItem=\" ChangeKey=\"DwAA\"/></t:CalendarItem></m:Items>"
                "</m:CreateItemResponseMessage></m:ResponseMessages></m:CreateItemResponse>");
}

// The title holds <, > and &, which would break the request's XML if they were written unescaped.
// The times are in UTC, so the expected text of Start and End doesn't depend on the time zone of
// the machine.
InviteMeeting ewsMeeting()
{
    return {u"Budget <Q3> & plans"_s, u"Room 4"_s, u"Bring the figures"_s,
            Date::fromDateTime(QDateTime(QDate(2025, 3, 7), QTime(9, 0), Qt::UTC)),
            Date::fromDateTime(QDateTime(QDate(2025, 3, 7), QTime(10, 0), Qt::UTC)), ewsUser,
            {u"ben@example.org"_s, u"cleo@example.org"_s}};
}

// The texts of every Exchange element of a local name, in document order, or the value of an
// attribute where one is asked for ("Element@Attribute").
QStringList read(const QByteArray &body, const QString &what)
{
    // "Body@BodyType" splits into the element Body and the attribute BodyType, while "Body" stays
    // a single part and asks for the text.
    const QStringList parts = what.split(u'@');
    QXmlStreamReader xml(body);
    QStringList found;
    while (!xml.atEnd()) {
        // The namespace test accepts both the messages and the types namespace but not SOAP's own.
        // Without it, reading "Body" would also match the envelope's s:Body and swallow the whole
        // request as one text.
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != parts.first()
            || !xml.namespaceUri().startsWith(u"http://schemas.microsoft.com/exchange/services/2006/"))
            continue;
        if (parts.size() == 2)
            found.append(xml.attributes().value(parts.last()).toString());
        else
            found.append(xml.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    // A parse error discards what was found so far. The comparison then fails showing "malformed",
    // even if the wanted value came before the broken place.
    return xml.hasError() ? QStringList{u"malformed"_s} : found;
}

} // namespace

// The Exchange client against the suite's own HTTPS server: the SOAP it sends, and the
// answers a server gives, good and bad.
class EWSClientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty address marks a host that must be refused. Accepted input is a bare DNS name, and a
    // scheme, a path or a port is refused rather than stripped off.
    void theServiceAddressOfAHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("address");
        // Covers trimming and lower-casing together: " Mail.Example.COM " becomes mail.example.com
        // before the scheme and the service path are put around it.
        QTest::newRow("a DNS name") << u" Mail.Example.COM "_s << u"https://mail.example.com/EWS/Exchange.asmx"_s;
        QTest::newRow("with a scheme") << u"https://mail.example.com"_s << QString();
        QTest::newRow("with a path") << u"mail.example.com/owa"_s << QString();
        QTest::newRow("with a port") << u"mail.example.com:444"_s << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void theServiceAddressOfAHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, address);
        const Result<QUrl, EWSError> endpoint = EWSClient::endpoint(host);
        if (address.isEmpty()) {
            QCOMPARE(endpoint.error().code, EWSError::Code::InvalidHost);
            QCOMPARE(endpoint.error().description(),
                     u"Enter only the Exchange server DNS name, for example mail.example.com"_s);
        } else {
            QCOMPARE(endpoint.value(), QUrl(address));
        }
    }

    void signsInOnTheCalendarFolder()
    {
        test::LoopbackHttpServer server;
        server.serve("POST", path, {200, folderAnswer()});
        // The path is appended without a leading slash, so baseUrl() has to end in one for the
        // address to match the route served under /EWS/Exchange.asmx.
        const EWSClient client(QUrl(server.baseUrl() + u"EWS/Exchange.asmx"_s), ewsUser, mailPassword, trusting());
        QCOMPARE(wait(client.verifySignIn()).value(), u"AAMkCal="_s);

        const QList<test::LoopbackRequest> requests = server.requestsFor(path);
        // A single request means the credentials go out at once, without waiting for a 401
        // challenge first.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("POST"));
        QCOMPARE(requests.first().headers.value("content-type"), QByteArray("text/xml; charset=utf-8"));
        // Basic authentication is the Base64 of the UTF-8 text "user:password", with the full
        // e-mail address as the user.
        QCOMPARE(requests.first().headers.value("authorization"), "Basic " + (ewsUser + u':' + mailPassword).toUtf8().toBase64());
        // The sign-in check is a read of the calendar folder by its well-known name, asking for no
        // more than the id. It therefore proves the account without changing anything in the
        // mailbox.
        QCOMPARE(read(requests.first().body, u"DistinguishedFolderId@Id"_s), QStringList{u"calendar"_s});
        QCOMPARE(read(requests.first().body, u"BaseShape"_s), QStringList{u"IdOnly"_s});
    }

    void createsTheMeetingAndHasItsInvitationsSent()
    {
        test::LoopbackHttpServer server;
        server.serve("POST", path, {200, createdAnswer()});
        const EWSClient client(QUrl(server.baseUrl() + u"EWS/Exchange.asmx"_s), ewsUser, mailPassword, trusting());
        // The second argument has to arrive as the meeting's UID and the third as the id of the
        // folder it is saved in. The result is the item id from the server's answer.
        QCOMPARE(wait(client.createMeeting(ewsMeeting(), u"talvor-abc"_s, u"AAMkCal="_s)).value(), u"AAMkItem="_s);

        const QByteArray body = server.requestsFor(path).first().body;
        QCOMPARE(read(body, u"CreateItem@SendMeetingInvitations"_s), QStringList{u"SendToAllAndSaveCopy"_s});
        QCOMPARE(read(body, u"FolderId@Id"_s), QStringList{u"AAMkCal="_s});
        // The title's markup characters arrive as text.
        QCOMPARE(read(body, u"Subject"_s), QStringList{u"Budget <Q3> & plans"_s});
        QCOMPARE(read(body, u"Body@BodyType"_s), QStringList{u"Text"_s});
        QCOMPARE(read(body, u"Body"_s), QStringList{u"Bring the figures"_s});
        QCOMPARE(read(body, u"UID"_s), QStringList{u"talvor-abc"_s});
        QCOMPARE(read(body, u"Start"_s), QStringList{u"2025-03-07T09:00:00Z"_s});
        QCOMPARE(read(body, u"End"_s), QStringList{u"2025-03-07T10:00:00Z"_s});
        QCOMPARE(read(body, u"Location"_s), QStringList{u"Room 4"_s});
        // The invitees arrive in the order given. The organizer's address isn't among them, since
        // the list would then have three entries.
        QCOMPARE(read(body, u"EmailAddress"_s), (QStringList{u"ben@example.org"_s, u"cleo@example.org"_s}));
    }

    // The uncertain column is the expected mayHaveReachedServer(). It is false where the server
    // clearly turned the request down, by a status, a fault or an error class. It is true where a
    // 200 came with an answer that can't be used, because the meeting may exist by then.
    void answersEndWithTheirError_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("uncertain");
        QTest::newRow("rejected sign-in") << 401 << QByteArray() << int(EWSError::Code::SignInRejected)
                                          << u"Exchange rejected the sign-in — check the e-mail and password"_s << false;
        QTest::newRow("forbidden") << 403 << QByteArray() << int(EWSError::Code::SignInRejected)
                                   << u"Exchange rejected the sign-in — check the e-mail and password"_s << false;
        // A fault comes with status 500, yet its faultstring has to win over the bare status. The
        // next row has the same status without XML and falls back to "status 500".
        QTest::newRow("SOAP fault")
            << 500
            << soap("<s:Fault><faultcode>s:Client</faultcode><faultstring>The request failed schema validation"
                    "</faultstring></s:Fault>")
            << int(EWSError::Code::Refused) << u"Exchange refused the request: The request failed schema validation"_s
            << false;
        QTest::newRow("500 without a fault") << 500 << QByteArray("oops") << int(EWSError::Code::Status)
                                             << u"Exchange returned status 500"_s << false;
        QTest::newRow("busy") << 503 << QByteArray("busy") << int(EWSError::Code::Status)
                              << u"Exchange returned status 503"_s << false;
        // Exchange can report a failure inside a 200 answer, so the status alone doesn't decide.
        // The readable MessageText goes into the description, not the ResponseCode.
        QTest::newRow("error class")
            << 200
            << soap("<m:CreateItemResponse><m:ResponseMessages><m:CreateItemResponseMessage ResponseClass=\"Error\">"
                    "<m:MessageText>The specified folder could not be found in the store.</m:MessageText>"
                    "<m:ResponseCode>ErrorFolderNotFound</m:ResponseCode><m:Items/></m:CreateItemResponseMessage>"
                    "</m:ResponseMessages></m:CreateItemResponse>")
            << int(EWSError::Code::Refused)
            << u"Exchange refused the request: The specified folder could not be found in the store."_s << false;
        // The prefixes are undeclared and the elements are left open, so this can't be parsed at
        // all.
        QTest::newRow("malformed XML") << 200 << QByteArray("<s:Envelope><m:CreateItemResponse>")
                                       << int(EWSError::Code::Malformed)
                                       << u"Exchange sent an answer that couldn't be read"_s << true;
        // Well-formed XML, but without an item id there is nothing to return, so it counts as
        // unreadable too.
        QTest::newRow("no item id") << 200 << soap("<m:CreateItemResponse/>") << int(EWSError::Code::Malformed)
                                    << u"Exchange sent an answer that couldn't be read"_s << true;
        // 10 * 1024 * 1024 gives 10,485,760 spaces, and the envelope around them takes the answer
        // a little over 10 MiB.
        QTest::newRow("10 MB") << 200 << soap(QByteArray(10 * 1024 * 1024, ' ')) << int(EWSError::Code::ResponseTooLarge)
                               << u"The server response exceeds the allowed size"_s << true;
    }

    void answersEndWithTheirError()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(bool, uncertain);
        test::LoopbackHttpServer server;
        server.serve("POST", path, {status, body});
        const EWSClient client(QUrl(server.baseUrl() + u"EWS/Exchange.asmx"_s), ewsUser, mailPassword, trusting());
        const Result<QString, EWSError> created = wait(client.createMeeting(ewsMeeting(), u"talvor-abc"_s, u"AAMkCal="_s));
        // Checked before error() is used below, so that an unexpected success fails here.
        QVERIFY(!created);
        QCOMPARE(int(created.error().code), code);
        QCOMPARE(created.error().description(), text);
        QCOMPARE(created.error().mayHaveReachedServer(), uncertain);
    }

    void refusesToLeaveTheTrustedHosts_data()
    {
        // %1 stands for the test server's port, which is known only once the server runs. The last
        // row is a relative location that leads back to the served path, so each request is
        // answered with the same redirect again.
        QTest::addColumn<QByteArray>("location");
        QTest::newRow("redirect to http") << QByteArray("http://127.0.0.1:1/EWS/Exchange.asmx");
        QTest::newRow("redirect to another host") << QByteArray("https://localhost:%1/EWS/Exchange.asmx");
        QTest::newRow("endless redirects") << QByteArray("/EWS/Exchange.asmx");
    }

    void refusesToLeaveTheTrustedHosts()
    {
        QFETCH(QByteArray, location);
        test::LoopbackHttpServer server;
        // A 307 asks the client to repeat the same method and body at the new place, so following
        // it would carry the whole request there.
        test::LoopbackResponse redirect(307);
        // replace() leaves a row without %1 as it is, so the first and last rows pass through
        // unchanged.
        redirect.location = location.replace("%1", QByteArray::number(server.port()));
        server.serve("POST", path, redirect);
        const EWSClient client(QUrl(server.baseUrl() + u"EWS/Exchange.asmx"_s), ewsUser, mailPassword, trusting());
        const Result<QString, EWSError> signedIn = wait(client.verifySignIn());
        // An endless redirect on the same server ends with the same code as one to a foreign host.
        QCOMPARE(signedIn.error().code, EWSError::Code::UntrustedServer);
        QCOMPARE(signedIn.error().description(), u"Exchange redirected the request to an untrusted server"_s);
    }

    void aLostConnectionLeavesTheSendUncertain_data()
    {
        // The enum value travels through the table as an int and is cast back when the response is
        // set up.
        QTest::addColumn<int>("cut");
        QTest::newRow("reset") << int(test::LoopbackResponse::Cut::Reset);
        QTest::newRow("silent") << int(test::LoopbackResponse::Cut::Stall);
    }

    void aLostConnectionLeavesTheSendUncertain()
    {
        QFETCH(int, cut);
        test::LoopbackHttpServer server;
        test::LoopbackResponse response(200, createdAnswer());
        response.cutAfter = 10;
        response.cut = test::LoopbackResponse::Cut(cut);
        server.serve("POST", path, response);
        const EWSClient client(QUrl(server.baseUrl() + u"EWS/Exchange.asmx"_s), ewsUser, mailPassword, trusting(1500));
        const Result<QString, EWSError> created = wait(client.createMeeting(ewsMeeting(), u"talvor-abc"_s, u"AAMkCal="_s));
        QCOMPARE(created.error().code, EWSError::Code::Transport);
        // The server answers only after it got the request, so a break during the answer says
        // nothing about whether the meeting was made. A caller that took this for a plain failure
        // and tried again could invite people twice.
        QVERIFY(created.error().mayHaveReachedServer());
        QVERIFY(!created.error().description().isEmpty());
    }

    void neverSendsAnythingWithoutAUsableAccount()
    {
        // Served without TLS. The client has to refuse the address before it connects, since the
        // request would carry the password in clear text.
        test::LoopbackHttpServer plain(test::LoopbackHttpServer::Transport::Http);
        const EWSClient overHttp(QUrl(plain.baseUrl() + u"EWS/Exchange.asmx"_s), ewsUser, mailPassword, trusting());
        QCOMPARE(wait(overHttp.verifySignIn()).error().code, EWSError::Code::UntrustedServer);
        QVERIFY(plain.requests().isEmpty());

        test::LoopbackHttpServer server;
        // The address has no @. The empty request list below shows that it is checked before
        // anything is sent.
        const EWSClient badAddress(QUrl(server.baseUrl() + u"EWS/Exchange.asmx"_s), u"ana at example"_s, mailPassword,
                                   trusting());
        const Result<QString, EWSError> signedIn = wait(badAddress.verifySignIn());
        QCOMPARE(signedIn.error().description(), u"Invalid Exchange e-mail address"_s);
        QVERIFY(server.requests().isEmpty());
    }
};

// The .moc include after this is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
TALVOR_TEST_MAIN(EWSClientTest)
#include "tst_ewsclient.moc"
