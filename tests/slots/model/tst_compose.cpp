/*
 * Drives the compose form as a user would: fill in the guest and title, search for slots, then
 * send by mail or message or go to the calendar to draw slots. Each test owns a PanelFixture and
 * sets its answers, store or accounts before it makes the model that reads them. The search is
 * asynchronous, so fill() waits for it. A send first validates, then stores the proposal, and only
 * then copies and opens, so the tests tell the failures apart by what was stored, copied and
 * opened.
 */
#include "core/async/BlockingWait.h"
#include "slots/model/ComposeModel.h"
#include "tests/slots/model/PanelFixture.h"
#include "tests/support/DesktopLinkHandlers.h"
#include "tests/support/TestMain.h"

#include <QDesktopServices>

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// A form ready to send by mail: guest, title and two found slots, both ticked.
void fill(ComposeModel &compose, PanelFixture &fixture)
{
    // Listed with the later slot first, so that a test of the order cannot pass by accident.
    fixture.free = {berlin(6, 3, 14), berlin(6, 2, 11)};
    compose.setGuestEmail(u"ana@example.test"_s);
    // The padding stays in the form and is trimmed only in the finished proposal, which other
    // tests check from both sides.
    compose.setTitle(u"  Sync\t"_s);
    compose.findSlots();
    // On failure this leaves fill() only; the calling test goes on.
    QTRY_VERIFY(compose.searched());
}

// Stands in for the desktop's opener, which starts for any link.
class DesktopOpenerStandIn : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public Q_SLOTS:
    // QDesktopServices calls this by the name "record", so it must stay an invokable slot that
    // takes a QUrl; a rename would only show at run time.
    void record(const QUrl &url) { opened.append(url); }
};

} // namespace

class ComposeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithDefaults();
    void searchTicksEverySlotAndNewLengthDropsThem();
    void nextWeekStartsOnTheNextMonday();
    void proposalListsTickedSlotsInTimeOrder();
    void mailSendStoresThenOpens();
    void mailRefusesAnInvalidGuestAddress();
    void blockedStoreOpensNothing();
    void linkNobodyOpensSaysSo();
    void theDesktopsOwnHandOffSaysWhatOpened_data();
    void theDesktopsOwnHandOffSaysWhatOpened();
    void messageNeedsAPhoneFromAContact();
    void drawingHandsOverAndComesBack();
    void providerMovesToTheSignedInAccount();
};

void ComposeTest::opensWithDefaults()
{
    PanelFixture fixture;
    ComposeModel compose(fixture.services(), {});
    QCOMPARE(compose.minutes(), 30);
    QCOMPARE(compose.slotCount(), 3);
    QCOMPARE(compose.earliest(), EarliestDay::Today);
    QCOMPARE(compose.providerRaw(), u"icloud"_s);
    // An empty form offers no sending, and no status is shown before the first action.
    QVERIFY(compose.foundSlots().isEmpty() && !compose.statusMessage() && !compose.canSendMail());
}

void ComposeTest::searchTicksEverySlotAndNewLengthDropsThem()
{
    PanelFixture fixture;
    ComposeModel compose(fixture.services(), {});
    fixture.free = {berlin(6, 2, 11)};
    compose.setSlotCount(4);
    compose.setMinutes(45);
    compose.findSlots();
    QTRY_VERIFY(compose.searched());
    QCOMPARE(fixture.searches.size(), 1);
    // With the earliest day left at Today the search starts at the current time, not at midnight.
    QCOMPARE(fixture.searches.first().from, fixture.clock.now());
    QCOMPARE(fixture.searches.first().count, 4);
    QCOMPARE(fixture.searches.first().days, 21);
    // 45 minutes times 60; the model works in minutes, the search in seconds.
    QCOMPARE(fixture.searches.first().seconds, 2700.0);
    QCOMPARE(compose.foundSlots(), fixture.free);
    QCOMPARE(compose.selectedSlots(), fixture.free);

    // Slots found free for 45 minutes are not offered for two hours.
    compose.setMinutes(120);
    QVERIFY(compose.foundSlots().isEmpty());
    QVERIFY(compose.selectedSlots().isEmpty());
    QVERIFY(!compose.searched());
}

