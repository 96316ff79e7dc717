/*
 * Checks that a ReminderDraftStore carries out calls in the order they were made, and that a later
 * flush writes what a failed write left in memory. A DraftFolder supplies the file path and the
 * write function, and its failWrites switch makes writing fail. Results are read through the store
 * and through a fresh ReminderDraftFile on the same path, so memory and disk are checked
 * separately.
 */
#include "core/async/BlockingWait.h"
#include "reminders/model/ReminderDraftStore.h"
#include "tests/reminders/model/DraftFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

#include <vector>

using namespace talvor;
using namespace talvor::test;

class ReminderDraftStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void callsRunInTheOrderTheyWereMade();
    void flushWritesWhatAFailedWriteLeftInMemory();
};

void ReminderDraftStoreTest::callsRunInTheOrderTheyWereMade()
{
    DraftFolder folder;
    ReminderDraftStore store({folder.file, folder.write()});

    // Started one after the other without waiting, as the rows of the view model do.
    std::vector<QCoro::Task<Result<void, ReminderDraftStore::SaveFailure>>> writes;
    for (int keystroke = 1; keystroke <= 20; ++keystroke)
        writes.push_back(store.upsert(draftOf(QStringLiteral("a"), keystroke, QStringLiteral("x").repeated(keystroke))));
    writes.push_back(store.remove(QStringLiteral("a")));
    writes.push_back(store.upsert(draftOf(QStringLiteral("b"), 30)));
    // b was put in with 30, so this call, which expects 29, has to succeed as a call yet answer
    // false and leave b in place.
    auto unchanged = store.removeIfUnchanged(draftOf(QStringLiteral("b"), 29));
    for (auto &write : writes)
        QVERIFY(waitForTask(write));
    const auto kept = waitForTask(unchanged);
    QVERIFY(kept && !kept.value());

    const QList<RecoveredReminderDraft> drafts = waitForTask(store.loadedDrafts());
    QCOMPARE(drafts, QList<RecoveredReminderDraft>{draftOf(QStringLiteral("b"), 30)});
    QVERIFY(waitForTask(store.loadIfNeeded()));
    QVERIFY(!waitForTask(store.storageIssue()));
    QCOMPARE(ReminderDraftFile({folder.file}).drafts().keys(), QStringList{QStringLiteral("b")});
}

void ReminderDraftStoreTest::flushWritesWhatAFailedWriteLeftInMemory()
{
    DraftFolder folder;
    ReminderDraftStore store({folder.file, folder.write()});
    folder.failWrites = true;
    QVERIFY(!waitForTask(store.upsert(draftOf(QStringLiteral("a"), 10))));
    // Writing still fails here, so flush must report that instead of counting the draft in memory
    // as written.
    QVERIFY(!waitForTask(store.flush()));
    folder.failWrites = false;
    QVERIFY(waitForTask(store.flush()));
    QCOMPARE(ReminderDraftFile({folder.file}).drafts().keys(), QStringList{QStringLiteral("a")});
}

TALVOR_TEST_MAIN(ReminderDraftStoreTest)
#include "tst_reminderdraftstore.moc"
