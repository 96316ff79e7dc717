/*
 * Checks that link ends naming an event or a reminder follow the item when its key changes. A key
 * can change through a completed receipt in the identity journal, through an old plain identifier
 * that resolves to an event, or through a receipt for a recreated item. Each test seeds an
 * in-memory link store, runs the rekeying against a gateway over a calendar tree, and compares the
 * links and the number of saves. The store accepts a rewritten list only if its links are still
 * those of the last snapshot.
 */
#include "app/operations/EventLinkRekeying.h"
#include "core/async/BlockingWait.h"
#include "store/gateway/StoreGateway.h"
#include "store/gateway/EventLinkIdentity.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using Kind = LinkEnd::Kind;

namespace {

// A link store of the test's own: its links in memory, writes refused or raced on request.
class MemoryLinks final : public LinkKeyStore {
public:
    QCoro::Task<QList<LinkEnds>> snapshot() override
    {
        // Keeps what the caller was given, so that write can tell whether the links have changed
        // since.
        m_snapshot = links;
        // A copy: GCC 12 moves from a member named in co_return.
        QList<LinkEnds> copy = links;
        co_return copy;
    }

    // The order of the checks decides the outcome: a store that is not writable says so even when
    // it was raced, and a race is reported even when the rewritten list happens to equal the
    // current one.
    QCoro::Task<WriteOutcome> write(QList<LinkEnds> rewritten) override
    {
        // Runs ahead of the comparison, so a link added by the hook counts as a change made
        // meanwhile. The hook is cleared first, which leaves the next write undisturbed.
        if (beforeWrite)
            std::exchange(beforeWrite, {})();
        if (!writable)
            co_return WriteOutcome::NotWritable;
        // Compares contents, so a change that was undone again before the write goes unnoticed.
        if (links != m_snapshot)
            co_return WriteOutcome::ChangedMeanwhile;
        if (rewritten == links)
            co_return WriteOutcome::NothingToWrite;
        links = std::move(rewritten);
        // Counts real changes only. An unchanged count after a run means that nothing was
        // rewritten.
        ++saves;
        co_return WriteOutcome::Saved;
    }

    // There is no model here to reload, so the request is merely counted.
    QCoro::Task<> reloadModel() override
    {
        ++reloads;
        co_return;
    }

    QList<LinkEnds> links;
    bool writable = true;
    // Another change of the links between a pass's snapshot and its write.
    std::function<void()> beforeWrite;
    int saves = 0;
    int reloads = 0;

private:
    QList<LinkEnds> m_snapshot;
};

LinkEnds link(Kind sourceKind, const QString &source, Kind targetKind, const QString &target)
{
    return LinkEnds{{sourceKind, source}, {targetKind, target}};
}

struct World {
    // Declaration order is construction order: the gateway takes its options from the tree, and
    // the rekeying takes the links and the gateway.
    GatewayFixture tree;
    RecordingDiagnostics diagnostics;
    StoreGateway storeGateway{diagnostics, tree.options()};
    MemoryLinks links;
    QList<PlanningRecreationReceipt> receipts;
    // The receipts are fetched through a callback, so a test can fill the list after the World has
    // been built.
    EventLinkRekeying rekeying{links, storeGateway, [this] { return receipts; }};

    World()
    {
        storeGateway.refreshAccess();
        // Saves an empty journal before a test records anything. The result is dropped explicitly,
        // so a failed save would not show up here.
        std::ignore = storeGateway.identityJournal().save({});
    }

    void run()
    {
        QCoro::Task<> running = rekeying.run();
        waitForTask(running);
    }

    EventPtr addEvent(const QString &uid)
    {
        tree.put(tree.calendar(), uid + u".ics"_s, GatewayFixture::singleEvent(uid));
        // Both the tree's store and the gateway's own are reset once the file is in place, ahead
        // of the lookup below.
        tree.store().reset();
        storeGateway.store().reset();
        return storeGateway.resolveEvent(uid);
    }

    ReminderPtr addReminder(const QString &title)
    {
        // Taking the value directly presumes that the creation succeeds, so reminder access has to
        // be granted at this point.
        return storeGateway.createReminder(title, std::nullopt, std::nullopt, QString(), std::nullopt, std::nullopt).value();
    }
};

EventLinkIdentity identity(const QString &externalID)
{
    // Calendar and occurrence part are fixed, so two of these identities differ in their external
    // identifier alone.
    return EventLinkIdentity{u"0B1C2D3E-4F50-4172-8394-A5B6C7D8E9F0"_s, externalID, u"single"_s};
}

} // namespace

