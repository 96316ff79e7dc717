/*
 * Gives LocalPlanningImport hand-made states, candidates and changes and checks the records,
 * bindings and refusals that result, without a journal or a database file. An import resolves
 * local keys to planning references, writes into a state of its own and offers the outcome as a
 * batch; the helper applied puts that batch on the stored state as the planning store would. The
 * last cases carry the indexes of one import on to the next state and compare their answers with
 * indexes built from scratch. The clock is fixed and revision ids derive from a fixed operation
 * id, so results can be compared exactly; new references are random and are looked up through
 * their bindings.
 */
#include "planning/bridge/KeptImportIndexes.h"
#include "planning/bridge/LocalPlanningImport.h"
#include "planning/preview/LivePlanningText.h"
#include "planning/records/RevisionGraph.h"
#include "planning/store/PlanningBatchImport.h"
#include "tests/planning/bridge/ImportFixtures.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <functional>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Row = ScheduleStore::SyncRecord;
using Revision = PlanningSlotV2::Revision;
namespace Types = PlanningRecordTypes;

// The same instant as the test clock. In records it appears as 1700000000000 milliseconds.
const Date placedAt = Date::fromUnixSeconds(1700000000);
// Serves both as the id from which schedule revisions are derived and as the default marker of a
// batch. The fixtures' own revisions use small numbers such as uuid(1), so the two do not collide.
const QString operation = uuid(900);

// False for a success and also for a refusal with another error, so a case that expects one error
// does not pass on a different one.
bool refusedAs(const Result<void, PlanningBridgeError> &outcome, PlanningError error)
{
    return !outcome && outcome.error().is(error);
}

// The state after the planning store applied what `import` wrote under `marker`.
PlanningStoreState applied(const LocalPlanningImport &import, const PlanningStoreState &stored,
                           const QString &marker = operation)
{
    // Works on a copy, so the caller can still compare the result with the state before.
    PlanningStoreState state = stored;
    // A function that returns a state cannot use QVERIFY, which returns nothing; a refused batch
    // therefore ends the program.
    if (!applyImportBatch(state, import.batch(marker, false)))
        qFatal("the batch was refused");
    return state;
}


// The state the kept-index cases change: aliased reminders A and B, locators of A and C, a
// contact locator, a document hint, bindings of C and D, a calendar binding, and a quarantined
// locator whose live record is missing.
PlanningStoreState indexedState()
{
    // A small state in which each index has something to hold. A and B are one object through an
    // alias edge; C and D stand alone.
    PlanningStoreState state;
    for (const QString &reference : {u"reminder-A"_s, u"reminder-B"_s, u"reminder-C"_s, u"reminder-D"_s})
        put(state, object(reference, u"reminder"_s), Types::object);
    put(state, edge(1, u"sameObject"_s, u"reminder-A"_s, u"reminder-B"_s), Types::identityAlias);
    // The first argument decides the record name, so a later change can write "locator 2" again
    // with another reference and hit the same record.
    put(state, storeLocator(1, u"reminder-A"_s, u"calendar-K"_s, u"RA"_s), Types::locator);
    put(state, storeLocator(2, u"reminder-C"_s, u"calendar-K"_s, u"RC"_s), Types::locator);
    put(state, contactLocator(), Types::contactLocator);
    put(state, documentHint(), Types::documentHint);
    // C and D are bound while A and B are not, so the changes can add a binding, replace one and
    // remove one.
    state.bindings.insert(u"reminder-C"_s, reminderCandidate(u"RC"_s));
    state.bindings.insert(u"reminder-D"_s, reminderCandidate(u"RD"_s));
    state.calendarBindings.insert(u"calendar-K"_s, u"list-1"_s);
    // The payload "{}" names no reference, and no live record has this name until one of the
    // changes below writes it.
    state.quarantine.insert(storeLocator(9, u"reminder-D"_s, u"calendar-K"_s, u"R9"_s).recordName(), {"{}"});
    return state;
}

// The indexes of `state` with those built on first use built too.
planning_import::StateIndexes fullIndexes(const PlanningStoreState &state)
{
    // StateIndexes::of leaves the four indexes set below empty, as an import builds them when it
    // first needs them. Here they are built at once, so that there is something to compare.
    planning_import::StateIndexes indexes = planning_import::StateIndexes::of(state);
    indexes.aliases = planning_import::AliasIndex::build(state).value();
    indexes.locators = planning_import::RecordsByReference<PlanningLocator>::build(state, Types::locator).value();
    indexes.contactLocators =
        planning_import::RecordsByReference<PlanningExtensions::ContactLocator>::build(state, Types::contactLocator)
            .value();
    indexes.documentHints =
        planning_import::RecordsByReference<PlanningExtensions::DocumentHint>::build(state, Types::documentHint)
            .value();
    return indexes;
}

// Takes the list by value, so the caller's list keeps its order.
QStringList sorted(QStringList texts)
{
    texts.sort();
    return texts;
}

// Both indexes are asked about the same state, reference by reference, so a difference comes from
// the index and not from the records.
template <typename Record>
void compareRecordsByReference(const std::optional<planning_import::RecordsByReference<Record>> &kept,
                               const std::optional<planning_import::RecordsByReference<Record>> &fresh,
                               const PlanningStoreState &state, const QStringList &references)
{
    // An index that was dropped cannot give a wrong answer. An index made from scratch is expected
    // in `fresh` whenever `kept` has one.
    if (!kept)
        return;
    for (const QString &reference : references)
        QCOMPARE(kept->of(reference, state).value(), fresh->of(reference, state).value());
}

// Fails the test where `kept` answers otherwise than indexes made afresh from `state`; an index
// built on first use that `kept` dropped is made afresh by the import and is not compared.
void compareWithFresh(const planning_import::StateIndexes &kept, const PlanningStoreState &state)
{
    // The checks return from this helper alone when they fail, so a caller that goes on must ask
    // whether the test has already failed.
    const planning_import::StateIndexes fresh = fullIndexes(state);
    // RA is bound by nothing and RB only in one change. Both indexes must agree on a key without a
    // binding as well.
    for (const QString &key : {u"RA"_s, u"RB"_s, u"RC"_s, u"RD"_s})
        QCOMPARE(kept.bindingsByReference.value({PreviewObjectKind::Task, key}),
                 fresh.bindingsByReference.value({PreviewObjectKind::Task, key}));
    for (const QString &calendar : {u"list-1"_s, u"CAL2"_s})
        QCOMPARE(kept.calendarReferencesByID.value(calendar), fresh.calendarReferencesByID.value(calendar));
    QCOMPARE(kept.quarantinedLocatorReferences, fresh.quarantinedLocatorReferences);
    const QStringList references {u"reminder-A"_s, u"reminder-B"_s, u"reminder-C"_s, u"reminder-D"_s,
                                  u"person-P1"_s,  u"person-P2"_s,  u"note-D1"_s};
    // The canonical reference must be identical, while the members of an alias group may come in
    // any order and are sorted first.
    if (kept.aliases) {
        for (const QString &reference : references) {
            QCOMPARE(kept.aliases->canonicalID(reference), fresh.aliases->canonicalID(reference));
            QCOMPARE(sorted(kept.aliases->members(reference)), sorted(fresh.aliases->members(reference)));
        }
    }
    compareRecordsByReference(kept.locators, fresh.locators, state, references);
    compareRecordsByReference(kept.contactLocators, fresh.contactLocators, state, references);
    compareRecordsByReference(kept.documentHints, fresh.documentHints, state, references);
}

// A change to indexedState(); `keepsAll` when no index built on first use needs building again.
struct IndexedStateChange {
    // Changes in place a copy of the state from which the kept indexes were made.
    std::function<void(PlanningStoreState &)> apply;
    // False does not claim that an index has to be dropped; it only leaves open whether it was
    // kept or is to be built again.
    bool keepsAll = false;
};

