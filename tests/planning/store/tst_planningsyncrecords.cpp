/*
 * Tests the synchronous core that keeps planning records between local edits and sync. A test
 * builds a PlanningStoreState from fixtures, saves it through the core, makes one or more calls
 * and compares the state that results, often read by a second PlanningDatabase on the same folder
 * so that the file itself is checked. The calls share three kinds of state: records with a
 * generation and a dirty flag, quarantined payloads by record name, and a blocking reason that
 * holds back sync. Folder, core and interface language are renewed before a test runs.
 */
#include "localization/Localization.h"
#include "planning/preview/LivePlanningText.h"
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

// QTest stores and fetches column values through the meta type system; this makes the language
// known to it for the language column below.
Q_DECLARE_METATYPE(talvor::Localization::Language)

namespace {

const QString incompatibleRussian = LivePlanningTexts::incompatibleRecords.russian.toString();
const QString incompatibleEnglish = LivePlanningTexts::incompatibleRecords.english.toString();
// The Russian and English wordings come from the program's own texts. The German one exists only
// here and becomes known through the table that initTestCase installs.
const QString incompatibleGerman = u"Inkompatible Datensätze empfangen. Originaldaten wurden bewahrt."_s;

QStringList names(const QList<PlanningStoreEntry> &entries)
{
    QStringList list;
    for (const PlanningStoreEntry &entry : entries)
        list.append(entry.name);
    return list;
}

} // namespace

class PlanningSyncRecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. The table is keyed by the English text, and without it the
    // core could not tell that a block written in German is the incompatible records block.
    void initTestCase()
    {
        Localization::TranslationTables tables;
        tables.texts.insert(incompatibleEnglish, {{Localization::Language::German, incompatibleGerman}});
        Localization::shared().setTranslationTables(tables);
    }

    void init()
    {
        m_folder.emplace();
        m_core.emplace(m_folder->path());
        // The localization object is shared by the whole process, and bindAccount switches its
        // language, so a test must not inherit the choice of the one before.
        Localization::shared().setLanguage(Localization::Language::English);
    }

    // The columns bound, block and quarantined describe the saved state; language is the interface
    // language during the call. succeeds and blockAfter are the expected result and the block left
    // on disk.
    void bindAccount_data()
    {
        QTest::addColumn<std::optional<QString>>("bound");
        QTest::addColumn<std::optional<QString>>("block");
        QTest::addColumn<bool>("quarantined");
        QTest::addColumn<Localization::Language>("language");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<std::optional<QString>>("blockAfter");
        using L = Localization::Language;
        const std::optional<QString> none;
        const std::optional<QString> account = u"A"_s;
        QTest::newRow("first binding") << none << none << false << L::English << true << none;
        QTest::newRow("same account") << account << none << false << L::English << true << none;
        // The incompatible records block is lifted when something is in quarantine: the call
        // succeeds and the reason is gone afterwards.
        QTest::newRow("block lifted") << account << std::optional(incompatibleEnglish) << true << L::English << true << none;
        QTest::newRow("block written in Russian, interface in English")
            << account << std::optional(incompatibleRussian) << true << L::English << true << none;
        // The block is recognised by its text in whatever known language it was written, not by
        // the text of the current one: German is stored while the interface is Russian, and it is
        // still lifted.
        QTest::newRow("block written in German, interface in Russian")
            << account << std::optional(incompatibleGerman) << true << L::Russian << true << none;
        // The same block with an empty quarantine stays in place, and binding the same account
        // fails with it.
        QTest::newRow("block without quarantine")
            << account << std::optional(incompatibleEnglish) << false << L::English << false << std::optional(incompatibleEnglish);
        // A block with another text is not lifted even with a quarantine. The account is bound all
        // the same: the check after the call expects account A in this row too, although the call
        // fails.
        QTest::newRow("another block, first binding")
            << none << std::optional(u"Stopped."_s) << true << L::English << false << std::optional(u"Stopped."_s);
    }

    void bindAccount()
    {
        QFETCH(std::optional<QString>, bound);
        QFETCH(std::optional<QString>, block);
        QFETCH(bool, quarantined);
        QFETCH(Localization::Language, language);
        QFETCH(bool, succeeds);
        QFETCH(std::optional<QString>, blockAfter);
        PlanningStoreState state;
        state.account = bound;
        state.blockedReason = block;
        if (quarantined)
            state.quarantine.insert(u"object-x"_s, {"{}"});
        QVERIFY(m_core->save(state));
        Localization::shared().setLanguage(language);

        const auto result = m_core->bindAccount(u"A"_s);
        QCOMPARE(bool(result), succeeds);
        // The error carries the stored text of the block itself, so the caller can show why sync
        // is stopped.
        if (!succeeds)
            QCOMPARE(result.error(), PlanningStoreError{LiveDataError{*block}});
        const PlanningStoreState stored = *PlanningDatabase(m_folder->path()).load();
        QCOMPARE(stored.account, std::optional(u"A"_s));
        QCOMPARE(stored.blockedReason, blockAfter);
    }

    void bindAccountRefusesAnotherAccount()
    {
        PlanningStoreState state;
        state.account = u"A"_s;
        state.blockedReason = incompatibleEnglish;
        state.quarantine.insert(u"object-x"_s, {"{}"});
        QVERIFY(m_core->save(state));
        const auto result = m_core->bindAccount(u"B"_s);
        QVERIFY(!result);
        QVERIFY(result.error().is(PlanningError::AccountChanged));
        // The whole state is compared: a refused account must not lift the block, although the
        // quarantine would allow that for account A.
        QCOMPARE(*PlanningDatabase(m_folder->path()).load(), state);

        // Bound to the same account and nothing to lift: no save is needed.
        state.blockedReason.reset();
        QVERIFY(m_core->save(state));
        // The lock is held during the call, so binding has to succeed without writing to the
        // database.
        const PlanningWriteLock lock(m_core->database());
        QVERIFY(m_core->bindAccount(u"A"_s));
    }

    void pendingRecords()
    {
        // An empty store gives an empty list, not an error.
        QVERIFY(m_core->pendingRecords()->isEmpty());
        PlanningStoreState state;
        put(state, object(u"reminder-B"_s, u"reminder"_s), Types::object);
        put(state, object(u"reminder-A"_s, u"reminder"_s), Types::object);
        put(state, object(u"reminder-Q"_s, u"reminder"_s), Types::object);
        put(state, slotV1({revisionV1(1)}, u"reminder-A"_s), Types::timeBlockV1);
        put(state, slotV2({revisionV2(1)}, u"reminder-A"_s), Types::timeBlockV2);
        put(state, slotV1({revisionV1(1)}, u"reminder-B"_s), Types::timeBlockV1);
        put(state, slotV2({revisionV2(1)}, u"reminder-Q"_s), Types::timeBlockV2);
        put(state, link(u"L1"_s, u"reminder-A"_s, u"reminder-Q"_s), Types::link);
        put(state, link(u"L2"_s, u"reminder-A"_s, u"reminder-B"_s), Types::link);
        // Object B has nothing left to send, yet link L2 and the first version slot that name it
        // are still expected: a clean target does not hold back the records pointing to it.
        state.records[u"object-reminder-B"_s].dirty = false;
        // The object Q is quarantined: its own record and everything naming it stay back.
        state.quarantine.insert(u"object-reminder-Q"_s, {"{}"});
        QVERIFY(m_core->save(state));

        const auto pending = m_core->pendingRecords();
        QVERIFY(pending);
        // Four of the nine records remain, sorted by name. Object B is clean, object Q is
        // quarantined, and link L1 and the second version slot of Q name Q. The first version slot
        // of A stays back while that of B goes: A has a second version slot as well, B has none.
        QCOMPARE(names(*pending), (QStringList{u"link-L2"_s, u"object-reminder-A"_s, u"slot-reminder-B"_s, u"slot2-reminder-A"_s}));

        // A block stops the whole list with an error, so the caller cannot mistake it for having
        // nothing to send.
        state.blockedReason = incompatibleEnglish;
        QVERIFY(m_core->save(state));
        QVERIFY(m_core->pendingRecords().error().is(PlanningError::IncompatibleRecords));
    }

    // The references of a record are read again when its payload changes under the same name:
    // a list order that comes to name a quarantined list stays back.
    void pendingRecordsFollowChangedReferences()
    {
        PlanningStoreState state;
        state.quarantine.insert(u"object-calendar-Q"_s, {"{}"});
        put(state, listOrder({orderRevision(1, {}, {u"calendar-A"_s})}), Types::listOrder);
        QVERIFY(m_core->save(state));
        // This call comes between the two saves on purpose: references read here belong to the
        // first payload and would be out of date for the second.
        QCOMPARE(names(*m_core->pendingRecords()), QStringList{u"listOrder-reminderLists"_s});

        // Revision 2 follows revision 1 and names calendar-Q, whose object is quarantined. The
        // record name is the same as before, so the name alone does not show that the references
        // changed.
        put(state, listOrder({orderRevision(1, {}, {u"calendar-A"_s}), orderRevision(2, {1}, {u"calendar-Q"_s})}),
            Types::listOrder);
        QVERIFY(m_core->save(state));
        QVERIFY(m_core->pendingRecords()->isEmpty());
    }

    void markSaved()
    {
        PlanningStoreState state;
        put(state, object(u"reminder-A"_s, u"reminder"_s), Types::object);
        // Stands for a record edited while older content of it was being sent.
        state.records[u"object-reminder-A"_s].generation = 3;
        QVERIFY(m_core->save(state));

        // The confirmation is for generation 2 while the record is at 3. The system fields are
        // kept, but the record stays dirty, or the newer edit would not be sent.
        QVERIFY(m_core->markSaved(u"object-reminder-A"_s, 2, "older"));
        PlanningStoreEntry entry = m_core->load()->records.value(u"object-reminder-A"_s);
        QVERIFY(entry.dirty);
        QCOMPARE(entry.systemFields, std::optional<QByteArray>("older"));

        // Generation 3 is the current one, so now the dirty flag is cleared as well. The result is
        // read from the database, not from the core.
        QVERIFY(m_core->markSaved(u"object-reminder-A"_s, 3, "current"));
        entry = PlanningDatabase(m_folder->path()).load()->records.value(u"object-reminder-A"_s);
        QVERIFY(!entry.dirty);
        QCOMPARE(entry.systemFields, std::optional<QByteArray>("current"));

        QVERIFY(m_core->markSaved(u"object-unknown"_s, 1, "x").error().is(PlanningError::UnsupportedRecord));
    }

    void fetchedRecordsAreTakenOver()
    {
        const QByteArray objectPayload = canonical(object(u"reminder-A"_s, u"reminder"_s));
        QVERIFY(m_core->applyFetchedRecord(u"object-reminder-A"_s, Types::object.toString(), objectPayload, "first"));
        PlanningStoreEntry entry = m_core->load()->records.value(u"object-reminder-A"_s);
        // A record not held before is taken over as generation 1 and clean, since it came from the
        // other side and has nothing to send back.
        QCOMPARE(entry, (PlanningStoreEntry{u"object-reminder-A"_s, Types::object.toString(), objectPayload, 1, false, "first"}));

        // The same payload again: only the system fields change.
        QVERIFY(m_core->applyFetchedRecord(u"object-reminder-A"_s, Types::object.toString(), objectPayload, "second"));
        entry = m_core->load()->records.value(u"object-reminder-A"_s);
        QCOMPARE(entry.generation, qint64(1));
        QVERIFY(!entry.dirty);
        QCOMPARE(entry.systemFields, std::optional<QByteArray>("second"));

        // A time block the merge widened stays dirty and goes back.
        PlanningStoreState state = *m_core->load();
        // Revisions 2 and 3 both follow revision 1, one made here and one fetched. The merge keeps
        // both, giving 1, 2 and 3, and raises the generation from 1 to 2 because the payload is no
        // longer the one held.
        put(state, slotV2({revisionV2(1), revisionV2(2, {1})}, u"reminder-A"_s), Types::timeBlockV2);
        QVERIFY(m_core->save(state));
        QVERIFY(m_core->applyFetchedRecord(u"slot2-reminder-A"_s, Types::timeBlockV2.toString(),
                                           canonical(slotV2({revisionV2(1), revisionV2(3, {1})}, u"reminder-A"_s)), "f"));
        entry = m_core->load()->records.value(u"slot2-reminder-A"_s);
        QCOMPARE(entry.payload, canonical(slotV2({revisionV2(1), revisionV2(2, {1}), revisionV2(3, {1})}, u"reminder-A"_s)));
        QCOMPARE(entry.generation, qint64(2));
        QVERIFY(entry.dirty);
    }

    // A fetched first version block also feeds the second version record of the same reminder: the
    // held revision 1 and the fetched revision 2 end up together in slot2-reminder-A.
    void fetchedFirstVersionBlockIsMirrored()
    {
        PlanningStoreState state;
        put(state, slotV2({revisionV2(1)}, u"reminder-A"_s), Types::timeBlockV2);
        QVERIFY(m_core->save(state));
        QVERIFY(m_core->applyFetchedRecord(u"slot-reminder-A"_s, Types::timeBlockV1.toString(),
                                           canonical(slotV1({revisionV1(2)}, u"reminder-A"_s)), "f"));
        const auto mirrored = decodeCanonical<PlanningSlotV2>(m_core->load()->records.value(u"slot2-reminder-A"_s).payload);
        QVERIFY(mirrored);
        QCOMPARE(revisionIDs(mirrored->revisions), uuids({1, 2}));
    }

    void unusableFetchedRecordsAreQuarantined()
    {
        PlanningStoreState state;
        put(state, edge(1, u"sameObject"_s, u"reminder-A"_s, u"reminder-B"_s), Types::identityAlias);
        QVERIFY(m_core->save(state));
        // Both edges are built from the same number and reminders, and the fetched one is applied
        // under the name of the stored one, with another kind and record type. They cannot be
        // merged.
        const QString name = *edge(1, u"sameObject"_s, u"reminder-A"_s, u"reminder-B"_s).recordName();
        const QByteArray stored = state.records.value(name).payload;
        const QByteArray fetched = canonical(edge(1, u"restoredAs"_s, u"reminder-A"_s, u"reminder-B"_s));

        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto result = m_core->applyFetchedRecord(name, Types::restoreRedirect.toString(), fetched, "f");
            QVERIFY(!result);
            QVERIFY(result.error().is(PlanningError::IncompatibleRecords));
        }
        const PlanningStoreState after = *PlanningDatabase(m_folder->path()).load();
        QCOMPARE(after.records.value(name), state.records.value(name));
        // Both payloads are kept, the fetched one first, and a second attempt adds the pair again,
        // so two attempts leave four entries. The stored record is unchanged and sync is not
        // blocked as a whole.
        QCOMPARE(after.quarantine.value(name), (QList<QByteArray>{fetched, stored, fetched, stored}));
        QVERIFY(!after.blockedReason);
    }

    void mirrorFirstVersionBlocks()
    {
        PlanningStoreState state;
        put(state, slotV2({revisionV2(1), revisionV2(2, {1})}, u"reminder-A"_s), Types::timeBlockV2);
        QVERIFY(m_core->save(state));
        {
            // Nothing to mirror: nothing to write.
            const PlanningWriteLock lock(m_core->database());
            QVERIFY(m_core->mirrorTimeBlocksV1());
        }
        put(state, slotV1({revisionV1(3)}, u"reminder-A"_s), Types::timeBlockV1);
        put(state, slotV1({revisionV1(4)}, u"reminder-B"_s), Types::timeBlockV1);
        put(state, slotV1({revisionV1(5)}, u"reminder-Q"_s), Types::timeBlockV1);
        // The quarantine holds the first version slot of Q, so no second version slot may be made
        // from it.
        state.quarantine.insert(u"slot-reminder-Q"_s, {"{}"});
        QVERIFY(m_core->save(state));
        QVERIFY(m_core->mirrorTimeBlocksV1());

        const PlanningStoreState after = *PlanningDatabase(m_folder->path()).load();
        const auto merged = decodeCanonical<PlanningSlotV2>(after.records.value(u"slot2-reminder-A"_s).payload);
        // Revision 3 joins the held 1 and 2, and the changed record moves from generation 1 to 2.
        // Reminder B had no second version slot and gets a new one.
        QCOMPARE(revisionIDs(merged->revisions), uuids({1, 2, 3}));
        QCOMPARE(after.records.value(u"slot2-reminder-A"_s).generation, qint64(2));
        QVERIFY(after.records.contains(u"slot2-reminder-B"_s));
        QVERIFY(!after.records.contains(u"slot2-reminder-Q"_s));
    }

private:
    // Optional, so that init can build both anew. The core is declared after the folder and is
    // therefore destroyed before the folder is removed.
    std::optional<QTemporaryDir> m_folder;
    std::optional<PlanningStoreCore> m_core;
};

TALVOR_TEST_MAIN(PlanningSyncRecordsTest)
#include "tst_planningsyncrecords.moc"