void ComposeTest::nextWeekStartsOnTheNextMonday()
{
    const CivilCalendar calendar;
    // Monday 2 June and Sunday 8 June both go to Monday 9 June.
    QCOMPARE(earliestStart(EarliestDay::NextWeek, berlin(6, 2, 10), calendar), berlin(6, 9, 0));
    // A Monday is not its own next Monday: from 2 June the step is 7 days, from Sunday 8 June it
    // is 1. The hour is dropped, so 23:00 also leads to 0:00.
    QCOMPARE(earliestStart(EarliestDay::NextWeek, berlin(6, 8, 23), calendar), berlin(6, 9, 0));
    QCOMPARE(earliestStart(EarliestDay::Tomorrow, berlin(6, 2, 10), calendar), berlin(6, 3, 0));
}

void ComposeTest::proposalListsTickedSlotsInTimeOrder()
{
    PanelFixture fixture;
    ComposeModel compose(fixture.services(), {});
    fill(compose, fixture);
    compose.setGuestName(u" Ana "_s);
    compose.setLocation(u"\tRoom 2 "_s);
    const SlotProposal made = compose.makeProposal();
    // The search returned 3 June before 2 June; the proposal sorts them.
    QCOMPARE(made.slots, (QList<Date>{berlin(6, 2, 11), berlin(6, 3, 14)}));
    QCOMPARE(made.title, u"Sync"_s);
    QCOMPARE(made.guestName, u"Ana"_s);
    QCOMPARE(made.location, u"Room 2"_s);
    QCOMPARE(made.providerRaw, std::optional(u"icloud"_s));
    QCOMPARE(made.createdAt, fixture.clock.now());
    // Every call makes a new id, so this is a different proposal even with the same content.
    QVERIFY(made.id != compose.makeProposal().id);
    compose.setSlotSelected(berlin(6, 2, 11), false);
    QCOMPARE(compose.makeProposal().slots, QList<Date>{berlin(6, 3, 14)});
    compose.setSlotSelected(berlin(6, 3, 14), false);
    QVERIFY(!compose.canSendMail());
    // The slot is ticked again so that the blank title alone can be the reason for the next
    // refusal.
    compose.setSlotSelected(berlin(6, 3, 14), true);
    compose.setTitle(u"   "_s);
    QVERIFY(!compose.canSendMail());
}

void ComposeTest::mailSendStoresThenOpens()
{
    PanelFixture fixture;
    fixture.signIn(InviteProvider::CalDAV, u"me@example.test"_s);
    ComposeModel compose(fixture.services(), {});
    fill(compose, fixture);
    QVERIFY(compose.canSendMail());
    compose.sendByMail();
    // A second send is a new proposal and not an update, so the store ends up with two records
    // under different ids.
    compose.sendByMail();
    QCOMPARE(fixture.store->proposals().size(), 2);
    QVERIFY(fixture.store->proposals().at(0).id != fixture.store->proposals().at(1).id);
    QCOMPARE(fixture.handOff.opened.size(), 2);
    // The copied HTML carries the address of the signed-in account, to which the guest replies.
    QVERIFY(fixture.handOff.copiedHtml->contains(u"mailto:me@example.test"_s));
    QVERIFY(compose.statusMessage()->startsWith(u"The mail app is open."_s));
}

void ComposeTest::mailRefusesAnInvalidGuestAddress()
{
    PanelFixture fixture;
    fixture.signIn(InviteProvider::CalDAV, u"me@example.test"_s);
    ComposeModel compose(fixture.services(), {});
    fill(compose, fixture);
    compose.setGuestEmail(u"ana@example..test"_s);
    // The form's check is looser than the one at sending: the double dot passes here and is
    // refused only by sendByMail(), before anything is stored or copied. A plain name such as
    // "Ana" already fails here.
    QVERIFY(compose.canSendMail());
    compose.sendByMail();
    QVERIFY(fixture.store->proposals().isEmpty());
    QCOMPARE(fixture.handOff.copies, 0);
    QCOMPARE(*compose.statusMessage(), u"Enter a valid guest e-mail address — the proposal was not saved."_s);
}

void ComposeTest::blockedStoreOpensNothing()
{
    PanelFixture fixture;
    // Replaced before services() is called, because the model works with the store it is given
    // there.
    fixture.store = fixture.openStore(true);
    fixture.signIn(InviteProvider::CalDAV, u"me@example.test"_s);
    ComposeModel compose(fixture.services(), {});
    fill(compose, fixture);
    compose.sendByMail();
    // Nothing may reach the guest that was not stored, since a later answer would find no
    // proposal.
    QCOMPARE(fixture.handOff.copies, 0);
    QVERIFY(fixture.handOff.opened.isEmpty());
    QVERIFY(compose.statusMessage()->startsWith(u"The proposal could not be saved safely."_s));
    QVERIFY(fixture.store->storageIssue());
}

