/*
 * Tests how QuickTaskDraft keeps a title in UserDefaults and saves it as a task through four
 * callbacks: an access check, an add, a reload and a refresh. A successful save sends the trimmed
 * title with an optional list and date, clears the text and runs the two follow-ups; a failed one
 * keeps the text in both the draft and the defaults. Store plays the other side, recording what it
 * is sent and holding an add at a gate when a test needs one in progress.
 */
#include "capture/model/QuickTaskDraft.h"

#include "platform/defaults/UserDefaults.h"
#include "tests/capture/model/OpenGate.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QTemporaryDir>
#include <QtTest>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

using Gate = test::OpenGate;

struct Added {
    QString title;
    std::optional<QString> listID;
    std::optional<Date> due;
};

// The reminders store behind the entry; it answers `accept`, after `gate` when one is set.
struct Store {
    // Declared before `defaults`, which takes its path from it. Members are destroyed in reverse,
    // so the folder is removed only after `defaults` is gone.
    QTemporaryDir folder;
    UserDefaults defaults{folder.filePath(u"defaults.json"_s)};
    test::FakeClock clock{Date(800000000)};
    bool access = true;
    bool accept = true;
    std::shared_ptr<Gate> gate;
    QList<Added> added;
    int reloads = 0;
    int refreshes = 0;

    QuickTaskServices services()
    {
        // The braces fill the services by position: access, add, reload, refresh. The last two
        // have the same signature, so swapping them would still compile.
        return {
            [this] { return access; },
            [this](QString title, std::optional<QString> listID, std::optional<Date> due) -> QCoro::Task<bool> {
                if (gate) {
                    std::shared_ptr<Gate> held = gate;
                    co_await qCoro(held.get(), &Gate::opened);
                }
                // Recorded whatever `accept` says, so `added` counts the tries that reached the
                // store, not the tasks it took.
                added.append({title, listID, due});
                co_return accept;
            },
            [this]() -> QCoro::Task<> {
                ++reloads;
                co_return;
            },
            [this]() -> QCoro::Task<> {
                ++refreshes;
                co_return;
            },
        };
    }
};

} // namespace

class QuickTaskDraftTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void titleIsKeptAcrossRuns()
    {
        Store store;
        {
            QuickTaskDraft draft(store.defaults, store.services(), store.clock);
            draft.setTitle(u"  call the bank "_s);
            draft.setHasDueDate(true);
            draft.setCalendarID(u"work"_s);
        }
        // A second object on the same file, so the title has to have gone through the file and not
        // just through the first object's memory.
        UserDefaults reread(store.folder.filePath(u"defaults.json"_s));
        // An hour later, "now" is 800003600 and no longer the first draft's 800000000, so a due
        // date carried over would show.
        store.clock.advance(3600);
        QuickTaskDraft again(reread, store.services(), store.clock);
        // The outer spaces are kept with the draft; trimming happens only on saving.
        QCOMPARE(again.title(), u"  call the bank "_s);
        // Only the title lasts: the list, the switch and the date start afresh.
        QCOMPARE(again.calendarID(), QString());
        QVERIFY(!again.hasDueDate());
        QCOMPARE(again.dueDate(), store.clock.now());
    }

    void savesTheTrimmedTitleOnce()
    {
        Store store;
        store.gate = std::make_shared<Gate>();
        QuickTaskDraft draft(store.defaults, store.services(), store.clock);
        draft.setTitle(u" \n "_s);
        QVERIFY(!draft.canSave());
        // A blank title must return before the add: the gate is set and nobody opens it, so
        // waitFor would not come back.
        QCoro::waitFor(draft.save());
        QVERIFY(store.added.isEmpty());

        draft.setTitle(u"  buy stamps  "_s);
        draft.setCalendarID(u"home"_s);
        draft.setHasDueDate(true);
        draft.setDueDate(Date(800003600));
        // The task starts at the call and runs on after its handle is dropped. Waiting for it here
        // would block, since the gate is opened further down.
        std::ignore = draft.save();
        // A second Return while the first save runs does nothing.
        std::ignore = draft.save();
        QVERIFY(draft.isSaving());
        store.gate->open();
        QTRY_VERIFY(!draft.isSaving());
        QCOMPARE(store.added.size(), 1);
        QCOMPARE(store.added.first().title, u"buy stamps"_s);
        QCOMPARE(store.added.first().listID, std::optional(u"home"_s));
        QCOMPARE(store.added.first().due, std::optional(Date(800003600)));
        QCOMPARE(draft.title(), QString());
        // The key stays in the defaults with an empty string; it is not removed.
        QCOMPARE(store.defaults.string(u"quickTaskDraftText"_s), std::optional(QString()));
        QCOMPARE(draft.message(), std::optional(u"Task added"_s));
        QVERIFY(!draft.failed());
        QCOMPARE(store.reloads, 1);
        QCOMPARE(store.refreshes, 1);
        // The list and due settings stay for the next task; typing clears the message.
        QCOMPARE(draft.calendarID(), u"home"_s);
        QVERIFY(draft.hasDueDate());
        draft.setTitle(u"x"_s);
        QCOMPARE(draft.message(), std::nullopt);
    }

    void failuresKeepTheText()
    {
        Store store;
        store.access = false;
        QuickTaskDraft draft(store.defaults, store.services(), store.clock);
        draft.setTitle(u"pay rent"_s);
        QCoro::waitFor(draft.save());
        QVERIFY(store.added.isEmpty());
        QVERIFY(draft.failed());
        QCOMPARE(draft.message(), std::optional(u"Allow Reminders access in Talvor."_s));
        QVERIFY(!draft.isSaving());

        store.access = true;
        store.accept = false;
        QCoro::waitFor(draft.save());
        // Only this save reached the store: the one without access stopped before the add.
        QCOMPARE(store.added.size(), 1);
        // Without a due date switched on, none is sent whatever the picker holds.
        QCOMPARE(store.added.first().due, std::nullopt);
        // With no list picked the empty calendar id is sent as no list, not as an empty string.
        QCOMPARE(store.added.first().listID, std::nullopt);
        QVERIFY(draft.failed());
        QCOMPARE(draft.message(), std::optional(u"Could not save. Your text is kept for retry."_s));
        QCOMPARE(draft.title(), u"pay rent"_s);
        QCOMPARE(store.defaults.string(u"quickTaskDraftText"_s), std::optional(u"pay rent"_s));
        QCOMPARE(store.reloads, 0);
    }
};

TALVOR_TEST_MAIN(QuickTaskDraftTest)
#include "tst_quicktaskdraft.moc"
