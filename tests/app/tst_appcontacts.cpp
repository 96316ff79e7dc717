/*
 * Runs a whole AppEnvironment from an EnvironmentFixture and reads the results back from its
 * interface state, toasts, links, store and contacts. Tests that need a contact first write it to
 * a book on disk beside the fixture's root, and only then take the environment from the fixture.
 * Asynchronous calls go through fixture.run or waitForTask, so the checks after them see the
 * finished work. Each test function builds its own fixture, so data rows share no state.
 */
#include "platform/eventstore/Attendee.h"
#include "tests/app/EnvironmentFixture.h"
#include "tests/contacts/ContactTreeFixture.h"
#include "tests/support/TestMain.h"

#include <QFile>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// The environment's uses of the contacts: invitations of dropped contacts, the e-mail of a
// contact linked to a task, and the contacts loaded for the planning layer.
class AppContactsTest : public QObject {
    Q_OBJECT

private:
    // Builds a new FixtureBook over the same place on each call, so a test can add a contact
    // through one object and ask for its ID through another. The suffix is joined to the root's
    // own name: a root of /tmp/x gives /tmp/x-contacts, a sibling of the root and not a folder
    // inside it.
    static FixtureBook book(EnvironmentFixture &fixture)
    {
        return FixtureBook(fixture.root() + u"-contacts"_s, u"local"_s, u"default"_s);
    }

private Q_SLOTS:
    void proposesInvitations_data()
    {
        QTest::addColumn<QStringList>("emails");
        QTest::addColumn<QStringList>("proposed");
        QTest::addColumn<bool>("choice");
        QTest::newRow("one address, trimmed") << QStringList{u" \tana@example.org\t"_s} << QStringList{u"ana@example.org"_s} << false;
        // Two addresses go in but one is usable, so no choice is expected: what counts is the
        // number left after filtering.
        QTest::newRow("an address without @ is passed over")
            << QStringList{u"ana at example"_s, u"ana@example.org"_s} << QStringList{u"ana@example.org"_s} << false;
        QTest::newRow("two addresses: a choice")
            << QStringList{u"ana@example.org"_s, u"ana@home.example"_s}
            << QStringList{u"ana@example.org"_s, u"ana@home.example"_s} << true;
        // An empty proposed list selects the error branch of the test, where choice is not read.
        QTest::newRow("none usable") << QStringList{u"ana at example"_s} << QStringList{} << false;
    }

    void proposesInvitations()
    {
        QFETCH(QStringList, emails);
        QFETCH(QStringList, proposed);
        QFETCH(bool, choice);
        EnvironmentFixture fixture;
        book(fixture).add({u"ana"_s, u"Ana"_s, u"Kowalski"_s, emails, {}, {}, {}, {}, {}});
        AppEnvironment &environment = fixture.environment();

        fixture.run(environment.inviteContact(book(fixture).contactID(u"ana"_s), nullptr));
        // Inviting asks for contact access once in every row, even where no address turns out to
        // be usable.
        QCOMPARE(fixture.contactQuestions, 1);
        if (proposed.isEmpty()) {
            QVERIFY(!environment.interfaceState().pendingInvite() && !environment.interfaceState().contactEventChoice());
            QVERIFY(environment.toasts().current()->isError);
            QCOMPARE(environment.toasts().current()->message, u"“Ana Kowalski” has no email — can't send an invitation"_s);
        } else if (choice) {
            // The two outcomes exclude each other: several addresses leave a choice and no pending
            // invitation, a single one the reverse.
            QVERIFY(!environment.interfaceState().pendingInvite());
            QCOMPARE(environment.interfaceState().contactEventChoice()->emails, proposed);
            QCOMPARE(environment.interfaceState().contactEventChoice()->displayName, u"Ana Kowalski"_s);
        } else {
            QVERIFY(!environment.interfaceState().contactEventChoice());
            QCOMPARE(environment.interfaceState().pendingInvite()->email, proposed.first());
            QCOMPARE(environment.interfaceState().pendingInvite()->displayName, u"Ana Kowalski"_s);
        }
    }

