/*
 * Drives link creation, note deletion and the calendar reveal through their coroutines, waiting
 * for each one so that a slot can check the outcome straight away. The note tests share a struct
 * that joins a link store on disk to callbacks recorded in plain fields, while the calendar test
 * works on the operations fixture. Links written through the environment land in the same model
 * that a later note deletion is checked against. A refusal shows up as a toast and an unchanged
 * list of trashed notes.
 */
#include "app/operations/CalendarReveal.h"
#include "app/operations/EnvironmentLinks.h"
#include "core/async/BlockingWait.h"
#include "links/model/LinksViewModel.h"
#include "shell/model/ToastCenter.h"
#include "tests/app/operations/OperationsFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

const QString linksUnavailable = u"Note deletion was cancelled because local links are currently unavailable."_s;
const QString noteHasLinks = u"Note deletion was cancelled. Remove all of its links first."_s;

ContextDrag note(const QString &id)
{
    return ContextDrag {ContextDrag::Note {id, u"folder-1"_s, u"Agenda"_s}};
}

// The environment is declared after the links, toast center and clock it is built from. Its
// callbacks capture this, so a Notes has to stay where it was constructed.
struct Notes {
    FakeClock clock {Date(763000000)};
    // The counter gives each instance its own file, links-1.json, then links-2.json, so no data
    // row starts with links stored by an earlier one.
    LinksViewModel links {
        std::make_unique<LinkStore>(QDir(temporaryHome()).filePath(u"links-%1.json"_s.arg(++s_count)), clock)};
    ToastCenter toastCenter {clock};
    bool planningAvailable = false;
    QStringList trashed;
    // Runs while a note is being moved to the trash.
    std::function<void()> whileTrashing;
    EnvironmentLinks environment {{links,
                                   toastCenter,
                                   clock,
                                   {},
                                   [this](QString noteID) -> QCoro::Task<> {
                                       trashed.append(noteID);
                                       // The hook is emptied before it is called, so a deletion
                                       // started from inside it could not run it a second time.
                                       if (whileTrashing)
                                           std::exchange(whileTrashing, {})();
                                       co_return;
                                   },
                                   [this] { return planningAvailable; },
                                   {}}};

    // Empty when no toast is showing, so callers can compare text without a null check.
    QString toast() const { return toastCenter.current() ? toastCenter.current()->message : QString(); }

    static inline int s_count = 0;
};

} // namespace

class EnvironmentLinksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linkingAnswersWhetherTheLinkIsStored()
    {
        Notes notes;
        waitForTask(notes.links.reload());
        QVERIFY(waitForTask(notes.environment.linkObjectToReminder(note(u"note-1"_s), u"task-1"_s)));
        QCOMPARE(notes.toast(), u"Note linked to the task"_s);
        QVERIFY(!waitForTask(notes.environment.linkObjectToReminder(note(u"note-1"_s), QString())));
        QCOMPARE(notes.toast(), u"Couldn't identify the reminder"_s);
    }

    void noteDeletion_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("planning");
        // An empty toast stands for a deletion that goes ahead.
        QTest::addColumn<QString>("toast");
        QTest::newRow("links not loaded") << false << false << false << linksUnavailable;
        // This row and the next differ only in planning: a linked note is kept while planning is
        // unavailable and trashed once it is available.
        QTest::newRow("linked without planning") << true << true << false << noteHasLinks;
        QTest::newRow("linked with planning") << true << true << true << QString();
        QTest::newRow("no links") << true << false << false << QString();
    }

    void noteDeletion()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, linked);
        QFETCH(bool, planning);
        QFETCH(QString, toast);
        Notes notes;
        notes.planningAvailable = planning;
        if (loaded)
            waitForTask(notes.links.reload());
        if (linked)
            QVERIFY(waitForTask(notes.environment.linkObjectToReminder(note(u"note-1"_s), u"task-1"_s)));

        waitForTask(notes.environment.deleteNote(u"note-1"_s));

        // The expected list follows from the toast: "no links" expects note-1 in it, "links not
        // loaded" expects it empty.
        QCOMPARE(notes.trashed, toast.isEmpty() ? QStringList {u"note-1"_s} : QStringList());
        if (!toast.isEmpty())
            QCOMPARE(notes.toast(), toast);
        // The in-flight mark has to be gone after a refused deletion as well as after a completed
        // one.
        QVERIFY(!notes.environment.noteDeletionInFlight(u"note-1"_s));
    }

    void aNoteDeletionAndItsLinkWritesExcludeEachOther()
    {
        Notes notes;
        waitForTask(notes.links.reload());
        // No link is stored yet, but an open link mutation blocks the deletion with the same toast
        // as an existing link.
        QVERIFY(notes.environment.beginNoteLinkMutation(u"note-1"_s));
        waitForTask(notes.environment.deleteNote(u"note-1"_s));
        QCOMPARE(notes.toast(), noteHasLinks);
        // Without this call the mutation would stay open and the deletion further down would be
        // refused too.
        notes.environment.endNoteLinkMutation(u"note-1"_s);
        QVERIFY(!notes.environment.beginNoteLinkMutation(QString()));

        // Starts as true so that a hook that never ran, or stopped early at a failed QVERIFY,
        // fails the check after the deletion.
        bool linkedWhileDeleting = true;
        notes.whileTrashing = [&] {
            QVERIFY(notes.environment.noteDeletionInFlight(u"note-1"_s));
            QVERIFY(!notes.environment.beginNoteLinkMutation(u"note-1"_s));
            // A second press starts no second deletion.
            waitForTask(notes.environment.deleteNote(u"note-1"_s));
            linkedWhileDeleting = waitForTask(notes.environment.linkObjectToReminder(note(u"note-1"_s), u"task-1"_s));
        };
        waitForTask(notes.environment.deleteNote(u"note-1"_s));
        QVERIFY(!linkedWhileDeleting);
        // The toast still showing is the one from the refused link, since the deletion that
        // completed put none in its place.
        QCOMPARE(notes.toast(), u"Couldn't save the link"_s);
        // One entry from three calls to deleteNote: the first was refused and the nested one did
        // nothing.
        QCOMPARE(notes.trashed, QStringList {u"note-1"_s});
        QVERIFY(notes.links.links().isEmpty());
    }

    void showingAnEventInTheCalendar_data()
    {
        QTest::addColumn<CalendarViewModel::Mode>("mode");
        QTest::addColumn<CalendarViewModel::Mode>("shownIn");
        // The month grid gives way to the days mode, whereas the week stays as it is.
        QTest::newRow("month grid") << CalendarViewModel::Mode::Month << CalendarViewModel::Mode::Days;
        QTest::newRow("week") << CalendarViewModel::Mode::Week << CalendarViewModel::Mode::Week;
    }

    void showingAnEventInTheCalendar()
    {
        QFETCH(CalendarViewModel::Mode, mode);
        QFETCH(CalendarViewModel::Mode, shownIn);
        OperationsFixture f;
        f.putEvent(u"Review"_s, berlin(2025, 4, 7, 9), berlin(2025, 4, 7, 10));
        const EventPtr event = f.eventTitled(u"Review"_s);
        f.calendar.setMode(mode);
        int workspaceShown = 0;
        QStringList opened;
        // The callbacks hold references to the locals above, which therefore have to outlive
        // reveal.
        CalendarReveal reveal {
            {f.calendar, [&] { ++workspaceShown; }, [&](const PlannedItem &item) { opened.append(item.id()); }}};

        waitForTask(reveal.showInCalendar(event));

        QCOMPARE(workspaceShown, 1);
        QCOMPARE(f.calendar.mode(), shownIn);
        QCOMPARE(f.calendar.anchorDate(), berlin(2025, 4, 7, 9));
        QCOMPARE(opened, QStringList {PlannedItem::event(event).id()});
        QCOMPARE(f.calendar.selectedID(), PlannedItem::event(event).id());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc source has to be included after it.
TALVOR_TEST_MAIN(EnvironmentLinksTest)
#include "tst_environmentlinks.moc"
