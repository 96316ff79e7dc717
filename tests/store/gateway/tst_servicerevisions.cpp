/*
 * Exercises how StoreGateway recognises an item again after its calendar file has changed, either
 * through an editor revision or through an encoded event link. The tests write calendar files into
 * a fixture tree, fetch events or reminders through the service, and then change the files
 * directly to play the part of another program. The tests of links and refetching call
 * resetStore() after such a change so that the next lookup reads the new state. The
 * checkRevision() tests do not, because that call has to notice the change by itself.
 */
#include "core/async/BlockingWait.h"
#include "links/storage/RecoverableJSONFile.h"
#include "store/gateway/StoreEditorRevision.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/EventLinkIdentity.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

using Outcome = StoreGateway::RevisionCheck::Outcome;

// A tree with a service that has read its access.
struct RevisionGateway {
    // tree and diagnostics must stay declared before service, whose initialiser uses both.
    // Destruction runs in reverse, so the service goes before the objects it was built from.
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway service{diagnostics, tree.options()};

    RevisionGateway() { service.refreshAccess(); }

    // Returns the first event with this external identifier, or null if there is none. The window
    // is a fixed 86400 seconds from day, so on a date when the clocks change it misses the end of
    // the local day by an hour.
    EventPtr shownEvent(const QString &uid, Date day)
    {
        for (const EventPtr &event : service.events(day, day.addingSeconds(86400))) {
            if (event->externalIdentifier() == uid)
                return event;
        }
        return nullptr;
    }

    // Passes no list, so the reminder lands in the default one. A failed creation becomes a null
    // pointer, and the error is lost.
    ReminderPtr reminder(const QString &title)
    {
        auto created = service.createReminder(title, std::nullopt, std::nullopt, QString(), std::nullopt, std::nullopt);
        return created ? created.value() : nullptr;
    }

    // Takes everything after the first slash of the item identifier: "list/a.ics" gives "a.ics".
    // An identifier without a slash gives an empty string.
    QString fileOf(const CalendarItem &item) const { return item.calendarItemIdentifier().section(QLatin1Char('/'), 1); }
};

} // namespace

class ServiceRevisionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void editByAnotherProgramBetweenOpenAndSaveIsRefused();
    void reminderRevisionChecks();
    void checksWithoutARevision();
    void currentItemKeepsToTheKind();
    void refetchedEventBecomesTheEditorsRevision();
    void occurrencesResolveToThemselves();
    void singleEventKeepsItsIdentityWhenMoved();
    void movedEventIsFoundThroughItsHint();
    void identitiesThatResolveToNothing();
    void bareExternalIdentifiersOfOlderData();
};

void ServiceRevisionsTest::editByAnotherProgramBetweenOpenAndSaveIsRefused()
{
    RevisionGateway gateway;
    const StoreCalendar calendar = gateway.tree.calendar();
    gateway.tree.put(calendar, QStringLiteral("weekly.ics"), GatewayFixture::weeklySeries(QStringLiteral("weekly@example.com")));
    const EventPtr shown = gateway.shownEvent(QStringLiteral("weekly@example.com"), berlin(2025, 3, 10));

    // The editor opens on the store's current copy and keeps the revision of that moment.
    const EventPtr opened = gateway.service.refetchedEvent(shown);
    // Refetching must build a new object. If it handed back the shown one, the editor and the
    // calendar view would be changing the same event.
    QVERIFY(opened && opened != shown);
    const auto revision = StoreEditorRevision::rememberedRevision(opened);
    QCOMPARE(gateway.service.checkRevision(revision).outcome, Outcome::Unchanged);

    // Another program renames the series in its file while the editor is open.
    gateway.tree.put(calendar, QStringLiteral("weekly.ics"),
                     GatewayFixture::weeklySeries(QStringLiteral("weekly@example.com")).replace("SUMMARY:Weekly planning\r\n", "SUMMARY:Weekly sync\r\n"));
    // No resetStore() comes before this call, so checkRevision() has to read the renamed file
    // itself. A Changed result carries no item, and a caller that wants the new state asks
    // currentItem() for it.
    const StoreGateway::RevisionCheck check = gateway.service.checkRevision(revision);
    QCOMPARE(check.outcome, Outcome::Changed);
    QVERIFY(!check.item);
    QCOMPARE(gateway.service.lastReset(), gateway.tree.clock().now());
    // The revision is stale by now but still names the item, so currentItem() returns the renamed
    // event instead of nothing.
    QCOMPARE(gateway.service.currentItem(revision)->title(), QStringLiteral("Weekly sync"));

    // With the file gone, the same revision reports Deleted, which an editor can tell apart from
    // Changed.
    gateway.tree.remove(calendar, QStringLiteral("weekly.ics"));
    QCOMPARE(gateway.service.checkRevision(revision).outcome, Outcome::Deleted);
}