// The keys serve as names of the data rows, and the test uses the name to find the change again.
const QMap<QString, IndexedStateChange> &indexedStateChanges()
{
    // Built on the first call and kept for the rest of the program.
    static const QMap<QString, IndexedStateChange> changes {
        {u"a link written"_s,
         {[](PlanningStoreState &state) { put(state, link(u"L1"_s, u"reminder-A"_s, u"note-D1"_s), Types::link); },
          true}},
        {u"a locator added"_s,
         {[](PlanningStoreState &state) {
              // B is an alias of A, which already has a locator, yet the index must list this
              // record under B itself.
              put(state, storeLocator(3, u"reminder-B"_s, u"calendar-K"_s, u"RB"_s), Types::locator);
          }}},
        {u"a locator removed"_s,
         {[](PlanningStoreState &state) {
              // Leaves A without a locator, so an index that merely adds records would still name
              // the removed one.
              state.records.remove(storeLocator(1, u"reminder-A"_s, u"calendar-K"_s, u"RA"_s).recordName());
          }}},
        {u"a locator names another reference"_s,
         {[](PlanningStoreState &state) {
              // Writes record 2 again, now for D. The index has to take it away from C as well as
              // add it to D.
              put(state, storeLocator(2, u"reminder-D"_s, u"calendar-K"_s, u"RC"_s), Types::locator);
          }}},
        {u"a locator revoked"_s,
         {[](PlanningStoreState &state) {
              // Name and reference stay the same and only the content changes, so the lookup must
              // give the revoked locator and not the earlier one.
              PlanningLocator revoked = storeLocator(2, u"reminder-C"_s, u"calendar-K"_s, u"RC"_s);
              revoked.revoked = true;
              put(state, revoked, Types::locator);
          }}},
        {u"a contact locator added"_s,
         {[](PlanningStoreState &state) {
              // Another id makes this a second record beside the first, under a person the index
              // did not know.
              PlanningExtensions::ContactLocator other = contactLocator();
              other.id = uuid(5);
              other.referenceID = u"person-P2"_s;
              put(state, other, Types::contactLocator);
          }}},
        {u"a document hint removed"_s,
         {[](PlanningStoreState &state) { state.records.remove(documentHint().recordName()); }}},
        {u"a binding added"_s,
         {[](PlanningStoreState &state) { state.bindings.insert(u"reminder-B"_s, reminderCandidate(u"RB"_s)); }}},
        {u"a binding bound to another item"_s,
         {[](PlanningStoreState &state) { state.bindings.insert(u"reminder-C"_s, reminderCandidate(u"RD"_s)); }}},
        {u"a binding removed"_s, {[](PlanningStoreState &state) { state.bindings.remove(u"reminder-D"_s); }}},
        {u"calendar bindings added"_s,
         {[](PlanningStoreState &state) {
              // The first line gives list-1 a second reference whose name sorts before calendar-K;
              // the second brings in a calendar that no binding had.
              state.calendarBindings.insert(u"calendar-A"_s, u"list-1"_s);
              state.calendarBindings.insert(u"calendar-L"_s, u"CAL2"_s);
          }}},
        {u"an alias edge added"_s,
         {[](PlanningStoreState &state) {
              // Joins C and D, so the state now has two alias groups and C and D are no longer
              // their own canonical references by default.
              put(state, edge(3, u"sameObject"_s, u"reminder-C"_s, u"reminder-D"_s), Types::identityAlias);
          }}},
        {u"an object an edge names removed"_s,
         {[](PlanningStoreState &state) { state.records.remove(u"object-reminder-B"_s); }}},
        {u"a locator quarantined"_s,
         {[](PlanningStoreState &state) {
              // The payload is a full encoding, so the reference C can be read from it, unlike the
              // "{}" of locator 9. The live record stays in place beside the quarantined one.
              const PlanningLocator locator = storeLocator(2, u"reminder-C"_s, u"calendar-K"_s, u"RC"_s);
              state.quarantine.insert(locator.recordName(), {encodeCanonical(locator).value()});
          }}},
        {u"the live record of a quarantined locator written"_s,
         {[](PlanningStoreState &state) {
              // Gives a live record to the name that so far was found in quarantine alone, which
              // changes what the quarantined locator means for its reference.
              put(state, storeLocator(9, u"reminder-B"_s, u"calendar-K"_s, u"R9"_s), Types::locator);
          }}},
    };
    return changes;
}

} // namespace

// Lets a list of revisions be a column of test data.
Q_DECLARE_METATYPE(QList<PlanningSlotV2::Revision>)

class LocalPlanningImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Covers three outcomes of writeRecord: a quarantined name is refused, a changed object is
    // refused, and a second write of one record is merged into the first.
    void writtenRecordsPassTheRecordCheck()
    {
        PlanningStoreState state;
        put(state, object(u"event-E1"_s, u"event"_s, u"Standup"_s), Types::object);
        // The name is taken in quarantine while no live record of it exists, and that alone has to
        // block the write.
        state.quarantine.insert(u"object-event-Q"_s, {"{}"});
        LocalPlanningImport import(state, {}, m_clock);

        QVERIFY(refusedAs(import.writeRecord(object(u"event-Q"_s, u"event"_s), u"object-event-Q"_s, Types::object),
                          PlanningError::IncompatibleRecords));
        // Objects never change: the stored one stays.
        QVERIFY(
            !import.writeRecord(object(u"event-E1"_s, u"event"_s, u"Other"_s), u"object-event-E1"_s, Types::object));
        // Neither refused write may leave an entry behind, or the batch would carry it into the
        // store.
        QVERIFY(import.writtenEntries().isEmpty());
        QCOMPARE(storedRecord<PlanningObject>(import.state(), u"object-event-E1"_s).snapshot.title, u"Standup"_s);

        // The same name twice: one entry, the second, as the check merged it.
        PlanningLocator locator = storeLocator(1, u"event-E1"_s, u"calendar-C1"_s, u"X"_s, u"event"_s);
        QVERIFY(import.writeRecord(locator, locator.recordName(), Types::locator));
        locator.revoked = true;
        QVERIFY(import.writeRecord(locator, locator.recordName(), Types::locator));
        QCOMPARE(import.writtenEntries().keys(), QStringList {locator.recordName()});
        const PlanningStoreEntry &entry = import.writtenEntries().first();
        // Two writes within one import count as one change, so the generation is 1 and not 2.
        QCOMPARE(entry.generation, 1);
        // The entry is marked as still to be sent on, and a new record has no system fields yet.
        QVERIFY(entry.dirty && !entry.systemFields);
        // The list of written entries and the import's own state must not drift apart, since later
        // lookups read the state and the batch is made from what was written.
        QCOMPARE(entry, import.state().records.value(locator.recordName()));
        QVERIFY(storedRecord<PlanningLocator>(import.state(), locator.recordName()).revoked);
    }

    // Time blocks and objects name their reference in the record name, so a payload of "{}" is
    // enough to block. Locators name it in the payload, which then has to be readable.
    void quarantinedRecordsGuardTheirWholeAliasGroup_data()
    {
        QTest::addColumn<QString>("quarantineKey");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<bool>("blocked");
        QTest::newRow("the alias's time block") << u"slot2-reminder-B"_s << QByteArray("{}") << true;
        QTest::newRow("the alias's first-version block") << u"slot-reminder-B"_s << QByteArray("{}") << true;
        QTest::newRow("the object itself") << u"object-reminder-A"_s << QByteArray("{}") << true;
        QTest::newRow("a locator of the alias")
            << u"locator-L1"_s << QByteArray(R"({"referenceID":"reminder-B"})") << true;
        QTest::newRow("a contact locator of the alias")
            << u"contactLocator-L1"_s << QByteArray(R"({"referenceID":"reminder-B"})") << true;
        // Nothing can be read from this payload, so it points at no object and blocks none.
        QTest::newRow("a locator that is no JSON") << u"locator-L1"_s << QByteArray("not json") << false;
        QTest::newRow("a locator of another object")
            << u"locator-L1"_s << QByteArray(R"({"referenceID":"reminder-C"})") << false;
        // C is outside the alias group of A and B, so its quarantined block does not concern A.
        QTest::newRow("another object's block") << u"slot2-reminder-C"_s << QByteArray("{}") << false;
    }

    void quarantinedRecordsGuardTheirWholeAliasGroup()
    {
        QFETCH(QString, quarantineKey);
        QFETCH(QByteArray, payload);
        QFETCH(bool, blocked);
        PlanningStoreState state;
        for (const QString &reference : {u"reminder-A"_s, u"reminder-B"_s, u"reminder-C"_s})
            put(state, object(reference, u"reminder"_s), Types::object);
        // Without this edge, a quarantined record of B would say nothing about A.
        put(state, edge(1, u"sameObject"_s, u"reminder-A"_s, u"reminder-B"_s), Types::identityAlias);
        state.quarantine.insert(quarantineKey, {payload});
        LocalPlanningImport import(state, {}, m_clock);
        // Asks about A alone, although most rows quarantine a record of B: the check has to widen
        // the question to the whole group.
        QCOMPARE(refusedAs(import.ensureNotQuarantined({u"reminder-A"_s}), PlanningError::IncompatibleRecords),
                 blocked);
    }

    void referencesOfNewObjects()
    {
        // Starts from an empty state without candidates, so whatever is found afterwards was made
        // by the lookups themselves.
        LocalPlanningImport import({}, {}, m_clock);
        // A cloud key names the reference and writes nothing.
        QCOMPARE(import.referenceID(PreviewObjectKind::Task, u"cloud:reminder-Z"_s, u"T"_s).value(), u"reminder-Z"_s);
        QVERIFY(import.writtenEntries().isEmpty());

        // The first lookup of an unknown key makes an object and a binding. The id begins after
        // "reminder-", which is 9 characters long.
        const QString task = import.referenceID(PreviewObjectKind::Task, u"R1"_s, u"Buy milk"_s).value();
        QVERIFY(task.startsWith(u"reminder-"_s) && isUuidText(task.mid(9)));
        // The binding made above is found again, so the other title is ignored and the first one
        // stays, as the check of the snapshot shows.
        QCOMPARE(import.referenceID(PreviewObjectKind::Task, u"R1"_s, u"Other"_s).value(), task);
        const PlanningObject object = storedRecord<PlanningObject>(import.state(), u"object-"_s + task);
        QCOMPARE(object.objectType, u"reminder"_s);
        QCOMPARE(object.snapshot.title, u"Buy milk"_s);
        // The creation time is the clock's 1700000000 seconds in milliseconds.
        QCOMPARE(object.createdAtMilliseconds, 1700000000000);
        const PlanningCandidate binding = import.changedBindings().value(task);
        // Without a candidate the binding is made from the key alone, with "other" as provider
        // class and "single" as occurrence.
        QCOMPARE(binding.reference, (PreviewReference {PreviewObjectKind::Task, u"R1"_s}));
        QCOMPARE(binding.providerClass, u"other"_s);
        QCOMPARE(binding.occurrence, u"single"_s);
        // A binding counts as replaced only where an earlier one existed; here the reference is
        // new.
        QVERIFY(import.replacedBindings().isEmpty());
        // No calendar, no locator.
        QVERIFY(storedRecords<PlanningLocator>(import.state(), Types::locator).isEmpty());

        // A note key that is a planning id names the note; one that is not gets a new reference.
        QCOMPARE(import.referenceID(PreviewObjectKind::Note, u"D1"_s, QString()).value(), u"note-D1"_s);
        // An empty title gives the note a general one, and its creation time is 0 where the
        // reminder above took the time of the clock.
        const PlanningObject note = storedRecord<PlanningObject>(import.state(), u"object-note-D1"_s);
        QCOMPARE(note.documentID, std::optional(u"D1"_s));
        QCOMPARE(note.snapshot.title, u"Заметка"_s);
        QCOMPARE(note.createdAtMilliseconds, 0);
        // The space makes "D 2" unusable as an id, so a new UUID follows "note-", which is 5
        // characters long.
        const QString odd = import.referenceID(PreviewObjectKind::Note, u"D 2"_s, QString()).value();
        QVERIFY(odd.startsWith(u"note-"_s) && isUuidText(odd.mid(5)));
    }

    // With candidates at hand, a lookup also writes the record by which the object can be found
    // elsewhere: a locator, a contact locator or a document hint, depending on its kind.
    void referencesOfLocalObjectsCarryTheirLocators()
    {
        // Has both an e-mail address and a phone number, to show which of the two is recorded.
        PlanningCandidate person = candidate(PreviewObjectKind::Person, u"P1"_s);
        person.contactEmail = u"ann@example.org"_s;
        person.contactPhone = u"+4930123456"_s;
        PlanningCandidate note = candidate(PreviewObjectKind::Note, u"D1"_s);
        note.documentKind = u"transcript"_s;
        LocalPlanningImport import({}, {reminderCandidate(u"R1"_s), person, note}, m_clock);

        // This single lookup makes two objects, the reminder and its list, because a locator names
        // its calendar by reference and list-1 had none yet.
        const QString task = import.referenceID(PreviewObjectKind::Task, u"R1"_s, QString()).value();
        const QList<PlanningLocator> locators = storedRecords<PlanningLocator>(import.state(), Types::locator);
        QCOMPARE(locators.size(), 1);
        QCOMPARE(locators.first().referenceID, task);
        QCOMPARE(locators.first().payload.entityType, u"reminder"_s);
        QCOMPARE(locators.first().payload.externalID, u"R1"_s);
        const QString list = locators.first().payload.calendarReferenceID;
        QCOMPARE(import.newCalendarBindings(), (QMap<QString, QString> {{list, u"list-1"_s}}));
        // Nothing here gives the name of list-1, so its object takes the general text for a
        // calendar or list.
        QCOMPARE(storedRecord<PlanningObject>(import.state(), u"object-"_s + list).snapshot.title,
                 LivePlanningTexts::calendarOrList.russian.toString());
        // Looked up again, nothing changes.
        const auto written = import.writtenEntries();
        // The second lookup finds the binding and the locator as they should be, so the written
        // entries stay equal and no second locator appears.
        QCOMPARE(import.referenceID(PreviewObjectKind::Task, u"R1"_s, QString()).value(), task);
        QCOMPARE(import.writtenEntries(), written);

        const QString contact = import.referenceID(PreviewObjectKind::Person, u"P1"_s, QString()).value();
        const QList<PlanningExtensions::ContactLocator> contacts =
            storedRecords<PlanningExtensions::ContactLocator>(import.state(), Types::contactLocator);
        QCOMPARE(contacts.size(), 1);
        QCOMPARE(contacts.first().referenceID, contact);
        QCOMPARE(contacts.first().email, std::optional(u"ann@example.org"_s));
        // With an e-mail address present, the contact locator leaves the phone number out.
        QCOMPARE(contacts.first().phone, std::optional<QString>());

        QCOMPARE(import.referenceID(PreviewObjectKind::Note, u"D1"_s, QString()).value(), u"note-D1"_s);
        const QList<PlanningExtensions::DocumentHint> hints =
            storedRecords<PlanningExtensions::DocumentHint>(import.state(), Types::documentHint);
        QCOMPARE(hints.size(), 1);
        // The document kind comes from the candidate, so a transcript is not taken for an ordinary
        // note.
        QCOMPARE(hints.first().kind, u"transcript"_s);
    }

    // The state knows the event in cal-1 while the candidate has it in cal-2. The reference must
    // survive the move, and the binding and the locator must follow it.
    void anEventThatMovedCalendarGetsANewLocator()
    {
        const QString externalID = u"E1@example.org"_s;
        PlanningStoreState state;
        put(state, object(u"event-A"_s, u"event"_s, u"Standup"_s), Types::object);
        put(state, object(u"calendar-C1"_s, u"calendar"_s), Types::object);
        state.calendarBindings.insert(u"calendar-C1"_s, u"cal-1"_s);
        PlanningCandidate before = eventCandidate(EventLinkIdentity {u"cal-1"_s, externalID, u"single"_s});
        // Bound by the bare external identifier and not by the encoded identity, so the key is the
        // same before and after the move.
        before.reference.key = externalID;
        state.bindings.insert(u"event-A"_s, before);
        put(state, storeLocator(1, u"event-A"_s, u"calendar-C1"_s, externalID, u"event"_s), Types::locator);
        // Only the calendar differs from the bound candidate.
        PlanningCandidate moved = before;
        moved.calendarID = u"cal-2"_s;
        LocalPlanningImport import(state, {moved}, m_clock);

        // The reference stays event-A, and the title handed over does not replace the stored one.
        QCOMPARE(import.referenceID(PreviewObjectKind::Event, externalID, u"Other title"_s).value(), u"event-A"_s);
        QCOMPARE(storedRecord<PlanningObject>(import.state(), u"object-event-A"_s).snapshot.title, u"Standup"_s);
        // The old binding is kept beside the new one: the first tells what was overwritten, the
        // second what is to be written.
        QCOMPARE(import.replacedBindings().value(u"event-A"_s), before);
        QCOMPARE(import.changedBindings().value(u"event-A"_s), moved);
        const QList<PlanningLocator> locators = storedRecords<PlanningLocator>(import.state(), Types::locator);
        // The locator of cal-1 is revoked and not deleted, so there are two records, one of them
        // live.
        QCOMPARE(locators.size(), 2);
        const auto revoked =
            std::count_if(locators.cbegin(), locators.cend(), [](const PlanningLocator &l) { return l.revoked; });
        QCOMPARE(revoked, 1);
        // The new locator has a generated id, so its place in name order is not known and the live
        // one is chosen by its flag.
        const PlanningLocator live = locators.first().revoked ? locators.last() : locators.first();
        QCOMPARE(import.state().calendarBindings.value(live.payload.calendarReferenceID), u"cal-2"_s);
        // Only cal-2 needed a calendar reference; cal-1 was bound from the start.
        QCOMPARE(import.newCalendarBindings().size(), 1);
        // What the import made, the planning store takes.
        applied(import, state);
    }

    // A binding may hold an event under its bare external identifier. A lookup by the full
    // identity must find it, but only within the same calendar.
    void anEventBoundByItsExternalIdentifierIsFoundByItsIdentity()
    {
        const EventLinkIdentity identity {u"cal-1"_s, u"E1@example.org"_s, u"single"_s};
        PlanningStoreState state;
        put(state, object(u"event-A"_s, u"event"_s), Types::object);
        PlanningCandidate bare = eventCandidate(identity);
        bare.reference.key = identity.externalID;
        state.bindings.insert(u"event-A"_s, bare);
        LocalPlanningImport import(state, {eventCandidate(identity)}, m_clock);
        QCOMPARE(import.referenceID(PreviewObjectKind::Event, identity.encoded(), QString()).value(), u"event-A"_s);
        // The binding found this way is rewritten to the full identity, so the next lookup finds
        // it directly.
        QCOMPARE(import.changedBindings().value(u"event-A"_s), eventCandidate(identity));

        // In another calendar it is another event.
        PlanningCandidate elsewhere = bare;
        // The identifier is the same but the calendar is not, which is not enough to take them for
        // one event. The lookup makes a new reference.
        elsewhere.calendarID = u"cal-9"_s;
        state.bindings.insert(u"event-A"_s, elsewhere);
        LocalPlanningImport other(state, {eventCandidate(identity)}, m_clock);
        QVERIFY(other.referenceID(PreviewObjectKind::Event, identity.encoded(), QString()).value() != u"event-A"_s);
    }

    void ambiguousObjectsAreRefused()
    {
        // One key in two lists leaves open which reminder is meant, so the import refuses instead
        // of choosing.
        LocalPlanningImport twoCandidates({}, {reminderCandidate(u"R1"_s), reminderCandidate(u"R1"_s, u"list-2"_s)},
                                        m_clock);
        QVERIFY(twoCandidates.referenceID(PreviewObjectKind::Task, u"R1"_s, QString())
                    .error()
                    .is(PlanningError::UnsupportedRecord));

        PlanningStoreState state;
        // Two references bound to one reminder, with nothing yet that says they are the same
        // object.
        for (const QString &reference : {u"reminder-A"_s, u"reminder-B"_s}) {
            put(state, object(reference, u"reminder"_s), Types::object);
            state.bindings.insert(reference, reminderCandidate(u"R1"_s));
        }
        LocalPlanningImport twoBindings(state, {}, m_clock);
        QVERIFY(twoBindings.referenceID(PreviewObjectKind::Task, u"R1"_s, QString())
                    .error()
                    .is(PlanningError::UnsupportedRecord));
        // Two bound references of one object are no ambiguity: the first is taken.
        put(state, edge(1, u"sameObject"_s, u"reminder-A"_s, u"reminder-B"_s), Types::identityAlias);
        // The alias edge settles the question: both references stand for one object, and
        // reminder-A comes first.
        LocalPlanningImport aliased(state, {}, m_clock);
        QCOMPARE(aliased.referenceID(PreviewObjectKind::Task, u"R1"_s, QString()).value(), u"reminder-A"_s);
    }

    // Covers how the two sides of a change decide start and duration. A start is recorded only
    // while the reminder is on the calendar.
    void scheduleChangesBecomeRevisions_data()
    {
        QTest::addColumn<QList<Row>>("before");
        QTest::addColumn<QList<Row>>("after");
        QTest::addColumn<std::optional<qint64>>("start");
        QTest::addColumn<double>("duration");
        const Row placed {u"R1"_s, placedAt, 1800, true};
        QTest::newRow("placed") << QList<Row>() << QList<Row> {placed} << std::optional<qint64>(1700000000000)
                                << 1800.0;
        // The row still has its planned start, but it is off the calendar, so the revision has
        // none. The duration is that of the row after the change, 2700.
        QTest::newRow("taken off the calendar")
            << QList<Row> {placed} << QList<Row> {Row {u"R1"_s, placedAt, 2700, false}} << std::optional<qint64>()
            << 2700.0;
        // There is no row after the change, so the duration is taken from the row before, 1800,
        // and the start is empty.
        QTest::newRow("row removed") << QList<Row> {placed} << QList<Row>() << std::optional<qint64>() << 1800.0;
    }

    void scheduleChangesBecomeRevisions()
    {
        QFETCH(QList<Row>, before);
        QFETCH(QList<Row>, after);
        QFETCH(std::optional<qint64>, start);
        QFETCH(double, duration);
        LocalPlanningImport import({}, {reminderCandidate(u"R1"_s)}, m_clock);
        // No other references and no prepared histories are given, so the revision is made from
        // the rows alone.
        QVERIFY(import.importSchedule(before, after, operation, {}, {}));

        const std::optional<PlanningSlotV2> block = timeBlockOf(import.state(), u"R1"_s);
        QVERIFY(block);
        // One revision without parents, since the reminder had no block before. Its id follows
        // from the operation and the reminder, which lets the test name it in advance.
        QCOMPARE(block->revisions,
                 (QList<Revision> {
                     Revision {scheduleContextID(operation, u"R1"_s).value(), {}, start, duration, u"UTC"_s}}));
    }

    // Equal rows must leave no trace, not even a reference for the reminder; a change that repeats
    // a reminder has no clear meaning and is refused.
    void unchangedRowsWriteNothing()
    {
        const QList<Row> rows {Row {u"R1"_s, placedAt, 1800, true}};
        LocalPlanningImport import({}, {reminderCandidate(u"R1"_s)}, m_clock);
        QVERIFY(import.importSchedule(rows, rows, operation, {}, {}));
        QVERIFY(import.writtenEntries().isEmpty());
        // The reminder is not even looked up, as a lookup would have made an object and a binding.
        QVERIFY(import.changedBindings().isEmpty());
        const QList<Row> repeated {rows.first(), rows.first()};
        QVERIFY(refusedAs(import.importSchedule({}, repeated, operation, {}, {}), PlanningError::UnsupportedRecord));
    }

    // Rows in the journal's order and the same rows in another give the same records: a time
    // block for each reminder whose row was added, changed or removed, none for the others.
    void changedRowsAreFoundInAnyOrder()
    {
        // R1 and R5 are the same on both sides, R2 gets a place, R3 is removed, and R0 and R4 are
        // added, R0 ahead of the first row and R4 in the middle.
        const QList<Row> before {Row {u"R1"_s, placedAt, 1800, true}, Row {u"R2"_s, std::nullopt, 900, false},
                                 Row {u"R3"_s, placedAt, 600, true}, Row {u"R5"_s, placedAt, 300, true}};
        const QList<Row> after {Row {u"R0"_s, placedAt, 60, true}, Row {u"R1"_s, placedAt, 1800, true},
                                Row {u"R2"_s, placedAt, 900, true}, Row {u"R4"_s, placedAt, 120, true},
                                Row {u"R5"_s, placedAt, 300, true}};
        QList<PlanningCandidate> candidates;
        for (const QString &reminder : {u"R0"_s, u"R1"_s, u"R2"_s, u"R3"_s, u"R4"_s, u"R5"_s})
            candidates.append(reminderCandidate(reminder));
        // Reversing puts the rows in the opposite of their sorted order, so a comparison that
        // walks both lists side by side cannot rely on the input being sorted.
        const auto reversed = [](QList<Row> rows) {
            std::reverse(rows.begin(), rows.end());
            return rows;
        };
        LocalPlanningImport inOrder({}, candidates, m_clock);
        QVERIFY(inOrder.importSchedule(before, after, operation, {}, {}));
        LocalPlanningImport outOfOrder({}, candidates, m_clock);
        QVERIFY(outOfOrder.importSchedule(reversed(before), reversed(after), operation, {}, {}));
        // Only the number of entries is compared, as their names contain references made anew in
        // each import.
        QCOMPARE(outOfOrder.writtenEntries().size(), inOrder.writtenEntries().size());
        for (const QString &reminder : {u"R0"_s, u"R2"_s, u"R3"_s, u"R4"_s}) {
            QVERIFY2(timeBlockOf(inOrder.state(), reminder), qPrintable(reminder));
            // The revisions can be compared directly: their ids depend on the operation and the
            // reminder, not on the random reference.
            QCOMPARE(timeBlockOf(outOfOrder.state(), reminder)->revisions, timeBlockOf(inOrder.state(), reminder)->revisions);
        }
        for (const QString &reminder : {u"R1"_s, u"R5"_s}) {
            QVERIFY2(!timeBlockOf(inOrder.state(), reminder), qPrintable(reminder));
            QVERIFY2(!timeBlockOf(outOfOrder.state(), reminder), qPrintable(reminder));
        }

        // The repeated row is now on the before side, next to its twin and among sorted rows, and
        // is refused just the same.
        const QList<Row> repeated {before.at(0), before.at(1), before.at(1), before.at(2)};
        LocalPlanningImport refused({}, candidates, m_clock);
        QVERIFY(refusedAs(refused.importSchedule(repeated, after, operation, {}, {}), PlanningError::UnsupportedRecord));
    }

    // A replay may meet an entry whose records are already stored. The derived revision ids make
    // the second import find its own revision there.
    void importingAnEntryAgainAddsNothing()
    {
        // R2 has a duration but no place, and still gets a block of one revision.
        const QList<Row> rows {Row {u"R2"_s, std::nullopt, 900, false}, Row {u"R1"_s, placedAt, 1800, true}};
        LocalPlanningImport first({}, {reminderCandidate(u"R1"_s), reminderCandidate(u"R2"_s)}, m_clock);
        QVERIFY(first.importSchedule({}, rows, operation, {}, {}));
        const PlanningStoreState state = applied(first, {});

        LocalPlanningImport second(state, {reminderCandidate(u"R1"_s), reminderCandidate(u"R2"_s)}, m_clock);
        // Runs on the state that already holds the first import's result, with the same operation
        // and therefore the same revision ids.
        QVERIFY(second.importSchedule({}, rows, operation, {}, {}));
        for (const QString &reminder : {u"R1"_s, u"R2"_s}) {
            QCOMPARE(timeBlockOf(second.state(), reminder), timeBlockOf(state, reminder));
            QCOMPARE(timeBlockOf(state, reminder)->revisions.size(), 1);
        }
        PlanningStoreState again = state;
        // Another marker is used, so it is the equal records that keep the state unchanged and not
        // a marker seen before.
        QVERIFY(applyImportBatch(again, second.batch(uuid(901), false)));
        QCOMPARE(again.records, state.records);
    }

    // A reminder may be known under another reference that the state itself does not bind. The
    // bindings handed over with the import name it, and its block is merged into the reminder's
    // own.
    void otherReferencesOfAReminderBringTheirBlocks()
    {
        PlanningStoreState state;
        put(state, object(u"reminder-OLD"_s, u"reminder"_s), Types::object);
        // Two revisions in a line, 1 and then 3, stored under the old reference.
        put(state, slotV2({revisionV2(1), revisionV2(3, {1})}, u"reminder-OLD"_s), Types::timeBlockV2);
        LocalPlanningImport import(state, {reminderCandidate(u"R1"_s)}, m_clock);
        const QMap<QString, PlanningCandidate> bindings {{u"reminder-OLD"_s, reminderCandidate(u"R1"_s)}};
        QVERIFY(import.importSchedule({}, {Row {u"R1"_s, placedAt, 1800, true}}, operation, bindings, {}));

        const PlanningSlotV2 block = *timeBlockOf(import.state(), u"R1"_s);
        // The block stands under the newly made reference, not under the old one it took its
        // revisions from.
        QVERIFY(block.reminderReferenceID != u"reminder-OLD"_s);
        QStringList ids;
        for (const Revision &revision : block.revisions)
            ids.append(revision.id);
        // Revisions 1 and 3 plus the new one. The block keeps its revisions in order of id, so the
        // expected ids are sorted as well.
        QStringList expected = uuids({1, 3}) << scheduleContextID(operation, u"R1"_s).value();
        std::sort(expected.begin(), expected.end());
        QCOMPARE(ids, expected);
    }

    // A history prepared when the change was made is accepted only if it ends in a single head
    // with the start and duration of the row, here 1700000000000 and 1800.
    void preparedHistoriesMustEndInTheRows_data()
    {
        QTest::addColumn<QList<Revision>>("history");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("one head, as the rows say")
            << QList<Revision> {revisionV2(1), revisionV2(2, {1}, 1700000000000, 1800)} << true;
        // The head starts 60 seconds later than the row says.
        QTest::newRow("another start") << QList<Revision> {revisionV2(1), revisionV2(2, {1}, 1700000060000, 1800)}
                                       << false;
        QTest::newRow("another duration")
            << QList<Revision> {revisionV2(1), revisionV2(2, {1}, 1700000000000, 900)} << false;
        // Both heads agree with the row, but revisions 2 and 3 both follow 1, so the history has
        // no single end and is refused.
        QTest::newRow("two heads") << QList<Revision> {revisionV2(1), revisionV2(2, {1}, 1700000000000, 1800),
                                                       revisionV2(3, {1}, 1700000000000, 1800)}
                                   << false;
    }

    void preparedHistoriesMustEndInTheRows()
    {
        QFETCH(QList<Revision>, history);
        QFETCH(bool, accepted);
        LocalPlanningImport import({}, {reminderCandidate(u"R1"_s)}, m_clock);
        // Gives the history for R1 in place of the one the import would derive from the rows.
        const LocalPlanningScheduleContext context {1, {{u"R1"_s, history}}};
        const Result<void, PlanningBridgeError> imported =
            import.importSchedule({}, {Row {u"R1"_s, placedAt, 1800, true}}, operation, {}, context);
        QCOMPARE(imported.hasValue(), accepted);
        // An accepted history is stored as it is; no revision derived from the operation is added
        // to it.
        if (accepted)
            QCOMPARE(timeBlockOf(import.state(), u"R1"_s)->revisions, history);
        else
            QVERIFY(imported.error().is(PlanningError::UnsupportedRecord));
    }

    // Writing a new block beside a quarantined one would split the reminder's history, so the
    // change is refused as a whole.
    void aQuarantinedBlockStopsItsReminder()
    {
        PlanningStoreState state;
        put(state, object(u"reminder-A"_s, u"reminder"_s), Types::object);
        state.bindings.insert(u"reminder-A"_s, reminderCandidate(u"R1"_s));
        // Stored under the reference to which R1 is bound, so the import reaches it through the
        // binding.
        state.quarantine.insert(u"slot2-reminder-A"_s, {"{}"});
        LocalPlanningImport import(state, {}, m_clock);
        QVERIFY(refusedAs(import.importSchedule({}, {Row {u"R1"_s, placedAt, 1800, true}}, operation, {}, {}),
                          PlanningError::IncompatibleRecords));
    }

    // The last column is the number of revisions expected in the new item's time block; 0 means no
    // block at all.
    void recreatedItems_data()
    {
        QTest::addColumn<bool>("isEvent");
        QTest::addColumn<bool>("hadBlock");
        QTest::addColumn<bool>("isOnCalendar");
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("revisions");
        QTest::newRow("an event, whatever its duration") << true << false << true << 1800.0 << 0;
        QTest::newRow("a reminder never placed") << false << false << false << 0.0 << 0;
        QTest::newRow("a reminder with a duration") << false << false << false << 900.0 << 1;
        // Three stored revisions and the one that the recreation adds make 4.
        QTest::newRow("a reminder whose block has two heads") << false << true << true << 1800.0 << 4;
    }

    void recreatedItems()
    {
        QFETCH(bool, isEvent);
        QFETCH(bool, hadBlock);
        QFETCH(bool, isOnCalendar);
        QFETCH(double, duration);
        QFETCH(int, revisions);
        PlanningRecreationReceipt receipt;
        receipt.id = QUuid::fromString(uuid(77));
        receipt.kind = isEvent ? DeletedItem::Kind::Event : DeletedItem::Kind::Reminder;
        receipt.oldExternalID = u"OLD"_s;
        receipt.newExternalID = u"NEW"_s;
        receipt.calendarID = u"list-1"_s;
        receipt.providerClass = u"caldav"_s;
        // Set in every row, also where the item is not on the calendar, to show that the flag
        // decides about the start and not this value.
        receipt.plannedStart = placedAt;
        receipt.duration = duration;
        receipt.isOnCalendar = isOnCalendar;
        PlanningStoreState state;
        if (hadBlock) {
            put(state, object(u"reminder-OLD"_s, u"reminder"_s), Types::object);
            state.bindings.insert(u"reminder-OLD"_s, reminderCandidate(u"OLD"_s));
            // Revisions 2 and 3 both follow 1, which gives the block two heads.
            put(state, slotV2({revisionV2(1), revisionV2(2, {1}), revisionV2(3, {1})}, u"reminder-OLD"_s),
                Types::timeBlockV2);
        }
        LocalPlanningImport import(state, {}, m_clock);
        QVERIFY(import.recordRecreation(receipt));

        // The redirect is named after the receipt, so the same receipt handed in again meets the
        // same record.
        const PlanningExtensions::IdentityEdge redirect =
            storedRecord<PlanningExtensions::IdentityEdge>(import.state(), u"redirect-"_s + uuid(77));
        QCOMPARE(redirect.kind, u"restoredAs"_s);
        QCOMPARE(redirect.proof, u"localRecreation"_s);
        QCOMPARE(redirect.operationID, uuid(77));
        QCOMPARE(redirect.objectType, isEvent ? u"event"_s : u"reminder"_s);
        const PreviewObjectKind kind = isEvent ? PreviewObjectKind::Event : PreviewObjectKind::Task;
        // The redirect goes from the old item's reference to the new one's. Both items are bound
        // here, even where the old one was unknown before.
        QCOMPARE(redirect.fromReferenceID, boundReference(import.state(), kind, u"OLD"_s));
        QCOMPARE(redirect.toReferenceID, boundReference(import.state(), kind, u"NEW"_s));
        const std::optional<PlanningSlotV2> block = timeBlockOf(import.state(), u"NEW"_s);
        QCOMPARE(block ? block->revisions.size() : 0, revisions);
        if (!block)
            return;
        // The ids of the fixtures begin with eight zeros and the derived id does not, which picks
        // out the revision the recreation added.
        const auto added =
            std::find_if(block->revisions.cbegin(), block->revisions.cend(),
                         [](const Revision &revision) { return !revision.id.startsWith(u"00000000"_s); });
        // With a block already there, the new revision follows both heads and so joins them into
        // one; without one it has no parents.
        QCOMPARE(added->parents, hadBlock ? uuids({2, 3}) : QStringList());
        QCOMPARE(added->startMilliseconds, isOnCalendar ? std::optional<qint64>(1700000000000) : std::nullopt);
        QCOMPARE(added->durationSeconds, duration);
        // The batch as a whole must also be accepted by the planning store, here under the marker
        // a recreation uses.
        applied(import, state, u"mac-recreation-"_s + uuid(77));
    }

    // Two reasons for refusal: a receipt that contradicts the local objects, and one that is not
    // valid in itself.
    void aRecreationMustAgreeWithTheLocalObjects()
    {
        PlanningRecreationReceipt receipt;
        receipt.id = QUuid::fromString(uuid(78));
        receipt.oldExternalID = u"OLD"_s;
        receipt.newExternalID = u"NEW"_s;
        receipt.calendarID = u"list-1"_s;
        receipt.providerClass = u"caldav"_s;
        // The receipt puts NEW in list-1 while the local reminder of that name is in list-2.
        LocalPlanningImport elsewhere({}, {reminderCandidate(u"NEW"_s, u"list-2"_s)}, m_clock);
        QVERIFY(refusedAs(elsewhere.recordRecreation(receipt), PlanningError::UnsupportedRecord));
        // Without a calendar the receipt fails its own rules, so the cause is a DomainError and
        // not a planning error.
        receipt.calendarID.clear();
        LocalPlanningImport invalid({}, {}, m_clock);
        const Result<void, PlanningBridgeError> refused = invalid.recordRecreation(receipt);
        QVERIFY(!refused && std::holds_alternative<DomainError>(refused.error().cause));
        // The receipt is checked before anything is written, so no half-made objects stay behind.
        QVERIFY(invalid.writtenEntries().isEmpty());
    }

    // One event may be bound under several references and in two key forms. The edit has to reach
    // them all and leave other events of the calendar alone.
    void anEventEditMovesEveryBindingOfTheEvent()
    {
        const EventLinkIdentity before {u"cal-1"_s, u"E1@example.org"_s, u"single"_s};
        const EventLinkIdentity after {u"cal-2"_s, u"E1@example.org"_s, u"single"_s};
        PlanningStoreState state;
        put(state, object(u"calendar-C1"_s, u"calendar"_s), Types::object);
        state.calendarBindings.insert(u"calendar-C1"_s, u"cal-1"_s);
        // event-B holds the event under its bare external identifier, event-A under the encoded
        // identity.
        PlanningCandidate byExternalID = eventCandidate(before);
        byExternalID.reference.key = before.externalID;
        const QMap<QString, PlanningCandidate> bound {{u"event-A"_s, eventCandidate(before)},
                                                      {u"event-B"_s, byExternalID}};
        for (auto binding = bound.cbegin(); binding != bound.cend(); ++binding) {
            put(state, object(binding.key(), u"event"_s), Types::object);
            state.bindings.insert(binding.key(), binding.value());
        }
        // Only event-A has a locator, so the edit has to revoke one and make two.
        put(state, storeLocator(1, u"event-A"_s, u"calendar-C1"_s, before.externalID, u"event"_s), Types::locator);
        put(state, object(u"event-C"_s, u"event"_s), Types::object);
        // Another event in the same calendar, which must keep its binding.
        state.bindings.insert(u"event-C"_s, eventCandidate(EventLinkIdentity {u"cal-1"_s, u"other"_s, u"single"_s}));

        const EventIdentityJournal::Receipt receipt {QUuid::fromString(uuid(5)),
                                                     {before, u"caldav"_s, std::nullopt},
                                                     EventIdentityJournal::Endpoint {after, u"caldav"_s, std::nullopt}};
        LocalPlanningImport import(state, {}, m_clock);
        QVERIFY(import.recordEventEdit(receipt));
        // Equal to the two bindings above, which shows that event-C was not touched.
        QCOMPARE(import.replacedBindings(), bound);
        QCOMPARE(import.changedBindings().keys(), (QStringList {u"event-A"_s, u"event-B"_s}));
        PlanningCandidate moved = eventCandidate(after);
        // The receipt has no title, so the new binding has none either. The provider class and the
        // occurrence are those of the receipt.
        moved.title.clear();
        QCOMPARE(import.changedBindings().value(u"event-B"_s), moved);
        const QList<PlanningLocator> locators = storedRecords<PlanningLocator>(import.state(), Types::locator);
        // Gathers the references of the locators still in force; the revoked one of cal-1 is
        // passed over.
        QStringList live;
        for (const PlanningLocator &locator : locators) {
            if (locator.revoked)
                continue;
            live.append(locator.referenceID);
            QCOMPARE(import.state().calendarBindings.value(locator.payload.calendarReferenceID), u"cal-2"_s);
            QCOMPARE(locator.payload.entityType, u"event"_s);
        }
        std::sort(live.begin(), live.end());
        // Each reference has exactly one live locator, and the loop has checked that it is in
        // cal-2.
        QCOMPARE(live, (QStringList {u"event-A"_s, u"event-B"_s}));
        applied(import, state, u"mac-event-edit-"_s + uuid(5));

        // Without an endpoint after the edit the import refuses the receipt with the error of the
        // identity journal and writes nothing.
        LocalPlanningImport open(state, {}, m_clock);
        const Result<void, PlanningBridgeError> refused =
            open.recordEventEdit({receipt.id, receipt.before, std::nullopt});
        QVERIFY(!refused && std::holds_alternative<EventIdentityJournal::Error>(refused.error().cause));
        QVERIFY(open.writtenEntries().isEmpty());
    }

    // "stored" says whether the planning store already has a record of the link; "before" and
    // "after" say on which sides of the change the link appears.
    void linkChanges_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("new link") << false << false << true << false;
        // A removed link gets a record marked as deleted even when there was none, so that the
        // removal itself is recorded.
        QTest::newRow("removed, no record") << false << true << false << true;
        QTest::newRow("removed, with record") << true << true << false << true;
        QTest::newRow("metadata changed, with record") << true << true << true << false;
        QTest::newRow("metadata changed, no record") << false << true << true << false;
    }

    void linkChanges()
    {
        QFETCH(bool, stored);
        QFETCH(bool, before);
        QFETCH(bool, after);
        QFETCH(bool, deleted);
        // The half second must survive as 1700000000500 milliseconds. The metadata says "parent",
        // while the record is expected to say "related".
        const ObjectLink link {u"L1"_s,
                               LinkObjectType::Reminder,
                               u"R1"_s,
                               LinkObjectType::Note,
                               u"D1"_s,
                               Date::fromUnixSeconds(1700000000.5),
                               {{u"title"_s, u"Notes"_s}, {u"relation"_s, u"parent"_s}}};
        // Differs in metadata only; both ends and the creation time stay the same.
        ObjectLink edited = link;
        edited.metadata.insert(u"folderID"_s, u"F1"_s);
        PlanningStoreState state;
        // Its source and creation time differ from what the link would give, so the test can tell
        // a record that was kept from one made again.
        const LinkRecord record {1, u"L1"_s, u"reminder-A"_s, u"note-D1"_s, u"related"_s, 1600000000000, false};
        if (stored)
            put(state, record, Types::link);
        LocalPlanningImport import(state, {reminderCandidate(u"R1"_s)}, m_clock);
        QVERIFY(import.importLinks(before ? QList<ObjectLink> {link} : QList<ObjectLink>(),
                                   after ? QList<ObjectLink> {edited} : QList<ObjectLink>()));

        const LinkRecord written = storedRecord<LinkRecord>(import.state(), u"link-L1"_s);
        QCOMPARE(written.deleted, deleted);
        QCOMPARE(written.relation, u"related"_s);
        // An existing record keeps its ends and its creation time; the change decides only whether
        // it is deleted.
        if (stored) {
            QCOMPARE(written.sourceReferenceID, record.sourceReferenceID);
            QCOMPARE(written.createdAtMilliseconds, record.createdAtMilliseconds);
            return;
        }
        // Without a record the source is looked up, which binds R1 to a new reference, and the
        // note is named directly by its key.
        QCOMPARE(written.sourceReferenceID, boundReference(import.state(), PreviewObjectKind::Task, u"R1"_s));
        QCOMPARE(written.targetReferenceID, u"note-D1"_s);
        QCOMPARE(written.createdAtMilliseconds, 1700000000500);
        QCOMPARE(storedRecord<PlanningObject>(import.state(), u"object-note-D1"_s).documentID, std::optional(u"D1"_s));
    }

    // Begins with a link that can just be recorded, in spite of an early date, and goes on with
    // three that are refused.
    void linksThatCannotBeRecorded()
    {
        // Ten seconds before the start of Unix time, so the creation time in milliseconds would be
        // -10000.
        const ObjectLink link {u"L1"_s, LinkObjectType::Reminder,   u"R1"_s, LinkObjectType::Contact,
                               u"P1"_s, Date::fromUnixSeconds(-10), {}};
        LocalPlanningImport early({}, {}, m_clock);
        QVERIFY(early.importLinks({}, {link}));
        // A negative creation time is raised to 0.
        QCOMPARE(storedRecord<LinkRecord>(early.state(), u"link-L1"_s).createdAtMilliseconds, 0);
        QCOMPARE(storedRecord<PlanningObject>(
                     early.state(), u"object-"_s + boundReference(early.state(), PreviewObjectKind::Person, u"P1"_s))
                     .objectType,
                 u"contact"_s);

        PlanningStoreState state = early.state();
        // The same link id with another target. A link keeps its ends for life, so this is refused
        // and not taken for an edit.
        ObjectLink moved = link;
        moved.targetID = u"P2"_s;
        LocalPlanningImport ends(state, {}, m_clock);
        QVERIFY(refusedAs(ends.importLinks({link}, {moved}), PlanningError::UnsupportedRecord));
        LocalPlanningImport twice({}, {}, m_clock);
        // One id twice on the same side is refused even though the two links are equal.
        QVERIFY(refusedAs(twice.importLinks({}, {link, link}), PlanningError::UnsupportedRecord));
        // A link whose two ends are one object breaks the link rules.
        ObjectLink loop = link;
        // Source and target are now the same reminder, so both ends resolve to one reference.
        loop.targetType = LinkObjectType::Reminder;
        loop.targetID = u"R1"_s;
        LocalPlanningImport self({}, {}, m_clock);
        const Result<void, PlanningBridgeError> refused = self.importLinks({}, {loop});
        // The refusal counts as one of content, which marks the link as the problem and not the
        // store.
        QVERIFY(!refused && refused.error().refusesContent());
    }

    // The new order may name just some of the lists, so it is merged with the current one. The
    // last column is the result expected.
    void listOrderRevisions_data()
    {
        QTest::addColumn<QStringList>("current");
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QStringList>("merged");
        // A list named twice keeps its first place only.
        QTest::newRow("first order") << QStringList() << QStringList {u"A"_s, u"B"_s, u"A"_s}
                                     << QStringList {u"A"_s, u"B"_s};
        // The named lists B and D share the second and fourth place between them. These are filled
        // in the new order, D and then B, while A and C stay where they were.
        QTest::newRow("a reordered part")
            << QStringList {u"A"_s, u"B"_s, u"C"_s, u"D"_s} << QStringList {u"D"_s, u"B"_s}
            << QStringList {u"A"_s, u"D"_s, u"C"_s, u"B"_s};
        // The result is as if C first joined at the end, giving A, B, C. The first and third place
        // then take C and A, and B keeps the middle.
        QTest::newRow("a new list") << QStringList {u"A"_s, u"B"_s} << QStringList {u"C"_s, u"A"_s}
                                    << QStringList {u"C"_s, u"B"_s, u"A"_s};
    }

    void listOrderRevisions()
    {
        QFETCH(QStringList, current);
        QFETCH(QStringList, lists);
        QFETCH(QStringList, merged);
        // Lists are named by their calendar references "calendar-" + identifier here.
        PlanningStoreState state;
        // The four calendars are bound beforehand, so the import makes no references of its own
        // and the result can be compared by name.
        for (const QString &list : {u"A"_s, u"B"_s, u"C"_s, u"D"_s}) {
            put(state, object(u"calendar-"_s + list, u"calendar"_s), Types::object);
            state.calendarBindings.insert(u"calendar-"_s + list, list);
        }
        const auto references = [](QStringList ids) {
            for (QString &id : ids)
                id.prepend(u"calendar-"_s);
            return ids;
        };
        if (!current.isEmpty())
            put(state, listOrder({orderRevision(1, {}, references(current))}), Types::listOrder);
        LocalPlanningImport import(state, {}, m_clock);
        QVERIFY(import.importListOrder(lists, operation));
        // The second call in the same import finds the revision of this operation already there,
        // so the count below still grows by one at most.
        QVERIFY(import.importListOrder(lists, operation));

        const PlanningExtensions::ListOrder order =
            storedRecord<PlanningExtensions::ListOrder>(import.state(), u"listOrder-reminderLists"_s);
        QCOMPARE(order.revisions.size(), current.isEmpty() ? 1 : 2);
        const PlanningExtensions::ListOrder::Revision added = order.revisions.last();
        QCOMPARE(added.id, operation);
        // The new revision follows the stored one, or stands alone if there was no order yet.
        QCOMPARE(added.parents, current.isEmpty() ? QStringList() : uuids({1}));
        QCOMPARE(added.calendarReferenceIDs, references(merged));
        // Imported once more in another value, it adds nothing either.
        const PlanningStoreState after = applied(import, state);
        LocalPlanningImport again(after, {}, m_clock);
        QVERIFY(again.importListOrder(lists, operation));
        // After the batch is applied, a new import of the same operation writes no entry at all.
        QVERIFY(again.writtenEntries().isEmpty());
    }

    // The indexes a unit of work's import kept, brought to the next state, answer as indexes
    // made afresh from it, for every kind of member the indexes read.
    void keptIndexesAnswerAsFreshOnes_data()
    {
        // One row for each change, under the name by which the test finds it.
        QTest::addColumn<QString>("change");
        for (auto change = indexedStateChanges().cbegin(); change != indexedStateChanges().cend(); ++change)
            QTest::newRow(qPrintable(change.key())) << change.key();
    }

    void keptIndexesAnswerAsFreshOnes()
    {
        QFETCH(QString, change);
        const IndexedStateChange &changing = indexedStateChanges().value(change);
        const PlanningStoreState before = indexedState();
        KeptImportIndexes kept;
        // Keeps the state together with its indexes, so that a later state can be compared with
        // it.
        kept.keep(before, fullIndexes(before));
        PlanningStoreState after = before;
        changing.apply(after);

        // Must bring the kept indexes in line with the changed state. The change is not announced;
        // it has to be found in the state.
        const planning_import::StateIndexes updated = kept.indexesFor(after);
        compareWithFresh(updated, after);
        // A failure in the helper does not end this function, so it has to be asked for here
        // before the indexes are used further.
        if (QTest::currentTestFailed())
            return;
        // Writing a link touches none of the records these four indexes read, so they must have
        // been kept and not dropped.
        if (changing.keepsAll)
            QVERIFY(updated.aliases && updated.locators && updated.contactLocators && updated.documentHints);
        // The same state again: nothing to update.
        kept.keep(after, updated);
        // Asks twice for the same state, which must not spoil indexes that are already right.
        compareWithFresh(kept.indexesFor(after), after);
    }

    // An import over kept indexes finds what one over a fresh state finds, writes records of
    // the same kinds for the same references (new ones carry new ids), and what it leaves
    // behind, kept, serves the next unit.
    void anImportOverKeptIndexesWritesAsOverFreshOnes()
    {
        // Runs the same lookups through two imports over one state, one with indexes made from
        // that state and one with indexes kept from an earlier state.
        const PlanningStoreState state = indexedState();
        KeptImportIndexes kept;
        kept.keep(state, fullIndexes(state));
        const QList<PlanningCandidate> candidates {reminderCandidate(u"RC"_s), reminderCandidate(u"RB"_s)};
        PlanningStoreState changed = state;
        // B bound since, and C's locator revoked: both must be seen.
        changed.bindings.insert(u"reminder-B"_s, reminderCandidate(u"RB"_s));
        PlanningLocator revoked = storeLocator(2, u"reminder-C"_s, u"calendar-K"_s, u"RC"_s);
        revoked.revoked = true;
        // With an outdated index, the locator of C would look live and no new one would be
        // written.
        put(changed, revoked, Types::locator);

        LocalPlanningImport fresh(changed, candidates, m_clock);
        // Takes both the candidate index and the state indexes from what was kept; the import
        // itself is used in the same way as the first.
        LocalPlanningImport reused(changed, kept.candidates(candidates), kept.indexesFor(changed), m_clock);
        // New locators carry random ids, so entries are compared by type and by the reference they
        // name. An entry that names none is compared by its own name.
        const auto written = [](const LocalPlanningImport &import) {
            QList<std::pair<QString, QString>> kinds;
            for (const PlanningStoreEntry &entry : import.writtenEntries()) {
                const std::optional<QString> reference = planning_import::plainReferenceID(entry.payload);
                kinds.append({entry.type, reference.value_or(entry.name)});
            }
            std::sort(kinds.begin(), kinds.end());
            return kinds;
        };
        for (const auto &[key, reference] : {std::pair {u"RB"_s, u"reminder-B"_s}, std::pair {u"RC"_s, u"reminder-C"_s}}) {
            QCOMPARE(fresh.referenceID(PreviewObjectKind::Task, key, QString()).value(), reference);
            QCOMPARE(reused.referenceID(PreviewObjectKind::Task, key, QString()).value(), reference);
        }
        // Without a written entry on either side, the comparison below would hold for an import
        // that does nothing.
        QVERIFY(!fresh.writtenEntries().isEmpty());
        QCOMPARE(written(reused), written(fresh));
        QCOMPARE(reused.changedBindings(), fresh.changedBindings());
        // The import updates its indexes as it writes, so they must fit its own state at the end
        // and not the one it began with.
        compareWithFresh(reused.indexes(), reused.state());
    }

    // An import taken apart leaves the state it was given, the members it wrote set back
    // (records, bindings made and replaced, calendar bindings); the batch applied to that
    // state gives what it gives applied to the given state, and the import's indexes brought
    // to it by the members written answer as fresh ones.
    void anImportTakenApartLeavesTheStateItWasGiven()
    {
        // Kept aside, as both the taking apart and the comparison need the state from before the
        // import.
        const PlanningStoreState given = indexedState();
        // C moved to another list: its binding is replaced.
        const QList<PlanningCandidate> candidates {reminderCandidate(u"RB"_s), reminderCandidate(u"RC"_s, u"list-2"_s),
                                                   reminderCandidate(u"RN"_s, u"list-3"_s)};
        LocalPlanningImport import(given, candidates, m_clock);
        for (const QString &key : {u"RB"_s, u"RC"_s, u"RN"_s})
            QVERIFY(import.referenceID(PreviewObjectKind::Task, key, QString()));
        // These three checks make sure that records, replaced bindings and calendar bindings were
        // really written, so that setting them back is put to the test.
        QVERIFY(!import.writtenEntries().isEmpty());
        QVERIFY(!import.replacedBindings().isEmpty());
        QVERIFY(!import.newCalendarBindings().isEmpty());
        // The batch and the expected state are taken while the import still holds its result.
        const PlanningImportBatch batch = import.batch(operation, false);
        const PlanningStoreState expected = applied(import, given);

        // The given state supplies the earlier value of each member that the import wrote.
        LocalPlanningImport::Leftovers left = import.takeApart(given);
        QCOMPARE(left.state, given);
        // Checks both that the batch was not refused and that the answer it gives is true.
        QVERIFY(applyImportBatch(left.state, batch).value());
        QCOMPARE(left.state, expected);
        // Updates the indexes at the members written instead of comparing two whole states. The
        // batch has to be applied first, since the indexes are brought to the state it leaves.
        left.indexes.updateAt(import.writtenEntries(), import.changedBindings(), import.newCalendarBindings(),
                              left.state);
        compareWithFresh(left.indexes, left.state);
    }

    // The candidate index is the kept one only for equal candidates, and a candidate an import
    // adds to its own leaves the kept one as it was.
    void keptCandidateIndexFollowsTheCandidates()
    {
        KeptImportIndexes kept;
        const QList<PlanningCandidate> first {reminderCandidate(u"R1"_s), reminderCandidate(u"R2"_s)};
        const QList<PlanningCandidate> second {reminderCandidate(u"R2"_s), reminderCandidate(u"R3"_s)};
        // A copy of the kept index, so the candidate added next belongs to this copy alone.
        planning_import::CandidateIndex index = kept.candidates(first);
        index.add(reminderCandidate(u"R4"_s));
        // R4 must not appear here: an import's own additions would otherwise be offered to the
        // next one as local objects.
        QCOMPARE(kept.candidates(first).candidates, first);
        const planning_import::CandidateIndex other = kept.candidates(second);
        QCOMPARE(other.candidates, second);
        // R2 is second in the first list and first in the second, so an index left over from the
        // first would answer 1 and not 0.
        QCOMPARE(other.byReference.value({PreviewObjectKind::Task, u"R2"_s}), QList<qsizetype> {0});
        QVERIFY(!other.byReference.contains({PreviewObjectKind::Task, u"R1"_s}));
    }

private:
    // Shared by the cases and never moved on, so creation times taken from it are the same in each
    // of them.
    FakeClock m_clock {Date::fromUnixSeconds(1700000000)};
};

// As the test class is defined in this source file, the output of moc for it is included below.
TALVOR_TEST_MAIN(LocalPlanningImportTest)
#include "tst_localplanningimport.moc"
