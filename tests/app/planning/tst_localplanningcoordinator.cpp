/*
 * Drives a LocalPlanningCoordinator through whole sync passes, with clocks the tests move by hand.
 * A change to schedules, links or list order is first journalled; a pass then scans the local
 * objects, imports the journal into the planning store, empties it and writes changes from
 * elsewhere back to the local stores. Hooks in the desk's notes hold a pass at a read or change
 * something in the middle of it. Results are read from the planning records, the journal, the
 * local stores and the status the coordinator publishes.
 */
#include "core/DurableFile.h"
#include "core/UuidText.h"
#include "planning/bridge/LocalPlanningPayloads.h"
#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/records/LinkRecord.h"
#include "planning/records/ListOrder.h"
#include "planning/records/PlanningLocator.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningRecordCoding.h"
#include "platform/cloud/LocalCloudContainer.h"
#include "tests/app/planning/CoordinatorFixture.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

// Expected whenever a pass went well but something still has to be sent, be it records or an open
// event edit.
const QString waitingText = u"Changes are saved on this computer and waiting to sync."_s;

// The revisions of the time block of the planning object located at the reminder.
QList<PlanningSlotV2::Revision> revisionsOf(const PlanningStoreState &state, const QString &externalID)
{
    // Goes from the external id to the locator, and from its reference id to the block stored
    // under "slot2-" plus that id. An empty list can mean no locator or no block, so it does not
    // tell the two apart.
    for (const PlanningStoreEntry &entry : state.records) {
        if (entry.type != PlanningRecordTypes::locator)
            continue;
        const PlanningLocator locator = decodeCanonical<PlanningLocator>(entry.payload).value();
        if (locator.payload.externalID != externalID)
            continue;
        const std::optional<QByteArray> block = state.storedPayload(u"slot2-"_s + locator.referenceID);
        return block ? decodeCanonical<PlanningSlotV2>(*block).value().revisions : QList<PlanningSlotV2::Revision>();
    }
    return {};
}

QList<double> durationsOf(const PlanningStoreState &state, const QString &externalID)
{
    // A later change adds a revision and leaves the earlier ones in place, so moving a duration
    // from 1800 to 2700 gives both numbers. Equal durations are kept too, which lets the size
    // serve as a count of revisions.
    QList<double> durations;
    for (const PlanningSlotV2::Revision &revision : revisionsOf(state, externalID))
        durations.append(revision.durationSeconds);
    std::sort(durations.begin(), durations.end());
    return durations;
}

qsizetype recordsOfType(const PlanningStoreState &state, QStringView type)
{
    return std::count_if(state.records.cbegin(), state.records.cend(),
                         [type](const PlanningStoreEntry &entry) { return entry.type == type; });
}

bool anyDirty(const PlanningStoreState &state)
{
    // Dirty records of the type timeBlockV1 are passed over, so a state in which nothing else is
    // dirty counts as clean.
    return std::any_of(state.records.cbegin(), state.records.cend(), [](const PlanningStoreEntry &entry) {
        return entry.dirty && entry.type != PlanningRecordTypes::timeBlockV1;
    });
}

// The reference id of the planning object located at the reminder.
QString referenceOf(const PlanningStoreState &state, const QString &externalID)
{
    for (const PlanningStoreEntry &entry : state.records) {
        if (entry.type != PlanningRecordTypes::locator)
            continue;
        const PlanningLocator locator = decodeCanonical<PlanningLocator>(entry.payload).value();
        if (locator.payload.externalID == externalID)
            return locator.referenceID;
    }
    // An empty id would go on to build keys such as "slot2-" that match nothing, and the test
    // would fail far from the cause; stopping here names it.
    qFatal("no object is located at the reminder");
    return {};
}

// The planning reference id bound to the local calendar or list.
QString calendarReferenceOf(const PlanningStoreState &state, const QString &identifier)
{
    // The bindings map planning references to local identifiers, so finding a reference by
    // identifier means walking through the values.
    for (auto binding = state.calendarBindings.cbegin(); binding != state.calendarBindings.cend(); ++binding) {
        if (binding.value() == identifier)
            return binding.key();
    }
    qFatal("the list is not bound");
    return {};
}

// The name is not derived from the record. The caller must pass the key under which the store
// looks the record up, for example "slot2-" plus the reference id, or the entry lands beside the
// one it should replace.
template <typename Record> PlanningStoreEntry entryNamed(const QString &name, QStringView type, const Record &record)
{
    return {name, type.toString(), encodeCanonical(record).value(), 1, true, std::nullopt};
}

BundleInfo bundleWithIdentifier(const QString &identifier)
{
    // Everything but the identifier is taken over from the running program, so a difference in
    // behaviour can come from the identifier alone.
    QJsonObject dictionary = BundleInfo::main().dictionary();
    dictionary.insert(u"CFBundleIdentifier"_s, identifier);
    return BundleInfo(dictionary);
}

ObjectLink linkBetween(const QString &id, const QString &reminder, const QString &note)
{
    // The date is fixed, so two links built from the same arguments compare equal.
    return {id, LinkObjectType::Reminder, reminder, LinkObjectType::Note, note, Date(760'000'000), {}};
}

// A second connection to the program's cloud container, as the user's account settings are.
std::unique_ptr<LocalCloudContainer> accountSettings()
{
    // The caller owns the connection; used as a temporary it is closed at the end of that
    // statement.
    return std::move(LocalCloudContainer::openForBundle(BundleInfo::main())).value();
}

// A reminder placed and taken in by a first pass, after which the journal holds `content`
// and has no backup.
ReminderPtr placedWithJournal(PlanningDesk &desk, const QByteArray &content)
{
    // The first pass has already brought the placement into the planning store when the journal is
    // overwritten, so tests see the effect of the journal alone and not of lost planning data.
    const ReminderPtr reminder = desk.addReminder(u"Call"_s);
    desk.place(reminder->externalIdentifier(), berlinTime(2025, 3, 3, 10), 1800);
    desk.start();
    desk.settle();
    const QString journal = desk.coordinator->bridge()->journal().path();
    if (!writeFileDurably(journal, content))
        qFatal("the journal cannot be written");
    // With a backup in place the journal could be recovered from it, and the cases that need an
    // unusable journal would not arise.
    QFile::remove(RecoverableJSONFile::backupPath(journal));
    return reminder;
}

} // namespace

