/*
 * Checks how a board column adds reminders and takes drops, and how often the board rebuilds on a
 * reload. The column() helper wires a BoardColumnModel to the fixture, with a shared gate or a
 * replaced move function where a test needs them. acceptDrop() answers at once whether a drop is
 * taken, while the move itself runs on, so tests wait for movesSettled() before they look at the
 * store. MoveLatch keeps moves suspended, which lets a test act while they are still under way.
 */
#include "reminders/board/model/BoardColumnModel.h"
#include "reminders/board/model/BoardMoveGate.h"
#include "reminders/board/model/BoardWorkspaceModel.h"
#include "tests/reminders/sidebar/model/SidebarFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoroSignal>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// Holds a move until the test lets it go.
class MoveLatch : public QObject {
    Q_OBJECT

public:
    // The ids in the order their moves began; a refused drop leaves no entry.
    QStringList started;

    // The id is taken by value because the coroutine outlives the call that started it. A QCoro
    // task runs at once up to its first suspension, so the id is listed before acceptDrop()
    // returns.
    QCoro::Task<bool> move(QString externalID)
    {
        started.append(externalID);
        co_await qCoro(this, &MoveLatch::released);
        co_return true;
    }
    // One call resumes the moves suspended at that moment. A move that starts later waits for the
    // next call.
    void release() { Q_EMIT released(); }

Q_SIGNALS:
    void released();
};

class BoardColumnModelTest : public QObject {
    Q_OBJECT

private:
    // Without a gate the column gets one of its own and cannot see moves on other columns. Tests
    // about several columns pass the same gate to each.
    static std::unique_ptr<BoardColumnModel> column(SidebarFixture &f, const StoreCalendar &list,
                                                    std::shared_ptr<BoardMoveGate> gate = {},
                                                    BoardColumnModel::Move move = {})
    {
        return std::make_unique<BoardColumnModel>(
            BoardColumnModel::Services {f.r.reminders(), f.calendar,
                                        gate ? gate : std::make_shared<BoardMoveGate>(), std::move(move)},
            list);
    }

private Q_SLOTS:
    void theAddFieldCreatesAReminderWithoutADueDate()
    {
        SidebarFixture f;
        auto home = column(f, f.r.list());
        QSignalSpy focus(home.get(), &BoardColumnModel::focusRequested);

        home->startAdding();
        QVERIFY(home->isAdding());
        QCOMPARE(focus.size(), 1);
        // A title of blanks counts as empty: commit() still closes the field but creates nothing.
        home->setNewTitle(u" \t "_s);
        QVERIFY(!home->canCommit());
        waitForTask(home->commit());
        QVERIFY(!home->isAdding());
        QVERIFY(f.r.reminders().unscheduled().isEmpty());

        home->startAdding();
        // The blanks at both ends are cut before saving, so the stored title is "Buy milk".
        home->setNewTitle(u"\t Buy milk  "_s);
        QVERIFY(home->canCommit());
        waitForTask(home->commit());
        QVERIFY(!home->isAdding());
        QCOMPARE(home->newTitle(), QString());
        QCOMPARE(f.r.openTitles(), QStringList{u"Buy milk"_s});
        const ReminderPtr added = f.r.reminders().unscheduled().first();
        QCOMPARE(added->calendar()->identifier, f.r.list().identifier);
        QVERIFY(!added->dueDateComponents());
    }

    void aRefusedAddKeepsTheFieldOpenWithItsText()
    {
        SidebarFixture f;
        StoreCalendar readOnly = f.r.tree.addCalendar(u"Shared"_s, EntityType::Reminder);
        readOnly.identifier += u"-gone"_s; // no writable list has it
        auto shared = column(f, readOnly);
        shared->startAdding();
        shared->setNewTitle(u"Plan trip"_s);
        // The spy starts after startAdding(), whose own focus request would otherwise be counted.
        // The single request seen is the one that follows the refused save.
        QSignalSpy focus(shared.get(), &BoardColumnModel::focusRequested);
        waitForTask(shared->commit());
        QVERIFY(shared->isAdding());
        QVERIFY(!shared->isSaving());
        QCOMPARE(shared->newTitle(), u"Plan trip"_s);
        QCOMPARE(focus.size(), 1);
        shared->cancel();
        QVERIFY(!shared->isAdding());
        QCOMPARE(shared->newTitle(), QString());
    }