void ServiceRevisionsTest::reminderRevisionChecks()
{
    RevisionGateway gateway;
    const ReminderPtr reminder = gateway.reminder(QStringLiteral("Buy stamps"));
    const auto revision = StoreEditorRevision::reminderRevision(*reminder);

    const StoreGateway::RevisionCheck untouched = gateway.service.checkRevision(revision);
    QCOMPARE(untouched.outcome, Outcome::Unchanged);
    // An Unchanged result does carry an item, and it is a different object from the one the
    // revision was taken from.
    QVERIFY(untouched.item && untouched.item != reminder);
    QCOMPARE(untouched.item->title(), QStringLiteral("Buy stamps"));

    // The identifier's second part is the file name within the list, which lets the test edit the
    // stored reminder without going through the service.
    const StoreCalendar list = gateway.tree.calendar(EntityType::Reminder);
    const QString file = gateway.fileOf(*reminder);
    gateway.tree.put(list, file, gateway.tree.read(list, file).replace("SUMMARY:Buy stamps", "SUMMARY:Buy envelopes"));
    QCOMPARE(gateway.service.checkRevision(revision).outcome, Outcome::Changed);

    gateway.tree.remove(list, file);
    QCOMPARE(gateway.service.checkRevision(revision).outcome, Outcome::Deleted);
}

void ServiceRevisionsTest::checksWithoutARevision()
{
    RevisionGateway gateway;
    // Without a revision there is nothing to compare, so the answer is Changed, and lastReset()
    // shows that the store was not reset for it.
    QCOMPARE(gateway.service.checkRevision(std::nullopt).outcome, Outcome::Changed);
    QCOMPARE(gateway.service.lastReset(), Date(-63114076800.0));
    QVERIFY(!gateway.service.currentItem(std::nullopt));

    // A contact is neither an event nor a reminder. The answer is again Changed, not Deleted, but
    // this time the store has been reset: lastReset() now equals the clock's time.
    ExternalEditRevision contact;
    contact.kind = ExternalEditRevision::Kind::Contact;
    contact.identifier = QStringLiteral("book/ann");
    QCOMPARE(gateway.service.checkRevision(contact).outcome, Outcome::Changed);
    QCOMPARE(gateway.service.lastReset(), gateway.tree.clock().now());
}

void ServiceRevisionsTest::currentItemKeepsToTheKind()
{
    RevisionGateway gateway;
    gateway.tree.put(gateway.tree.calendar(), QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));
    const EventPtr event = gateway.shownEvent(QStringLiteral("single@example.com"), berlin(2025, 3, 5));
    ExternalEditRevision asReminder = *StoreEditorRevision::eventRevision(*event);
    asReminder.kind = ExternalEditRevision::Kind::Reminder;
    // The identifier belongs to an item that exists, so the null result below comes from the
    // mismatched kind and not from a dead identifier.
    asReminder.identifier = event->calendarItemIdentifier();
    QVERIFY(!gateway.service.currentItem(asReminder));
    QCOMPARE(gateway.service.currentItem(StoreEditorRevision::eventRevision(*event))->calendarItemIdentifier(),
             event->calendarItemIdentifier());
}