void ComposeTest::linkNobodyOpensSaysSo()
{
    PanelFixture fixture;
    fixture.handOff.opens = false;
    fixture.signIn(InviteProvider::CalDAV, u"me@example.test"_s);
    ComposeModel compose(fixture.services(), {});
    fill(compose, fixture);
    compose.sendByMail();
    // The proposal stays stored although no program took the link: the text is already on the
    // clipboard and can be sent by hand.
    QCOMPARE(fixture.store->proposals().size(), 1);
    QVERIFY(compose.statusMessage()->startsWith(u"The message is copied, but no program opened the link"_s));
}

// The desktop's own hand-off: its opener (stood in for here, it starts whatever the link) says
// it opened the link, but only a program the desktop names for the scheme counts as open.
void ComposeTest::theDesktopsOwnHandOffSaysWhatOpened_data()
{
    // The handler is the scheme the desktop names a program for, empty for none; the status is
    // only the start of the expected message.
    QTest::addColumn<QString>("handler");
    QTest::addColumn<bool>("mail");
    QTest::addColumn<QString>("status");
    QTest::newRow("mail, no handler") << QString() << true << u"The message is copied, but no program opened the link"_s;
    QTest::newRow("mail, a mail program") << u"mailto"_s << true << u"The mail app is open."_s;
    QTest::newRow("message, no handler") << QString() << false << u"The slot text is copied, but no program opened"_s;
    // The program has to match the scheme of the link: a mailto handler does not help an sms link.
    QTest::newRow("message, only a mail program") << u"mailto"_s << false
                                                  << u"The slot text is copied, but no program opened"_s;
    QTest::newRow("message, a messaging program") << u"sms"_s << false << u"The messaging app is open."_s;
}

void ComposeTest::theDesktopsOwnHandOffSaysWhatOpened()
{
    QFETCH(QString, handler);
    QFETCH(bool, mail);
    QFETCH(QString, status);
    DesktopLinkHandlers desktop;
    if (!handler.isEmpty())
        desktop.name(handler);
    DesktopOpenerStandIn opener;
    for (const QString &scheme : {u"mailto"_s, u"sms"_s})
        QDesktopServices::setUrlHandler(scheme, &opener, "record");
    PanelFixture fixture;
    fixture.signIn(InviteProvider::CalDAV, u"me@example.test"_s);
    DesktopHandOff handOff;
    ComposeModel compose(fixture.services(handOff), {});
    fill(compose, fixture);
    ContactEntry ana;
    ana.name = u"Ana Lind"_s;
    ana.phones = {u"+49 30 1234"_s};
    // Gives the phone that sendByMessage() needs. This contact has no address, so the one from
    // fill() stays for the mail rows.
    compose.chooseSuggestion(ana);
    if (mail)
        compose.sendByMail();
    else
        compose.sendByMessage();
    // Done before the checks, which return on failure: the handlers are global and would otherwise
    // still point to the destroyed opener in the next row.
    for (const QString &scheme : {u"mailto"_s, u"sms"_s})
        QDesktopServices::unsetUrlHandler(scheme);
    QVERIFY2(compose.statusMessage()->startsWith(status), qPrintable(*compose.statusMessage()));
    // The count follows from the status: "The mail app is open." expects one opened link, "no
    // program opened the link" expects none, so the opener must not even be asked.
    QCOMPARE(opener.opened.size(), status.contains(u"is open"_s) ? 1 : 0);
}

