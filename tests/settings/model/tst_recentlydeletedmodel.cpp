#include "core/async/BlockingWait.h"
#include "localization/Localization.h"
#include "settings/model/RecentlyDeletedModel.h"
#include "tests/notes/model/NotesModelFixture.h"
#include "tests/settings/UndoJournalFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

constexpr double day = 86400;
constexpr Date now(1'000'000'000);

DeletedItem copy(const QString &title, Date deletedAt)
{
    return test::deletedCopy(title, DeletedItem::Kind::Reminder, deletedAt);
}

// The undo journal, the notes trash beside it, and the section model over both.
struct Section : test::UndoJournalFixture {
    test::NotesModelFixture notes;
    RunningRestores running;
    QStringList said;
    QList<QUuid> restored;
    QList<QUuid> marked;
    int planningSyncs = 0;
    // Restores wait until the gate is named.
    QObject gate;
    std::unique_ptr<RecentlyDeletedModel> model;

    Section()
    {
        notes.makeModel();
        model = std::make_unique<RecentlyDeletedModel>(RecentlyDeletedServices{
            .journal = journal,
            .notes = *notes.model,
            .running = running,
            .restoreItem = [this](DeletedItem item) -> QCoro::Task<bool> {
                co_await qCoro(&gate, &QObject::objectNameChanged);
                restored.append(item.id);
                co_return true;
            },
            .markRestored = [this](const DeletedItem &item) { marked.append(item.id); },
            .requestPlanningSync = [this] { ++planningSyncs; },
            .toast = [this](const QString &text, bool error) { said.append((error ? u"error: "_s : QString()) + text); },
            .now = [] { return now; },
        });
    }

    QList<QUuid> ids() const
    {
        QList<QUuid> shown;
        for (const DeletedItem &item : model->items())
            shown.append(item.id);
        return shown;
    }
};

} // namespace

class RecentlyDeletedModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    // Newest first; coming on screen drops the copies past their 30 days but keeps a marked one,
    // which needs a check instead of a restore until it is settled.
    void theCopiesNewestFirstAndTheirChecks()
    {
        Section section;
        const DeletedItem expired = copy(u"Old"_s, Date(now.secondsSinceReference() - 31 * day));
        const DeletedItem markedExpired = copy(u"Old, marked"_s, Date(now.secondsSinceReference() - 40 * day));
        const DeletedItem older = copy(u"Older"_s, Date(now.secondsSinceReference() - 2 * day));
        const DeletedItem newer = copy(u"Newer"_s, Date(now.secondsSinceReference() - day));
        for (const DeletedItem &item : {markedExpired, expired, older, newer})
            QVERIFY(section.journal.record(item));
        QVERIFY(section.journal.beginRestore(markedExpired.id));
        QCOMPARE(section.ids(), (QList<QUuid>{newer.id, older.id, expired.id, markedExpired.id}));

        QSignalSpy changed(section.model.get(), &RecentlyDeletedModel::changed);
        section.model->shown();
        QCOMPARE(section.ids(), (QList<QUuid>{newer.id, older.id, markedExpired.id}));
        QVERIFY(changed.count() >= 1);
        QVERIFY(section.model->needsCheck(markedExpired.id));
        QVERIFY(!section.model->needsCheck(newer.id));

        // "Already restored" hands the copy to whoever settles it; "Not restored" ends the mark.
        section.model->markRestored(markedExpired);
        QCOMPARE(section.marked, QList<QUuid>{markedExpired.id});
        section.model->allowRetry(markedExpired);
        QVERIFY(!section.model->needsCheck(markedExpired.id));
        QCOMPARE(section.said, QStringList{u"Restore retry is allowed again."_s});
    }

    // A restore started here keeps its row waiting until it ends, also when nobody looks.
    void aRunningRestoreWaitsUntilItEnds()
    {
        Section section;
        const DeletedItem item = copy(u"Pay rent"_s, Date(now.secondsSinceReference() - day));
        QVERIFY(section.journal.record(item));
        QSignalSpy changed(section.model.get(), &RecentlyDeletedModel::changed);
        section.model->restore(item);
        QVERIFY(section.model->isRestoring(item.id));
        QCOMPARE(changed.count(), 1);
        section.model.reset();
        section.gate.setObjectName(u"go"_s);
        QTRY_VERIFY(!section.running.contains(item.id));
        QCOMPARE(section.restored, QList<QUuid>{item.id});
    }

    // A clear that cannot be written keeps the copies and says so, as does a mark that cannot
    // be ended; once writes work the journal empties.
    void failedWritesAreReported()
    {
        Section section;
        const DeletedItem item = copy(u"Call the bank"_s, Date(now.secondsSinceReference() - day));
        QVERIFY(section.journal.record(item));
        QVERIFY(section.journal.beginRestore(item.id));
        section.failWrites = true;
        section.model->clear();
        section.model->allowRetry(item);
        QCOMPARE(section.model->items().size(), 1);
        QVERIFY(section.model->needsCheck(item.id));
        QCOMPARE(section.said, (QStringList{u"error: Couldn't update the Undo journal."_s,
                                            u"error: Couldn't update the Undo journal."_s}));
        section.failWrites = false;
        section.model->clear();
        QVERIFY(section.model->items().isEmpty());
        QCOMPARE(section.said.size(), 2);
    }

    // A trashed note comes back from its row, and the planning layer is asked for a pass.
    void aTrashedNoteIsRestored()
    {
        Section section;
        section.notes.addNote(u"n"_s, u"<div>Budget</div>"_s);
        NotesViewModel &notes = *section.notes.model;
        waitForTask(notes.reload());
        waitForTask(notes.deleteNote(NoteItem(section.notes.stored(u"n"_s))));
        QCOMPARE(section.model->notes().size(), 1);
        QVERIFY(!section.model->notesError());
        section.model->restoreNote(section.model->notes().first());
        QTRY_VERIFY(section.model->notes().isEmpty());
        QTRY_COMPARE(section.planningSyncs, 1);
    }
};

TALVOR_TEST_MAIN(RecentlyDeletedModelTest)
#include "tst_recentlydeletedmodel.moc"