void ServiceRevisionsTest::refetchedEventBecomesTheEditorsRevision()
{
    RevisionGateway gateway;
    const StoreCalendar calendar = gateway.tree.calendar();
    gateway.tree.put(calendar, QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));
    const EventPtr shown = gateway.shownEvent(QStringLiteral("single@example.com"), berlin(2025, 3, 5));
    const auto whenShown = StoreEditorRevision::rememberedRevision(shown);

    gateway.tree.put(calendar, QStringLiteral("single.ics"),
                     GatewayFixture::singleEvent(QStringLiteral("single@example.com"), QStringLiteral("Dentist (new)")));
    gateway.service.resetStore();
    const EventPtr opened = gateway.service.refetchedEvent(shown);
    QCOMPARE(opened->title(), QStringLiteral("Dentist (new)"));
    // Revisions are remembered per object. The refetched event has a new one, while the shown
    // event keeps the one from when it was displayed, even after a reset.
    QVERIFY(StoreEditorRevision::rememberedRevision(opened) != whenShown);
    QCOMPARE(StoreEditorRevision::rememberedRevision(shown), whenShown);

    gateway.tree.remove(calendar, QStringLiteral("single.ics"));
    gateway.service.resetStore();
    // A deleted event refetches as null, so callers have to check the result before opening an
    // editor on it.
    QVERIFY(!gateway.service.refetchedEvent(shown));
}

void ServiceRevisionsTest::occurrencesResolveToThemselves()
{
    RevisionGateway gateway;
    const StoreCalendar calendar = gateway.tree.calendar();
    gateway.tree.put(calendar, QStringLiteral("weekly.ics"), GatewayFixture::weeklySeries(QStringLiteral("weekly@example.com")));
    gateway.tree.put(calendar, QStringLiteral("office.ics"), GatewayFixture::allDaySeries(QStringLiteral("office@example.com")));

    const QList<EventPtr> shown = gateway.service.events(berlin(2025, 3, 3), berlin(2025, 3, 27));
    // The count guards the loop below, which would pass without checking anything if the list were
    // empty. The range includes the detached occurrences of both series, on 19 and 25 March.
    QCOMPARE(shown.size(), 8);
    for (const EventPtr &event : shown) {
        const QString text = EventLinkIdentity::of(*event)->encoded();
        // A fresh service without hints finds each occurrence from its token alone.
        RecordingDiagnostics diagnostics;
        // QFile::remove() returns false for a missing file, so this also requires that hints were
        // written again since the last round. Removal comes before the fresh service is built,
        // which therefore cannot have read them.
        QVERIFY(QFile::remove(*RecoverableJSONFile::fileURL(QStringLiteral("event-lookup-hints-v1.json"))));
        StoreGateway fresh(diagnostics, gateway.tree.options());
        const EventPtr resolved = fresh.resolveEvent(text);
        QVERIFY2(resolved, qPrintable(event->title()));
        // All occurrences of a series share one external identifier, so the occurrence date is
        // what proves that the right one was found.
        QCOMPARE(resolved->calendarItemIdentifier(), event->calendarItemIdentifier());
        QCOMPARE(resolved->occurrenceDate(), event->occurrenceDate());
        QCOMPARE(resolved->isDetached(), event->isDetached());
    }
}

void ServiceRevisionsTest::singleEventKeepsItsIdentityWhenMoved()
{
    RevisionGateway gateway;
    gateway.tree.put(gateway.tree.calendar(), QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));
    const EventPtr event = gateway.shownEvent(QStringLiteral("single@example.com"), berlin(2025, 3, 5));
    const QString before = EventLinkIdentity::of(*event)->encoded();
    QVERIFY(waitForTask(gateway.service.moveEventAsync(event, std::nullopt, berlin(2025, 4, 20, 15), berlin(2025, 4, 20, 16))));
    // The token of a single event does not depend on its start: moving it from 5 March to 20 April
    // leaves the text identical, so links saved earlier keep working.
    QCOMPARE(EventLinkIdentity::of(*event)->encoded(), before);
    QCOMPARE(gateway.service.resolveEvent(before)->startDate(), berlin(2025, 4, 20, 15));
}

