/*
 * Checks the CalDAV client's discovery, event creation, trust rules and error reports. Ordinary
 * behaviour is tested against a real Radicale server, while a scripted loopback server gives the
 * redirects, foreign addresses, broken bodies and silence that a real one would not. Each test
 * makes its own client from an address, a user and a password, so no sign-in state carries over;
 * only the Radicale server and its calendars are shared. Several tests also count the requests the
 * loopback server received, because where the password goes matters as much as the error returned.
 */
#include "invitations/CalDAVClient.h"
#include "invitations/InviteMeeting.h"
#include "localization/Localization.h"
#include "tests/invitations/InviteTestSupport.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RadicaleServer.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

// The only login Radicale knows, and also the organizer of the test meeting.
const QString caldavUser = u"ana@example.test"_s;
const QString caldavPassword = u"app-pass-1234"_s;

// Wraps response elements in the WebDAV envelope. It declares the prefixes d and c, so fragments
// can use them without declaring them again.
QByteArray multistatus(const QByteArray &responses)
{
    return "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">" + responses
           + "</d:multistatus>";
}

// Builds the answer to the first discovery question, who the signed-in user is. The href goes in
// unescaped and may be a path or a full address, which lets a test point the client at another
// host.
QByteArray principalAt(const QByteArray &href)
{
    return multistatus("<d:response><d:href>/</d:href><d:propstat><d:prop><d:current-user-principal><d:href>" + href
                       + "</d:href></d:current-user-principal></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                         "</d:propstat></d:response>");
}

} // namespace