    void aDropMovesItsFirstReminderIntoTheList()
    {
        SidebarFixture f;
        const StoreCalendar work = f.r.tree.addCalendar(u"Work"_s, EntityType::Reminder);
        f.r.putReminder(u"r1"_s, u"Report"_s);
        f.r.putReminder(u"r2"_s, u"Slides"_s);
        f.r.reload();
        auto workColumn = column(f, work);

        // A drop without reminders is refused outright.
        QVERIFY(!workColumn->acceptDrop({}));
        // Two reminders are dropped and the drop is accepted, but r2 stays in its list.
        QVERIFY(workColumn->acceptDrop({{u"r1"_s}, {u"r2"_s}}));
        waitForTask(workColumn->movesSettled());
        QCOMPARE(f.r.stored(u"r1"_s)->calendar()->identifier, work.identifier);
        QCOMPARE(f.r.stored(u"r2"_s)->calendar()->identifier, f.r.list().identifier);

        // Onto its own list: accepted, but nothing moves and nothing is said.
        auto homeColumn = column(f, f.r.list());
        QVERIFY(homeColumn->acceptDrop({{u"r2"_s}}));
        waitForTask(homeColumn->movesSettled());
        QCOMPARE(f.r.stored(u"r2"_s)->calendar()->identifier, f.r.list().identifier);
        QCOMPARE(f.r.takeToasts(), QStringList());

        // The flag is cleared on a copy and the store's own list stays writable, so the refusal
        // comes from the list the column was given.
        StoreCalendar locked = work;
        locked.allowsContentModifications = false;
        QVERIFY(!column(f, locked)->acceptDrop({{u"r2"_s}}));
    }

    void aReminderHasOneMoveAtATimeAcrossTheBoard()
    {
        SidebarFixture f;
        const StoreCalendar work = f.r.tree.addCalendar(u"Work"_s, EntityType::Reminder);
        const StoreCalendar home = f.r.list();
        MoveLatch latch;
        // Stands in for the real move and never touches the store, which is why r1 and r2 need not
        // exist in this test. The latch is captured by reference and must outlive both columns.
        const auto move = [&latch](QString externalID, QString) { return latch.move(std::move(externalID)); };
        const auto gate = std::make_shared<BoardMoveGate>();
        auto workColumn = column(f, work, gate, move);
        auto homeColumn = column(f, home, gate, move);

        QVERIFY(workColumn->acceptDrop({{u"r1"_s}}));
        // A second drop of the same reminder, here or on another column, waits for nothing
        // and is refused while the first move runs; another reminder moves meanwhile.
        QVERIFY(!workColumn->acceptDrop({{u"r1"_s}}));
        QVERIFY(!homeColumn->acceptDrop({{u"r1"_s}}));
        QVERIFY(homeColumn->acceptDrop({{u"r2"_s}}));
        QCOMPARE(latch.started, (QStringList{u"r1"_s, u"r2"_s}));

        // Both r1 and r2 are waiting, so this one release finishes the moves of both columns.
        latch.release();
        waitForTask(workColumn->movesSettled());
        waitForTask(homeColumn->movesSettled());
        QVERIFY(!gate->isMoving(u"r1"_s));
        QVERIFY(homeColumn->acceptDrop({{u"r1"_s}}));
        // Two earlier starts and this one make three: the refused drops never reached the move,
        // and the finished one freed r1 for another column.
        QCOMPARE(latch.started.size(), 3);
        latch.release();
        waitForTask(homeColumn->movesSettled());
    }

    // The open reminders change and the reload tick follows: the board is built once, with
    // the rows of the new reload.
    void aReloadBuildsTheBoardOnce()
    {
        SidebarFixture f;
        BoardWorkspaceModel board({f.r.reminders(), f.listIcons, f.settings, f.r.diagnostics,
                                   CivilCalendar(QLocale(u"de_DE"_s))});
        // Connected once the model stands, so whatever its construction built is not counted.
        QSignalSpy built(&board, &BoardWorkspaceModel::contentChanged);
        f.r.putReminder(u"r1"_s, u"Report"_s);
        f.r.reload();
        QCOMPARE(built.size(), 1);
        QCOMPARE(board.content().columns().size(), 1);
        const QList<ReminderRow> rows = board.content().rows(0, BoardFilter::All, board.days());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->title, u"Report"_s);
        // Compares pointers, not titles: a row that still held the object of an earlier load would
        // fail here.
        QCOMPARE(rows.first()->reminder, f.r.reminders().unscheduled().first());
    }
};

TALVOR_TEST_MAIN(BoardColumnModelTest)
#include "tst_boardcolumnmodel.moc"