void ServiceRevisionsTest::movedEventIsFoundThroughItsHint()
{
    RevisionGateway gateway;
    const StoreCalendar calendar = gateway.tree.calendar();
    gateway.tree.put(calendar, QStringLiteral("weekly.ics"), GatewayFixture::weeklySeries(QStringLiteral("weekly@example.com")));
    const EventPtr detached = gateway.shownEvent(QStringLiteral("weekly@example.com"), berlin(2025, 3, 25));
    QVERIFY(detached->isDetached());
    const QString text = EventLinkIdentity::of(*detached)->encoded();

    // Moved by this program far from its original day: the token's window misses it, the hint
    // recorded by the move does not.
    QVERIFY(waitForTask(gateway.service.moveEventAsync(detached, std::nullopt, berlin(2025, 4, 8, 9), berlin(2025, 4, 8, 10))));
    // The token stays the same although the start moved by two weeks, so it cannot be built from
    // the current start of a detached occurrence.
    QCOMPARE(EventLinkIdentity::of(*detached)->encoded(), text);
    const EventPtr resolved = gateway.service.resolveEvent(text);
    QVERIFY(resolved);
    QCOMPARE(resolved->startDate(), berlin(2025, 4, 8, 9));

    // Moved that far by another program, with no sighting since: nothing names it any more.
    gateway.tree.put(calendar, QStringLiteral("weekly.ics"),
                     gateway.tree.read(calendar, QStringLiteral("weekly.ics")).replace("20250408T0", "20250422T0").replace("20250408T1", "20250422T1"));
    // The two replacements cover start and end, for example 20250408T090000 and 20250408T100000.
    // No events are listed between this edit and the lookup, which keeps the hint pointing at 8
    // April.
    gateway.service.resetStore();
    QVERIFY(!gateway.service.resolveEvent(text));
}

void ServiceRevisionsTest::identitiesThatResolveToNothing()
{
    RevisionGateway gateway;
    const StoreCalendar team = gateway.tree.addCalendar(QStringLiteral("Team"));
    gateway.tree.put(team, QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));
    const EventPtr event = gateway.shownEvent(QStringLiteral("single@example.com"), berlin(2025, 3, 5));
    const QString text = EventLinkIdentity::of(*event)->encoded();
    // Establishes that the link works, so each null below can be put down to the one thing changed
    // before it.
    QVERIFY(gateway.service.resolveEvent(text));

    QVERIFY(!gateway.service.resolveEvent(QStringLiteral("tvevent1:broken")));
    QVERIFY(!gateway.service.resolveEvent(QString()));

    // A second event with the same external identifier and token in the calendar: ambiguous.
    gateway.tree.put(team, QStringLiteral("copy.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com"), QStringLiteral("Copy")));
    gateway.service.resetStore();
    QVERIFY(!gateway.service.resolveEvent(text));
    gateway.tree.remove(team, QStringLiteral("copy.ics"));
    gateway.service.resetStore();
    // Resolving again once the copy is gone shows that ambiguity is judged at each lookup and does
    // not spoil the link for good.
    QVERIFY(gateway.service.resolveEvent(text));

    gateway.tree.grant(AuthorizationStatus::Denied);
    // Neither refreshAccess() nor resetStore() is called after the grant, so the lookup must
    // respect the withdrawn access without them. Access is restored next so that the last check
    // depends on the removed calendar alone.
    QVERIFY(!gateway.service.resolveEvent(text));
    gateway.tree.grant(AuthorizationStatus::FullAccess);

    QVERIFY(gateway.tree.store().removeCalendar(team));
    gateway.service.resetStore();
    QVERIFY(!gateway.service.resolveEvent(text));
}

void ServiceRevisionsTest::bareExternalIdentifiersOfOlderData()
{
    RevisionGateway gateway;
    gateway.tree.put(gateway.tree.calendar(), QStringLiteral("single.ics"), GatewayFixture::singleEvent(QStringLiteral("single@example.com")));
    gateway.tree.put(gateway.tree.calendar(), QStringLiteral("weekly.ics"), GatewayFixture::weeklySeries(QStringLiteral("weekly@example.com")));
    // A plain external identifier is accepted in place of a token if it leads to one event. For
    // the weekly series it does not say which occurrence is meant, so the result is null, as for
    // an unknown identifier.
    QCOMPARE(gateway.service.resolveEvent(QStringLiteral("single@example.com"))->title(), QStringLiteral("Dentist"));
    QVERIFY(!gateway.service.resolveEvent(QStringLiteral("weekly@example.com")));
    QVERIFY(!gateway.service.resolveEvent(QStringLiteral("unknown@example.com")));
}

// The class with Q_OBJECT is declared in a .cpp file, so the generated .moc must be included here
// for its meta-object code to be compiled.
TALVOR_TEST_MAIN(ServiceRevisionsTest)
#include "tst_servicerevisions.moc"
