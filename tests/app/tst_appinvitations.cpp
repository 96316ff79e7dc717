#include "slots/model/PendingModel.h"
#include "tests/app/EnvironmentFixture.h"
#include "tests/support/CalDAVServers.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <algorithm>

#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

const QString &user = CalDAVServers::user;
const QString &password = CalDAVServers::password;

} // namespace

// A meeting saved in the event editor goes out through the CalDAV account the user set up,
// to a Radicale server of the test, exactly once, and stays in the user's own calendar.
class AppInvitationsTest : public QObject {
    Q_OBJECT

    CalDAVServers m_servers;

    int meetingsOnServer() const
    {
        const QDir collection(m_servers.radicale().collectionFolder(user, u"work"_s));
        return int(collection.entryList({u"*.ics"_s}, QDir::Files).size());
    }
    // The account of the calendar, set up as the invitations pane leaves it.
    void signIn(EnvironmentFixture &world, const StoreCalendar &calendar)
    {
        InviteAccount &account = world.environment().invitations().account();
        account.setCalDAVServer(m_servers.radicale().baseUrl());
        account.setCalDAVEmail(user);
        account.setSourceIdentifier(InviteProvider::CalDAV, calendar.source.identifier);
        QVERIFY(waitForTask(account.saveCredential(
            InviteProvider::CalDAV, {2, user, std::nullopt, calendar.source.identifier, password, world.clock().now()})));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!CalDAVServers::isInstalled())
            QSKIP("radicale or gnome-keyring-daemon is not installed");
        QVERIFY2(m_servers.start(), m_servers.failure().constData());
    }

    void theEditorSendsTheMeetingOnce()
    {
        EnvironmentFixture world;
        world.trustTestServers();
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        const StoreCalendar calendar = *environment.storeGateway().store().defaultCalendar(EntityType::Event);
        QVERIFY(m_servers.radicale().makeCalendar(user, u"work"_s, calendar.title));

        EventEditorSession &editor = environment.eventEditor();
        EditTarget meeting;
        meeting.title = u"Kick-off"_s;
        meeting.start = world.clock().now().addingSeconds(86400);
        meeting.end = meeting.start.addingSeconds(3600);
        meeting.calendarID = calendar.identifier;
        meeting.invitees = {{u"ben@example.org"_s, EditTarget::Invitee::Status::Pending}};
        meeting.sendInvitations = true;

        // Without an account the meeting is saved here and the user is sent to the settings.
        EditTarget unsent = meeting;
        unsent.title = u"Kick-off (no account)"_s;
        editor.setEventEditor(unsent);
        world.run(editor.saveEventEditor(unsent));
        QCOMPARE(editor.inviteOutcome()->identity(), u"needsAccount"_s);
        QVERIFY(!editor.eventEditor());
        editor.setInviteOutcome(std::nullopt);

        signIn(world, calendar);

        editor.setEventEditor(meeting);
        world.run(editor.saveEventEditor(meeting));
        // Radicale sends no invitations: saved with the guest, never reported as sent.
        QCOMPARE(editor.inviteOutcome()->identity(), u"savedWithoutInvitations1"_s);
        QVERIFY(!editor.eventEditor());
        QCOMPARE(meetingsOnServer(), 1);
        const QList<InviteOutboxRecord> records =
            waitForTask(environment.invitations().outbox().records()).value();
        QCOMPARE(records.size(), 1);
        QCOMPARE(environment.storeGateway().store().calendarItems(records.first().payload.uid).size(), 1);

        // The same copy saved again is refused by the outbox and reaches nobody.
        editor.setEventEditor(meeting);
        world.run(editor.saveEventEditor(meeting));
        QCOMPARE(editor.inviteOutcome()->kind, InviteOutcome::Kind::Uncertain);
        QVERIFY(editor.eventEditor());
        QCOMPARE(meetingsOnServer(), 1);
    }

    // The guest took the first of two offered slots: booking it from the pending tab saves the
    // meeting through the account once, keeps it in the default calendar and drops the
    // proposal; a slot that became busy is booked only once the user says so.
    void aBookedSlotIsSavedThroughTheAccountOnce()
    {
        EnvironmentFixture world;
        world.trustTestServers();
        AppEnvironment &environment = world.environment();
        world.run(environment.start());
        const StoreCalendar calendar = *environment.storeGateway().store().defaultCalendar(EntityType::Event);
        QVERIFY(m_servers.radicale().makeCalendar(user, u"work"_s, calendar.title));
        signIn(world, calendar);
        environment.invitations().account().setStatus(InviteProvider::CalDAV, InviteAccountStatus::verified());
        const int before = meetingsOnServer();

        SlotProposal proposal = SlotProposal::create(world.clock().now());
        proposal.guestEmail = u"ben@example.org"_s;
        proposal.title = u"Sync"_s;
        proposal.durationMinutes = 30;
        proposal.providerRaw = u"icloud"_s;
        const Date first = world.clock().now().addingSeconds(86400);
        proposal.slots = {first, first.addingSeconds(7200)};
        QVERIFY(environment.proposals().add(proposal));
        // Something else took the second slot meanwhile.
        const EventPtr taken = environment.storeGateway().store().newEvent();
        taken->setCalendar(calendar);
        taken->setTitle(u"Dentist"_s);
        taken->setStartDate(first.addingSeconds(7200));
        taken->setEndDate(first.addingSeconds(9000));
        QVERIFY(environment.storeGateway().store().saveEvent(taken, Span::ThisEvent, true));

        PendingModel pending(environment.slotPanel());
        pending.bookSlot(proposal, 1);
        QTRY_VERIFY(pending.awaitsConfirmation());
        pending.cancelBooking();
        QCOMPARE(meetingsOnServer(), before);

        pending.bookSlot(proposal, 0);
        QTRY_VERIFY_WITH_TIMEOUT(!pending.bookingKey(), 15000);
        QCOMPARE(pending.message().value_or(QString()),
                 u"Saved with the guest, but this server does not send invitations — let the guest know yourself."_s);
        QVERIFY(environment.proposals().proposals().isEmpty());
        QCOMPARE(meetingsOnServer(), before + 1);
        const QList<InviteOutboxRecord> records = waitForTask(environment.invitations().outbox().records()).value();
        const auto booked = std::find_if(records.begin(), records.end(), [](const InviteOutboxRecord &record) {
            return record.sourceKey.startsWith(u"slot-proposal:"_s);
        });
        QVERIFY(booked != records.end());
        QCOMPARE(environment.storeGateway().store().calendarItems(booked->payload.uid).size(), 1);
    }
};

TALVOR_TEST_MAIN(AppInvitationsTest)
#include "tst_appinvitations.moc"
