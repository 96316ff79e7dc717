/*
 * Runs PendingModel against a PanelFixture that supplies the store, the clock, the busy check and
 * the sending of invitations. Every test saves an offer in the fixture's store, builds the model
 * from fixture.services() and starts a booking with bookSlot(). A booking ends through the event
 * loop, so the tests wait with QTRY_ macros, usually for an empty bookingKey(), before they look
 * at the message, the store and the booked starts. Settings such as the outcome, the busy flag and
 * the clock must be in place before the booking that depends on them.
 */
#include "slots/model/PendingModel.h"
#include "tests/slots/model/PanelFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

Q_DECLARE_METATYPE(talvor::InviteOutcome)

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The tests pick a slot by its index: 0 is 3 June at 14:00 and 1 is 4 June at 09:00, so the start
// found in fixture.booked tells which index was used.
SlotProposal offer(const QString &title)
{
    SlotProposal made = SlotProposal::create(berlin(6, 1, 9));
    made.guestEmail = u"ana@example.test"_s;
    made.title = title;
    made.durationMinutes = 30;
    made.slots = {berlin(6, 3, 14), berlin(6, 4, 9)};
    made.providerRaw = u"icloud"_s;
    return made;
}

} // namespace

class PendingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sentBookingRemovesTheProposal();
    void oneBookingAtATime();
    void outcomesBecomeOneLine_data();
    void outcomesBecomeOneLine();
    void sentButNotRemovedCannotBeBookedAgain();
    void pastSlotIsRefused();
    void busySlotAsksFirst();
    void bookingOutlivesTheTab();
};

void PendingTest::sentBookingRemovesTheProposal()
{
    PanelFixture fixture;
    const SlotProposal made = offer(u"Sync"_s);
    QVERIFY(fixture.store->add(made));
    PendingModel pending(fixture.services());
    pending.bookSlot(made, 1);
    QTRY_VERIFY(!pending.bookingKey());
    QCOMPARE(fixture.booked, QList<Date>{berlin(6, 4, 9)});
    QVERIFY(fixture.store->proposals().isEmpty());
    // A finished booking leaves no sent mark behind, because the mark matters only as long as the
    // proposal is still listed.
    QVERIFY(fixture.store->sentProposalIDs().isEmpty());
    QCOMPARE(*pending.message(), u"Invitation sent — the meeting will appear after sync."_s);
}

void PendingTest::oneBookingAtATime()
{
    PanelFixture fixture;
    const SlotProposal first = offer(u"First"_s);
    const SlotProposal second = offer(u"Second"_s);
    QVERIFY(fixture.store->add(first));
    QVERIFY(fixture.store->add(second));
    // The closed gate holds the first booking in flight, so the checks up to open() see the model
    // in the middle of its work.
    fixture.bookingGate.closed = true;
    PendingModel pending(fixture.services());
    pending.bookSlot(first, 1);
    QTRY_COMPARE(fixture.booked.size(), 1);
    // The key joins the proposal's id and the slot index, which lets a view tell which slot of
    // which proposal is being booked.
    QCOMPARE(pending.bookingKey(), std::optional(first.id + u"|1"_s));
    // One running booking blocks every proposal, not just its own, so a second invitation cannot
    // start beside it.
    QVERIFY(!pending.canBook(first) && !pending.canBook(second));
    pending.bookSlot(second, 0);
    QCOMPARE(fixture.booked.size(), 1);
    // Removal stays possible while a booking runs.
    pending.removeProposal(second.id);
    // One proposal is left because the second was removed at once, while the first stays until its
    // booking succeeds.
    QCOMPARE(fixture.store->proposals().size(), 1);
    fixture.bookingGate.open();
    QTRY_VERIFY(!pending.bookingKey());
    QVERIFY(fixture.store->proposals().isEmpty());
}

void PendingTest::outcomesBecomeOneLine_data()
{
    QTest::addColumn<InviteOutcome>("outcome");
    QTest::addColumn<QString>("line");
    QTest::newRow("failed") << InviteOutcome::failed(u"Add at least one valid guest"_s)
                            << u"Couldn't book: Add at least one valid guest"_s;
    // An uncertain outcome is shown in its own words, whereas a failed one gets the "Couldn't
    // book: " prefix, since the invitation may have gone out after all.
    QTest::newRow("uncertain") << InviteOutcome::uncertain(u"The delivery was not confirmed."_s)
                               << u"The delivery was not confirmed."_s;
    QTest::newRow("no account") << InviteOutcome::needsAccount()
                                << u"No CalDAV account set for sending (Settings → app-specific password)."_s;
}

