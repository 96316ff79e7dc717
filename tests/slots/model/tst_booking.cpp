/*
 * Runs a booking through the whole chain, from ProposalBooking over the dispatch and the sender to
 * a local CalDAV server, and then looks at the server's files, the outbox and the local calendar
 * store. The services are built once in initTestCase() and shared by the tests, which run in the
 * order of their declaration. That order matters: the refusals must leave the reload count at 0
 * and the outbox and the server's folder empty, because the booking test then expects exactly one
 * of each.
 */
#include "core/async/BlockingWait.h"
#include "invitations/dispatch/InvitationDispatch.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/secrets/SecretStore.h"
#include "slots/model/ProposalBooking.h"
#include "store/gateway/StoreGateway.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/RadicaleServer.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

const QString user = u"ana@example.test"_s;
const QString password = u"app-password"_s;

SlotProposal offerFrom(const QString &provider)
{
    SlotProposal made = SlotProposal::create(Date(799000000));
    made.guestEmail = u"ben@example.org"_s;
    made.title = u"Sync"_s;
    made.durationMinutes = 45;
    made.location = u"Room 2"_s;
    // A single slot, which is the one book() takes.
    made.slots = {Date(800000000)};
    made.providerRaw = provider;
    return made;
}

} // namespace

// Booking a proposed slot through the CalDAV account into the default calendar, against a
// Radicale server and a keyring of the test.
class BookingTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    // These are pointers because they can only be built once the required programs are known to be
    // installed. They are destroyed in reverse order, so the dispatch goes before the sender,
    // account and gateway it was made from, and the server and keyring go after their users.
    std::unique_ptr<test::PrivateKeyring> m_keyring;
    std::unique_ptr<test::RadicaleServer> m_radicale;
    test::GatewayFixture m_tree;
    test::RecordingDiagnostics m_diagnostics;
    std::unique_ptr<StoreGateway> m_storeGateway;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SecretStore> m_secrets;
    std::unique_ptr<InviteAccount> m_account;
    std::unique_ptr<InviteOutboxStore> m_outbox;
    // Stands 10000 s before the offered slot at 800000000, so the slot still lies ahead.
    test::FakeClock m_clock{Date(799990000)};
    std::unique_ptr<InviteSender> m_sender;
    std::unique_ptr<InvitationDispatch> m_dispatch;
    StoreCalendar m_work;
    // Read anew at each booking through the callback in booking(), so a test can switch the
    // default calendar between two calls.
    std::optional<BookingCalendar> m_calendar;
    int m_reloads = 0;

    static CalDAVClient::Options network()
    {
        CalDAVClient::Options options;
        options.ssl = test::LoopbackHttpServer::clientConfiguration();
        // Ends a request to a server that does not answer after 3 s, so that the blocking wait in
        // book() cannot hang on it.
        options.timeoutMilliseconds = 3000;
        return options;
    }
    ProposalBooking booking()
    {
        // The first callback names the calendar to book into; the second stands for the reload
        // after a booking and only counts its calls.
        return ProposalBooking(*m_account, *m_dispatch, [this] { return m_calendar; }, [this]() -> QCoro::Task<> {
            ++m_reloads;
            co_return;
        });
    }
    InviteOutcome book(const SlotProposal &proposal)
    {
        // Kept in a variable until the wait is over, because the running task still uses the
        // callbacks this object holds.
        ProposalBooking made = booking();
        return waitForTask(made.book(proposal, proposal.slots.first()));
    }
    void signIn()
    {
        m_account->setCalDAVEmail(user);
        m_account->setCalDAVServer(m_radicale->baseUrl());
        // Links the account to the source of the work calendar. A booking calendar with another
        // source identifier is refused, as refusals() shows.
        m_account->setSourceIdentifier(InviteProvider::CalDAV, m_work.source.identifier);
        m_account->setStatus(InviteProvider::CalDAV, InviteAccountStatus::verified());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips the other tests too, so none of them meets the null
        // pointers above.
        if (!test::RadicaleServer::isInstalled() || !test::PrivateKeyring::isInstalled())
            QSKIP("radicale or gnome-keyring-daemon is not installed");
        // The keyring has to run before the credential is saved at the end of this function.
        m_keyring = std::make_unique<test::PrivateKeyring>();
        QVERIFY(m_keyring->isRunning());
        m_radicale = std::make_unique<test::RadicaleServer>(m_folder.filePath(u"radicale"_s),
                                                            QMap<QString, QString>{{user, password}});
        QVERIFY2(m_radicale->start(), m_radicale->output().constData());
        QVERIFY(m_radicale->makeCalendar(user, u"work"_s, u"Work"_s));
        // The calendar is added to the tree before the gateway is made and refreshed, so the
        // gateway finds it.
        m_work = m_tree.addCalendar(u"Work"_s);
        m_calendar = BookingCalendar{m_work.identifier, m_work.source.identifier};
        m_storeGateway = std::make_unique<StoreGateway>(m_diagnostics, m_tree.options());
        m_storeGateway->refreshAccess();
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(u"defaults.json"_s));
        m_secrets = std::make_unique<SecretStore>(InviteAccount::secretService);
        m_account = std::make_unique<InviteAccount>(*m_defaults, *m_secrets);
        m_outbox = std::make_unique<InviteOutboxStore>(m_folder.filePath(u"invite-outbox.json"_s));
        m_sender = std::make_unique<InviteSender>(*m_outbox, m_clock, network());
        m_dispatch = std::make_unique<InvitationDispatch>(*m_storeGateway, *m_account, *m_sender, network());
        // User, server address and source are the same values that signIn() puts into the account;
        // the password is the one the server was started with.
        const InviteCredential credential{2, user, m_radicale->baseUrl(), m_work.source.identifier, password,
                                          Date(799000000)};
        QVERIFY(waitForTask(m_account->saveCredential(InviteProvider::CalDAV, credential)));
    }

    void refusals()
    {
        // Asked before any sign-in, so this refusal does not depend on the state of an account.
        QCOMPARE(book(offerFrom(u"exchange"_s)).kind, InviteOutcome::Kind::Failed);
        QVERIFY(book(offerFrom(u"exchange"_s)).message.startsWith(u"Exchange booking is temporarily disabled"_s));
        // Not signed in.
        m_account->setStatus(InviteProvider::CalDAV, InviteAccountStatus::idle());
        QCOMPARE(book(offerFrom(u"icloud"_s)).kind, InviteOutcome::Kind::NeedsAccount);
        // Without the sign-in the cases below would stop at NeedsAccount and never reach the
        // calendar check.
        signIn();
        // A default calendar of another account, or none.
        m_calendar = BookingCalendar{m_work.identifier, u"elsewhere"_s};
        QVERIFY(book(offerFrom(u"icloud"_s)).message.startsWith(u"The booking calendar isn't linked"_s));
        m_calendar.reset();
        QVERIFY(book(offerFrom(u"icloud"_s)).message.startsWith(u"The booking calendar isn't linked"_s));
        // A calendar the server does not have.
        const StoreCalendar home = m_tree.addCalendar(u"Home"_s);
        m_storeGateway->refreshAccess();
        m_calendar = BookingCalendar{home.identifier, home.source.identifier};
        // Home exists locally and passes the link check, but the server was given only the work
        // calendar, so the refusal comes from the later look-up there. identity() puts the kind
        // and the message together without a separator.
        QCOMPARE(book(offerFrom(u"icloud"_s)).identity(), u"failedNo exact CalDAV calendar was selected for the invitation"_s);
        QCOMPARE(m_reloads, 0);
    }

    void booksOnceIntoTheDefaultCalendar()
    {
        // Repeated here because refusals() leaves another calendar selected, and so that this test
        // can also run alone.
        signIn();
        m_calendar = BookingCalendar{m_work.identifier, m_work.source.identifier};
        // One proposal serves both bookings: the source key is made from its id and the slot's
        // start, and a second offer with another id would not count as a repeat.
        const SlotProposal proposal = offerFrom(u"icloud"_s);
        const InviteOutcome outcome = book(proposal);
        // Radicale stores the guest but sends no invitation.
        QVERIFY2(outcome.kind == InviteOutcome::Kind::SavedWithoutInvitations, qPrintable(outcome.message));
        QCOMPARE(m_reloads, 1);
        // Reads the server's files on disk, which shows what was really stored and not just what
        // the client reports.
        const QString folder = m_radicale->collectionFolder(user, u"work"_s);
        const QStringList meetings = QDir(folder).entryList({u"*.ics"_s}, QDir::Files);
        QCOMPARE(meetings.size(), 1);
        QFile stored(folder + u'/' + meetings.first());
        QVERIFY(stored.open(QIODevice::ReadOnly));
        const QByteArray text = stored.readAll();
        QVERIFY(text.contains("SUMMARY:Sync"));
        QVERIFY(text.contains("ben@example.org"));
        // The meeting stays in the user's own calendar too, once.
        const QList<InviteOutboxRecord> records = waitForTask(m_outbox->records()).value();
        QCOMPARE(records.size(), 1);
        // The uid in the outbox record leads to the local copy of the meeting.
        const QList<CalendarItemPtr> local = m_storeGateway->store().calendarItems(records.first().payload.uid);
        QCOMPARE(local.size(), 1);
        QCOMPARE(local.first()->calendar()->identifier, m_work.identifier);
        // The booking is no edit of the editor and tells the diagnostics nothing.
        QVERIFY(m_diagnostics.calls.filter(u"invite_send"_s).isEmpty());
        // The key ends with the start in milliseconds since 1970, while Date counts from 2001:
        // 800000000 + 978307200 = 1778307200 s.
        QCOMPARE(ProposalBooking::sourceKey(proposal, proposal.slots.first()),
                 u"slot-proposal:"_s + proposal.id + u":1778307200000"_s);
        // The same slot again is refused by the outbox and reaches no server.
        QCOMPARE(book(proposal).kind, InviteOutcome::Kind::Uncertain);
        QCOMPARE(QDir(folder).entryList({u"*.ics"_s}, QDir::Files).size(), 1);
    }
};

TALVOR_TEST_MAIN(BookingTest)
#include "tst_booking.moc"
