#include "invitations/CalDAVClient.h"
#include "invitations/InviteMeeting.h"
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

const QString caldavUser = u"ana@example.test"_s;
const QString caldavPassword = u"app-pass-1234"_s;

QByteArray multistatus(const QByteArray &responses)
{
    return "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\">" + responses
           + "</d:multistatus>";
}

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
        QVERIFY(m_radicale->makeCalendar(caldavUser, u"work"_s, u"Work"_s));
        QVERIFY(m_radicale->makeCalendar(caldavUser, u"tasks"_s, u"Tasks"_s, {u"VTODO"_s}));
        QVERIFY(m_radicale->makeCalendar(caldavUser, u"home"_s, u"Home"_s, {u"VEVENT"_s, u"VTODO"_s}));
        QVERIFY2(m_radicale->start(), m_radicale->output().constData());
    }

    void discoversTheCalendarsThatTakeEvents()
    {
        const Result<QList<CalDAVCollection>, CalDAVError> found = wait(radicaleClient().discoverCalendars());
        QVERIFY2(found, qPrintable(found ? QString() : found.error().description()));
        QStringList names;
        for (const CalDAVCollection &collection : *found) {
            names.append(collection.displayName);
            QCOMPARE(collection.url.scheme(), u"https"_s);
        }
        names.sort();
        QCOMPARE(names, (QStringList{u"Home"_s, u"Work"_s}));
    }

    void aWrongPasswordIsARejectedSignIn()
    {
        const Result<QList<CalDAVCollection>, CalDAVError> found = wait(radicaleClient(u"wrong"_s).discoverCalendars());
        QVERIFY(!found);
        QCOMPARE(found.error().code, CalDAVError::Code::SignInRejected);
    }

    void createsAMeetingOnceAndReadsItBack()
    {
        const QUrl work(m_radicale->baseUrl() + caldavUser + u"/work/"_s);
        InviteMeeting meeting{u"Planning; review, \"Q3\""_s, u"Room 2"_s, u"Bring the numbers"_s,
                              Date(800000000), Date(800003600), caldavUser, {u"ben@example.org"_s}};
        const QString uid = inviteMeetingUid(meeting, u"op-1"_s);
        const QByteArray text = inviteCalendarText(meeting, uid, u"op-1"_s, Date(799999000));
        const CalDAVClient client = radicaleClient();

        QCOMPARE(wait(client.fetchEvent(work, uid)).value(), std::nullopt);
        QCOMPARE(wait(client.createEvent(work, uid, text)).value(), CalDAVClient::PutOutcome::Created);
        // A second create never replaces it.
        QCOMPARE(wait(client.createEvent(work, uid, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n")).value(),
                 CalDAVClient::PutOutcome::AlreadyExists);

        const std::optional<QByteArray> stored = wait(client.fetchEvent(work, uid)).value();
        QVERIFY(stored);
        QCOMPARE(inviteOperationOf(*stored), std::optional<QString>(u"op-1"_s));
        QVERIFY(stored->contains("SUMMARY:Planning\\; review\\, \"Q3\""));
        QVERIFY(stored->contains("mailto:ben@example.org"));
        QVERIFY(stored->contains("ORGANIZER:mailto:ana@example.test"));
        QCOMPARE(QDir(m_radicale->collectionFolder(caldavUser, u"work"_s)).entryList({u"*.ics"_s}, QDir::Files).size(), 1);

        // A UID that is not a plain name never becomes a path.
        QCOMPARE(wait(client.createEvent(work, u"../other/x"_s, text)).error().code,
                 CalDAVError::Code::InvalidEventIdentifier);
    }

    void refusesWhatLeavesTheTrustedHosts_data()
    {
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<QByteArray>("principal");
        QTest::newRow("redirect to http") << QByteArray("http://127.0.0.1:1/") << QByteArray();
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
        QCOMPARE(found.error().code, CalDAVError::Code::UntrustedServer);
        // The password went to the configured host only, once.
        QCOMPARE(server.requests().size(), 1);
    }

    void badAnswersEndWithTheirError_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::newRow("10 MB of XML") << 0 << int(CalDAVError::Code::ResponseTooLarge);
        QTest::newRow("10 MB without a length") << 1 << int(CalDAVError::Code::ResponseTooLarge);
        QTest::newRow("malformed XML") << 2 << int(CalDAVError::Code::Malformed);
        QTest::newRow("connection reset") << 3 << int(CalDAVError::Code::Transport);
        QTest::newRow("silent server") << 4 << int(CalDAVError::Code::Transport);
        QTest::newRow("endless redirects") << 5 << int(CalDAVError::Code::UntrustedServer);
        QTest::newRow("server error") << 6 << int(CalDAVError::Code::Status);
    }

    void badAnswersEndWithTheirError()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        test::LoopbackHttpServer server;
        QByteArray huge = multistatus(QByteArray(10 * 1024 * 1024, ' '));
        test::LoopbackResponse response(207, huge);
        switch (kind) {
        case 1:
            response.withoutLength = true;
            break;
        case 2:
            response.body = "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/</d:multistatus>";
            break;
        case 3:
            response.body = principalAt("/ana/");
            response.cutAfter = 10;
            response.cut = test::LoopbackResponse::Cut::Reset;
            break;
        case 4:
            response.body = principalAt("/ana/");
            response.cutAfter = 0;
            response.cut = test::LoopbackResponse::Cut::Stall;
            break;
        case 5:
            response = test::LoopbackResponse(302);
            response.location = "/";
            break;
        case 6:
            response = test::LoopbackResponse(503, "busy");
            break;
        }
        server.serve("/", response);
        const CalDAVClient client(QUrl(server.baseUrl()), caldavUser, caldavPassword, trusting(1500));
        const Result<QList<CalDAVCollection>, CalDAVError> found = wait(client.discoverCalendars());
        QVERIFY(!found);
        QCOMPARE(int(found.error().code), code);
        QVERIFY(!found.error().description().isEmpty());
    }

    void neverSendsThePasswordOverHttp()
    {
        test::LoopbackHttpServer server(test::LoopbackHttpServer::Transport::Http);
        const CalDAVClient client(QUrl(server.baseUrl()), caldavUser, caldavPassword, trusting());
        const Result<QList<CalDAVCollection>, CalDAVError> found = wait(client.discoverCalendars());
        QCOMPARE(found.error().code, CalDAVError::Code::UntrustedServer);
        QVERIFY(server.requests().isEmpty());
    }
};

TALVOR_TEST_MAIN(CalDAVClientTest)
#include "tst_caldavclient.moc"