Q_DECLARE_METATYPE(QList<LinkEnds>)

class EventLinkRekeyingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void completedJournalReceiptsMoveEventEnds()
    {
        World w;
        const QString before = identity(u"standup@example.com"_s).encoded();
        // The external identifier is the one from before and only the calendar differs, as for an
        // event moved to another calendar. The encoded key changes all the same.
        const EventLinkIdentity moved{u"5A8F1B2C-0D3E-4F51-9263-7A4B5C6D7E8F"_s, u"standup@example.com"_s, u"single"_s};
        const QString opened = identity(u"review@example.com"_s).encoded();
        EventIdentityJournal &journal = w.storeGateway.identityJournal();
        const QUuid edit = journal.recordEdit({identity(u"standup@example.com"_s), u"local"_s, u"Standup"_s}).value();
        // Adding the resulting identity completes the receipt. The edit recorded next gets no such
        // update and stays open.
        QVERIFY(journal.updateReceipt(edit, {moved, u"caldav"_s, u"Standup"_s}));
        QVERIFY(journal.recordEdit({identity(u"review@example.com"_s), u"local"_s, std::nullopt}));
        w.links.links = {
            link(Kind::Other, u"note-1"_s, Kind::Event, before),
            link(Kind::Event, before, Kind::Reminder, u"task-1"_s),
            // The same text at a reminder end is another object.
            link(Kind::Other, u"note-2"_s, Kind::Reminder, before),
            // A receipt still open names no new identity yet.
            link(Kind::Other, u"note-3"_s, Kind::Event, opened),
        };

        w.run();

        const QList<LinkEnds> expected{
            link(Kind::Other, u"note-1"_s, Kind::Event, moved.encoded()),
            link(Kind::Event, moved.encoded(), Kind::Reminder, u"task-1"_s),
            link(Kind::Other, u"note-2"_s, Kind::Reminder, before),
            link(Kind::Other, u"note-3"_s, Kind::Event, opened),
        };
        QCOMPARE(w.links.links, expected);
        // Two links changed, yet there is one save: a run collects its rewrites into a single
        // write.
        QCOMPARE(w.links.saves, 1);
        // The journal keeps its receipts: the planning layer adopts them.
        QCOMPARE(journal.load()->receipts.size(), 2);
    }

    void legacyEventKeysBecomeIdentities()
    {
        World w;
        const EventPtr event = w.addEvent(u"dentist@example.com"_s);
        QVERIFY(event);
        // Derived from the event as the gateway resolved it, so the expected key carries the
        // calendar identifier of this tree.
        const QString current = EventLinkIdentity::of(*event)->encoded();
        w.links.links = {
            link(Kind::Other, u"note-1"_s, Kind::Event, u"dentist@example.com"_s),
            link(Kind::Other, u"note-2"_s, Kind::Event, u"gone@example.com"_s),
            link(Kind::Event, current, Kind::Other, u"note-3"_s),
        };

        w.run();

        QCOMPARE(w.links.links.at(0).target.id, current);
        // Nothing resolves under this identifier, so the end keeps its old key and the link is not
        // lost.
        QCOMPARE(w.links.links.at(1).target.id, u"gone@example.com"_s);
        // A key that is already in the current form passes through unchanged.
        QCOMPARE(w.links.links.at(2).source.id, current);
    }

    void restoredItemsMoveTheirEnds_data()
    {
        // Names the one condition to break. An empty string leaves the receipt fitting.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("applied");
        QTest::newRow("fits") << QString() << true;
        QTest::newRow("account kind changed") << u"provider"_s << false;
        QTest::newRow("old item still there") << u"old item"_s << false;
        QTest::newRow("new item in another calendar") << u"calendar"_s << false;
        QTest::newRow("no reminder access") << u"access"_s << false;
    }

    void restoredItemsMoveTheirEnds()
    {
        QFETCH(QString, change);
        QFETCH(bool, applied);

        World w;
        const ReminderPtr restored = w.addReminder(u"Pay rent"_s);
        // Filled in first so that it matches the restored reminder in its identifier, calendar and
        // provider. Each branch below then spoils a single condition, so a row that is not applied
        // points at its cause.
        PlanningRecreationReceipt receipt;
        receipt.id = QUuid::createUuid();
        receipt.kind = DeletedItem::Kind::Reminder;
        receipt.oldExternalID = u"old-rent@example.com"_s;
        receipt.newExternalID = restored->externalIdentifier();
        receipt.calendarID = restored->calendar()->identifier;
        receipt.providerClass = u"local"_s;
        if (change == u"provider"_s)
            receipt.providerClass = u"caldav"_s;
        else if (change == u"old item"_s)
            receipt.oldExternalID = w.addReminder(u"Still here"_s)->externalIdentifier();
        else if (change == u"calendar"_s)
            receipt.calendarID = w.tree.calendar(EntityType::Event).identifier;
        else if (change == u"access"_s)
            QVERIFY(w.tree.access().setStatus(EntityType::Reminder, AuthorizationStatus::Denied));
        w.receipts = {receipt};
        // Read after the branches, because "old item" replaces the old identifier with that of a
        // reminder that still exists.
        const QString oldKey = receipt.oldExternalID;
        w.links.links = {
            link(Kind::Other, u"project-1"_s, Kind::Reminder, oldKey),
            link(Kind::Event, oldKey, Kind::Other, u"note-1"_s),
        };

        w.run();

        QCOMPARE(w.links.links.at(0).target.id, applied ? receipt.newExternalID : oldKey);
        // An event end with the same text is not the restored reminder.
        QCOMPARE(w.links.links.at(1).source.id, oldKey);

        // Receipts are applied again at every run, which then finds nothing to change.
        const int saves = w.links.saves;
        w.run();
        QCOMPARE(w.links.saves, saves);
    }

    void restoredEventsUseTheirLinkKeys()
    {
        World w;
        const EventPtr restored = w.addEvent(u"restored@example.com"_s);
        const EventLinkIdentity newIdentity = *EventLinkIdentity::of(*restored);
        // Shares the calendar with the new identity, so the two keys differ only in the external
        // identifier.
        const EventLinkIdentity oldIdentity{newIdentity.calendarID, u"deleted@example.com"_s, u"single"_s};
        PlanningRecreationReceipt receipt;
        receipt.id = QUuid::createUuid();
        receipt.kind = DeletedItem::Kind::Event;
        receipt.oldExternalID = oldIdentity.externalID;
        receipt.newExternalID = newIdentity.externalID;
        receipt.calendarID = newIdentity.calendarID;
        receipt.providerClass = u"local"_s;
        // Link ends hold encoded identities for events, so the receipt carries both keys beside
        // the plain external identifiers.
        receipt.oldEventLinkKey = oldIdentity.encoded();
        receipt.newEventLinkKey = newIdentity.encoded();
        w.receipts = {receipt};
        w.links.links = {link(Kind::Other, u"note-1"_s, Kind::Event, oldIdentity.encoded())};

        w.run();

        QCOMPARE(w.links.links.first().target.id, newIdentity.encoded());
    }

    void aRaceOrARefusingStoreLeavesTheKeysForTheNextRun()
    {
        World w;
        const EventPtr event = w.addEvent(u"dentist@example.com"_s);
        const QString current = EventLinkIdentity::of(*event)->encoded();
        const LinkEnds legacy = link(Kind::Other, u"note-1"_s, Kind::Event, u"dentist@example.com"_s);
        const LinkEnds added = link(Kind::Other, u"note-2"_s, Kind::Other, u"contact-1"_s);
        w.links.links = {legacy};

        // A store that refuses the write leaves the old key in place, and the model is not asked
        // to reload.
        w.links.writable = false;
        w.run();
        QCOMPARE(w.links.links, QList<LinkEnds>{legacy});
        QCOMPARE(w.links.reloads, 0);

        w.links.writable = true;
        // Adds a link after the snapshot was taken, which makes the write return ChangedMeanwhile.
        w.links.beforeWrite = [&] { w.links.links.append(added); };
        w.run();
        // The added link survives and the old key is still there. Writing the list computed from
        // the snapshot would have dropped the new link.
        QCOMPARE(w.links.links, (QList<LinkEnds>{legacy, added}));
        QCOMPARE(w.links.saves, 0);

        // The hook was used up by the run before, so this one finds the links undisturbed and can
        // save.
        w.run();
        QCOMPARE(w.links.links, (QList<LinkEnds>{link(Kind::Other, u"note-1"_s, Kind::Event, current), added}));
        QCOMPARE(w.links.saves, 1);
        // Only a lower bound: whether the raced run, the saved run or both reloaded the model is
        // left open.
        QVERIFY(w.links.reloads >= 1);
    }
};

TALVOR_TEST_MAIN(EventLinkRekeyingTest)
#include "tst_eventlinkrekeying.moc"
