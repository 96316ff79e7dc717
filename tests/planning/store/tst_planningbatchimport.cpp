/*
 * Applies import batches to a small stored planning state and checks that each one is either taken
 * as a whole or leaves nothing behind. init() saves the same starting state into a new folder, and
 * a test then sends a batch through applyRecords() and compares the state before and after.
 * Several tests also read the folder through a database object of their own, so that the saved
 * file is checked and not just the core's answer. Markers, generations, expected bindings and
 * quarantined records are the state that decides whether a batch is skipped, accepted or refused.
 */
#include "planning/store/PlanningStoreCore.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/planning/store/PlanningWriteLock.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
namespace Types = talvor::PlanningRecordTypes;

Q_DECLARE_METATYPE(talvor::PlanningImportBatch)
Q_DECLARE_METATYPE(talvor::PlanningStoreError)
Q_DECLARE_METATYPE(std::optional<talvor::PlanningCandidate>)

namespace {

const QString X = u"reminder-X"_s;
const QString Y = u"reminder-Y"_s;

// The list is the one that storedState() binds to calendar-C1, so these candidates agree with the
// stored calendar binding.
PlanningCandidate local(const QString &key)
{
    return candidate(PreviewObjectKind::Task, key, u"list-1"_s, key);
}

// The values are given by position and depend on the field order of PlanningImportBatch. Expected
// bindings and calendar bindings start out empty, and tests that need them add them afterwards.
PlanningImportBatch batch(const QString &marker, QList<PlanningStoreEntry> records = {},
                          QMap<QString, PlanningCandidate> bindings = {})
{
    return PlanningImportBatch{std::move(records), std::move(bindings), {}, marker, false, {}};
}

// X and Y, two names of one reminder; a second reminder Z; the calendar C1 bound to list-1;
// and X bound to the local reminder A.
PlanningStoreState storedState()
{
    PlanningStoreState state;
    put(state, object(X, u"reminder"_s), Types::object);
    put(state, object(Y, u"reminder"_s), Types::object);
    put(state, object(u"reminder-Z"_s, u"reminder"_s), Types::object);
    // This edge makes the two names aliases. The quarantine tests depend on it: they quarantine
    // records of one name and import a batch that touches the other.
    put(state, edge(1, u"sameObject"_s, X, Y), Types::identityAlias);
    put(state, storeLocator(2, X, u"calendar-C1"_s, u"A"_s), Types::locator);
    state.calendarBindings.insert(u"calendar-C1"_s, u"list-1"_s);
    state.bindings.insert(X, local(u"A"_s));
    return state;
}

} // namespace

class PlanningBatchImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The folder comes first because the core is built on its path. Saving the state here
        // gives each test and each data row the same start.
        m_folder.emplace();
        m_core.emplace(m_folder->path());
        QVERIFY(m_core->save(storedState()));
    }

    void refusedBatchChangesNothing_data()
    {
        QTest::addColumn<PlanningImportBatch>("refused");
        QTest::addColumn<PlanningStoreError>("error");
        // A valid record that is not stored yet. It comes first in the batches with two records,
        // so a batch that was applied up to the bad record would leave it behind and be noticed.
        const PlanningStoreEntry fine = entryOf(object(u"reminder-W"_s, u"reminder"_s), Types::object);
        const PlanningStoreError unsupported{PlanningError::UnsupportedRecord};

        PlanningStoreEntry misnamed = entryOf(storeLocator(3, u"reminder-W"_s, u"calendar-C1"_s, u"W"_s), Types::locator);
        // The payload belongs to locator 3 while the name says 4, so the record contradicts
        // itself.
        misnamed.name = u"locator-"_s + uuid(4);
        QTest::newRow("record check refuses the last record") << batch(u"m"_s, {fine, misnamed}) << unsupported;

        // Both identity-edge types read the same payload; the stored edge is an alias.
        const PlanningStoreEntry retyped = entryOf(edge(1, u"sameObject"_s, X, Y), Types::restoreRedirect);
        QTest::newRow("type change") << batch(u"m"_s, {fine, retyped}) << unsupported;

        PlanningStoreEntry broken = fine;
        // Cutting off the closing brace makes the payload unreadable, which gives a decode error
        // instead of UnsupportedRecord.
        broken.payload.chop(1);
        QTest::newRow("payload not JSON") << batch(u"m"_s, {broken}) << PlanningStoreError{JsonDecodeError{}};

        PlanningStoreEntry extraKey = fine;
        // The payload can still be read as JSON, so the refusal must come from comparing it with
        // its canonical form, which has no such key.
        extraKey.payload.replace("{", "{\"extra\":1,");
        QTest::newRow("payload not canonical") << batch(u"m"_s, {extraKey}) << unsupported;

        PlanningImportBatch changedBinding = batch(u"m"_s, {fine}, {{X, local(u"B"_s)}});
        // The store holds A, the caller claims to have read C and wants to write B. Accepting that
        // would overwrite a value the caller never saw.
        changedBinding.expectedBindings.insert(X, local(u"C"_s));
        QTest::newRow("binding changed since read") << changedBinding << unsupported;

        PlanningImportBatch calendar = batch(u"m"_s, {fine});
        calendar.calendarBindings.insert(u"calendar-C1"_s, u"list-2"_s);
        QTest::newRow("calendar binding would change") << calendar << unsupported;
    }

    void refusedBatchChangesNothing()
    {
        QFETCH(PlanningImportBatch, refused);
        QFETCH(PlanningStoreError, error);
        const PlanningStoreState before = *m_core->load();

        const auto applied = m_core->applyRecords(refused);
        QVERIFY(!applied);
        // The kind of cause is compared first. The full comparison below is made for a
        // PlanningError alone, because the expected JsonDecodeError is a default one whose details
        // need not match those of a real decoding.
        QCOMPARE(applied.error().cause.index(), error.cause.index());
        if (std::holds_alternative<PlanningError>(error.cause))
            QCOMPARE(applied.error(), error);
        QCOMPARE(*m_core->load(), before);
        QCOMPARE(*PlanningDatabase(m_folder->path()).load(), before);
    }

    void failedSaveChangesNothing()
    {
        const PlanningStoreState before = *m_core->load();
        const PlanningImportBatch imported = batch(u"m"_s, {entryOf(object(u"reminder-W"_s, u"reminder"_s), Types::object)});
        {
            // Holds the database until the end of the inner scope, so the save fails inside it and
            // the retry further down can succeed.
            const PlanningWriteLock lock(m_core->database());
            const auto applied = m_core->applyRecords(imported);
            QVERIFY(!applied);
            QVERIFY(std::holds_alternative<LiveDataError>(applied.error().cause));
            // The core must not keep the new record after a failed save, or it would answer with
            // data that is not on disk.
            QCOMPARE(*m_core->load(), before);
        }
        QCOMPARE(*PlanningDatabase(m_folder->path()).load(), before);

        // The marker was not recorded, so the batch applies on a retry.
        QVERIFY(m_core->applyRecords(imported));
        const PlanningStoreState after = *PlanningDatabase(m_folder->path()).load();
        QVERIFY(after.records.contains(u"object-reminder-W"_s));
        QCOMPARE(after.importMarkers, std::optional(QSet<QString>{u"m"_s}));
    }

    void recordedMarkerSkipsTheBatch()
    {
        const PlanningImportBatch imported = batch(u"m"_s, {entryOf(object(u"reminder-W"_s, u"reminder"_s), Types::object)});
        QVERIFY(m_core->applyRecords(imported));
        const PlanningStoreState applied = *m_core->load();

        // With the file locked any save would fail: the replay saves nothing, a new marker must.
        const PlanningWriteLock lock(m_core->database());
        PlanningImportBatch replay = imported;
        // The replay carries a record the first batch did not have. It is still skipped, because
        // the marker decides and the content is not looked at.
        replay.records.append(entryOf(object(u"reminder-V"_s, u"reminder"_s), Types::object));
        QVERIFY(m_core->applyRecords(replay));
        QCOMPARE(*m_core->load(), applied);
        replay.importMarker = u"n"_s;
        // The same records under a new marker do need a save, which fails on the lock. This also
        // proves that the lock would have caught a save by the replay.
        QVERIFY(!m_core->applyRecords(replay));
    }

    void batchesThatOnlyConfirm()
    {
        // Marks generation 1 as saved, so the entry starts out clean. A batch that merely repeats
        // its payload must not make it dirty again.
        QVERIFY(m_core->markSaved(u"object-reminder-Z"_s, 1, "fields"));
        QVERIFY(m_core->applyRecords(batch(u"empty"_s)));
        QVERIFY(m_core->applyRecords(batch(u"same"_s, {entryOf(object(u"reminder-Z"_s, u"reminder"_s), Types::object)},
                                           {{X, local(u"A"_s)}})));
        const PlanningStoreState state = *PlanningDatabase(m_folder->path()).load();
        // Both markers are recorded although neither batch changed a record or a binding.
        QCOMPARE(state.importMarkers, std::optional(QSet<QString>{u"empty"_s, u"same"_s}));
        const PlanningStoreEntry &entry = state.records.value(u"object-reminder-Z"_s);
        QCOMPARE(entry.generation, qint64(1));
        QVERIFY(!entry.dirty);
        QCOMPARE(entry.systemFields, std::optional<QByteArray>("fields"));
    }

    void changedPayloadGrowsTheGeneration()
    {
        const QString name = storeLocator(2, X, u"calendar-C1"_s, u"A"_s).recordName();
        QVERIFY(m_core->markSaved(name, 1, "fields"));
        // The same number gives the same record name, so this replaces the stored locator, and one
        // flag makes the payload differ.
        PlanningLocator revoked = storeLocator(2, X, u"calendar-C1"_s, u"A"_s);
        revoked.revoked = true;
        QVERIFY(m_core->applyRecords(batch(u"m"_s, {entryOf(revoked, Types::locator)})));
        const PlanningStoreEntry entry = m_core->load()->records.value(name);
        QCOMPARE(entry.payload, canonical(revoked));
        // Marked saved at generation 1, the entry goes to 2 and becomes dirty again. The system
        // fields from the earlier save stay, although the payload they were stored with has
        // changed.
        QCOMPARE(entry.generation, qint64(2));
        QVERIFY(entry.dirty);
        QCOMPARE(entry.systemFields, std::optional<QByteArray>("fields"));
    }

    void bindingsCheckWhatTheCallerRead_data()
    {
        // `held` is what the store has for X, `expected` is what the caller says it read, and the
        // batch wants B. It is accepted if nothing is held, if B is held already, or if the held
        // value equals the expected one. Held A with expected C is refused, and so is held A with
        // nothing expected.
        QTest::addColumn<std::optional<PlanningCandidate>>("held");
        QTest::addColumn<std::optional<PlanningCandidate>>("expected");
        QTest::addColumn<bool>("accepted");
        const PlanningCandidate a = local(u"A"_s), c = local(u"C"_s), b = local(u"B"_s);
        QTest::newRow("held as read") << std::optional(a) << std::optional(a) << true;
        QTest::newRow("changed since read") << std::optional(a) << std::optional(c) << false;
        QTest::newRow("held, nothing read") << std::optional(a) << std::optional<PlanningCandidate>() << false;
        QTest::newRow("none held") << std::optional<PlanningCandidate>() << std::optional(c) << true;
        QTest::newRow("held already") << std::optional(b) << std::optional<PlanningCandidate>() << true;
    }

    void bindingsCheckWhatTheCallerRead()
    {
        QFETCH(std::optional<PlanningCandidate>, held);
        QFETCH(std::optional<PlanningCandidate>, expected);
        QFETCH(bool, accepted);
        PlanningStoreState state = *m_core->load();
        // storedState() binds X to A, so the binding is removed first to make the rows without a
        // held value possible.
        state.bindings.remove(X);
        if (held)
            state.bindings.insert(X, *held);
        QVERIFY(m_core->save(state));
        PlanningImportBatch imported = batch(u"m"_s, {}, {{X, local(u"B"_s)}});
        if (expected)
            imported.expectedBindings.insert(X, *expected);

        QCOMPARE(bool(m_core->applyRecords(imported)), accepted);
        // A refused batch leaves the held value in place. Both refused rows have one, so `held` is
        // not read while empty.
        QCOMPARE(m_core->load()->bindings.value(X), accepted ? local(u"B"_s) : *held);
    }

    void quarantineBlocksAliasesOfTouchedObjects_data()
    {
        QTest::addColumn<QString>("quarantined");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<PlanningImportBatch>("imported");
        QTest::addColumn<bool>("blocked");
        // For blocks and objects the record name already tells which object is meant, so their
        // payload can be anything.
        const QByteArray any = "{}";
        // No records, and a binding that equals the stored one: naming X in a binding is enough to
        // count as touching it.
        const PlanningImportBatch touchingX = batch(u"m"_s, {}, {{X, local(u"A"_s)}});
        const PlanningImportBatch blockOfX = batch(u"m"_s, {entryOf(slotV2({revisionV2(1)}, X), Types::timeBlockV2)});
        const PlanningImportBatch unrelated = batch(u"m"_s, {entryOf(object(u"reminder-W"_s, u"reminder"_s), Types::object)});
        // A locator's name holds a UUID and not the object, so its payload has to be read to find
        // out whom it concerns. This one points to Y, the alias.
        const QByteArray locatorOfY = canonical(storeLocator(9, Y, u"calendar-C1"_s, u"B"_s));

        QTest::newRow("time block of an alias, binding touched") << u"slot2-"_s + Y << any << touchingX << true;
        QTest::newRow("time block of an alias, record touched") << u"slot2-"_s + Y << any << blockOfX << true;
        QTest::newRow("first-version block of an alias") << u"slot-"_s + Y << any << blockOfX << true;
        QTest::newRow("object of an alias") << u"object-"_s + Y << any << touchingX << true;
        QTest::newRow("unrelated object") << u"slot2-"_s + Y << any << unrelated << false;
        QTest::newRow("locator of an alias") << u"locator-"_s + uuid(9) << locatorOfY << touchingX << true;
        // If the payload does not tell which object it belongs to, the quarantined locator blocks
        // nothing here. The next row does the same with valid JSON that is a list.
        QTest::newRow("locator that is no JSON") << u"locator-"_s + uuid(9) << QByteArray("{not json") << touchingX << false;
        QTest::newRow("locator without a reference") << u"locator-"_s + uuid(9) << QByteArray("[1]") << touchingX << false;
        // No alias is involved here: the quarantined name is that of the record the batch brings.
        QTest::newRow("record of the batch quarantined") << u"object-reminder-W"_s << any << unrelated << true;
    }

    void quarantineBlocksAliasesOfTouchedObjects()
    {
        QFETCH(QString, quarantined);
        QFETCH(QByteArray, payload);
        QFETCH(PlanningImportBatch, imported);
        QFETCH(bool, blocked);
        QVERIFY(m_core->quarantineRecord(quarantined, payload));

        const auto applied = m_core->applyRecords(imported);
        QCOMPARE(!applied, blocked);
        // IncompatibleRecords sets this refusal apart from the UnsupportedRecord that a faulty
        // batch gets.
        if (blocked)
            QVERIFY(applied.error().is(PlanningError::IncompatibleRecords));
    }

    void migrationDigestIsSetOnce()
    {
        PlanningImportBatch migration = batch(u"mac-legacy-planning-v1"_s);
        migration.recordsMigration = true;
        QVERIFY(m_core->applyRecords(migration));
        // The new marker keeps the second batch from being skipped as a replay. It is applied and
        // its marker recorded, but the digest keeps the first migration's marker.
        migration.importMarker = u"second"_s;
        QVERIFY(m_core->applyRecords(migration));
        const PlanningStoreState state = *m_core->load();
        QCOMPARE(state.migrationDigest, std::optional(u"mac-legacy-planning-v1"_s));
        QCOMPARE(state.importMarkers, std::optional(QSet<QString>{u"mac-legacy-planning-v1"_s, u"second"_s}));
    }

private:
    // Members are destroyed in reverse order, so at the end the core goes before the folder it
    // works in is deleted.
    std::optional<QTemporaryDir> m_folder;
    std::optional<PlanningStoreCore> m_core;
};

TALVOR_TEST_MAIN(PlanningBatchImportTest)
#include "tst_planningbatchimport.moc"
