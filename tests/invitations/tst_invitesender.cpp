/*
 * Sends a small meeting through InviteSender and its outbox, then checks the returned outcome, the
 * outbox record and the .ics files in the server's own folder. Cases that need a real calendar use
 * one Radicale server started for the whole class; those that need a failing server use a scripted
 * loopback server or a port nobody listens on. Folder and server are shared, so the tests use
 * different outbox files, and those that count meetings take a fresh calendar. The crash cases run
 * the send in a helper process, because that process has to die.
 */
#include "invitations/InviteSender.h"
#include "tests/invitations/InviteTestSupport.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/RadicaleServer.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

using State = InviteOutboxRecord::State;

const QString user = u"ana@example.test"_s;
const QString password = u"app-pass-1234"_s;

// The guest list is untidy on purpose: one address has spaces around it and returns in lower case,
// so cleaning leaves two guests. The meeting lasts 3600 seconds.
InviteMeeting meeting()
{
    return {u"Planning"_s, u"Room 2"_s, u"Agenda"_s, Date(800000000), Date(800003600), user,
            {u"ben@example.org"_s, u" Carla@Example.org "_s, u"carla@example.org"_s}};
}

} // namespace

// Sending through the durable outbox to a Radicale server of the test: exactly one meeting
// on the server whatever happens, including a crash at every write of the outbox.
class InviteSenderTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Declared after m_folder and so destroyed before it, as the server's files live in that
    // folder. Stays null when Radicale is not installed.
    std::unique_ptr<test::RadicaleServer> m_radicale;
    test::FakeClock m_clock{Date(799990000)};
    int m_calendars = 0;

    // A fresh calendar on the server for one case.
    QUrl newCalendar(QString *folder = nullptr)
    {
        const QString name = u"cal%1"_s.arg(++m_calendars);
        if (!m_radicale->makeCalendar(user, name, name))
            return {};
        if (folder)
            *folder = m_radicale->collectionFolder(user, name);
        return QUrl(m_radicale->baseUrl() + user + u'/' + name + u'/');
    }
    InviteChannel channel(const QUrl &calendar) const { return {QUrl(m_radicale->baseUrl()), user, password, calendar}; }
    // Counts files on disk instead of asking over HTTP, so the number does not depend on the code
    // under test. A missing folder counts as 0.
    static int meetingsIn(const QString &folder) { return int(QDir(folder).entryList({u"*.ics"_s}, QDir::Files).size()); }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip here skips the whole class, the loopback cases included.
        if (!test::RadicaleServer::isInstalled())
            QSKIP("radicale is not installed");
        m_radicale = std::make_unique<test::RadicaleServer>(m_folder.filePath(u"radicale"_s),
                                                            QMap<QString, QString>{{user, password}});
        QVERIFY2(m_radicale->start(), m_radicale->output().constData());
    }

    void sendsOnceAndRecordsIt()
    {
        QString folder;
        const QUrl calendar = newCalendar(&folder);
        InviteOutboxStore outbox(m_folder.filePath(u"sends-once.json"_s));
        InviteSender sender(outbox, m_clock, trusting(3000));
        const InviteOutcome outcome = wait(sender.send(meeting(), channel(calendar), u"op-1"_s, u"event:e1"_s));
        QCOMPARE(outcome.identity(), u"sent2CalDAV"_s);
        QCOMPARE(meetingsIn(folder), 1);
        const InviteOutboxRecord record = wait(outbox.record(u"op-1"_s)).value();
        QCOMPARE(record.state, State::Sent);
        QCOMPARE(record.payload.attendeeEmails, (QStringList{u"ben@example.org"_s, u"Carla@Example.org"_s}));

        // The same event again, also as a new operation, is refused and reaches no server.
        const InviteOutcome again = wait(sender.send(meeting(), channel(calendar), u"op-2"_s, u"event:e1"_s));
        // In these tests Failed goes with a send that did not happen, while this event did go out
        // with op-1.
        QCOMPARE(again.kind, InviteOutcome::Kind::Uncertain);
        QCOMPARE(again.message, u"Another unresolved or sent operation already owns this event. The new request was "
                                u"blocked to avoid a duplicate."_s);
        QCOMPARE(meetingsIn(folder), 1);
    }

    void refusesWhatItCannotSend_data()
    {
        QTest::addColumn<QStringList>("guests");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("identity");
        QTest::newRow("no guest") << QStringList{u" "_s} << user << password << u"failedAdd at least one valid guest"_s;
        // One bad address stops the whole send, even with a valid guest beside it.
        QTest::newRow("a bad guest") << QStringList{u"ben@example.org"_s, u"carla at example"_s} << user << password
                                     << u"failedInvalid guest e-mail address: carla at example"_s;
        // A missing password or address asks for the account; an address that is there but
        // malformed, as in the last row, is a failure with its own message.
        QTest::newRow("no password") << QStringList{u"ben@example.org"_s} << user << QString() << u"needsAccount"_s;
        QTest::newRow("no e-mail") << QStringList{u"ben@example.org"_s} << QString() << password << u"needsAccount"_s;
        QTest::newRow("a bad account e-mail") << QStringList{u"ben@example.org"_s} << u"ana@"_s << password
                                              << u"failedInvalid account e-mail address"_s;
    }

    void refusesWhatItCannotSend()
    {
        QFETCH(QStringList, guests);
        QFETCH(QString, email);
        QFETCH(QString, pass);
        QFETCH(QString, identity);
        // The rows share this file, as m_folder lives as long as the class. A record left by one
        // row would fail the rows after it too.
        InviteOutboxStore outbox(m_folder.filePath(u"refuses.json"_s));
        InviteSender sender(outbox, m_clock, trusting(3000));
        InviteMeeting refused = meeting();
        refused.attendeeEmails = guests;
        InviteChannel account = channel(QUrl(m_radicale->baseUrl() + user + u"/none/"_s));
        account.email = email;
        account.password = pass;
        QCOMPARE(wait(sender.send(refused, account, u"op"_s, u"event:refused"_s)).identity(), identity);
        QVERIFY(wait(outbox.records()).value().isEmpty());
    }

    void anUnknownOutcomeIsUncertainAndNeverRepeatedByItself()
    {
        test::LoopbackHttpServer server;
        // The connection is reset before one byte of the answer is sent. The sender knows that it
        // asked, but not whether the server acted.
        test::LoopbackResponse reset(201);
        reset.body = "created";
        reset.cutAfter = 0;
        reset.cut = test::LoopbackResponse::Cut::Reset;
        const QUrl calendar(server.baseUrl() + u"ana/work/"_s);
        InviteOutboxStore outbox(m_folder.filePath(u"uncertain.json"_s));
        InviteSender sender(outbox, m_clock, trusting(3000));
        const InviteMeeting sent = meeting();
        // The uid must be known beforehand to script the path the sender will ask for. It is
        // worked out from the cleaned guest list, the one the sender works with, and not from the
        // raw one.
        const QString uid = inviteMeetingUid(
            [&] {
                InviteMeeting normalized = sent;
                normalized.attendeeEmails = {u"ben@example.org"_s, u"Carla@Example.org"_s};
                return normalized;
            }(),
            u"op-1"_s);
        server.serve("/ana/work/" + uid.toUtf8() + ".ics", reset);
        const InviteChannel account{QUrl(server.baseUrl()), user, password, calendar};

        const InviteOutcome outcome = wait(sender.send(sent, account, u"op-1"_s, u"event:e2"_s));
        QCOMPARE(outcome.kind, InviteOutcome::Kind::Uncertain);
        QCOMPARE(wait(outbox.record(u"op-1"_s)).value().state, State::Uncertain);
        // Taken before the second attempt, so an unchanged count proves that op-2 was stopped by
        // the outbox and sent nothing over the network.
        const qsizetype requests = server.requests().size();
        const InviteOutcome again = wait(sender.send(sent, account, u"op-2"_s, u"event:e2"_s));
        QCOMPARE(again.kind, InviteOutcome::Kind::Uncertain);
        QCOMPARE(server.requests().size(), requests);

        // The check asks the server first and creates it only where it is missing.
        server.serve("PUT", "/ana/work/" + uid.toUtf8() + ".ics", {201, {}});
        // 404 is the answer that permits creating the meeting: the first request left nothing
        // behind.
        server.serve("GET", "/ana/work/" + uid.toUtf8() + ".ics", {404, {}});
        const InviteRecovery recovered = wait(sender.recoverOperation(u"op-1"_s, account));
        QVERIFY(recovered.kind == InviteRecovery::Kind::Confirmed);
        const QList<test::LoopbackRequest> asked = server.requests().mid(requests);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0].method, QByteArray("GET"));
        QCOMPARE(asked[1].method, QByteArray("PUT"));
        // With If-None-Match: * a server must refuse the PUT if something already exists at that
        // path, so a meeting that turned up between the GET and the PUT is not overwritten.
        QCOMPARE(asked[1].headers.value("if-none-match"), QByteArray("*"));
        QCOMPARE(wait(outbox.record(u"op-1"_s)).value().state, State::Sent);
    }

    void aRejectedSendIsFailed()
    {
        test::LoopbackHttpServer server;
        InviteOutboxStore outbox(m_folder.filePath(u"rejected.json"_s));
        InviteSender sender(outbox, m_clock, trusting(3000));
        const InviteChannel account{QUrl(server.baseUrl()), user, password, QUrl(server.baseUrl() + u"ana/work/"_s)};
        // Every unknown path answers 404: the calendar is not there.
        const InviteOutcome outcome = wait(sender.send(meeting(), account, u"op-1"_s, u"event:e3"_s));
        QCOMPARE(outcome.identity(), u"failedThe calendar server answered with status 404"_s);
        QCOMPARE(wait(outbox.record(u"op-1"_s)).value().state, State::Failed);
    }

    // Nothing reached the server: the send surely did not happen, and may simply be made again.
    void aRefusedConnectionIsFailedAndMayBeSentAgain()
    {
        QUrl closed;
        {
            // Lives only long enough to name a port. Once it is destroyed nothing listens there,
            // and a connection is refused.
            test::LoopbackHttpServer gone;
            closed = QUrl(gone.baseUrl());
        }
        InviteOutboxStore outbox(m_folder.filePath(u"refused.json"_s));
        InviteSender sender(outbox, m_clock, trusting(3000));
        const InviteChannel refused{closed, user, password, closed.resolved(QUrl(u"ana/work/"_s))};
        const InviteOutcome outcome = wait(sender.send(meeting(), refused, u"op-1"_s, u"event:e4"_s));
        QCOMPARE(outcome.identity(), u"failedThe server refused the connection"_s);
        QCOMPARE(wait(outbox.record(u"op-1"_s)).value().state, State::Failed);

        QString folder;
        const QUrl calendar = newCalendar(&folder);
        // Same outbox and same event key as op-1: this goes through because a Failed record
        // releases the key.
        const InviteOutcome again = wait(sender.send(meeting(), channel(calendar), u"op-2"_s, u"event:e4"_s));
        QCOMPARE(again.identity(), u"sent2CalDAV"_s);
        QCOMPARE(meetingsIn(folder), 1);
    }

    // A send the server rejected stays listed to be continued; once the user sent the event
    // again and that went through, continuing the old one must not make a second meeting.
    void aRejectedSendIsNotContinuedOnceItsEventWasSentAgain()
    {
        QString folder;
        const QUrl calendar = newCalendar(&folder);
        InviteOutboxStore outbox(m_folder.filePath(u"rejected-then-sent.json"_s));
        InviteSender sender(outbox, m_clock, trusting(3000));
        InviteChannel mistyped = channel(calendar);
        // The server turns the wrong password away, which settles op-1 as Failed and leaves the
        // key free for op-2.
        mistyped.password = u"wrong"_s;
        QCOMPARE(wait(sender.send(meeting(), mistyped, u"op-1"_s, u"event:e5"_s)).kind, InviteOutcome::Kind::Failed);
        QCOMPARE(wait(outbox.record(u"op-1"_s)).value().state, State::Failed);
        QCOMPARE(wait(sender.send(meeting(), channel(calendar), u"op-2"_s, u"event:e5"_s)).identity(),
                 u"sent2CalDAV"_s);
        QCOMPARE(meetingsIn(folder), 1);

        // The account is right this time, so the login cannot be what stops it. op-1 may not go
        // from Failed back to Sending because op-2, with the same event key, is Sent.
        const InviteRecovery recovered = wait(sender.recoverOperation(u"op-1"_s, channel(calendar)));
        QVERIFY(recovered.kind == InviteRecovery::Kind::Failed);
        QCOMPARE(recovered.message, u"Another unresolved or sent operation already owns this event. The new request "
                                    u"was blocked to avoid a duplicate."_s);
        QCOMPARE(meetingsIn(folder), 1);
        QCOMPARE(wait(outbox.record(u"op-1"_s)).value().state, State::Failed);
    }

    // `write` is the outbox write at which the helper dies, counted from 1. `phase` tells whether
    // it dies before or after that write is made, and `onServer` is the number of meetings found
    // right after the crash.
    void aCrashAtAnyStepEndsWithOneMeeting_data()
    {
        QTest::addColumn<int>("write");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<int>("onServer");
        // The outbox writes its backup, then its file: prepared 1-2, sending 3-4, sent 5-6.
        QTest::newRow("before anything is kept") << 1 << u"before"_s << 0;
        QTest::newRow("prepared in the backup only") << 2 << u"before"_s << 0;
        QTest::newRow("prepared") << 2 << u"after"_s << 0;
        QTest::newRow("sending, request not made") << 4 << u"after"_s << 0;
        // The PUT went through, but the file still says Sending. Recovery has to find the meeting
        // on the server instead of making another one.
        QTest::newRow("request made, not recorded") << 5 << u"before"_s << 1;
        QTest::newRow("sent recorded") << 6 << u"after"_s << 1;
    }

    void aCrashAtAnyStepEndsWithOneMeeting()
    {
        QFETCH(int, write);
        QFETCH(QString, phase);
        QFETCH(int, onServer);
        // Stands beside the test program. Its arguments are a verb, the five in `common`, then the
        // write to die at and the phase.
        const QString helper = QCoreApplication::applicationDirPath() + u"/invite_send_step"_s;
        QString folder;
        const QUrl calendar = newCalendar(&folder);
        const QString outboxPath = m_folder.filePath(u"crash-%1-%2.json"_s.arg(write).arg(phase));
        const QStringList common{outboxPath, m_radicale->baseUrl(), calendar.toString(), u"op-crash"_s,
                                 test::LoopbackHttpServer::certificatePath()};

        QProcess crashing;
        crashing.start(helper, QStringList{u"send"_s} + common + QStringList{QString::number(write), phase});
        QVERIFY(crashing.waitForFinished(30'000));
        // Guards the test itself: a helper that ran to its end would make the rest prove nothing
        // about crashes.
        QCOMPARE(crashing.exitStatus(), QProcess::CrashExit);
        QCOMPARE(meetingsIn(folder), onServer);

        // The next start lists what is unfinished; the user's check continues exactly it.
        InviteOutboxStore outbox(outboxPath);
        const Result<InviteOutboxRecord, InviteOutboxError> kept = wait(outbox.record(u"op-crash"_s));
        // Whether a record survived depends on the crash point, so both ways are followed. Both
        // use the id op-crash, which is why the last lookup works for either.
        if (kept) {
            QProcess recovering;
            // Writes are counted from 1, so 0 is never reached and the helper runs to its end.
            recovering.start(helper, QStringList{u"recover"_s} + common + QStringList{u"0"_s, u"after"_s});
            QVERIFY(recovering.waitForFinished(30'000));
            QCOMPARE(recovering.exitCode(), 0);
        } else {
            // Nothing was kept, so nothing was sent: the user sends again.
            QCOMPARE(onServer, 0);
            QProcess again;
            again.start(helper, QStringList{u"send"_s} + common + QStringList{u"0"_s, u"after"_s});
            QVERIFY(again.waitForFinished(30'000));
            QCOMPARE(again.exitCode(), 0);
        }
        QCOMPARE(meetingsIn(folder), 1);
        // Opened anew, because a helper changed the file after `outbox` was opened.
        InviteOutboxStore settled(outboxPath);
        QCOMPARE(wait(settled.record(u"op-crash"_s)).value().state, State::Sent);

        // And the event is never sent a second time.
        QProcess second;
        // Spelled out instead of using `common`, which holds op-crash: this must be a new
        // operation.
        second.start(helper, QStringList{u"send"_s, outboxPath, m_radicale->baseUrl(), calendar.toString(), u"op-next"_s,
                                         test::LoopbackHttpServer::certificatePath(), u"0"_s, u"after"_s});
        QVERIFY(second.waitForFinished(30'000));
        QCOMPARE(second.exitCode(), 1);
        QCOMPARE(meetingsIn(folder), 1);
    }

    void theSentMeetingReachesAnotherClient()
    {
        if (QStandardPaths::findExecutable(u"vdirsyncer"_s).isEmpty())
            QSKIP("vdirsyncer is not installed");
        const QUrl calendar = newCalendar();
        InviteOutboxStore outbox(m_folder.filePath(u"vdirsyncer.json"_s));
        InviteSender sender(outbox, m_clock, trusting(3000));
        QVERIFY(wait(sender.send(meeting(), channel(calendar), u"op-v"_s, u"event:v"_s)).countsAsSent());

        const QString local = m_folder.filePath(u"local"_s);
        QDir().mkpath(local);
        const QString config = m_folder.filePath(u"vdirsyncer.conf"_s);
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Pairs a local folder with the test's calendar. `collections = null` treats each side as
        // a single collection, since both addresses already name one calendar.
        file.write(QStringList{
            u"[general]"_s, u"status_path = \"%1/status/\""_s.arg(m_folder.path()), u"[pair meetings]"_s,
            u"a = \"local\""_s, u"b = \"server\""_s, u"collections = null"_s, u"[storage local]"_s,
            u"type = \"filesystem\""_s, u"path = \"%1\""_s.arg(local), u"fileext = \".ics\""_s, u"[storage server]"_s,
            u"type = \"caldav\""_s, u"url = \"%1\""_s.arg(calendar.toString()), u"username = \"%1\""_s.arg(user),
            u"password = \"%1\""_s.arg(password), u"verify = \"%1\""_s.arg(test::LoopbackHttpServer::certificatePath())}
                       .join(u'\n')
                       .toUtf8());
        file.close();
        // discover has to come first: vdirsyncer will not sync a pair it has not discovered.
        for (const QStringList &step : {QStringList{u"discover"_s}, QStringList{u"sync"_s}}) {
            QProcess vdirsyncer;
            vdirsyncer.setProcessChannelMode(QProcess::MergedChannels);
            vdirsyncer.start(u"vdirsyncer"_s, QStringList{u"-c"_s, config} + step);
            vdirsyncer.write("y\n");
            QVERIFY(vdirsyncer.waitForFinished(60'000));
            QVERIFY2(vdirsyncer.exitCode() == 0, vdirsyncer.readAll().constData());
        }
        const QStringList items = QDir(local).entryList({u"*.ics"_s}, QDir::Files);
        QCOMPARE(items.size(), 1);
        QFile item(local + u'/' + items.first());
        QVERIFY(item.open(QIODevice::ReadOnly));
        const QByteArray text = item.readAll();
        QVERIFY(text.contains("mailto:ben@example.org"));
        QVERIFY(text.contains("PARTSTAT=NEEDS-ACTION"));
        // The operation id travels inside the event text and survives the trip through another
        // client.
        QCOMPARE(inviteOperationOf(text), std::optional<QString>(u"op-v"_s));
    }
};

TALVOR_TEST_MAIN(InviteSenderTest)
#include "tst_invitesender.moc"
