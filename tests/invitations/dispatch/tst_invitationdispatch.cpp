/*
 * Sends meetings through the invitation dispatch to a Radicale server run for the test, then
 * checks the outcome, the files on the server and the recorded diagnostics. initTestCase() builds
 * the server and the services once, and the test functions share them and run in the order they
 * are declared. That order matters: the first needs an account that is not set up yet, the second
 * sets it up, and the later ones send with it. The last test also counts on the earlier ones
 * having left no record in the outbox.
 */
#include "invitations/dispatch/InvitationDispatch.h"
#include "platform/defaults/UserDefaults.h"
#include "store/eventkit/StoreGateway.h"
#include "tests/invitations/InviteTestSupport.h"
#include "tests/store/eventkit/GatewayFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/RadicaleServer.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

const QString user = u"ana@example.test"_s;
const QString password = u"app-pass-1234"_s;

} // namespace

// A user sets up the CalDAV account in the pane and sends a new meeting from the editor: the
// meeting reaches the Radicale server of the test once and stays in the user's own calendar.
class InvitationDispatchTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Members are destroyed from the last to the first, so the order here follows who is built
    // from whom: the dispatch goes before the sender, account and gateway it was given, and the
    // folder goes last, after the Radicale server that keeps its files in it.
    std::unique_ptr<test::PrivateKeyring> m_keyring;
    std::unique_ptr<test::RadicaleServer> m_radicale;
    test::GatewayFixture m_tree;
    test::RecordingDiagnostics m_diagnostics;
    std::unique_ptr<StoreGateway> m_storeGateway;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<InviteAccount> m_account;
    std::unique_ptr<InviteOutboxStore> m_outbox;
    std::unique_ptr<InviteSender> m_sender;
    std::unique_ptr<InvitationDispatch> m_dispatch;
    StoreCalendar m_work;

    // A meeting of one hour (3600 seconds) with one guest that the dispatch accepts as it stands,
    // so a test changes just the part it is about. It needs m_work from initTestCase().
    EditTarget newMeeting() const
    {
        EditTarget target;
        target.title = u"Planning"_s;
        target.start = Date(800000000);
        target.end = Date(800003600);
        target.calendarID = m_work.identifier;
        target.invitees = {{u"ben@example.org"_s, EditTarget::Invitee::Status::Pending}};
        target.sendInvitations = true;
        return target;
    }
    // The diagnostics of the editor's sends, one outcome each.
    QStringList sendRecords() const
    {
        return m_diagnostics.calls.filter(u"invites/invite_send"_s);
    }
    // Counts the files in Radicale's own folder and not through the CalDAV client, so a write is
    // seen independently of what the program reports. Only the work calendar is counted.
    int meetingsOnServer() const
    {
        return int(QDir(m_radicale->collectionFolder(user, u"work"_s)).entryList({u"*.ics"_s}, QDir::Files).size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so a machine without these programs
        // reports no failures.
        if (!test::RadicaleServer::isInstalled() || !test::PrivateKeyring::isInstalled())
            QSKIP("radicale or gnome-keyring-daemon is not installed");
        m_keyring = std::make_unique<test::PrivateKeyring>();
        QVERIFY(m_keyring->isRunning());
        m_radicale = std::make_unique<test::RadicaleServer>(m_folder.filePath(u"radicale"_s),
                                                            QMap<QString, QString>{{user, password}});
        QVERIFY(m_radicale->makeCalendar(user, u"work"_s, u"Work"_s));
        // A second calendar makes the choice by name count: with Work alone, taking whichever one
        // the server lists would pass too.
        QVERIFY(m_radicale->makeCalendar(user, u"other"_s, u"Other"_s));
        QVERIFY2(m_radicale->start(), m_radicale->output().constData());

        m_work = m_tree.addCalendar(u"Work"_s);
        m_storeGateway = std::make_unique<StoreGateway>(m_diagnostics, m_tree.options());
        m_storeGateway->refreshAccess();
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(u"defaults.json"_s));
        m_secrets = std::make_unique<SecretStore>(InviteAccount::secretService);
        m_account = std::make_unique<InviteAccount>(*m_defaults, *m_secrets);
        m_outbox = std::make_unique<InviteOutboxStore>(m_folder.filePath(u"invite-outbox.json"_s));
        m_sender = std::make_unique<InviteSender>(*m_outbox, Clock::system(), trusting());
        m_dispatch = std::make_unique<InvitationDispatch>(*m_storeGateway, *m_account, *m_sender, trusting(), &m_diagnostics);
    }

    void withoutAnAccountTheEditorKeepsTheGuests()
    {
        QCOMPARE(wait(m_dispatch->sendInvitationsForEditTarget(newMeeting())).identity(), u"needsAccount"_s);
        // The whole list is compared, so this has to be the first send of the run.
        QCOMPARE(sendRecords(), QStringList{u"feature invites/invite_send/denied"_s});
    }

    void onlyTheVerifiedAccountOfTheCalendarServesIt()
    {
        m_account->setCalDAVServer(m_radicale->baseUrl());
        m_account->setCalDAVEmail(user);
        m_account->setSourceIdentifier(InviteProvider::CalDAV, m_work.source.identifier);
        InviteCredential credential{2, u"other@example.test"_s, std::nullopt, m_work.source.identifier, password,
                                    Date(800000000)};
        QVERIFY(wait(m_account->saveCredential(InviteProvider::CalDAV, credential)));
        // A credential stored for another address is not this account's.
        QCOMPARE(wait(m_dispatch->sendInvitationsForEditTarget(newMeeting())).identity(), u"needsAccount"_s);
        credential.email = user;
        credential.sourceIdentifier = u"another-source"_s;
        QVERIFY(wait(m_account->saveCredential(InviteProvider::CalDAV, credential)));
        QCOMPARE(wait(m_dispatch->sendInvitationsForEditTarget(newMeeting())).identity(), u"needsAccount"_s);
        credential.sourceIdentifier = m_work.source.identifier;
        QVERIFY(wait(m_account->saveCredential(InviteProvider::CalDAV, credential)));
        // Set by hand in place of the account check. With the matching credential just saved, this
        // is the state in which the account serves the calendar, and the later tests send with it.
        m_account->setStatus(InviteProvider::CalDAV, InviteAccountStatus::verified());

        // A calendar the server has no calendar of the same name for.
        EditTarget target = newMeeting();
        // Home exists in the local tree, while the server was given just Work and Other. The
        // failure names the calendar and not the account, which shows that the account itself is
        // accepted by now.
        target.calendarID = m_tree.addCalendar(u"Home"_s).identifier;
        m_storeGateway->refreshAccess();
        QCOMPARE(wait(m_dispatch->sendInvitationsForEditTarget(target)).identity(),
                 u"failedNo exact CalDAV calendar was selected for the invitation"_s);
        QCOMPARE(meetingsOnServer(), 0);
    }

    void refusesWhatItCannotSendSafely_data()
    {
        // The number selects a case of the switch in the test, so the two lists have to be changed
        // together.
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("message");
        QTest::newRow("all-day") << 0 << u"Invitations for all-day events aren't available yet: Talvor won't turn them "
                                         u"into an event with an incorrect time."_s;
        QTest::newRow("repeating") << 1 << u"Sending or updating invitations for recurring events isn't available yet. "
                                           u"Edit this meeting in your calendar app to avoid damaging the series."_s;
        // One message serves the four rows 2 to 5: whichever of these fields is set, the dispatch
        // names all of them.
        const QString fields = u"Before sending invitations, remove the URL, alert, travel time, and Free status: the "
                               u"current safe invitation format can't preserve those fields without data loss."_s;
        QTest::newRow("a URL") << 2 << fields;
        QTest::newRow("an alert") << 3 << fields;
        QTest::newRow("free") << 4 << fields;
        QTest::newRow("travel time") << 5 << fields;
        QTest::newRow("already sent") << 6 << u"Moving a meeting with guests to another calendar isn't available yet. "
                                              u"Keep the original calendar or move the meeting in your calendar app."_s;
        QTest::newRow("no guest") << 7 << u"Add at least one valid guest"_s;
    }

    void refusesWhatItCannotSendSafely()
    {
        QFETCH(int, change);
        QFETCH(QString, message);
        EditTarget target = newMeeting();
        switch (change) {
        case 0: target.isAllDay = true; break;
        case 1: target.recurrence = EditTarget::RecurrenceFreq::Weekly; break;
        case 2: target.url = u"https://example.org/call"_s; break;
        case 3: target.alertMinutes = 10; break;
        case 4: target.availability = Availability::Free; break;
        case 5: target.travelMinutes = 15; break;
        case 6: target.slotMarker = u"0D2C0E3F-7E0B-4D43-9C73-1D1D4C8A7F10"_s; break;
        // The list is not empty, so the refusal comes from the guest's address, which is nothing
        // but two spaces.
        case 7: target.invitees = {{u"  "_s, EditTarget::Invitee::Status::Pending}}; break;
        }
        // Compared with the count before and not with zero, so the check holds whatever is on the
        // server already.
        const int before = meetingsOnServer();
        QCOMPARE(wait(m_dispatch->sendInvitationsForEditTarget(target)).identity(), u"failed"_s + message);
        QCOMPARE(meetingsOnServer(), before);
        QCOMPARE(sendRecords().last(), u"feature invites/invite_send/failure"_s);
    }

    // Radicale stores the guests but sends no invitations (no "calendar-auto-schedule"): the
    // meeting is saved with its guests, never reported as sent, and the invitation is offered
    // as a request to attach to a mail.
    void savesTheMeetingOnceAndKeepsItLocally()
    {
        const EditTarget target = newMeeting();
        const int before = meetingsOnServer();
        const InviteOutcome outcome = wait(m_dispatch->sendInvitationsForEditTarget(target));
        QCOMPARE(outcome.identity(), u"savedWithoutInvitations1"_s);
        QVERIFY(!outcome.reachedGuests());
        QCOMPARE(meetingsOnServer(), before + 1);
        QCOMPARE(sendRecords().last(), u"feature invites/invite_send/failure"_s);
        const QList<InviteOutboxRecord> records = wait(m_outbox->records()).value();
        // Single although earlier tests tried to send: a refused meeting leaves no record in the
        // outbox.
        QCOMPARE(records.size(), 1);
        QCOMPARE(outcome.mail.guests, QStringList{u"ben@example.org"_s});
        QCOMPARE(outcome.mail.subject, u"Planning"_s);
        // Unfolded, so that a long property line reads as one.
        const QString request = QString::fromUtf8(QByteArray(outcome.mail.request).replace("\r\n ", ""));
        QVERIFY2(request.contains(u"METHOD:REQUEST"_s), qPrintable(request));
        // One UID ties together the outbox record, the request for the mail and the event in the
        // local store, which is looked up by it below.
        QVERIFY(request.contains(u"UID:"_s + records.first().payload.uid));
        QVERIFY(request.contains(u"mailto:ben@example.org"_s, Qt::CaseInsensitive));
        QVERIFY(request.contains(u"ORGANIZER"_s));
        // The request is meant for the guests' mail, so this property is kept out of it.
        QVERIFY(!request.contains(u"X-TALVOR-OPERATION"_s));
        const QList<CalendarItemPtr> local = m_storeGateway->store().calendarItems(records.first().payload.uid);
        QCOMPARE(local.size(), 1);
        QCOMPARE(local.first()->calendar()->identifier, m_work.identifier);
        QCOMPARE(local.first()->title(), u"Planning"_s);

        // The same copy again is never sent twice.
        const InviteOutcome again = wait(m_dispatch->sendInvitationsForEditTarget(target));
        // The first send is not repeated, and neither is its outcome: the second call ends as
        // Uncertain and the number of files on the server stays the same.
        QCOMPARE(again.kind, InviteOutcome::Kind::Uncertain);
        QCOMPARE(meetingsOnServer(), before + 1);
        // An unconfirmed send is no success.
        QCOMPARE(sendRecords().last(), u"feature invites/invite_send/failure"_s);
    }
};

TALVOR_TEST_MAIN(InvitationDispatchTest)
#include "tst_invitationdispatch.moc"