// The tests share no members. Each builds a desk, and most start the coordinator and let it settle
// before the step they are about, so that the work of the first pass does not mix with the result.
class TestLocalPlanningCoordinator : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A build with another bundle identifier must leave the planning data alone. Start, a change,
    // a requested pass and the loop timer are each tried, and none of them may have an effect.
    void anotherBuildStaysInert()
    {
        const BundleInfo other = bundleWithIdentifier(u"com.ostrelvandrik.Talvor.cloudDevelopment"_s);
        PlanningDesk desk(other);
        QVERIFY(!desk.coordinator->available());
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        desk.start();
        desk.place(reminder->externalIdentifier(), berlinTime(2025, 3, 3, 10), 1800);
        desk.pass();
        desk.advance(PlanningPassTimer::loopPeriodSeconds);
        // There is no bridge in this state, so code that reaches the journal or the planning store
        // through it has to ask available() first.
        QCOMPARE(desk.coordinator->bridge(), nullptr);
        QCOMPARE(desk.passes, 0);
        QCOMPARE(desk.coordinator->issue(), std::nullopt);
        QVERIFY(desk.coordinator->sources().isEmpty());
        // Not even the folder may appear, which rules out an attach that gave up halfway.
        QVERIFY(!QFile::exists(desk.dataFolder() + u"/Planning"_s));
    }

    void startHooksTheStoresAndRunsTheFirstPass()
    {
        PlanningDesk desk;
        QVERIFY(desk.coordinator->available());
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        const QString id = reminder->externalIdentifier();
        // Placed before the start, so there is no journal entry for it: the first pass has to pick
        // it up from the schedule rows themselves.
        desk.place(id, berlinTime(2025, 3, 3, 10), 1800);
        desk.start();
        QCOMPARE(desk.passes, 1);
        QCOMPARE(durationsOf(desk.planningState(), id), QList<double> {1800});
        QCOMPARE(desk.coordinator->sources().size(), 2);
        QCOMPARE(desk.coordinator->issue(), waitingText);

        // A second start does nothing.
        desk.start();
        // Hooking the stores twice or running a second first pass would show as a higher count.
        QCOMPARE(desk.passes, 1);

        // A change is journalled and imported by the pass 0.5 s after it.
        desk.place(id, berlinTime(2025, 3, 3, 10), 2700);
        // The entry is there as soon as the change returns, well before any pass. That is what
        // lets a change survive if the program ends in between.
        QVERIFY(!desk.coordinator->bridge()->journal().committedEntries().value().isEmpty());
        // 0.4 s after the change nothing has run; the next 0.1 s reaches the delay of 0.5 s and
        // brings exactly one pass.
        desk.advance(0.4);
        QCOMPARE(desk.passes, 1);
        desk.advance(0.1);
        QCOMPARE(desk.passes, 2);
        // The earlier revision stays in the block beside the new one, while the local row below
        // holds just the latest duration.
        QCOMPARE(durationsOf(desk.planningState(), id), (QList<double> {1800, 2700}));
        QVERIFY(desk.coordinator->bridge()->journal().committedEntries().value().isEmpty());
        QCOMPARE(desk.rows().first().duration, 2700);
    }

    // A move in the next run after the journal was hooked in, or while it is being hooked in
    // (the planning store read for its histories), is journalled, and the first pass keeps it.
    void aChangeWhileTheProgramStartsSurvivesTheFirstPass_data()
    {
        // The two rows place the same move on either side of the wait for attach, the only point
        // in which they differ.
        QTest::addColumn<bool>("whileHookingIn");
        QTest::newRow("attached") << false;
        QTest::newRow("while attaching") << true;
    }

    void aChangeWhileTheProgramStartsSurvivesTheFirstPass()
    {
        QFETCH(bool, whileHookingIn);
        PlanningDesk desk;
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        const QString id = reminder->externalIdentifier();
        desk.place(id, berlinTime(2025, 3, 3, 10), 1800);
        desk.start();
        desk.settle();

        // The next run: attached before its start steps, one of which moves the reminder.
        const int passes = desk.passes;
        // Takes the place of a program restart: the stores and the planning data remain, while the
        // coordinator and its hooks are new.
        desk.restartCoordinator();
        // A QCoro task runs at once up to its first suspension, so attaching is already under way
        // when this line returns, and the move below can fall into the middle of it.
        QCoro::Task<> attaching = desk.coordinator->attach(desk.services());
        if (!whileHookingIn)
            waitForTask(std::move(attaching));
        desk.place(id, berlinTime(2025, 3, 3, 14), 1800);
        if (whileHookingIn)
            waitForTask(std::move(attaching));
        // Attached only: no pass before the start.
        desk.advance(1);
        // Attaching hooks in the journal but must not start the timers; otherwise a pass could run
        // before the remaining start steps are done.
        QCOMPARE(desk.passes, passes);
        desk.start();
        desk.settle();
        QCOMPARE(desk.rows().first().plannedStart, berlinTime(2025, 3, 3, 14));
        // Both revisions last 1800 s, as just the time of day changed, so their number is the
        // thing to check. A single one would mean that the move was not taken in.
        QCOMPARE(durationsOf(desk.planningState(), id).size(), 2);
        // Later passes agree.
        desk.pass();
        QCOMPARE(desk.rows().first().plannedStart, berlinTime(2025, 3, 3, 14));
    }

    // An interrupted durable write leaves a temporary file behind. The two files here have the
    // same form of name and the same content and differ in age alone, so age decides which one
    // goes.
    void leftoversOfInterruptedJournalWritesAreCleaned()
    {
        PlanningDesk desk;
        const QString planning = desk.dataFolder() + u"/Planning"_s;
        QVERIFY(QDir().mkpath(planning));
        const QString old = planning + u"/.mac-journal-v1.json.00112233445566aa.tmp"_s;
        const QString young = planning + u"/.mac-journal-v1.json.00112233445566bb.tmp"_s;
        for (const QString &path : {old, young})
            QVERIFY(writeFileDurably(path, "{"));
        // A file's time can be set only while the file is open. It is moved 300 s into the past,
        // whereas the other file keeps the time of its creation a moment ago.
        QFile file(old);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-300), QFileDevice::FileModificationTime));
        file.close();

        // Attaching alone has to do the cleaning; no pass is run here.
        waitForTask(desk.coordinator->attach(desk.services()));
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(young));
    }

    // Each request starts the wait of 0.5 s anew. The requests come at 0, 0.2 and 0.4 s, so the
    // pass is due at 0.9 s: at 0.8 s there is still none, and the last 0.1 s brings it.
    void requestsCoalesceIntoOnePass()
    {
        PlanningDesk desk;
        desk.start();
        // The first pass of the start is taken out of the count.
        desk.passes = 0;
        for (int request = 0; request < 3; ++request) {
            desk.coordinator->requestSync();
            desk.advance(0.2);
        }
        desk.advance(0.2);
        QCOMPARE(desk.passes, 0);
        desk.advance(0.1);
        QCOMPARE(desk.passes, 1);
        // Another full delay goes by without a pass, so the two earlier requests left no timer
        // behind.
        desk.advance(0.5);
        QCOMPARE(desk.passes, 1);
    }

    void theLoopRunsEvery120SecondsFromTheEndOfAPass()
    {
        PlanningDesk desk;
        desk.start();
        // The period counts to the tenth of a second: nothing at 119.9 s, the second pass at 120
        // s.
        desk.advance(119.9);
        QCOMPARE(desk.passes, 1);
        desk.advance(0.1);
        QCOMPARE(desk.passes, 2);

        // A loop pass that takes 30 s: the next one is due 120 s after it ended.
        Gate gate;
        // Each pass reads the notes, so a hook that waits for the gate holds it at that read until
        // the gate opens.
        desk.notes.duringNotes = [&gate](int) { return gate.passed(); };
        // The clock is moved and the timers are fired by hand, so that the test keeps control
        // while the pass is held.
        desk.timerClock.advance(120);
        desk.coordinator->fireDueTimers();
        QVERIFY(desk.coordinator->running());
        desk.timerClock.advance(30);
        gate.open();
        desk.waitForIdle();
        QCOMPARE(desk.passes, 3);
        // Counted from the start of the long pass, the next one would be due 90 s after its end.
        // That none has run after 119.9 s shows that the period begins at the end.
        desk.advance(119.9);
        QCOMPARE(desk.passes, 3);
        desk.advance(0.1);
        QCOMPARE(desk.passes, 4);
    }

    // A request that comes due during a pass may neither start a second pass beside it nor be
    // lost. However many there are, they are owed as one pass, run 0.5 s after the current one
    // ends.
    void requestsDuringAPassOweOneMorePass()
    {
        PlanningDesk desk;
        desk.start();
        desk.passes = 0;
        Gate gate;
        desk.notes.duringNotes = [&gate](int) { return gate.passed(); };
        desk.coordinator->requestSync();
        desk.timerClock.advance(0.5);
        desk.coordinator->fireDueTimers();
        QVERIFY(desk.coordinator->running());
        // Two requests more than 0.5 s apart, each due while the pass still runs.
        for (int request = 0; request < 2; ++request) {
            // Each request is followed by 0.6 s, more than the delay, so both come due separately
            // instead of merging in the timer.
            desk.coordinator->requestSync();
            desk.timerClock.advance(0.6);
            desk.coordinator->fireDueTimers();
        }
        // Asking directly for a round while one is running returns without waiting for the held
        // pass; if it waited, the test would stop here, since the gate opens later.
        waitForTask(desk.coordinator->syncRound());
        QCOMPARE(desk.passes, 1);
        desk.notes.duringNotes = {};
        gate.open();
        desk.waitForIdle();
        // The delay counts again from the end of the held pass: nothing at 0.4 s, one pass at 0.5
        // s, and no further one in the half second after it for the other requests.
        desk.advance(0.4);
        QCOMPARE(desk.passes, 1);
        desk.advance(0.1);
        QCOMPARE(desk.passes, 2);
        desk.advance(0.5);
        QCOMPARE(desk.passes, 2);
    }

    // Destroying the coordinator has to wait for a running pass, because the pass still uses it
    // and has journal entries to finish.
    void aCoordinatorDestroyedDuringAPassLetsItEndFirst()
    {
        PlanningDesk desk;
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        const QString id = reminder->externalIdentifier();
        desk.place(id, berlinTime(2025, 3, 3, 10), 1800);
        desk.start();
        desk.settle();
        const QString folder = desk.dataFolder() + u"/Planning"_s;

        // The pass the change asks for waits inside its first scan until after the
        // coordinator is asked to go.
        desk.place(id, berlinTime(2025, 3, 3, 10), 2700);
        Gate gate;
        desk.notes.duringNotes = [&gate](int) { return gate.passed(); };
        desk.timerClock.advance(0.5);
        desk.coordinator->fireDueTimers();
        QVERIFY(desk.coordinator->running());
        // The timer fires only if the event loop runs, and from here on the test does nothing but
        // destroy the coordinator. So the destructor itself must keep processing events while it
        // waits, or the gate would never open.
        QTimer::singleShot(50, &gate, &Gate::open);
        desk.coordinator.reset();
        // Were the gate still closed, the coordinator would have gone while its pass was
        // suspended.
        QVERIFY(gate.isOpen());

        // It ran to its end: the change is in the planning store and out of the journal.
        PlanningStore store(folder);
        QCOMPARE(durationsOf(waitForTask(store.load()).value(), id), (QList<double> {1800, 2700}));
        LocalPlanningJournal journal(QDir(folder).filePath(LocalPlanningJournal::fileName.toString()));
        QVERIFY(journal.committedEntries().value().isEmpty());
        // Nothing of it runs later.
        QTest::qWait(100);
    }

    void anEditDuringAPassIsNeverOverwritten_data()
    {
        // Three kinds of edit at three moments give nine rows.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("when");
        // 1 and 2: inside the first and second scan of local candidates; 3: inside the read of
        // the notes trash, after the second snapshot.
        for (const QString &edit : {u"schedule"_s, u"link"_s, u"order"_s}) {
            for (const int when : {1, 2, 3})
                QTest::addRow("%s at %d", qPrintable(edit), when) << edit << when;
        }
    }

    void anEditDuringAPassIsNeverOverwritten()
    {
        QFETCH(QString, edit);
        QFETCH(int, when);
        PlanningDesk desk;
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        const QString id = reminder->externalIdentifier();
        const StoreCalendar work = desk.addAccount(u"caldav"_s, u"Work"_s);
        desk.place(id, berlinTime(2025, 3, 3, 10), 1800);
        // The list order must exist before the first pass, so that the later reordering changes a
        // known order instead of creating one.
        QVERIFY(desk.listIcons->reorder({desk.list().identifier, work.identifier}));
        desk.start();
        desk.settle();

        const QStringList newOrder {work.identifier, desk.list().identifier};
        bool done = false;
        bool taken = false;
        // The hooks keep references to these local variables, so they are declared in the test
        // body and outlive the pass that calls them.
        const auto act = [&]() -> QCoro::Task<> {
            // The hooks run at several reads and in further passes, and the edit must happen once.
            // The flag is set before the edit begins, so a hook reached again while the link is
            // being added does nothing.
            if (done)
                co_return;
            done = true;
            if (edit == u"schedule") {
                taken = desk.schedules->setSchedule(id, berlinTime(2025, 3, 3, 10), 3600, true).hasValue();
            } else if (edit == u"order") {
                taken = desk.listIcons->reorder(newOrder);
            } else {
                auto adding = desk.links->add(linkBetween(u"L-NEW"_s, id, u"N1"_s));
                // Adding a link is asynchronous, so the pass is held at this point until the link
                // is stored.
                taken = co_await adding;
            }
        };
        desk.notes.duringNotes = [&](int read) -> QCoro::Task<> {
            // The hook gets the number of the read, and its parity selects where the edit happens.
            // For the trash case neither condition holds, so the notes reads go on undisturbed.
            if ((when == 1 && read % 2 == 1) || (when == 2 && read % 2 == 0))
                return act();
            // The caller awaits whatever the hook returns, so a read without an edit still needs a
            // task, here one that finishes at once.
            return []() -> QCoro::Task<> { co_return; }();
        };
        if (when == 3)
            desk.notes.duringTrash = act;
        desk.coordinator->requestSync();
        desk.settle();
        // These two checks keep the test honest: without them a hook that was never reached, or an
        // edit that was refused, could look like an edit that survived.
        QVERIFY(done);
        QVERIFY(taken);

        const PlanningStoreState state = desk.planningState();
        if (edit == u"schedule") {
            QCOMPARE(desk.rows().first().duration, 3600);
            // 1800 comes from the first pass and 3600 from the edit. The edit has to be both in
            // the local row and in the block, or a later pass would undo one with the other.
            QCOMPARE(durationsOf(state, id), (QList<double> {1800, 3600}));
        } else if (edit == u"order") {
            QCOMPARE(desk.listIcons->order(), newOrder);
        } else {
            QCOMPARE(desk.links->links().size(), 1);
            QCOMPARE(desk.links->links().first().id, u"L-NEW"_s);
            QVERIFY(state.records.contains(u"link-L-NEW"_s));
        }
        // An entry left over would mean that the edit survived locally but never got into the
        // planning store.
        QVERIFY(desk.coordinator->bridge()->journal().committedEntries().value().isEmpty());
    }

    // Builds up three states one on top of another without clearing the earlier ones, so each
    // message also proves its rank: a cloud failure before quarantined records, and those before
    // changes that wait.
    void statusTellsTheMostPressingState()
    {
        PlanningDesk desk;
        desk.notes.syncEnabled = true;
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        desk.place(reminder->externalIdentifier(), berlinTime(2025, 3, 3, 10), 1800);
        desk.start();
        desk.settle();
        // Everything sent: clean, stamped.
        QCOMPARE(desk.coordinator->issue(), std::nullopt);
        QVERIFY(!anyDirty(desk.planningState()));
        // The stamp equals the unmoved wall clock exactly, which makes the later comparison with a
        // difference of 60 s possible.
        QCOMPARE(desk.coordinator->lastSync(), desk.wallClock.now());

        // An open event identity edit waits.
        const EventLinkIdentity old {desk.calendar().identifier, u"OLD-UID"_s, u"single"_s};
        // The old identity belongs to no event on the desk, so the passes cannot settle the edit
        // by themselves and it stays open.
        const QUuid open = desk.storeGateway->identityJournal().recordEdit({old, u"local"_s, u"Old"_s}).value();
        desk.wallClock.advance(60);
        desk.pass();
        QCOMPARE(desk.coordinator->issue(), waitingText);
        QCOMPARE(desk.coordinator->pendingEventEdits().size(), 1);
        // The clock went on by 60 s but the stamp did not: a pass that leaves an edit open does
        // not count as a complete sync.
        QCOMPARE(desk.coordinator->lastSync(), desk.wallClock.now().addingSeconds(-60));

        // Quarantined records rank above it.
        QVERIFY(waitForTask(desk.coordinator->bridge()->store().quarantineRecord(u"slot2-x"_s, "{}")));
        desk.pass();
        QCOMPARE(desk.coordinator->issue(), u"Incompatible records received. Original records were preserved."_s);

        // A cloud failure ranks above both, and the local half still ran.
        QVERIFY(accountSettings()->signOut());
        desk.place(reminder->externalIdentifier(), berlinTime(2025, 3, 3, 10), 2700);
        desk.settle();
        QCOMPARE(desk.coordinator->issue(), u"No sync server is set up: add one in Settings > Sync Server to sync schedules and links."_s);
        // The new duration reached the planning store although the cloud half failed, so the local
        // import does not depend on the cloud.
        QCOMPARE(durationsOf(desk.planningState(), reminder->externalIdentifier()), (QList<double> {1800, 2700}));
        std::ignore = desk.storeGateway->identityJournal().removeReceipt(open);
    }

    void withTheSwitchOffTheCloudIsNeverTouched()
    {
        PlanningDesk desk;
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        desk.place(reminder->externalIdentifier(), berlinTime(2025, 3, 3, 10), 1800);
        desk.start();
        desk.settle();
        // Nothing has gone wrong here. The records stay dirty, and the status says that they wait;
        // no stamp exists, as nothing was ever sent.
        QCOMPARE(desk.coordinator->issue(), waitingText);
        QCOMPARE(desk.coordinator->lastSync(), std::nullopt);
        QVERIFY(anyDirty(desk.planningState()));
        // With the switch off even the cloud's own files must not come into being.
        QVERIFY(QDir(desk.dataFolder()).entryList({u"cloud-*"_s}).isEmpty());

        // Switched on: sent, clean and stamped; off again, a clean pass keeps the stamp.
        desk.notes.syncEnabled = true;
        desk.pass();
        QCOMPARE(desk.coordinator->issue(), std::nullopt);
        QVERIFY(!anyDirty(desk.planningState()));
        const std::optional<Date> stamped = desk.coordinator->lastSync();
        QVERIFY(stamped);
        // Nothing is dirty at this point, so the status stays empty instead of going back to the
        // waiting text, and the stamp keeps the time of the real sync although 60 s have passed.
        desk.notes.syncEnabled = false;
        desk.wallClock.advance(60);
        desk.pass();
        QCOMPARE(desk.coordinator->issue(), std::nullopt);
        QCOMPARE(desk.coordinator->lastSync(), stamped);
    }

    void aLocalFailureSaysWhatFailedLocally()
    {
        PlanningDesk desk;
        desk.notes.syncEnabled = true;
        desk.start();
        desk.settle();
        // The failure is set after a clean start, so it hits a later pass. The status names the
        // local half and the notes; the detail "gone" does not appear in it.
        desk.notes.trashFailure = PlanningNotesError {PlanningNotesError::Kind::StoreUnreadable, u"gone"_s};
        desk.pass();
        QCOMPARE(desk.coordinator->issue(),
                 u"Couldn't sync schedules and links on this computer: Couldn't read the notes."_s);
    }

    // Passes write to the links file as well, so one that cannot be written has to stop them
    // before anything is imported, and not halfway through.
    void unwritableLinksStopEveryPass()
    {
        PlanningDesk desk;
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        desk.place(reminder->externalIdentifier(), berlinTime(2025, 3, 3, 10), 1800);
        // A links file of a newer format: left as it is and not written.
        QFile file(desk.folder.filePath(u"object-links.json"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"version":99,"links":[],"transcriptNoteIDs":[]})");
        file.close();
        desk.start();
        QCOMPARE(desk.coordinator->issue(),
                 u"Couldn't sync schedules and links on this computer: The object links file can't be written."_s);
        // The schedule could have been imported by itself, but no time block exists: the check of
        // the links comes before the import.
        QCOMPARE(recordsOfType(desk.planningState(), PlanningRecordTypes::timeBlockV2), 0);
    }

    // A failed start leaves the coordinator alive with a message and a timer, and the whole start
    // is tried again each 120 s until it succeeds.
    void aStartThatFailedIsRetriedOnTheLoopPeriod()
    {
        PlanningDesk desk;
        // A file where the data folder belongs: no planning folder can be made.
        QFile blocking(desk.dataFolder());
        QVERIFY(blocking.open(QIODevice::WriteOnly));
        blocking.close();
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        waitForTask(desk.coordinator->start(desk.services()));
        QVERIFY(desk.coordinator->issue());
        // The first retry falls due here, while the file still blocks the folder, so it fails as
        // well and no pass is counted.
        desk.advance(PlanningPassTimer::loopPeriodSeconds);
        QCOMPARE(desk.passes, 0);
        // Meanwhile a change cannot be journalled and is refused, not written unseen.
        QVERIFY(!desk.schedules->setSchedule(reminder->externalIdentifier(), berlinTime(2025, 3, 3, 10), 900, true));
        QVERIFY(desk.rows().isEmpty());

        QVERIFY(QFile::remove(desk.dataFolder()));
        // The next retry is due 120 s after the failed one: nothing after 119 s, a start with its
        // first pass in the last second.
        desk.advance(PlanningPassTimer::loopPeriodSeconds - 1);
        QCOMPARE(desk.passes, 0);
        desk.advance(1);
        // The start goes on asynchronously after the timer has fired, so the count is polled
        // instead of read once.
        QTRY_COMPARE(desk.passes, 1);
        desk.waitForIdle();
        QCOMPARE(desk.coordinator->issue(), waitingText);
        // From here on the ordinary loop runs; one more period brings one more pass.
        desk.advance(PlanningPassTimer::loopPeriodSeconds);
        QCOMPARE(desk.passes, 2);
    }

    void aChangeThatCannotBeJournalledIsRefused()
    {
        PlanningDesk desk;
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        desk.place(reminder->externalIdentifier(), berlinTime(2025, 3, 3, 10), 1800);
        desk.start();
        desk.settle();
        const QByteArray rows = LocalPlanningPayloads::schedules(desk.rows()).value();
        // This entry is begun and left open, with the same rows as before and after state. While
        // it is open, the journal takes no other change to the schedules.
        QVERIFY(desk.coordinator->bridge()->journal().begin(u"schedules"_s, rows, rows, std::nullopt));
        QVERIFY(!desk.schedules->setSchedule(reminder->externalIdentifier(), std::nullopt, 600, false));
        // The store has to ask the journal before it writes. Had it written first, the row would
        // show 600 despite the refusal.
        QCOMPARE(desk.rows().first().duration, 1800);
    }

    // The journal entry is begun before the rows are saved, so a failed save has to withdraw it.
    // Left open, it would block each further change until a pass cleared it.
    void aFailedScheduleSaveLeavesNoEntryBehind()
    {
        PlanningDesk desk;
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        const QString id = reminder->externalIdentifier();
        desk.place(id, berlinTime(2025, 3, 3, 10), 1800);
        desk.start();
        desk.settle();

        desk.failScheduleSaves = true;
        QVERIFY(!desk.schedules->setSchedule(id, berlinTime(2025, 3, 3, 10), 600, true));
        desk.failScheduleSaves = false;
        // The next change goes through at once, not after the next pass.
        QVERIFY(desk.schedules->setSchedule(id, berlinTime(2025, 3, 3, 10), 2700, true));
        desk.settle();
        QCOMPARE(desk.rows().first().duration, 2700);
        // The duration of 600 s from the failed attempt appears nowhere, so the withdrawn entry
        // was not imported.
        QCOMPARE(durationsOf(desk.planningState(), id), (QList<double> {1800, 2700}));
        QVERIFY(desk.coordinator->bridge()->journal().committedEntries().value().isEmpty());
    }

    // A journal damaged without a usable backup is kept in quarantine and replaced at once:
    // the change goes through, and the user is told what may be lost.
    void aDamagedJournalWithoutBackupIsReplacedByAFreshOne()
    {
        PlanningDesk desk;
        // The content breaks off in the middle of the object, so it is not valid JSON, in contrast
        // to the later case of a readable file with an unknown version.
        const ReminderPtr reminder = placedWithJournal(desk, "{\"version\":");
        const QString id = reminder->externalIdentifier();
        const QString journal = desk.coordinator->bridge()->journal().path();
        QSignalSpy unusable(desk.coordinator.get(), &LocalPlanningCoordinator::journalUnusable);
        QSignalSpy replaced(desk.coordinator.get(), &LocalPlanningCoordinator::journalReplaced);

        // The damage is met by the change itself and not by a pass. The journal is replaced during
        // this call, and the change still returns success.
        QVERIFY(desk.schedules->setSchedule(id, berlinTime(2025, 3, 3, 10), 600, true));
        // The signal need not have arrived when the change returns, so the test waits for it.
        QTRY_COMPARE(replaced.size(), 1);
        const QString description = replaced.first().first().toString();
        QVERIFY2(description.contains(u"/Quarantine/mac-journal-v1.json"_s), qPrintable(description));
        QVERIFY(description.contains(u"may be lost"_s));
        QVERIFY(QFileInfo(QFileInfo(journal).absolutePath() + u"/Quarantine"_s).isDir());
        desk.settle();
        QCOMPARE(desk.rows().first().duration, 600);
        QVERIFY(durationsOf(desk.planningState(), id).contains(600));
        // A second change finds the fresh journal in order, hence the count of one replacement
        // further down.
        QVERIFY(desk.schedules->setSchedule(id, berlinTime(2025, 3, 3, 10), 900, true));
        desk.settle();
        QCOMPARE(desk.rows().first().duration, 900);
        QCOMPARE(replaced.size(), 1);
        QCOMPARE(unusable.size(), 0);
    }

    // A journal of a format this program does not read (a newer version's) is left as it is
    // until the user starts a new one.
    void aJournalOfAnotherFormatNamesItsFileAndCanStartFresh()
    {
        PlanningDesk desk;
        // Valid JSON with a version that is not supported. Such a journal may hold entries that
        // another program can read, so it must not be replaced without being asked.
        const ReminderPtr reminder = placedWithJournal(desk, "{\"version\":99,\"entries\":[]}");
        const QString id = reminder->externalIdentifier();
        const QString journal = desk.coordinator->bridge()->journal().path();
        QSignalSpy unusable(desk.coordinator.get(), &LocalPlanningCoordinator::journalUnusable);

        // In contrast to a damaged journal the change is refused, and the signal is
        // journalUnusable rather than journalReplaced.
        QVERIFY(!desk.schedules->setSchedule(id, berlinTime(2025, 3, 3, 10), 600, true));
        QTRY_COMPARE(unusable.size(), 1);
        const QString description = unusable.first().first().toString();
        QVERIFY2(description.contains(u"/Quarantine/mac-journal-v1.json"_s), qPrintable(description));

        // Stands for the user's decision. Until this call each change to the schedules would go on
        // being refused.
        QVERIFY(desk.coordinator->startFreshJournal());
        // At least two files are expected, so the copies accumulate and a later one does not
        // overwrite an earlier one.
        QVERIFY(QDir(QFileInfo(journal).absolutePath() + u"/Quarantine"_s).entryList(QDir::Files).size() >= 2);
        QVERIFY(desk.schedules->setSchedule(id, berlinTime(2025, 3, 3, 10), 600, true));
        desk.settle();
        QCOMPARE(desk.rows().first().duration, 600);
        QVERIFY(durationsOf(desk.planningState(), id).contains(600));
        // One more pass makes sure that nothing from the set-aside journal or the older planning
        // data brings back the 1800 s.
        desk.pass();
        QCOMPARE(desk.rows().first().duration, 600);
        QVERIFY(desk.coordinator->bridge()->journal().committedEntries().value().isEmpty());
    }

    // Losing access makes every reminder unreadable at once, and that must not be taken for
    // deletion. The one reminder that really is gone makes it harder, as the pass cannot tell it
    // from the others.
    void aPassWithAccessRevokedMidScanLosesNothing()
    {
        PlanningDesk desk;
        const ReminderPtr first = desk.addReminder(u"Call"_s);
        const ReminderPtr second = desk.addReminder(u"Write"_s);
        desk.place(first->externalIdentifier(), berlinTime(2025, 3, 3, 10), 1800);
        desk.place(second->externalIdentifier(), std::nullopt, 900);
        // The link leads to the note N1, which is listed on the next line, so both of its ends
        // resolve and the count below starts at zero.
        QVERIFY(waitForTask(desk.links->add(linkBetween(u"L1"_s, first->externalIdentifier(), u"N1"_s))));
        desk.notes.list = {{u"N1"_s, u"Minutes"_s, false}};
        desk.start();
        desk.settle();
        const QList<ScheduleStore::SyncRecord> rows = desk.rows();
        const QList<ObjectLink> links = desk.links->links();
        const PlanningStoreState before = desk.planningState();
        QCOMPARE(desk.coordinator->unresolvedCount(), 0);

        // One reminder vanishes from the tree, and the access goes away while the pass scans.
        QVERIFY(desk.storeGateway->removeReminder(first));
        // Access is withdrawn from within the notes read, after the pass has begun, so a check
        // made at its start alone would not notice.
        desk.notes.duringNotes = [&desk](int) -> QCoro::Task<> {
            desk.grant(EntityType::Reminder, AuthorizationStatus::Denied);
            desk.grant(EntityType::Event, AuthorizationStatus::Denied);
            co_return;
        };
        desk.pass();
        desk.settle();
        // The rows include that of the removed reminder: without access there is no proof that it
        // is gone, so nothing may be dropped.
        QCOMPARE(desk.rows(), rows);
        QCOMPARE(desk.links->links(), links);
        const PlanningStoreState after = desk.planningState();
        QCOMPARE(recordsOfType(after, PlanningRecordTypes::timeBlockV2),
                 recordsOfType(before, PlanningRecordTypes::timeBlockV2));
        // The number of blocks could stay the same while their content changes, so the revisions
        // of the remaining reminder are compared too.
        QCOMPARE(revisionsOf(after, second->externalIdentifier()), revisionsOf(before, second->externalIdentifier()));
        for (const PlanningStoreEntry &entry : after.records) {
            // A deletion mark or a revoked locator would be sent to other computers, where the
            // loss would spread; neither may come from a pass that could not see the items.
            if (entry.type == PlanningRecordTypes::link)
                QVERIFY(!decodeValidLink(entry.payload).value().deleted);
            if (entry.type == PlanningRecordTypes::locator)
                QVERIFY(!decodeCanonical<PlanningLocator>(entry.payload).value().revoked);
        }

        // With the access back the remaining reminder resolves again; the removed one stays
        // unmatched, its schedule and link kept.
        desk.notes.duringNotes = {};
        desk.grant(EntityType::Reminder, AuthorizationStatus::FullAccess);
        desk.grant(EntityType::Event, AuthorizationStatus::FullAccess);
        desk.pass();
        desk.settle();
        // With access back, the removed reminder is the one unresolved object. The two candidates
        // are the other reminder and the note.
        QCOMPARE(desk.coordinator->unresolvedCount(), 1);
        QCOMPARE(desk.coordinator->localCandidates().size(), 2);
        QCOMPARE(desk.rows(), rows);
        QCOMPARE(desk.links->links(), links);
    }

    // The pass reads which items are gone once before its import and may take that answer
    // again later, but never past a change the calendar store told of: the time block of a
    // reminder goes to its restore target only while the reminder is gone.
    void aReminderBackMidPassIsNotGoneToItsEnd_data()
    {
        QTest::addColumn<bool>("backMidPass");
        QTest::newRow("gone") << false;
        QTest::newRow("back while the pass scans") << true;
    }

    void aReminderBackMidPassIsNotGoneToItsEnd()
    {
        QFETCH(bool, backMidPass);
        PlanningDesk desk;
        const ReminderPtr old = desk.addReminder(u"Call"_s);
        const ReminderPtr restored = desk.addReminder(u"Call again"_s);
        const QString oldID = old->externalIdentifier();
        desk.place(oldID, berlinTime(2025, 3, 3, 10), 1800);
        // The second reminder gets a schedule as well and so has a block of its own. Otherwise the
        // block moving over would meet nothing, and no conflict could show the move.
        desk.place(restored->externalIdentifier(), std::nullopt, 900);
        desk.start();
        desk.settle();
        const PlanningStoreState state = desk.planningState();
        const QString from = referenceOf(state, oldID);
        const QString to = referenceOf(state, restored->externalIdentifier());
        QVERIFY(!from.isEmpty() && !to.isEmpty());
        // Writes the redirect from the old to the new reference straight into the planning store,
        // as nothing on this desk has recorded a restore.
        QVERIFY(waitForTask(desk.coordinator->bridge()->store().applyRecords(PlanningImportBatch {
            {entryOf(edge(1, u"restoredAs"_s, from, to), PlanningRecordTypes::restoreRedirect)},
            {},
            {},
            u"test-restore"_s,
            false,
            {}})));
        desk.pass();
        desk.settle();
        // Both reminders still exist, so the redirect alone must not move the block.
        QCOMPARE(desk.coordinator->conflicts(), 0);

        QSignalSpy reported(&desk.storeGateway->store(), &EventStore::changed);
        QVERIFY(desk.storeGateway->removeReminder(old));
        // The report of the removal has to be in before the pass begins, so that the one awaited
        // in the hook belongs to the returning reminder.
        QTRY_VERIFY(!reported.isEmpty());
        bool back = false;
        // The pass reads the notes for its inputs, then in each scan: back in the second scan,
        // after it fetched the reminders, so that only the store's answer knows.
        const int secondScan = desk.notes.notesReads + 3;
        desk.notes.duringNotes = [&](int read) -> QCoro::Task<> {
            if (!backMidPass || back || read != secondScan)
                co_return;
            // The spy is emptied before the item returns, so the loop below waits for the report
            // of this very change. It gives up after 1000 waits of 10 ms, about ten seconds,
            // rather than hanging.
            reported.clear();
            desk.putItem(desk.list(), u"back.ics"_s, PlanningDesk::todo(oldID, u"Call"_s));
            back = true;
            for (int waited = 0; reported.isEmpty() && waited < 1000; ++waited)
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
        };
        desk.pass();
        // Makes sure that the hook reached the read it was meant for; with a different number of
        // reads the row would otherwise test nothing.
        QCOMPARE(back, backMidPass);
        if (backMidPass)
            QVERIFY(!reported.isEmpty());
        // Gone, the old reminder's block goes to the new one, beside the new one's own.
        QCOMPARE(desk.coordinator->conflicts(), backMidPass ? 0 : 1);
    }

    void planningChangesFromElsewhereReachTheLocalStores()
    {
        PlanningDesk desk;
        const ReminderPtr first = desk.addReminder(u"Call"_s);
        const ReminderPtr second = desk.addReminder(u"Write"_s);
        const StoreCalendar work = desk.addAccount(u"caldav"_s, u"Work"_s);
        desk.place(first->externalIdentifier(), berlinTime(2025, 3, 3, 10), 1800);
        desk.place(second->externalIdentifier(), std::nullopt, 900);
        QVERIFY(desk.listIcons->reorder({desk.list().identifier, work.identifier}));
        desk.start();
        desk.settle();
        // The first pass may have reloaded already, so later reloads are counted from here.
        const int reloads = desk.reloads;

        // Another computer moved the first reminder, linked the two and reordered the lists.
        const PlanningStoreState state = desk.planningState();
        const QString firstReference = referenceOf(state, first->externalIdentifier());
        const QString secondReference = referenceOf(state, second->externalIdentifier());
        PlanningSlotV2 block =
            decodeCanonical<PlanningSlotV2>(*state.storedPayload(u"slot2-"_s + firstReference)).value();
        // The start is in milliseconds: 1'741'600'800'000 here is compared below with
        // 1'741'600'800 seconds.
        PlanningSlotV2::Revision moved {uuidText(QUuid::createUuid()), {}, 1'741'600'800'000, 4500, u"Europe/Berlin"_s};
        // The new revision names each current head as a parent and so supersedes them. Without
        // parents it would stand beside them as a rival, and the pass would see a conflict instead
        // of a move.
        for (const PlanningSlotV2::Revision &head : PlanningSlotV2::heads(block.revisions))
            moved.parents.append(head.id);
        moved.parents.sort();
        block.revisions.append(moved);
        PlanningExtensions::ListOrder order =
            decodeCanonical<PlanningExtensions::ListOrder>(*state.storedPayload(u"listOrder-reminderLists"_s)).value();
        PlanningExtensions::ListOrder::Revision reordered {
            uuidText(QUuid::createUuid()),
            {},
            {calendarReferenceOf(state, work.identifier), calendarReferenceOf(state, desk.list().identifier)}};
        // The same rule holds for the list order: a revision that builds on all current ones
        // replaces them. Its entries are planning references and not local identifiers, because
        // those are valid on one computer only.
        for (const auto &head : PlanningExtensions::ListOrder::currentRevisions(order.revisions))
            reordered.parents.append(head.id);
        reordered.parents.sort();
        order.revisions.append(reordered);
        // The ends of the link are references as well, which the pass has to turn into local ids
        // and kinds. The 1500 ms become 1.5 s in the local link.
        const LinkRecord link {1, u"LINK-ELSEWHERE"_s, firstReference, secondReference, u"related"_s, 1500, false};
        // All three changes arrive in one batch and without a journal entry, as data received from
        // elsewhere would.
        QVERIFY(waitForTask(desk.coordinator->bridge()->store().applyRecords(
            PlanningImportBatch {{entryNamed(u"slot2-"_s + firstReference, PlanningRecordTypes::timeBlockV2, block),
                                  entryNamed(u"listOrder-reminderLists"_s, PlanningRecordTypes::listOrder, order),
                                  entryNamed(u"link-LINK-ELSEWHERE"_s, PlanningRecordTypes::link, link)},
                                 {},
                                 {},
                                 u"elsewhere-1"_s,
                                 false,
                                 {}})));

        desk.pass();
        desk.settle();
        const QList<ScheduleStore::SyncRecord> rows = desk.rows();
        const auto placed = std::find_if(rows.cbegin(), rows.cend(), [&](const ScheduleStore::SyncRecord &record) {
            return record.externalID == first->externalIdentifier();
        });
        QVERIFY(placed != rows.cend());
        QCOMPARE(placed->duration, 4500);
        QCOMPARE(placed->plannedStart, Date::fromUnixSeconds(1'741'600'800));
        QVERIFY(placed->isOnCalendar);
        // Exactly one reload is asked for, although schedule, links and list order all changed.
        QCOMPARE(desk.reloads, reloads + 1);
        QCOMPARE(desk.listIcons->order(), (QStringList {work.identifier, desk.list().identifier}));
        QCOMPARE(desk.links->links(),
                 (QList<ObjectLink> {{u"LINK-ELSEWHERE"_s,
                                      LinkObjectType::Reminder,
                                      first->externalIdentifier(),
                                      LinkObjectType::Reminder,
                                      second->externalIdentifier(),
                                      Date::fromUnixSeconds(1.5),
                                      {}}}));
        // The pass writes into the same stores whose changes are journalled. Its own writes must
        // leave no entry, or the next pass would import them as new edits of the user.
        QVERIFY(desk.coordinator->bridge()->journal().committedEntries().value().isEmpty());
    }

    void aRecreatedReminderIsReplayedOnce()
    {
        PlanningDesk desk;
        const ReminderPtr old = desk.addReminder(u"Call"_s);
        desk.place(old->externalIdentifier(), berlinTime(2025, 3, 3, 10), 1800);
        desk.start();
        desk.settle();

        // Deleted with its undo copy, then restored as a new reminder.
        DeletedItem copy;
        copy.id = QUuid::createUuid();
        copy.deletedAt = desk.wallClock.now();
        copy.snapshotVersion = 3;
        copy.title = u"Call"_s;
        copy.calendarID = desk.list().identifier;
        copy.originalExternalID = old->externalIdentifier();
        copy.restorableFields = RestorableFields();
        QVERIFY(desk.recentlyDeleted->record(copy));
        QVERIFY(desk.recentlyDeleted->beginRestore(copy.id));
        QVERIFY(desk.storeGateway->removeReminder(old));
        const ReminderPtr restored = desk.addReminder(u"Call"_s);
        // The receipt ties the old id to the new one and carries the schedule with it, since the
        // new reminder has no row of its own yet.
        PlanningRecreationReceipt receipt;
        receipt.id = QUuid::createUuid();
        receipt.oldExternalID = old->externalIdentifier();
        receipt.newExternalID = restored->externalIdentifier();
        receipt.calendarID = desk.list().identifier;
        receipt.providerClass = u"local"_s;
        receipt.plannedStart = berlinTime(2025, 3, 3, 10);
        receipt.duration = 1800;
        receipt.isOnCalendar = true;
        QVERIFY(desk.recentlyDeleted->completeRestore(copy.id, receipt));

        desk.pass();
        desk.settle();
        // The receipt is used up, and the marker carrying its id stays in the planning store, so
        // the same receipt can be recognised if it turns up again.
        QVERIFY(desk.recentlyDeleted->recreationReceipts().isEmpty());
        const PlanningStoreState state = desk.planningState();
        QVERIFY(state.importMarkers->contains(u"mac-recreation-"_s + uuidText(receipt.id)));
        // The planning data follows the reminder to its new identity, and writes its schedule.
        const QList<ScheduleStore::SyncRecord> rows = desk.rows();
        // The row under the new id was not placed by the test; it can only have come from the
        // replay.
        QVERIFY(rows.contains(
            ScheduleStore::SyncRecord {restored->externalIdentifier(), berlinTime(2025, 3, 3, 10), 1800, true}));
    }

    void aCloudObjectCanBeMatchedByHand()
    {
        PlanningDesk desk;
        const ReminderPtr reminder = desk.addReminder(u"Call"_s);
        desk.start();
        // The object comes without a locator, so nothing leads from it to a reminder on this
        // computer, even though one exists.
        PlanningStoreEntry cloudObject =
            entryOf(object(u"reminder-CLOUD1"_s, u"reminder"_s, u"From the phone"_s), PlanningRecordTypes::object);
        QVERIFY(waitForTask(desk.coordinator->bridge()->store().applyRecords(
            PlanningImportBatch {{cloudObject}, {}, {}, u"test-cloud"_s, false, {}})));
        desk.pass();
        // Objects without a local counterpart are shown under a key made of "cloud:" and the
        // reference id, which keeps them apart from local ids.
        const PreviewReference cloud {PreviewObjectKind::Task, u"cloud:reminder-CLOUD1"_s};
        QCOMPARE(desk.coordinator->unresolvedObjects(), QList<PreviewReference> {cloud});
        QCOMPARE(desk.coordinator->unresolvedCount(), 1);
        QCOMPARE(desk.coordinator->objectTitles().value(cloud.keyString()), u"From the phone"_s);
        const PlanningCandidate local = desk.coordinator->localCandidates().first();
        QCOMPARE(local.reference.key, reminder->externalIdentifier());

        // Only a cloud key, and only a candidate of the object's kind.
        const int passes = desk.passes;
        // The key lacks the prefix here and the kind does not fit in the next call. Both are
        // turned down before any work, so the number of passes does not change.
        waitForTask(desk.coordinator->applyCloudReference(PreviewObjectKind::Task, u"reminder-CLOUD1"_s, local));
        waitForTask(desk.coordinator->applyCloudReference(PreviewObjectKind::Event, cloud.key, local));
        QCOMPARE(desk.passes, passes);

        // A valid choice runs a pass of its own at once, with no need to move the clock, and after
        // it the object counts as resolved.
        waitForTask(desk.coordinator->applyCloudReference(PreviewObjectKind::Task, cloud.key, local));
        desk.waitForIdle();
        QCOMPARE(desk.passes, passes + 1);
        QVERIFY(desk.coordinator->unresolvedObjects().isEmpty());
        QCOMPARE(desk.coordinator->unresolvedCount(), 0);
    }

    void aPendingEventEditIsResolvedByHand()
    {
        PlanningDesk desk;
        const EventPtr event = desk.addEvent(u"Dentist"_s, berlinTime(2025, 3, 5, 9));
        const EventLinkIdentity old {desk.calendar().identifier, u"OLD-UID"_s, u"single"_s};
        EventIdentityJournal &journal = desk.storeGateway->identityJournal();
        // The receipt names an identity that no event on the desk has, so the first pass cannot
        // match it and offers it for a choice by hand.
        const QUuid id = journal.recordEdit({old, u"local"_s, u"Dentist"_s}).value();
        desk.start();
        QCOMPARE(desk.coordinator->pendingEventEdits().size(), 1);
        const EventIdentityJournal::Receipt receipt = desk.coordinator->pendingEventEdits().first();
        QCOMPARE(receipt.id, id);
        // The event is the one object on this desk, so the first candidate is known to be it.
        const PlanningCandidate candidate = desk.coordinator->localCandidates().first();
        QCOMPARE(candidate.reference.kind, PreviewObjectKind::Event);
        QVERIFY(desk.coordinator->eventChoiceLabel(candidate).startsWith(u"Dentist · "_s));
        PlanningCandidate person = candidate;
        // The label with date and calendar exists for events alone; with any other kind, as here,
        // the plain title is the answer.
        person.reference.kind = PreviewObjectKind::Person;
        QCOMPARE(desk.coordinator->eventChoiceLabel(person), u"Dentist"_s);

        // Refused: a receipt the journal does not hold, a candidate of another calendar.
        const QString refused = u"Unsupported planning record. Original data was preserved."_s;
        // A receipt is recognised by its id, so a copy with a new one is refused although
        // everything else in it fits.
        EventIdentityJournal::Receipt unknown = receipt;
        unknown.id = QUuid::createUuid();
        waitForTask(desk.coordinator->resolvePendingEventEdit(unknown, candidate));
        QCOMPARE(desk.coordinator->issue(), refused);
        PlanningCandidate moved = candidate;
        // The edit took place in one calendar, so an event of another calendar cannot be its
        // outcome.
        moved.calendarID = u"another-calendar"_s;
        waitForTask(desk.coordinator->resolvePendingEventEdit(receipt, moved));
        QCOMPARE(desk.coordinator->issue(), refused);
        // Both refusals changed the status and nothing else: the journal still holds the receipt
        // unaltered, and the right choice remains possible.
        QCOMPARE(journal.load().value().receipts, QList<EventIdentityJournal::Receipt> {receipt});

        waitForTask(desk.coordinator->resolvePendingEventEdit(receipt, candidate));
        desk.settle();
        QVERIFY(journal.load().value().receipts.isEmpty());
        QVERIFY(desk.coordinator->pendingEventEdits().isEmpty());
        // The marker in the planning store keeps the id of the receipt after the journal has let
        // go of it, so the edit can be told as done.
        QVERIFY(desk.planningState().importMarkers->contains(u"mac-event-edit-"_s + uuidText(id)));
        QCOMPARE(event->title(), u"Dentist"_s);
    }
    // A settled pass reads only what it starts from (the notes once, not in both scans) and
    // publishes what the last full pass did; the CalDAV half and time still bring full ones.
    void aPassFromTheInputsOfTheLastOneIsLeftOut()
    {
        PlanningDesk desk;
        desk.addReminder(u"Call"_s);
        desk.start();
        desk.settle();
        desk.pass();
        const std::optional<QString> status = desk.coordinator->issue();
        const QList<PlanningCandidate> candidates = desk.coordinator->localCandidates();

        int reads = desk.notes.notesReads;
        // Overwrites the status from outside. A pass that is left out has to publish the last
        // result again, or this message would stay.
        desk.coordinator->setIssue(u"A repair failed"_s);
        desk.pass();
        // The one read is for comparing the inputs. A whole pass would add one for each scan.
        QCOMPARE(desk.notes.notesReads - reads, 1);
        QCOMPARE(desk.coordinator->issue(), status);
        QCOMPARE(desk.coordinator->localCandidates(), candidates);

        // Five loop periods after the last full pass, one runs whatever the inputs say.
        reads = desk.notes.notesReads;
        // 600 s are five periods of 120 s. Afterwards a whole pass is due even if nothing changed,
        // hence three reads: the inputs and both scans.
        desk.timerClock.advance(600);
        desk.pass();
        QCOMPARE(desk.notes.notesReads - reads, 3);

        // With the CalDAV half on, every pass runs whole.
        desk.notes.syncEnabled = true;
        desk.pass();
        reads = desk.notes.notesReads;
        desk.pass();
        // Two reads are left, one for each scan: as the pass runs whole anyway, there is no
        // comparison of inputs to read for.
        QCOMPARE(desk.notes.notesReads - reads, 2);
    }

    // After an edit of the program's own that the coordinator followed, a pass shows what a
    // pass that reads every reminder again shows.
    void aFollowedEditGivesThePlanOfAWholeRead()
    {
        PlanningDesk desk;
        desk.addReminder(u"Call"_s);
        const ReminderPtr edited = desk.addReminder(u"Buy milk"_s);
        desk.addReminder(u"Water plants"_s);
        desk.start();
        desk.settle();
        desk.pass();

        EventStore &store = desk.storeGateway->store();
        QSignalSpy reported(&store, &EventStore::changed);
        // The revisions before and after the save enclose this one edit. Another change in between
        // would widen the gap, and the coordinator could not tell it from its own.
        const quint64 before = store.revision();
        edited->setTitle(u"Buy oat milk"_s);
        QVERIFY(desk.storeGateway->saveReminder(edited));
        desk.coordinator->followReminderEdit(*edited, before, store.revision());
        // The store's own report of the save comes later. It is awaited so that it has been dealt
        // with before the pass and does not upset the result afterwards.
        QTRY_VERIFY(reported.count() > 0);
        desk.pass();
        desk.settle();
        const QList<PlanningCandidate> followed = desk.coordinator->localCandidates();
        // Makes sure that the new title is there at all; two equally outdated lists would pass the
        // comparison at the end.
        QVERIFY(std::any_of(followed.cbegin(), followed.cend(),
                            [](const PlanningCandidate &candidate) { return candidate.title == u"Buy oat milk"_s; }));

        // Five loop periods on, the reminders are read whole.
        desk.timerClock.advance(600);
        desk.pass();
        desk.settle();
        // The whole read is the measure: had following the edit missed or altered a field of a
        // candidate, the two lists would differ here.
        QCOMPARE(desk.coordinator->localCandidates(), followed);
    }

    // A pass tells of the status figures it changed, and only of those.
    void aPassTellsOnlyOfTheFiguresItChanged()
    {
        PlanningDesk desk;
        desk.addReminder(u"Call"_s);
        desk.start();
        desk.settle();
        LocalPlanningCoordinator *coordinator = desk.coordinator.get();
        // The spies are set up after the desk has settled, so the signals of the first pass do not
        // count.
        QSignalSpy candidates(coordinator, &LocalPlanningCoordinator::localCandidatesChanged);
        QSignalSpy titles(coordinator, &LocalPlanningCoordinator::objectTitlesChanged);
        QSignalSpy objects(coordinator, &LocalPlanningCoordinator::unresolvedObjectsChanged);
        QSignalSpy sources(coordinator, &LocalPlanningCoordinator::unresolvedSourcesChanged);

        // A whole pass over what the last one saw.
        const int reads = desk.notes.notesReads;
        desk.timerClock.advance(600);
        desk.pass();
        // Shows that a pass really read the notes; the absence of signals would otherwise prove
        // nothing.
        QVERIFY(desk.notes.notesReads > reads);
        QCOMPARE(candidates.count() + titles.count() + objects.count() + sources.count(), 0);

        QSignalSpy reported(&desk.storeGateway->store(), &EventStore::changed);
        desk.addReminder(u"Buy milk"_s);
        desk.pass();
        // The calendar store tells of the new reminder a moment later; the pass it asks for
        // shows it.
        QTRY_VERIFY(reported.count() > 0);
        desk.settle();
        // More than one pass may have run since the reminder was added, yet the list changed once
        // and is reported once.
        QCOMPARE(candidates.count(), 1);
        QStringList shown;
        for (const PlanningCandidate &candidate : coordinator->localCandidates())
            shown.append(candidate.title);
        QCOMPARE(shown, (QStringList {u"Buy milk"_s, u"Call"_s}));
    }

    void aChangedInputIsNeverLeftOut_data()
    {
        // Each row changes a single input of a pass, so a row that fails names the input that the
        // comparison overlooks.
        QTest::addColumn<QString>("change");
        QTest::newRow("a note") << u"note"_s;
        QTest::newRow("a contact") << u"contact"_s;
        QTest::newRow("a reminder saved here") << u"reminder"_s;
        QTest::newRow("a reminder written by another program") << u"foreign reminder"_s;
        QTest::newRow("reminder access") << u"access"_s;
        QTest::newRow("the interface language") << u"language"_s;
        QTest::newRow("a schedule") << u"schedule"_s;
        QTest::newRow("the list order") << u"order"_s;
        QTest::newRow("the planning store") << u"planning"_s;
    }

    void aChangedInputIsNeverLeftOut()
    {
        QFETCH(QString, change);
        PlanningDesk desk;
        const ReminderPtr call = desk.addReminder(u"Call"_s);
        desk.addEvent(u"Dentist"_s, berlinTime(2025, 3, 5, 9));
        const StoreCalendar work = desk.addAccount(u"caldav"_s, u"Work"_s);
        desk.start();
        desk.settle();
        desk.pass();
        // Asks the coordinator anew at each call, so the titles are those of the latest pass.
        const auto titles = [&desk] {
            QStringList titles;
            for (const PlanningCandidate &candidate : desk.coordinator->localCandidates())
                titles.append(candidate.title);
            return titles;
        };
        // Taken before the change: the labels contain a formatted date, and another language has
        // to make them differ.
        const QHash<QString, QString> labels = desk.coordinator->eventChoiceLabels();
        QSignalSpy reported(&desk.storeGateway->store(), &EventStore::changed);

        if (change == u"note") {
            desk.notes.list.append({u"NOTE-1"_s, u"Groceries"_s, false});
        } else if (change == u"contact") {
            desk.contacts.append({u"CONTACT-1"_s, u"Ada"_s, {}, {}});
        } else if (change == u"reminder") {
            desk.addReminder(u"Groceries"_s);
        } else if (change == u"foreign reminder") {
            // The item is put into the list directly and not added as a reminder, so it takes a
            // different way into the store than the row before.
            desk.putItem(desk.list(), u"other.ics"_s, PlanningDesk::todo(u"OTHER-1"_s, u"Groceries"_s));
        } else if (change == u"access") {
            desk.grant(EntityType::Reminder, AuthorizationStatus::Denied);
        } else if (change == u"language") {
            desk.language = QLocale(QLocale::Russian, QLocale::Russia);
        } else if (change == u"schedule") {
            desk.place(call->externalIdentifier(), berlinTime(2025, 3, 6, 10), 1800);
        } else if (change == u"order") {
            // The order may still be empty, and reversing an empty list would change nothing. It
            // is then given both lists first, so that the result differs from what is stored.
            QStringList order = desk.listIcons->order();
            if (order.size() < 2)
                order = {work.identifier, desk.list().identifier};
            std::reverse(order.begin(), order.end());
            desk.listIcons->setOrder(order);
        } else if (change == u"planning") {
            PlanningStoreEntry cloudObject =
                entryOf(object(u"reminder-CLOUD1"_s, u"reminder"_s, u"From the phone"_s), PlanningRecordTypes::object);
            QVERIFY(waitForTask(desk.coordinator->bridge()->store().applyRecords(
                PlanningImportBatch {{cloudObject}, {}, {}, u"test-cloud"_s, false, {}})));
        }
        // Counted after the change and just before the pass, so that reads caused by the change
        // itself stay out.
        const int reads = desk.notes.notesReads;
        desk.pass();
        if (change == u"reminder" || change == u"foreign reminder") {
            // The calendar store tells of a change a moment later; a pass left out before
            // that asks for one more.
            QTRY_VERIFY(reported.count() > 0);
            desk.settle();
        } else {
            // Both candidate scans ran; a pass left out reads the notes once.
            QVERIFY(desk.notes.notesReads - reads >= 2);
        }

        // A pass that ran is not enough; its result has to show the change. For schedule and order
        // the sign is an emptied journal, for the planning store the one object without a local
        // counterpart, and for the remaining rows a new title among the candidates.
        if (change == u"access")
            QVERIFY(!titles().contains(u"Call"_s));
        else if (change == u"language")
            QVERIFY(desk.coordinator->eventChoiceLabels() != labels);
        else if (change == u"schedule" || change == u"order")
            QVERIFY(desk.coordinator->bridge()->journal().committedEntries().value().isEmpty());
        else if (change == u"planning")
            QCOMPARE(desk.coordinator->unresolvedCount(), 1);
        else
            QVERIFY2(titles().contains(change == u"contact" ? u"Ada"_s : u"Groceries"_s), qPrintable(titles().join(u", ")));
    }

};

// The generated moc code follows the class here too, since the class is declared in no header.
TALVOR_TEST_MAIN(TestLocalPlanningCoordinator)
#include "tst_localplanningcoordinator.moc"
