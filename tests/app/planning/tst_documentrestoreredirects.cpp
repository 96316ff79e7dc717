/*
 * Checks that recordDocumentRestoreRedirects turns restored notes in the trash into stored
 * redirects from the old note ID to the new one. Each test fills a TestNotes trash, runs the
 * function against a PlanningStore in its own subfolder, and loads the store again to compare what
 * was written with the returned map.
 */
#include "core/async/BlockingWait.h"
#include "app/planning/DocumentRestoreRedirects.h"
#include "planning/records/PlanningRecordTypes.h"
#include "planning/store/PlanningStore.h"
#include "tests/app/planning/CoordinatorFixture.h"
#include "tests/planning/records/PlanningRecordFixtures.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

// The ID given to the note restored from an archive; the tests expect it as the target of that
// archive's redirect.
QString restored(int archive)
{
    return u"restored-"_s + digest(archive);
}

// Notes A and B deleted and restored from archives 1 and 2; the restored notes are live.
PlanningNotesRecovery twoRestores()
{
    return {{{digest(1), u"A"_s, true}, {digest(2), u"B"_s, true}}, {u"A"_s, u"B"_s}, {restored(1), restored(2)}, {}};
}

// Keeps the order of the stored records, so the comparison below checks their order as well as
// their names.
QStringList redirectNames(const PlanningStoreState &state)
{
    QStringList names;
    for (const PlanningStoreEntry &entry : state.records) {
        if (entry.type == PlanningRecordTypes::documentRestoreRedirect)
            names.append(entry.name);
    }
    return names;
}

} // namespace

class TestDocumentRestoreRedirects : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;

    // The folder is shared by all tests of the class, so each has to open its store under a
    // different name.
    Result<QHash<QString, QString>, PlanningCoordinatorError> record(PlanningStore &store, TestNotes &notes)
    {
        return waitForTask(recordDocumentRestoreRedirects(store, notes));
    }

private Q_SLOTS:
    void noTrashWritesNothing()
    {
        PlanningStore store(m_folder.filePath(u"empty"_s));
        TestNotes notes;
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro's arguments.
        QCOMPARE(record(store, notes).value(), (QHash<QString, QString> {}));
        QVERIFY(waitForTask(store.load()).value().records.isEmpty());
    }

    void eachRedirectIsWrittenOnceUnderItsOwnName()
    {
        PlanningStore store(m_folder.filePath(u"two"_s));
        TestNotes notes;
        notes.trash = twoRestores();
        QCOMPARE(record(store, notes).value(),
                 (QHash<QString, QString> {{u"A"_s, restored(1)}, {u"B"_s, restored(2)}}));
        const PlanningStoreState state = waitForTask(store.load()).value();
        QCOMPARE(redirectNames(state),
                 (QStringList {u"documentRestore-"_s + digest(1), u"documentRestore-"_s + digest(2)}));
        QVERIFY(state.importMarkers->contains(u"documentRestore-"_s + digest(1)));
        QVERIFY(state.importMarkers->contains(u"documentRestore-"_s + digest(2)));
        for (const PlanningStoreEntry &entry : state.records) {
            QVERIFY(entry.dirty);
            QCOMPARE(entry.generation, 1);
        }

        // Sent to the cloud, then asked again: nothing is written or marked dirty anew.
        PlanningStoreState sent = state;
        // Clearing the flags stands in for a finished upload. If the second run rewrote a
        // redirect, its dirty flag or generation would differ from `sent`.
        for (PlanningStoreEntry &entry : sent.records)
            entry.dirty = false;
        QVERIFY(waitForTask(store.save(sent)));
        QCOMPARE(record(store, notes).value().size(), 2);
        QCOMPARE(waitForTask(store.load()).value(), sent);
    }

    void aBadInputWritesNothing_data()
    {
        QTest::addColumn<bool>("trashFails");
        QTest::newRow("trash record that does not check out") << true;
        QTest::newRow("stored redirect that does not decode") << false;
    }

    void aBadInputWritesNothing()
    {
        QFETCH(bool, trashFails);
        // The row's name doubles as the store's folder, so the two rows don't see each other's
        // records.
        PlanningStore store(m_folder.filePath(QString::fromLatin1(QTest::currentDataTag())));
        TestNotes notes;
        notes.trash = twoRestores();
        if (trashFails) {
            notes.trashFailure = PlanningNotesError {PlanningNotesError::Kind::InvalidTrashRecord, u"identity"_s};
        } else {
            PlanningStoreState state;
            // An empty JSON object under the redirect type. The trash is valid in this row, so
            // only this record can make the call fail.
            state.upsertRecord(u"documentRestore-x"_s, PlanningRecordTypes::documentRestoreRedirect, "{}");
            QVERIFY(waitForTask(store.save(state)));
        }
        // Compared with the state before the call instead of with an empty one, since the second
        // row starts with a record. Neither of the two valid restores may be written when the call
        // fails.
        const PlanningStoreState before = waitForTask(store.load()).value();
        QVERIFY(!record(store, notes));
        QCOMPARE(waitForTask(store.load()).value(), before);
    }
};

TALVOR_TEST_MAIN(TestDocumentRestoreRedirects)
#include "tst_documentrestoreredirects.moc"
