/*
 * Drives the settings pane's account check and the recovery of unfinished invitations against a
 * private keyring and a CalDAV server started for the run. initTestCase builds one account that
 * most slots share, and Qt Test runs the slots in the order they are declared, so each builds on
 * what the earlier ones left. The first slot saves server, e-mail, source and password; the edit
 * test needs that stored password; the outliving test signs out and verifies anew; the recovery
 * test then delivers with the account. The host-confirmation test works on its own defaults file
 * and account, though over the same secret store.
 */
#include "invitations/InviteAccountsPaneModel.h"
#include "invitations/PendingInvitations.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/invitations/InviteTestSupport.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PrivateKeyring.h"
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

// The tests also enter this address with a leading space or other capitals, and expect it to count
// as the same user.
const QString paneUser = u"ana@example.test"_s;
const QString panePassword = u"app-pass-1234"_s;

} // namespace

// The accounts pane's check of the CalDAV account and the recovery of unfinished deliveries,
// with a keyring and a Radicale server of the test.
class AccountsPaneTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // Members are destroyed in reverse order, so the server ends before the temporary folder that
    // holds its collections is removed.
    std::unique_ptr<test::PrivateKeyring> m_keyring;
    std::unique_ptr<test::RadicaleServer> m_radicale;
    test::GatewayFixture m_tree;
    // The account is built on references to the defaults and the secret store, so both are
    // declared before it and outlive it.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<InviteAccount> m_account;

    // Gives the pane its list of local calendars as a callable. It reads the store anew at each
    // call and captures this, so a pane must not use it after the fixture is gone.
    InviteAccountsPaneModel::WritableCalendars writable()
    {
        return [this] { return m_tree.store().calendars(EntityType::Event); };
    }
    // Counts the event files in the server's folder on disk instead of asking over CalDAV, so the
    // number does not depend on the client under test.
    int meetingsOnServer() const
    {
        return int(QDir(m_radicale->collectionFolder(paneUser, u"work"_s)).entryList({u"*.ics"_s}, QDir::Files).size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, because every slot relies on the members
        // built below.
        if (!test::RadicaleServer::isInstalled() || !test::PrivateKeyring::isInstalled())
            QSKIP("radicale or gnome-keyring-daemon is not installed");
        m_keyring = std::make_unique<test::PrivateKeyring>();
        QVERIFY(m_keyring->isRunning());
        m_radicale = std::make_unique<test::RadicaleServer>(m_folder.filePath(u"radicale"_s),
                                                            QMap<QString, QString>{{paneUser, panePassword}});
        // Both calendars are made before the server starts. The account check later has to count
        // exactly these two.
        QVERIFY(m_radicale->makeCalendar(paneUser, u"work"_s, u"Work"_s));
        QVERIFY(m_radicale->makeCalendar(paneUser, u"other"_s, u"Other"_s));
        QVERIFY2(m_radicale->start(), m_radicale->output().constData());

        // The one local calendar, which the pane must offer as its single CalDAV source. The
        // source identifier saved with the credential comes from it.
        m_tree.addCalendar(u"Work"_s);
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(u"defaults.json"_s));
        m_secrets = std::make_unique<SecretStore>(InviteAccount::secretService);
        m_account = std::make_unique<InviteAccount>(*m_defaults, *m_secrets);
    }

    // Walks the pane from an empty form through a rejected password to a verified account. The
    // later slots that use the shared account rely on the server, e-mail and source set here.
    void thePaneChecksAndKeepsTheAccount()
    {
        CalDAVAccountCheck check(*m_account, Clock::system(), trusting());
        InviteAccountsPaneModel pane(*m_account, writable(), check);
        const QList<StoreSource> sources = pane.calendarSources(InviteProvider::CalDAV);
        QCOMPARE(sources.size(), 1);
        QVERIFY(pane.calendarSources(InviteProvider::Exchange).isEmpty());

        m_account->setCalDAVServer(m_radicale->baseUrl());
        // Typed with a leading space and mixed capitals; the credential read back at the end holds
        // the plain lower-case address.
        m_account->setCalDAVEmail(u" ana@Example.TEST"_s);
        // Server and e-mail are set, but the source and the password are still missing, so the
        // button stays off.
        QVERIFY(!pane.canSaveAndVerify());
        m_account->setSourceIdentifier(InviteProvider::CalDAV, sources.first().identifier);
        pane.setPassword(InviteProvider::CalDAV, u"wrong"_s);
        // A complete form is enough to start a check. That the password is wrong comes out only
        // when the server answers.
        QVERIFY(pane.canSaveAndVerify());
        wait(pane.saveAndVerify());
        QCOMPARE(m_account->status(InviteProvider::CalDAV).kind, InviteAccountStatus::Kind::Failed);
        QCOMPARE(m_account->status(InviteProvider::CalDAV).message,
                 u"The calendar server rejected the sign-in — check the e-mail and password"_s);
        // After a failure the typed password stays in the field to be corrected, and nothing has
        // been written to the keyring.
        QCOMPARE(pane.password(InviteProvider::CalDAV), u"wrong"_s);
        QCOMPARE(wait(m_account->loadCredential(InviteProvider::CalDAV)), std::nullopt);

        pane.setPassword(InviteProvider::CalDAV, panePassword);
        wait(pane.saveAndVerify());
        QCOMPARE(m_account->status(InviteProvider::CalDAV), InviteAccountStatus::verified());
        QCOMPARE(m_account->calDAVCalendarCount(), 2);
        // Radicale names no "calendar-auto-schedule": it stores guests but invites nobody.
        QCOMPARE(m_account->calDAVSchedules(), false);
        // Success moves the password from the field into the keyring: the field is emptied, and
        // the pane reports a stored one instead.
        QVERIFY(pane.password(InviteProvider::CalDAV).isEmpty());
        QVERIFY(pane.hasStoredPassword(InviteProvider::CalDAV));
        const std::optional<InviteCredential> stored = wait(m_account->loadCredential(InviteProvider::CalDAV));
        QVERIFY(stored);
        QCOMPARE(stored->email, paneUser);
        QCOMPARE(stored->password, panePassword);
        QCOMPARE(stored->sourceIdentifier, sources.first().identifier);
    }

    // A server that sends the check on to a host outside its site is refused; the user may
    // trust that host for the account, and the next check goes there. A new server forgets it.
    void aHostTheUserConfirmedIsTrusted()
    {
        test::LoopbackHttpServer server;
        // Same port, but the host is called localhost, unlike in the server's own base address.
        // Trust goes by the host's name, so this counts as another host.
        const QByteArray elsewhere = "https://localhost:" + QByteArray::number(server.port()) + "/ana/";
        server.serve("/", {207, "<?xml version=\"1.0\"?><d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/</d:href>"
                                "<d:propstat><d:prop><d:current-user-principal><d:href>" + elsewhere
                                + "</d:href></d:current-user-principal></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                                  "</d:propstat></d:response></d:multistatus>"});
        // A separate defaults file keeps the confirmed host and this server's address out of the
        // shared account.
        UserDefaults defaults(m_folder.filePath(u"confirmed-hosts.json"_s));
        InviteAccount account(defaults, *m_secrets);
        CalDAVAccountCheck check(account, Clock::system(), trusting());
        InviteAccountsPaneModel pane(account, writable(), check);
        account.setCalDAVServer(server.baseUrl());
        account.setCalDAVEmail(paneUser);
        account.setSourceIdentifier(InviteProvider::CalDAV, pane.calendarSources(InviteProvider::CalDAV).first().identifier);
        pane.setPassword(InviteProvider::CalDAV, panePassword);
        wait(pane.saveAndVerify());
        QCOMPARE(account.status(InviteProvider::CalDAV).message, u"The calendar server returned an untrusted server address"_s);
        QCOMPARE(account.calDAVRefusedHost(), u"localhost"_s);
        // Only the first question arrived. The refused address was noted for the user but not
        // contacted.
        QCOMPARE(server.requests().size(), 1);

        account.confirmCalDAVRefusedHost();
        QCOMPARE(account.calDAVConfirmedHosts(), QStringList{u"localhost"_s});
        QCOMPARE(account.status(InviteProvider::CalDAV).kind, InviteAccountStatus::Kind::Idle);
        // A second account object over the same defaults reads the host back, so the confirmation
        // was saved at once and not just held in memory.
        QCOMPARE(InviteAccount(defaults, *m_secrets).calDAVConfirmedHosts(), QStringList{u"localhost"_s});
        wait(pane.saveAndVerify());
        // The request now goes to the confirmed host (whose certificate this test's server lacks).
        QCOMPARE(account.status(InviteProvider::CalDAV).message, u"A secure connection to the server couldn't be made"_s);
        // The second check fails for a different reason, and the earlier refusal must not linger
        // beside it.
        QVERIFY(account.calDAVRefusedHost().isEmpty());

        // Changing the server drops the confirmed hosts, in this object and in the saved defaults
        // alike, because the trust was given for the old server.
        account.setCalDAVServer(m_radicale->baseUrl());
        QVERIFY(account.calDAVConfirmedHosts().isEmpty());
        QVERIFY(InviteAccount(defaults, *m_secrets).calDAVConfirmedHosts().isEmpty());
    }

    // Edits the account while a check is under way. The answer belongs to the old e-mail, so it
    // must not mark the edited account as verified or failed.
    void aCheckOverTakenByAnEditChangesNothing()
    {
        CalDAVAccountCheck check(*m_account, Clock::system(), trusting());
        InviteAccountsPaneModel pane(*m_account, writable(), check);
        // The password field of this new pane is empty; the button is enabled by the password the
        // first test stored.
        wait(pane.refreshStoredCredentials());
        QVERIFY(pane.canSaveAndVerify());
        // The task is kept and not awaited yet. The check has already set its status when the call
        // returns, which leaves room for the edit before the answer comes.
        QCoro::Task<bool> checking = pane.saveAndVerify();
        QCOMPARE(m_account->status(InviteProvider::CalDAV), InviteAccountStatus::checking());
        m_account->setCalDAVEmail(u"other@example.test"_s);
        waitForTask(checking);
        QCOMPARE(m_account->status(InviteProvider::CalDAV), InviteAccountStatus::idle());
        // Puts the address back, since the following tests verify and deliver with this account.
        m_account->setCalDAVEmail(paneUser);
    }

    // Closing the settings window does not cancel a check: the account it verified is kept.
    void aCheckOutlivesThePaneThatStartedIt()
    {
        // Only the password is entered again after signing out, so the server, e-mail and source
        // must survive the sign-out for the form to be complete.
        QVERIFY(wait(m_account->signOut(InviteProvider::CalDAV)));
        CalDAVAccountCheck check(*m_account, Clock::system(), trusting());
        auto pane = std::make_unique<InviteAccountsPaneModel>(*m_account, writable(), check);
        pane->setPassword(InviteProvider::CalDAV, panePassword);
        QVERIFY(pane->canSaveAndVerify());
        QCoro::Task<bool> checking = pane->saveAndVerify();
        QCOMPARE(m_account->status(InviteProvider::CalDAV), InviteAccountStatus::checking());
        // Destroys the pane in the middle of the check. The check object and the account live
        // outside it, and the task must still finish and return true.
        pane.reset();
        QVERIFY(waitForTask(checking));
        QCOMPARE(m_account->status(InviteProvider::CalDAV), InviteAccountStatus::verified());
        const std::optional<InviteCredential> stored = wait(m_account->loadCredential(InviteProvider::CalDAV));
        QVERIFY(stored);
        QCOMPARE(stored->password, panePassword);
        // A pane opened afterwards finds the stored password and an empty field.
        InviteAccountsPaneModel reopened(*m_account, writable(), check);
        wait(reopened.refreshStoredCredentials());
        QVERIFY(reopened.hasStoredPassword(InviteProvider::CalDAV));
        QVERIFY(reopened.password(InviteProvider::CalDAV).isEmpty());
    }

    // Fills an outbox with records in different states, then follows the list, the notices and the
    // recovery of each kind of record.
    void listsAndRecoversUnfinishedDeliveries()
    {
        InviteOutboxStore outbox(m_folder.filePath(u"pending.json"_s));
        InviteSender sender(outbox, Clock::system(), trusting());
        QStringList toasts;
        PendingInvitations pending(outbox, sender, *m_account,
                                   [&toasts](const QString &text, bool) { toasts.append(text); });
        // With an empty outbox a refresh has nothing to report, so no notice may appear.
        waitForTask(pending.refreshPendingInvitations(true));
        QVERIFY(toasts.isEmpty());

        // A sent one, and two a crash left behind: one never sent, one under way.
        const auto put = [&](const QString &id, InviteOutboxRecord::State state, double at, InviteProvider provider,
                             const QString &source = {}) {
            // The organizer is in capitals while the account holds the lower-case address;
            // recovery has to match them regardless of case.
            const InviteMeeting meeting{id, {}, {}, Date(800000000), Date(800003600), u"ANA@example.test"_s,
                                        {u"ben@example.org"_s}};
            InviteOutboxRecord record;
            record.id = id;
            // Operations with the same key belong to the same event. Without a source the record's
            // own id is used, so "older" becomes "event:older" and stands alone.
            record.sourceKey = u"event:"_s + (source.isEmpty() ? id : source);
            record.createdAt = Date(at);
            record.updatedAt = Date(at);
            record.payload = {provider, meeting.organizerEmail, id, meeting.attendeeEmails, inviteMeetingUid(meeting, id),
                              m_radicale->baseUrl() + paneUser + u"/work/"_s,
                              inviteCalendarText(meeting, inviteMeetingUid(meeting, id), id, Date(at))};
            // Records go in through prepare and then take one transition from Prepared, so they
            // pass the outbox's own rules. A record meant to be Prepared is left as it is.
            QVERIFY(wait(outbox.prepare(record)));
            if (state != InviteOutboxRecord::State::Prepared)
                QVERIFY(wait(outbox.transition(id, {InviteOutboxRecord::State::Prepared}, state, {}, Date(at))));
        };
        // Rejected, then sent by a later operation of the same event: nothing is left to do.
        put(u"rejected"_s, InviteOutboxRecord::State::Failed, 800000250, InviteProvider::CalDAV, u"done"_s);
        // Shares the key "event:done" with the rejected record and is 50 seconds newer (800000300
        // against 800000250), so it settles that one too.
        put(u"done"_s, InviteOutboxRecord::State::Sent, 800000300, InviteProvider::CalDAV);
        put(u"older"_s, InviteOutboxRecord::State::Prepared, 800000100, InviteProvider::CalDAV);
        put(u"newer"_s, InviteOutboxRecord::State::Sending, 800000200, InviteProvider::CalDAV);
        put(u"exchange"_s, InviteOutboxRecord::State::Sending, 800000050, InviteProvider::Exchange);
        waitForTask(pending.refreshPendingInvitations(true));
        QStringList ids;
        for (const InviteOutboxRecord &record : pending.pendingInviteOperations())
            ids.append(record.id);
        // Newest first by time: 200, 100 and 50 seconds past 800000000. The sent record and the
        // rejected one it replaced are absent, which leaves the three the notice counts.
        QCOMPARE(ids, (QStringList{u"newer"_s, u"older"_s, u"exchange"_s}));
        QCOMPARE(toasts, QStringList{u"There are unfinished invitations: 3. Open Settings → Invitations to check them "
                                     u"safely."_s});

        toasts.clear();
        // The last entry is the Exchange record, the oldest of the three.
        waitForTask(pending.recoverInvitation(pending.pendingInviteOperations().last()));
        QCOMPARE(toasts, QStringList{u"This Exchange operation can't be continued safely automatically. Check the "
                                     u"meeting in Outlook or your calendar app."_s});
        // The refusal changes nothing: the record stays listed for the user to settle by hand.
        QCOMPARE(pending.pendingInviteOperations().size(), 3);

        // Not signed in: nothing is checked.
        toasts.clear();
        m_account->setStatus(InviteProvider::CalDAV, InviteAccountStatus::idle());
        waitForTask(pending.recoverInvitation(pending.pendingInviteOperations().first()));
        QCOMPARE(toasts, QStringList{u"First select the same calendar account and verify the CalDAV sign-in again in "
                                     u"Settings."_s});

        // Signed in with the organizer's address in other letter case: each check continues its record.
        toasts.clear();
        m_account->setStatus(InviteProvider::CalDAV, InviteAccountStatus::verified());
        const int before = meetingsOnServer();
        // Starts recovering "newer" and keeps the task, so that a second call can be made while
        // its id is still marked as in flight.
        QCoro::Task<> first = pending.recoverInvitation(pending.pendingInviteOperations().first());
        QTRY_VERIFY(pending.inviteRecoveryInFlight().contains(u"newer"_s));
        // A second press while it runs does nothing.
        waitForTask(pending.recoverInvitation(pending.pendingInviteOperations().first()));
        waitForTask(first);
        // The finished record has left the list, so the first entry is now "older".
        waitForTask(pending.recoverInvitation(pending.pendingInviteOperations().first()));
        // Radicale holds the meetings but invites nobody: no delivery is claimed.
        const QString saved = u"The meeting is on the server with its guests, but this server does not send invitations."_s;
        // Three calls give two notices, because the one made during the running recovery returned
        // silently.
        QCOMPARE(toasts, (QStringList{saved, saved}));
        QVERIFY(pending.inviteRecoveryInFlight().isEmpty());
        // One file for each of the two records. Neither was on the server before, so recovery
        // created both meetings.
        QCOMPARE(meetingsOnServer(), before + 2);
        // What remains is the Exchange record.
        QCOMPARE(pending.pendingInviteOperations().size(), 1);
    }

};

// The class uses Q_OBJECT inside a source file, so its moc output has to be included here, after
// the class is defined.
TALVOR_TEST_MAIN(AccountsPaneTest)
#include "tst_accountspane.moc"