    // A guest added to an event the store holds: a second one of the same address (in any
    // letter case) is refused before anything is sent, and an event that was no meeting is
    // never turned into one behind the user's back.
    void invitingAGuestToAnEvent()
    {
        EnvironmentFixture fixture;
        AppEnvironment &environment = fixture.environment();
        fixture.run(environment.start());
        StoreGateway &storeGateway = environment.storeGateway();
        const EventPtr event = storeGateway.store().newEvent();
        event->setTitle(u"Review"_s);
        event->setCalendar(*storeGateway.store().defaultCalendar(EntityType::Event));
        // Times are taken from the fixture's clock; the event starts one hour from its now and
        // lasts one hour.
        event->setStartDate(fixture.clock().now().addingSeconds(3600));
        event->setEndDate(fixture.clock().now().addingSeconds(7200));
        Attendee ana;
        // The stored address has the mailto: scheme while inviteAttendee gets a bare one, so the
        // duplicate is found only if both scheme and letter case are ignored.
        ana.url = u"mailto:ana@example.org"_s;
        ana.name = u"Ana"_s;
        event->setAttendees({ana});
        QVERIFY(storeGateway.saveEvent(event));

        fixture.run(environment.inviteAttendee(u"ANA@example.org"_s, u"Ana Kowalski"_s, event));
        // The name comes from the call, "Ana Kowalski", and not from the stored attendee, who is
        // just "Ana".
        QCOMPARE(environment.toasts().current()->message, u"Ana Kowalski is already an attendee"_s);
        QVERIFY(!environment.toasts().current()->isError);

        // Ben's address is new, so this call gets past the duplicate check and meets the refusal
        // to convert the event.
        fixture.run(environment.inviteAttendee(u"ben@example.org"_s, u"Ben"_s, event));
        QVERIFY(environment.toasts().current()->isError);
        QCOMPARE(environment.toasts().current()->message,
                 u"Couldn't send the invitation: An existing regular event can't yet be converted safely into a "
                 u"meeting with invitations. Create a new meeting in Talvor or add guests in your calendar app."_s);
        QVERIFY(!environment.eventEditor().eventEditor());
        // Still one item under this identifier: the refusal left no second copy in the store.
        QCOMPARE(storeGateway.store().calendarItems(event->externalIdentifier()).size(), 1);
    }

    void tellsOfAnUnknownContact_data()
    {
        QTest::addColumn<QString>("identifier");
        QTest::newRow("deleted") << u"nobody"_s;
        // An identifier shaped like a path must end in the same message as a deleted contact.
        QTest::newRow("a path") << u"../../calendars"_s;
    }

    void tellsOfAnUnknownContact()
    {
        QFETCH(QString, identifier);
        EnvironmentFixture fixture;
        fixture.run(fixture.environment().inviteContact(identifier, nullptr));
        QVERIFY(!fixture.environment().interfaceState().pendingInvite());
        QCOMPARE(fixture.environment().toasts().current()->message, u"Contact not found in your contacts"_s);
    }

    void aLinkedContactCarriesItsFirstAddress()
    {
        EnvironmentFixture fixture;
        book(fixture).add({u"ben"_s, u"Ben"_s, u"Okafor"_s, {u"ben@okafor.example"_s, u"b@home.example"_s}, {}, {}, {}, {}, {}});
        AppEnvironment &environment = fixture.environment();
        // The drag below carries only an ID and a name, so the e-mail in the link has to come from
        // the contacts loaded here.
        fixture.run(environment.links().reload());
        fixture.run(environment.contacts().load());

        const QString id = book(fixture).contactID(u"ben"_s);
        QVERIFY(waitForTask(environment.environmentLinks().linkObjectToReminder(
            ContextDrag{ContextDrag::Contact{id, u"Ben Okafor"_s}}, u"R1"_s)));
        // The link is stored as going out from the reminder, with the contact at its other end.
        const QList<ObjectLink> links = environment.links().outgoingLinks(LinkObjectType::Reminder, u"R1"_s);
        QCOMPARE(links.size(), 1);
        QCOMPARE(links.first().metadata.value(u"email"_s), u"ben@okafor.example"_s);
        QCOMPARE(links.first().metadata.value(u"name"_s), u"Ben Okafor"_s);
    }

    void theStartLoadsContactsOnlyWhenAllowedBefore_data()
    {
        QTest::addColumn<bool>("allowedBefore");
        QTest::newRow("allowed before") << true;
        QTest::newRow("never asked") << false;
    }

    void theStartLoadsContactsOnlyWhenAllowedBefore()
    {
        QFETCH(bool, allowedBefore);
        EnvironmentFixture fixture;
        book(fixture).add({u"ben"_s, u"Ben"_s, u"Okafor"_s, {u"ben@okafor.example"_s}, {}, {}, {}, {}, {}});
        // The recorded permission has to be on disk before start() runs; the other row leaves the
        // file out, which stands for never having been asked.
        if (allowedBefore)
            FixtureBook::write(fixture.root() + u"-contacts-access.json"_s, R"({"status": "fullAccess"})");
        AppEnvironment &environment = fixture.environment();
        fixture.run(environment.start());
        // Polls instead of comparing once, as the contacts may arrive after start() has finished.
        if (allowedBefore)
            QTRY_COMPARE(environment.contacts().contacts().size(), 1);
        QCOMPARE(environment.contacts().loaded(), allowedBefore);
        // Holds for both rows: starting up never raises the question itself, unlike inviting a
        // contact.
        QCOMPARE(fixture.contactQuestions, 0);
    }
};

// The class with Q_OBJECT is declared in this .cpp, so its moc output is included below, after the
// full definition; without it the meta-object code would be missing at link time.
TALVOR_TEST_MAIN(AppContactsTest)
#include "tst_appcontacts.moc"