void PendingTest::outcomesBecomeOneLine()
{
    QFETCH(InviteOutcome, outcome);
    QFETCH(QString, line);
    PanelFixture fixture;
    fixture.outcome = outcome;
    const SlotProposal made = offer(u"Sync"_s);
    QVERIFY(fixture.store->add(made));
    PendingModel pending(fixture.services());
    pending.bookSlot(made, 0);
    QTRY_VERIFY(!pending.bookingKey());
    QCOMPARE(*pending.message(), line);
    // Without a confirmed sending the proposal must stay in the store and be bookable again, or
    // the user would lose the offer.
    QCOMPARE(fixture.store->proposals().size(), 1);
    QVERIFY(pending.canBook(made));
}

void PendingTest::sentButNotRemovedCannotBeBookedAgain()
{
    PanelFixture fixture;
    const SlotProposal made = offer(u"Sync"_s);
    QVERIFY(fixture.store->add(made));
    // Reopening replaces the store with one that still loads the saved proposal but cannot save
    // its removal. It has to happen after add(), which needs a working store, and before the model
    // takes its services.
    fixture.store = fixture.openStore(true);
    QCOMPARE(fixture.store->proposals().size(), 1);
    PendingModel pending(fixture.services());
    pending.bookSlot(made, 0);
    QTRY_VERIFY(!pending.bookingKey());
    QCOMPARE(*pending.message(), u"The invitation was sent, but the proposal could not be removed from local storage."_s);
    QVERIFY(pending.isSent(made.id));
    // The sent mark takes over the duty of the failed removal: it keeps the guest from getting a
    // second invitation for the same offer.
    QVERIFY(!pending.canBook(made));
    // The call is ignored even though it names the other slot, so the count of bookings stays at
    // one.
    pending.bookSlot(made, 1);
    QCOMPARE(fixture.booked.size(), 1);
    pending.removeProposal(made.id);
    QCOMPARE(*pending.message(), u"The proposal could not be removed from local storage."_s);
    QCOMPARE(fixture.store->proposals().size(), 1);
}

void PendingTest::pastSlotIsRefused()
{
    PanelFixture fixture;
    const SlotProposal made = offer(u"Sync"_s);
    QVERIFY(fixture.store->add(made));
    // The clock stands exactly at the start of slot 0, which pins the boundary: a slot that starts
    // now already counts as passed.
    fixture.clock.set(berlin(6, 3, 14));
    PendingModel pending(fixture.services());
    pending.bookSlot(made, 0);
    QTRY_VERIFY(!pending.bookingKey());
    QVERIFY(fixture.booked.isEmpty());
    QCOMPARE(*pending.message(), u"This slot has already passed — offer the guest a new time."_s);
}

void PendingTest::busySlotAsksFirst()
{
    PanelFixture fixture;
    fixture.busy = true;
    const SlotProposal made = offer(u"Sync"_s);
    QVERIFY(fixture.store->add(made));
    PendingModel pending(fixture.services());
    pending.bookSlot(made, 0);
    QTRY_VERIFY(pending.awaitsConfirmation());
    QVERIFY(fixture.booked.isEmpty());
    // The key stays set while the question is open, so the booking counts as running until it is
    // confirmed or cancelled.
    QVERIFY(pending.bookingKey());
    pending.cancelBooking();
    QVERIFY(!pending.bookingKey() && !pending.message());
    QVERIFY(fixture.booked.isEmpty());

    // Cancelling remembers nothing about the slot: a new attempt asks again, and the invitation
    // goes out after confirmBooking().
    pending.bookSlot(made, 0);
    QTRY_VERIFY(pending.awaitsConfirmation());
    pending.confirmBooking();
    QTRY_VERIFY(!pending.bookingKey());
    QCOMPARE(fixture.booked, QList<Date>{berlin(6, 3, 14)});
    QVERIFY(fixture.store->proposals().isEmpty());
}

void PendingTest::bookingOutlivesTheTab()
{
    PanelFixture fixture;
    const SlotProposal made = offer(u"Sync"_s);
    QVERIFY(fixture.store->add(made));
    fixture.bookingGate.closed = true;
    {
        // The model is destroyed while its booking waits at the gate. The proposal must still be
        // removed afterwards, so the rest of the booking may not depend on the model being alive.
        PendingModel pending(fixture.services());
        pending.bookSlot(made, 0);
        QTRY_COMPARE(fixture.booked.size(), 1);
    }
    fixture.bookingGate.open();
    QTRY_VERIFY(fixture.store->proposals().isEmpty());
}

TALVOR_TEST_MAIN(PendingTest)
#include "tst_pending.moc"