void ComposeTest::messageNeedsAPhoneFromAContact()
{
    PanelFixture fixture;
    ComposeModel compose(fixture.services(), {});
    fill(compose, fixture);
    // A name typed into the address field is neither an address nor a phone, so both ways of
    // sending are closed.
    compose.setGuestEmail(u"Ana"_s);
    QVERIFY(!compose.canSendMail());
    QVERIFY(!compose.canSendMessage());
    ContactEntry ana;
    ana.name = u"Ana Lind"_s;
    ana.phones = {u"+49 30 1234"_s};
    compose.chooseSuggestion(ana);
    ContactEntry noPhone;
    noPhone.name = u"Other"_s;
    noPhone.emails = {u"other@example.test"_s};
    compose.chooseSuggestion(noPhone);
    // The earlier phone stays, the name is not replaced, the address is.
    QCOMPARE(compose.guestPhone(), u"+49 30 1234"_s);
    QCOMPARE(compose.guestName(), u"Ana Lind"_s);
    QCOMPARE(compose.guestEmail(), u"other@example.test"_s);
    QVERIFY(compose.canSendMessage());
    compose.sendByMessage();
    // The spaces of "+49 30 1234" are dropped for the link.
    QCOMPARE(fixture.handOff.opened.last(), QUrl(u"sms:+49301234"_s));
    QVERIFY(compose.statusMessage()->startsWith(u"The messaging app is open."_s));
}

void ComposeTest::drawingHandsOverAndComesBack()
{
    PanelFixture fixture;
    int closes = 0;
    {
        // The block ends the model's life, as closing the panel does; what is checked after it
        // must have survived in the picker.
        ComposeModel compose(fixture.services(), [&closes] { ++closes; });
        fill(compose, fixture);
        compose.setGuestName(u"Ana"_s);
        compose.setLocation(u" Room "_s);
        compose.setMinutes(60);
        compose.setSlotCount(5);
        // Left over from an earlier drawing; drawOnCalendar() has to clear them, or they would
        // come back as slots of this proposal.
        fixture.picker.setCarvedSlots({berlin(5, 1, 9)});
        compose.drawOnCalendar();
    }
    QCOMPARE(closes, 1);
    QVERIFY(fixture.picker.active() && fixture.picker.pendingReturn());
    // Handed over untrimmed, so the form returns just as it was typed.
    QCOMPARE(fixture.picker.title(), u"  Sync\t"_s);
    QCOMPARE(fixture.picker.location(), u" Room "_s);
    QCOMPARE(fixture.picker.minutes(), 60);
    QVERIFY(fixture.picker.carvedSlots().isEmpty());

    // Cancelled: the details come back without slots.
    fixture.picker.setActive(false);
    {
        ComposeModel compose(fixture.services(), {});
        // Takes the details back from the picker and clears pendingReturn, so that they are
        // restored only once.
        compose.handleAppear();
        QCOMPARE(compose.guestEmail(), u"ana@example.test"_s);
        QCOMPARE(compose.minutes(), 60);
        // The 5 set before is not handed over, so the new model has its default of 3.
        QCOMPARE(compose.slotCount(), 3);
        QVERIFY(compose.foundSlots().isEmpty() && !compose.searched());
        QVERIFY(!fixture.picker.pendingReturn());
    }
    // Done: the carved slots replace the list, all ticked.
    fixture.picker.setPendingReturn(true);
    fixture.picker.setCarvedSlots({berlin(6, 4, 9), berlin(6, 4, 10)});
    ComposeModel compose(fixture.services(), {});
    compose.handleAppear();
    QCOMPARE(compose.foundSlots(), (QList<Date>{berlin(6, 4, 9), berlin(6, 4, 10)}));
    QCOMPARE(compose.selectedSlots(), compose.foundSlots());
    QVERIFY(compose.searched());
    QVERIFY(fixture.picker.carvedSlots().isEmpty());
}

void ComposeTest::providerMovesToTheSignedInAccount()
{
    PanelFixture fixture;
    fixture.signIn(InviteProvider::Exchange, u"me@corp.test"_s);
    {
        ComposeModel compose(fixture.services(), {});
        compose.handleAppear();
        // A new model starts with icloud; as only Exchange is signed in, handleAppear() moves it
        // there.
        QCOMPARE(compose.providerRaw(), u"exchange"_s);
        QCOMPARE(compose.replyAddress(), u"me@corp.test"_s);
        QVERIFY(!compose.offersProviderChoice());
    }
    fixture.signIn(InviteProvider::CalDAV, u"me@example.test"_s);
    ComposeModel compose(fixture.services(), {});
    // With both accounts signed in the choice is valid and must be kept, not reset to the default
    // icloud.
    compose.setProviderRaw(u"exchange"_s);
    compose.handleAppear();
    QCOMPARE(compose.providerRaw(), u"exchange"_s);
    QVERIFY(compose.offersProviderChoice());
}

TALVOR_TEST_MAIN(ComposeTest)
#include "tst_compose.moc"