// The CalDAV client against a Radicale server of the test over HTTPS, and against the
// suite's loopback server for what a real server should not do.
class CalDAVClientTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<test::RadicaleServer> m_radicale;

    // A new client for the shared server; passing another password is how the rejected sign-in is
    // produced.
    CalDAVClient radicaleClient(const QString &pass = caldavPassword) const
    {
        return CalDAVClient(QUrl(m_radicale->baseUrl()), caldavUser, pass, trusting());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!test::RadicaleServer::isInstalled())
            QSKIP("radicale is not installed");
        m_radicale = std::make_unique<test::RadicaleServer>(m_folder.filePath(u"radicale"_s),
                                                            QMap<QString, QString>{{caldavUser, caldavPassword}});
        // The three calendars differ in the components they take: "tasks" holds only to-dos and
        // must be left out by discovery, while "home" takes both kinds and must be found.
        QVERIFY(m_radicale->makeCalendar(caldavUser, u"work"_s, u"Work"_s));
        QVERIFY(m_radicale->makeCalendar(caldavUser, u"tasks"_s, u"Tasks"_s, {u"VTODO"_s}));
        QVERIFY(m_radicale->makeCalendar(caldavUser, u"home"_s, u"Home"_s, {u"VEVENT"_s, u"VTODO"_s}));
        QVERIFY2(m_radicale->start(), m_radicale->output().constData());
    }

    void discoversTheCalendarsThatTakeEvents()
    {
        const Result<QList<CalDAVCollection>, CalDAVError> found = wait(radicaleClient().discoverCalendars());
        // The message may be built even when the check passes, so error() is asked only if there
        // is no value.
        QVERIFY2(found, qPrintable(found ? QString() : found.error().description()));
        QStringList names;
        for (const CalDAVCollection &collection : *found) {
            names.append(collection.displayName);
            // The password goes along with later requests to these addresses, so each must be a
            // full HTTPS address.
            QCOMPARE(collection.url.scheme(), u"https"_s);
        }
        // The order of the answer is the server's affair, so the names are sorted before
        // comparing.
        names.sort();
        QCOMPARE(names, (QStringList{u"Home"_s, u"Work"_s}));
    }

    void aWrongPasswordIsARejectedSignIn()
    {
        const Result<QList<CalDAVCollection>, CalDAVError> found = wait(radicaleClient(u"wrong"_s).discoverCalendars());
        QVERIFY(!found);
        QCOMPARE(found.error().code, CalDAVError::Code::SignInRejected);
    }

    // Writes one meeting, tries to write over it and reads it back, so that a repeated delivery
    // can be told from a first one.
    void createsAMeetingOnceAndReadsItBack()
    {
        const QUrl work(m_radicale->baseUrl() + caldavUser + u"/work/"_s);
        // The title holds a semicolon, a comma and quotes, to test how iCalendar text is escaped.
        InviteMeeting meeting{u"Planning; review, \"Q3\""_s, u"Room 2"_s, u"Bring the numbers"_s,
                              Date(800000000), Date(800003600), caldavUser, {u"ben@example.org"_s}};
        const QString uid = inviteMeetingUid(meeting, u"op-1"_s);
        const QByteArray text = inviteCalendarText(meeting, uid, u"op-1"_s, Date(799999000));
        const CalDAVClient client = radicaleClient();

        // A missing event is a successful answer with no value, not an error. Callers can thus
        // tell "not there" from "could not ask".
        QCOMPARE(wait(client.fetchEvent(work, uid)).value(), std::nullopt);
        QCOMPARE(wait(client.createEvent(work, uid, text)).value(), CalDAVClient::PutOutcome::Created);
        // A second create never replaces it.
        QCOMPARE(wait(client.createEvent(work, uid, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n")).value(),
                 CalDAVClient::PutOutcome::AlreadyExists);

        const std::optional<QByteArray> stored = wait(client.fetchEvent(work, uid)).value();
        QVERIFY(stored);
        // The operation's id travels inside the event, which shows that the copy on the server
        // came from this very operation.
        QCOMPARE(inviteOperationOf(*stored), std::optional<QString>(u"op-1"_s));
        // Semicolon and comma are stored with a backslash, while the quotes stay as they are.
        QVERIFY(stored->contains("SUMMARY:Planning\\; review\\, \"Q3\""));
        QVERIFY(stored->contains("mailto:ben@example.org"));
        QVERIFY(stored->contains("ORGANIZER:mailto:ana@example.test"));
        // Two creates left one file, counted on disk.
        QCOMPARE(QDir(m_radicale->collectionFolder(caldavUser, u"work"_s)).entryList({u"*.ics"_s}, QDir::Files).size(), 1);

        // A UID that is not a plain name never becomes a path.
        QCOMPARE(wait(client.createEvent(work, u"../other/x"_s, text)).error().code,
                 CalDAVError::Code::InvalidEventIdentifier);
    }

    // Radicale stores the guests of a meeting but sends no invitations; a server that says
    // "calendar-auto-schedule" among its DAV classes does.
    void readsWhetherTheServerSendsInvitations()
    {
        // Asks at the user's own collection. Radicale's answer is a plain false and not an error.
        const Result<bool, CalDAVError> radicale =
            wait(radicaleClient().schedulesInvitations(QUrl(m_radicale->baseUrl() + caldavUser + u"/"_s)));
        QVERIFY(radicale);
        QVERIFY(!*radicale);

        test::LoopbackHttpServer server;
        test::LoopbackResponse options(200);
        // The class is written with capitals and stands last in a list, so the client has to split
        // the header and compare without regard to case.
        options.headers = {{"DAV", "1, 2, 3, access-control, calendar-access, Calendar-Auto-Schedule"}};
        server.serve("OPTIONS", "/cal/", options);
        const CalDAVClient client(QUrl(server.baseUrl()), caldavUser, caldavPassword, trusting());
        const Result<bool, CalDAVError> scheduling = wait(client.schedulesInvitations(QUrl(server.baseUrl() + u"cal/"_s)));
        QVERIFY(scheduling);
        QVERIFY(*scheduling);
        QCOMPARE(server.requests().first().method, QByteArray("OPTIONS"));
        // An answer that is no success does not say the server invites anybody.
        test::LoopbackResponse refused(405);
        // Carries the same DAV header as the good answer, so only the status 405 can turn the
        // result to false.
        refused.headers = options.headers;
        server.serve("OPTIONS", "/gone/", refused);
        const Result<bool, CalDAVError> unanswered = wait(client.schedulesInvitations(QUrl(server.baseUrl() + u"gone/"_s)));
        QVERIFY(unanswered && !*unanswered);
        // A rejected sign-in stays one.
        server.serve("OPTIONS", "/locked/", {401, {}});
        QCOMPARE(wait(client.schedulesInvitations(QUrl(server.baseUrl() + u"locked/"_s))).error().code,
                 CalDAVError::Code::SignInRejected);
    }

    // Each row fills one of the two columns: either the server redirects, or it answers properly
    // but names a principal elsewhere.
    void refusesWhatLeavesTheTrustedHosts_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("principal");
        QTest::newRow("redirect to http") << QByteArray("http://127.0.0.1:1/") << QByteArray();
        // The port is known only once the test's server runs, so the row holds a %1 that the test
        // replaces.
        QTest::newRow("redirect to another host") << QByteArray("https://localhost:%1/") << QByteArray();
        QTest::newRow("principal on another host") << QByteArray() << QByteArray("https://calendar.example.net/ana/");
        QTest::newRow("principal over http") << QByteArray() << QByteArray("http://127.0.0.1/ana/");
    }

    void refusesWhatLeavesTheTrustedHosts()
    {
        QFETCH(QByteArray, location);
        QFETCH(QByteArray, principal);
        test::LoopbackHttpServer server;
        QVERIFY(server.isListening());
        // An empty location means the row is about the principal, which comes in a normal 207
        // answer.
        if (!location.isEmpty()) {
            test::LoopbackResponse redirect(307);
            redirect.location = location.replace("%1", QByteArray::number(server.port()));
            server.serve("/", redirect);
        } else {
            server.serve("/", {207, principalAt(principal)});
        }
        const CalDAVClient client(QUrl(server.baseUrl()), caldavUser, caldavPassword, trusting());
        const Result<QList<CalDAVCollection>, CalDAVError> found = wait(client.discoverCalendars());
        QVERIFY(!found);
        // All four rows end alike: a lost HTTPS and a foreign host are the same refusal, whether
        // they came by redirect or in the XML.
        QCOMPARE(found.error().code, CalDAVError::Code::UntrustedServer);
        // The password went to the configured host only, once.
        QCOMPARE(server.requests().size(), 1);
    }

    // The hosts an account trusts besides its own: the same registrable domain by the
    // public-suffix list, never a neighbour under a public suffix.
    void trustsTheAccountsSiteOnly_data()
    {
        // The columns are the account's own address, the address the client is asked to visit, and
        // whether it may.
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("the host itself") << u"https://caldav.example.com/"_s << u"https://caldav.example.com/x/"_s << true;
        QTest::newRow("in upper case") << u"https://caldav.example.com/"_s << u"https://CalDAV.Example.COM/"_s << true;
        QTest::newRow("a sibling host") << u"https://caldav.example.com/"_s << u"https://p07-caldav.example.com/"_s << true;
        QTest::newRow("the domain itself") << u"https://caldav.example.com/"_s << u"https://example.com/"_s << true;
        // Here co.uk is the public suffix, so the registrable domain is example.co.uk and both
        // hosts belong to it. Taking just the last two labels would trust all of co.uk, which the
        // next rows rule out.
        QTest::newRow("under a two-label suffix") << u"https://caldav.example.co.uk/"_s << u"https://mail.example.co.uk/"_s
                                                 << true;
        QTest::newRow("a neighbour under co.uk") << u"https://example.co.uk/"_s << u"https://attacker.co.uk/"_s << false;
        QTest::newRow("a neighbour under co.uk, from a subdomain")
            << u"https://caldav.example.co.uk/"_s << u"https://attacker.co.uk/"_s << false;
        // The public-suffix list also has duckdns.org, where each name belongs to a different
        // person. So myhome.duckdns.org is a site of its own.
        QTest::newRow("a neighbour under a private suffix")
            << u"https://myhome.duckdns.org/"_s << u"https://attacker.duckdns.org/"_s << false;
        QTest::newRow("the public suffix itself") << u"https://myhome.duckdns.org/"_s << u"https://duckdns.org/"_s << false;
        // The text ends in "example.com" but not at a dot, so a bare comparison of endings would
        // be fooled.
        QTest::newRow("a look-alike ending") << u"https://caldav.example.com/"_s << u"https://evilexample.com/"_s << false;
        // Numeric addresses have no registrable domain. Sharing the first three numbers means
        // nothing, and only the same address counts.
        QTest::newRow("another address") << u"https://192.168.1.10/"_s << u"https://192.168.1.11/"_s << false;
        QTest::newRow("a single label") << u"https://nas/"_s << u"https://other/"_s << false;
        QTest::newRow("over http") << u"https://caldav.example.com/"_s << u"http://caldav.example.com/"_s << false;
        // Right host and scheme, but a user and password inside the address are enough for a
        // refusal.
        QTest::newRow("with credentials in the address")
            << u"https://caldav.example.com/"_s << u"https://a:b@caldav.example.com/"_s << false;
    }

    // Asks each row twice, without and with a confirmed host, and the answer must be the same both
    // times.
    void trustsTheAccountsSiteOnly()
    {
        QFETCH(QString, configured);
        QFETCH(QString, asked);
        QFETCH(bool, trusted);
        QCOMPARE(InviteTrust(QUrl(configured)).allows(QUrl(asked)), trusted);
        // A host the user confirmed is trusted too, over HTTPS only; nothing else changes.
        const InviteTrust confirming(QUrl(configured), {u"calendar.example.net"_s});
        QCOMPARE(confirming.allows(QUrl(asked)), trusted);
        QVERIFY(confirming.allows(QUrl(u"https://Calendar.Example.NET/ana/"_s)));
        QVERIFY(!confirming.allows(QUrl(u"http://calendar.example.net/"_s)));
        // Confirming covers that one host and not its site: other.example.net shares the domain
        // example.net and is still refused.
        QVERIFY(!confirming.allows(QUrl(u"https://other.example.net/"_s)));
    }

    // A redirect to another port of the same host is followed, but asked without the password.
    void aRedirectElsewhereGetsNoPassword()
    {
        // Two servers on different ports, so the host is trusted but the origin is not the one the
        // password was given for.
        test::LoopbackHttpServer first;
        test::LoopbackHttpServer second;
        QVERIFY(first.isListening() && second.isListening());
        test::LoopbackResponse redirect(307);
        redirect.location = second.baseUrl().toUtf8();
        first.serve("/", redirect);
        second.serve("/", {401, {}});
        const CalDAVClient client(QUrl(first.baseUrl()), caldavUser, caldavPassword, trusting());
        const Result<QList<CalDAVCollection>, CalDAVError> found = wait(client.discoverCalendars());
        QVERIFY(!found);
        // The 401 of the second server ends the discovery as a rejected sign-in. The client does
        // not answer it by sending the password after all.
        QCOMPARE(found.error().code, CalDAVError::Code::SignInRejected);
        QCOMPARE(first.requests().size(), 1);
        // The first request already carries the password, without waiting for the server to ask
        // for it.
        QVERIFY(first.requests().first().headers.value("authorization").startsWith("Basic "));
        QCOMPARE(second.requests().size(), 1);
        QVERIFY(!second.requests().first().headers.contains("authorization"));
    }

    // One row for each way an answer can go wrong. The kind numbers are the cases of the switch in
    // the test, so the two must be changed together.
    void badAnswersEndWithTheirError_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        // Empty: any description.
        QTest::addColumn<QString>("description");
        // Tells a caller whether the request may have taken effect. The rows expect true where the
        // answer was cut off, too large or never came, and false where a complete answer was read
        // or no connection was made.
        QTest::addColumn<bool>("mayHaveReachedServer");
        QTest::newRow("10 MB of XML") << 0 << int(CalDAVError::Code::ResponseTooLarge) << QString() << true;
        QTest::newRow("10 MB without a length") << 1 << int(CalDAVError::Code::ResponseTooLarge) << QString() << true;
        QTest::newRow("malformed XML") << 2 << int(CalDAVError::Code::Malformed) << QString() << false;
        QTest::newRow("connection reset") << 3 << int(CalDAVError::Code::Transport)
                                          << u"The connection to the server was cut"_s << true;
        QTest::newRow("silent server") << 4 << int(CalDAVError::Code::Transport) << u"The server didn't answer in time"_s
                                       << true;
        QTest::newRow("endless redirects") << 5 << int(CalDAVError::Code::UntrustedServer) << QString() << false;
        QTest::newRow("server error") << 6 << int(CalDAVError::Code::Status) << QString() << false;
        QTest::newRow("refused connection") << 7 << int(CalDAVError::Code::Transport)
                                            << u"The server refused the connection"_s << false;
    }

    void badAnswersEndWithTheirError()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, description);
        QFETCH(bool, mayHaveReachedServer);
        // Held by pointer so that the last kind can destroy the server before the client asks.
        auto server = std::make_unique<test::LoopbackHttpServer>();
        // Ten megabytes of spaces inside a proper envelope: the XML is well formed, so only its
        // size can be the cause. Kind 0 sends it unchanged and has no case below.
        QByteArray huge = multistatus(QByteArray(10 * 1024 * 1024, ' '));
        test::LoopbackResponse response(207, huge);
        switch (kind) {
        case 1:
            // With no length announced, the client must notice the size from the bytes as they
            // arrive.
            response.withoutLength = true;
            break;
        case 2:
            // The response element is never closed, so the parser has to give up.
            response.body = "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/</d:multistatus>";
            break;
        case 3:
            // A valid answer that breaks off early, so the reset is the only thing wrong.
            response.body = principalAt("/ana/");
            response.cutAfter = 10;
            response.cut = test::LoopbackResponse::Cut::Reset;
            break;
        case 4:
            response.body = principalAt("/ana/");
            response.cutAfter = 0;
            // The connection stays open and silent, so only the client's time limit can end the
            // wait.
            response.cut = test::LoopbackResponse::Cut::Stall;
            break;
        case 5:
            // The address redirects to itself, so the client has to stop following at some point
            // by its own count.
            response = test::LoopbackResponse(302);
            response.location = "/";
            break;
        case 6:
            response = test::LoopbackResponse(503, "busy");
            break;
        }
        server->serve("/", response);
        // Taken while the server still exists, because the last kind has no server to ask
        // afterwards.
        const QUrl address(server->baseUrl());
        // Nothing listens on the port any more.
        if (kind == 7)
            server.reset();
        const CalDAVClient client(address, caldavUser, caldavPassword, trusting(1500));
        const Result<QList<CalDAVCollection>, CalDAVError> found = wait(client.discoverCalendars());
        QVERIFY(!found);
        QCOMPARE(int(found.error().code), code);
        QVERIFY(!found.error().description().isEmpty());
        // An empty description in the table means that any text will do, but the check above still
        // demands one.
        if (!description.isEmpty())
            QCOMPARE(found.error().description(), description);
        QCOMPARE(found.error().mayHaveReachedServer(), mayHaveReachedServer);
    }

    // The network's reasons are the program's own texts, in the interface language.
    void aTransportReasonSpeaksTheUsersLanguage()
    {
        // The inner block destroys the server at its end, which leaves an address where nothing
        // listens any more.
        QUrl closed;
        {
            test::LoopbackHttpServer gone;
            closed = QUrl(gone.baseUrl());
        }
        // The language is shared by the whole process, so it is set only around the request.
        Localization::shared().setLanguage(Localization::Language::German);
        const CalDAVClient client(closed, caldavUser, caldavPassword, trusting());
        const Result<QList<CalDAVCollection>, CalDAVError> found = wait(client.discoverCalendars());
        // Set back before the first check, because a failing QVERIFY leaves the function at once
        // and later tests would then run in German.
        Localization::shared().setLanguage(Localization::Language::English);
        QVERIFY(!found);
        // The text is still German although the interface is English again: the reason is put into
        // words when the error arises, not when it is read.
        QCOMPARE(found.error().description(), u"Der Server hat die Verbindung abgelehnt"_s);
    }

    // The server speaks plain HTTP and would answer. The client must refuse by the address alone,
    // so the request list stays empty.
    void neverSendsThePasswordOverHttp()
    {
        test::LoopbackHttpServer server(test::LoopbackHttpServer::Transport::Http);
        const CalDAVClient client(QUrl(server.baseUrl()), caldavUser, caldavPassword, trusting());
        const Result<QList<CalDAVCollection>, CalDAVError> found = wait(client.discoverCalendars());
        QCOMPARE(found.error().code, CalDAVError::Code::UntrustedServer);
        QVERIFY(server.requests().isEmpty());
    }
};

// Supplies main for this test program; the moc output that Q_OBJECT needs follows it.
TALVOR_TEST_MAIN(CalDAVClientTest)
#include "tst_caldavclient.moc"
