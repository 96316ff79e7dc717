/*
 * Checks that the store's asynchronous calls take effect in the order they are asked and hand
 * results and errors back to the caller. A test opens a store on a temporary folder, starts calls
 * that return tasks, and turns a task into a plain value with awaited, which runs an event loop
 * meanwhile. What modify wrote is read back through a separate PlanningDatabase, so the folder is
 * checked and not the store's memory.
 */
#include "planning/store/PlanningStore.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/support/TestMain.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>

#include <QCoro/QCoroTask>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
namespace Types = talvor::PlanningRecordTypes;

namespace {

// The result of `task`, the event loop running until it is there.
template <typename T>
T awaited(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    // This closure has to stay a named local: the coroutine reaches result, task and loop through
    // its captures, so it must outlive the coroutine.
    const auto wait = [&]() -> QCoro::Task<> {
        result.emplace(co_await task);
        loop.quit();
    };
    QCoro::Task<> waiting = wait();
    // A QCoro task starts running at once, so the result may be there already. Its quit then came
    // before the loop ran, and exec would wait for ever.
    if (!result)
        loop.exec();
    return *std::move(result);
}

} // namespace

class PlanningStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void operationsRunInTheOrderAsked()
    {
        QTemporaryDir folder;
        PlanningStore store(folder.path());
        const PlanningImportBatch batch{{entryOf(object(u"reminder-A"_s, u"reminder"_s), Types::object)}, {}, {}, u"m"_s, false, {}};

        // Asked one after the other without waiting; the later ones see what the earlier did.
        QCoro::Task<Result<void, PlanningStoreError>> binding = store.bindAccount(u"account"_s);
        QCoro::Task<Result<void, PlanningStoreError>> import = store.applyRecords(batch);
        // Asked before markSaved, so it still lists the one dirty record, although its answer is
        // read after that record was marked.
        QCoro::Task<Result<QList<PlanningStoreEntry>, PlanningStoreError>> pending = store.pendingRecords();
        QCoro::Task<Result<void, PlanningStoreError>> saved = store.markSaved(u"object-reminder-A"_s, 1, "fields");
        QCoro::Task<Result<PlanningStoreState, PlanningStoreError>> loaded = store.load();

        const auto state = awaited(std::move(loaded));
        QVERIFY(state);
        QCOMPARE(state->account, std::optional(u"account"_s));
        QVERIFY(!state->records.value(u"object-reminder-A"_s).dirty);
        const auto offered = awaited(std::move(pending));
        QVERIFY(offered);
        QCOMPARE(offered->size(), 1);
        QVERIFY(awaited(std::move(binding)));
        QVERIFY(awaited(std::move(import)));
        QVERIFY(awaited(std::move(saved)));
    }

    void modifyRunsAsOneOperation()
    {
        QTemporaryDir folder;
        PlanningStore store(folder.path());
        const auto changed = awaited(store.modify([](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
            state.knownZones.insert(u"TalvorTimeBlocksV2"_s);
            state.engineState = QByteArray("engine");
            return true;
        }));
        QVERIFY(changed && *changed);
        // The edit clears the zones and then fails. It is dropped whole: the zone and engine state
        // of the first call are still in the database.
        const auto refused = awaited(store.modify([](PlanningStoreState &state) -> Result<bool, PlanningStoreError> {
            state.knownZones.clear();
            return Failure{PlanningStoreError{PlanningError::UnsupportedRecord}};
        }));
        QVERIFY(!refused);
        const PlanningStoreState state = *PlanningDatabase(folder.path()).load();
        QCOMPARE(state.knownZones, QSet<QString>{u"TalvorTimeBlocksV2"_s});
        QCOMPARE(state.engineState, std::optional<QByteArray>("engine"));
    }

    void errorsComeBackToTheCaller()
    {
        QTemporaryDir folder;
        PlanningStore store(folder.path());
        const auto saved = awaited(store.markSaved(u"object-unknown"_s, 1, {}));
        QVERIFY(!saved);
        QVERIFY(saved.error().is(PlanningError::UnsupportedRecord));
        QCOMPARE(*awaited(store.aliasExactLocalObjects({})), false);
    }
};

TALVOR_TEST_MAIN(PlanningStoreTest)
#include "tst_planningstore.moc"
