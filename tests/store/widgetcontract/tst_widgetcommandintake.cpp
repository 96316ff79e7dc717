/*
 * Exercises the intake that takes completion commands from a shared folder and applies them to
 * reminders. Each fixture joins a settable clock, a real store on disk, an in-memory reminder
 * gateway and a file of pending deletions. A test posts a command file, starts a run with
 * beginRun(), calls takeIn(), and then looks at the reported outcome, the saves and what is left
 * on disk. An applied command has its file deleted, and a refused one stays with its failed flag
 * set. A command whose file could not be deleted after the save is remembered in the pending
 * deletions, which also serve an intake created later.
 */
#include "store/widgetcontract/WidgetCommandIntake.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
using talvor::Date;
using talvor::Result;
using talvor::WidgetCommandIntake;
using talvor::WidgetCompletion;
using talvor::WidgetReminderGateway;
using talvor::WidgetSharedStore;
using talvor::WidgetTask;
using talvor::test::FakeClock;
using Outcome = WidgetCommandIntake::Outcome;
using Reminder = WidgetReminderGateway::Reminder;

namespace {

// Both the clock's start and the base for the ages of posted commands. Advancing the clock leaves
// this value alone, so it makes posted commands older.
const Date now(763'700'000);

// Creates the parent folders first, since QFile does not. A short write counts as failure, so
// callers can wrap the call in QVERIFY.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
// Shared by the default reminder and the row made from it, so the due dates agree unless a test
// changes one side.
const QString signature = u"2025:3:14:9:30:_|Europe/Moscow"_s;

// The calendar store as the intake sees it: reminders by identifier, an access flag, and saves
// that can be made to fail.
class FakeReminders final : public WidgetReminderGateway {
public:
    // Keyed by calendarItemIdentifier, which is what reminder() looks up.
    QHash<QString, Reminder> reminders;
    bool access = true;
    // Access is withdrawn while the reminder is looked up.
    bool loseAccessOnLookup = false;
    bool saveFails = false;
    // Identifiers in the order of successful saves. A reminder saved twice would appear twice,
    // which is how the tests notice a repeated save.
    QStringList saved;
    // Runs at the start of completeReminder(), before saveFails is looked at, so a test can change
    // the disk between the checks and the deletion of the command file.
    std::function<void()> onSave;

    void put(const Reminder &reminder) { reminders.insert(reminder.calendarItemIdentifier, reminder); }

    bool hasFullReminderAccess() const override { return access; }
    // The look-up still returns the reminder when it withdraws access, so the loss shows only if
    // access is asked for again afterwards.
    std::optional<Reminder> reminder(const QString &identifier) override
    {
        if (loseAccessOnLookup)
            access = false;
        if (!reminders.contains(identifier))
            return std::nullopt;
        return reminders.value(identifier);
    }
    // Returns every match, so the caller can tell a unique external identifier from a shared one.
    QList<Reminder> remindersWithExternalIdentifier(const QString &externalIdentifier) override
    {
        QList<Reminder> found;
        for (const Reminder &reminder : std::as_const(reminders)) {
            if (reminder.externalIdentifier == externalIdentifier)
                found.append(reminder);
        }
        return found;
    }
    Result<void, QString> completeReminder(const QString &identifier) override
    {
        if (onSave)
            onSave();
        if (saveFails)
            return talvor::Failure{u"The calendar is read-only"_s};
        reminders[identifier].completed = true;
        saved.append(identifier);
        return {};
    }
};

// An uncompleted reminder in a writable list. The external identifier follows from the identifier:
// R1 gets EXT-R1.
Reminder openReminder(const QString &identifier = u"R1"_s)
{
    return Reminder{identifier, u"EXT-"_s + identifier, false, true, signature};
}

// The row as it looks while the reminder is unchanged: both identifiers and the due signature are
// copied, so a command made from it passes the comparisons.
WidgetTask rowFor(const Reminder &reminder)
{
    WidgetTask task;
    task.id = u"reminder-"_s + reminder.calendarItemIdentifier;
    task.title = u"Call"_s;
    task.isReminder = true;
    task.itemIdentifier = reminder.calendarItemIdentifier;
    task.externalIdentifier = reminder.externalIdentifier;
    task.dueSignature = reminder.dueSignature;
    return task;
}

// A file of pending deletions no other fixture uses.
QString newMarksPath()
{
    static int count = 0;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u"/marks-%1.json"_s.arg(++count);
}

// Members are initialised in the order of declaration, so the clock and the marks path must stand
// before the intake that is built from them.
struct Fixture {
    FakeClock clock{now};
    WidgetSharedStore store{QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + u"/group.test"_s};
    FakeReminders reminders;
    const QString marks = newMarksPath();
    WidgetCommandIntake intake{clock, marks};

    // The fixtures share one store folder, so commands left by an earlier test are removed here.
    // Two fixtures must not be alive at once, or the second would clear the first one's files.
    Fixture() { QDir(store.root()).removeRecursively(); }

    // A positive age lies in the past: 10 means requested ten seconds before now, and -60 a minute
    // ahead of it.
    WidgetCompletion post(const WidgetTask &task, double age = 10)
    {
        return store.writeCompletion(task, now.addingSeconds(-age)).value();
    }
    QList<WidgetCommandIntake::Handled> run()
    {
        // Starts a new run each time, so a command handled in an earlier call is not skipped just
        // for that reason.
        intake.beginRun();
        return intake.takeIn(store, reminders);
    }
    // No value means that the file is gone, as after an applied command. If it exists, it must
    // hold a readable command.
    std::optional<bool> failedFlag(const WidgetCompletion &command) const
    {
        QFile file(store.commandPath(command.id));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return WidgetCompletion::decode(file.readAll())->failed;
    }
};

} // namespace

class TestWidgetCommandIntake : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ageWindow_data()
    {
        QTest::addColumn<double>("age");
        QTest::addColumn<bool>("applied");

        // The window includes its early end and excludes its late one: -60 s passes and -60.001 s
        // does not, while 86,399.999 s passes and 86,400 s does not.
        QTest::newRow("a minute ahead") << -60.0 << true;
        QTest::newRow("just over a minute ahead") << -60.001 << false;
        QTest::newRow("two minutes ahead") << -120.0 << false;
        QTest::newRow("30 s ahead") << -30.0 << true;
        QTest::newRow("just now") << 0.0 << true;
        QTest::newRow("just under a day") << 86'399.999 << true;
        QTest::newRow("a day") << 86'400.0 << false;
        QTest::newRow("25 hours") << 90'000.0 << false;
    }

    void ageWindow()
    {
        // Checks the bare rule first and then the whole intake with the same age, so the two
        // cannot drift apart.
        QFETCH(double, age);
        QFETCH(bool, applied);
        QCOMPARE(WidgetCommandIntake::isWithinAgeWindow(now.addingSeconds(-age), now), applied);

        Fixture fixture;
        fixture.reminders.put(openReminder());
        const WidgetCompletion command = fixture.post(rowFor(openReminder()), age);
        const auto handled = fixture.run();
        QCOMPARE(handled, QList<WidgetCommandIntake::Handled>({{command.id, applied ? Outcome::Completed : Outcome::Refused}}));
        QCOMPARE(fixture.reminders.reminders.value(u"R1"_s).completed, applied);
        QCOMPARE(fixture.failedFlag(command), applied ? std::nullopt : std::optional<bool>(true));
    }

    void aCommandAppliesOnlyWhileNothingChanged_data()
    {
        // Edits the fixture, the row or both before the command is written. The applied and saved
        // columns are separate because a reminder that is already completed counts as applied
        // without a save.
        QTest::addColumn<std::function<void(Fixture &, WidgetTask &)>>("change");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("saved");

        using Change = std::function<void(Fixture &, WidgetTask &)>;
        QTest::newRow("unchanged") << Change([](Fixture &, WidgetTask &) {}) << true << true;
        QTest::newRow("no reminder access") << Change([](Fixture &f, WidgetTask &) { f.reminders.access = false; })
                                            << false << false;
        QTest::newRow("access lost during the look-up")
            << Change([](Fixture &f, WidgetTask &) { f.reminders.loseAccessOnLookup = true; }) << false << false;
        QTest::newRow("reminder gone") << Change([](Fixture &f, WidgetTask &) { f.reminders.reminders.clear(); })
                                       << false << false;
        // No reminder has the identifier old-item, so the look-up falls back to EXT-R1, which
        // matches R1 alone. The save then goes to R1.
        QTest::newRow("found by external identifier") << Change([](Fixture &, WidgetTask &t) {
            t.itemIdentifier = u"old-item"_s;
        }) << true << true;
        // With R1 and R2 both carrying EXT-R1 the fallback is ambiguous, and neither reminder may
        // be completed.
        QTest::newRow("external identifier shared by two") << Change([](Fixture &f, WidgetTask &t) {
            t.itemIdentifier = u"old-item"_s;
            Reminder twin = openReminder(u"R2"_s);
            twin.externalIdentifier = u"EXT-R1"_s;
            f.reminders.put(twin);
        }) << false << false;
        // Finding R1 by its identifier is not enough: the row says EXT-R1 and the reminder now
        // says EXT-other, so they count as different items.
        QTest::newRow("external identifier changed") << Change([](Fixture &f, WidgetTask &) {
            f.reminders.reminders[u"R1"_s].externalIdentifier = u"EXT-other"_s;
        }) << false << false;
        // A missing external identifier only drops that comparison, whereas a missing due
        // signature, further down, refuses the command.
        QTest::newRow("row without external identifier")
            << Change([](Fixture &, WidgetTask &t) { t.externalIdentifier.reset(); }) << true << true;
        QTest::newRow("list read-only") << Change([](Fixture &f, WidgetTask &) {
            f.reminders.reminders[u"R1"_s].listIsWritable = false;
        }) << false << false;
        QTest::newRow("due date moved") << Change([](Fixture &f, WidgetTask &) {
            f.reminders.reminders[u"R1"_s].dueSignature = u"2025:3:15:9:30:_|Europe/Moscow"_s;
        }) << false << false;
        QTest::newRow("row without signature")
            << Change([](Fixture &, WidgetTask &t) { t.dueSignature.reset(); }) << false << false;
        QTest::newRow("already completed") << Change([](Fixture &f, WidgetTask &) {
            f.reminders.reminders[u"R1"_s].completed = true;
        }) << true << false;
        // A completed reminder passes the same checks before its command is deleted.
        QTest::newRow("already completed, due date moved") << Change([](Fixture &f, WidgetTask &) {
            f.reminders.reminders[u"R1"_s].completed = true;
            f.reminders.reminders[u"R1"_s].dueSignature = u"none"_s;
        }) << false << false;
        // The command is dated ten seconds before now, so with the clock moved on by ageLimit it
        // is just past the window. Being completed already does not excuse it.
        QTest::newRow("already completed, a day old") << Change([](Fixture &f, WidgetTask &) {
            f.reminders.reminders[u"R1"_s].completed = true;
            f.clock.advance(WidgetCommandIntake::ageLimit);
        }) << false << false;
        QTest::newRow("save fails") << Change([](Fixture &f, WidgetTask &) { f.reminders.saveFails = true; })
                                    << false << false;
    }

    void aCommandAppliesOnlyWhileNothingChanged()
    {
        QFETCH(std::function<void(Fixture &, WidgetTask &)>, change);
        QFETCH(bool, applied);
        QFETCH(bool, saved);

        Fixture fixture;
        fixture.reminders.put(openReminder());
        WidgetTask row = rowFor(openReminder());
        // Must come before post(), or edits to the row would not reach the command file.
        change(fixture, row);
        const WidgetCompletion command = fixture.post(row);
        QCOMPARE(fixture.run(),
                 QList<WidgetCommandIntake::Handled>({{command.id, applied ? Outcome::Completed : Outcome::Refused}}));
        QCOMPARE(fixture.reminders.saved, saved ? QStringList{u"R1"_s} : QStringList());
        if (applied) {
            QVERIFY(fixture.store.pendingCompletions()->isEmpty());
            return;
        }
        // Marked failed in place, same content otherwise, and never taken up again.
        WidgetCompletion expected = command;
        expected.failed = true;
        QCOMPARE(fixture.store.pendingCompletions().value(), QList<WidgetCompletion>{expected});
        // Removes any cause of refusal that lay with the reminders. run() starts a new run, so it
        // is the failed flag on disk that keeps the command out, not the memory of the earlier
        // run.
        fixture.reminders = FakeReminders();
        fixture.reminders.put(openReminder());
        QVERIFY(fixture.run().isEmpty());
    }

    void doubleTapCompletesOnceAndClearsBoth()
    {
        Fixture fixture;
        fixture.reminders.put(openReminder());
        // The older command, 20 s against 10 s, is expected first in the result. It makes the
        // save; the second finds the reminder completed and is cleared without another.
        const WidgetCompletion first = fixture.post(rowFor(openReminder()), 20);
        const WidgetCompletion second = fixture.post(rowFor(openReminder()), 10);
        QCOMPARE(fixture.run(), QList<WidgetCommandIntake::Handled>(
                                    {{first.id, Outcome::Completed}, {second.id, Outcome::Completed}}));
        QCOMPARE(fixture.reminders.saved, QStringList{u"R1"_s});
        QVERIFY(fixture.store.pendingCompletions()->isEmpty());
    }

    void aRunHandlesEachCommandOnceAndSeesLateOnes()
    {
        Fixture fixture;
        fixture.reminders.put(openReminder(u"R1"_s));
        fixture.reminders.put(openReminder(u"R2"_s));
        const WidgetCompletion first = fixture.post(rowFor(openReminder(u"R1"_s)));
        fixture.intake.beginRun();
        QVERIFY(fixture.intake.hasUnhandledCommands(fixture.store));
        // The save fails, so the file would stay pending if it were not marked.
        fixture.reminders.saveFails = true;
        QCOMPARE(fixture.intake.takeIn(fixture.store, fixture.reminders).size(), 1);
        QVERIFY(!fixture.intake.hasUnhandledCommands(fixture.store));

        // Written while the run reloads the models: the same run takes it in.
        fixture.reminders.saveFails = false;
        // There is no beginRun() before the next takeIn(), so only the late command is reported.
        // The first stays failed although saving would work again.
        const WidgetCompletion late = fixture.post(rowFor(openReminder(u"R2"_s)));
        QVERIFY(fixture.intake.hasUnhandledCommands(fixture.store));
        QCOMPARE(fixture.intake.takeIn(fixture.store, fixture.reminders),
                 QList<WidgetCommandIntake::Handled>({{late.id, Outcome::Completed}}));
        QVERIFY(!fixture.intake.hasUnhandledCommands(fixture.store));
        QCOMPARE(fixture.failedFlag(first), std::optional<bool>(true));
    }

    void aCompletedReminderWhoseFileStaysIsDoneNotFailed()
    {
        Fixture fixture;
        fixture.reminders.put(openReminder());
        const WidgetCompletion command = fixture.post(rowFor(openReminder()));
        const QString path = fixture.store.commandPath(command.id);
        // Kept so that the very same command can be put back later; a pending deletion is tied to
        // the content, not just to the file name.
        const QByteArray content = command.encode();
        // Something takes the file's place while the reminder is saved, so it cannot be deleted.
        fixture.reminders.onSave = [&] {
            // The file has to go first, since a folder cannot be created under a name that is
            // taken. QFile::remove does not delete folders, so the later deletion fails.
            QFile::remove(path);
            QDir().mkdir(path);
        };
        QCOMPARE(fixture.run(), QList<WidgetCommandIntake::Handled>({{command.id, Outcome::Completed}}));
        QCOMPARE(fixture.reminders.saved, QStringList{u"R1"_s});
        QVERIFY(QFileInfo(path).isDir());

        // The file is back as it was, pending; the program restarted, access is gone and the
        // command is old by now, yet the next intake only finishes the deletion instead of
        // failing a done reminder.
        QVERIFY(QDir().rmdir(path));
        QVERIFY(writeFile(path, content));
        fixture.reminders.access = false;
        fixture.clock.advance(2 * 86'400);
        // A new object with the same marks path stands for the restart: it can know of the
        // finished command only from that file.
        WidgetCommandIntake restarted(fixture.clock, fixture.marks);
        restarted.beginRun();
        QCOMPARE(restarted.takeIn(fixture.store, fixture.reminders),
                 QList<WidgetCommandIntake::Handled>({{command.id, Outcome::Completed}}));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(fixture.reminders.saved, QStringList{u"R1"_s});
        QVERIFY(!restarted.pendingDeletionsProblem());

        // Done, the mark is gone: a command of that id written again is checked like any other.
        QVERIFY(writeFile(path, content));
        // Access is still withdrawn and the command is two days old, so without the mark it is
        // refused.
        QCOMPARE(WidgetCommandIntake(fixture.clock, fixture.marks).takeIn(fixture.store, fixture.reminders),
                 QList<WidgetCommandIntake::Handled>({{command.id, Outcome::Refused}}));
    }

    void aPendingDeletionHoldsForThatCommandOnly()
    {
        Fixture fixture;
        fixture.reminders.put(openReminder());
        const WidgetCompletion command = fixture.post(rowFor(openReminder()));
        const QString path = fixture.store.commandPath(command.id);
        fixture.reminders.onSave = [&] {
            QFile::remove(path);
            QDir().mkdir(path);
        };
        QCOMPARE(fixture.run(), QList<WidgetCommandIntake::Handled>({{command.id, Outcome::Completed}}));
        QVERIFY(QDir().rmdir(path));

        // Another request under the same name is no done command: it is checked, and refused.
        WidgetCompletion other = command;
        // Same id, but requested two days earlier and so outside the age window. If the mark
        // matched by id alone, this request would be reported as completed and deleted.
        other.requestedAt = command.requestedAt.addingSeconds(-2 * 86'400);
        QVERIFY(writeFile(path, other.encode()));
        QCOMPARE(WidgetCommandIntake(fixture.clock, fixture.marks).takeIn(fixture.store, fixture.reminders),
                 QList<WidgetCommandIntake::Handled>({{command.id, Outcome::Refused}}));
        QCOMPARE(fixture.failedFlag(command), std::optional<bool>(true));
    }

    // Three ways to be unusable: JSON that breaks off, a version other than the 1 used in the last
    // row, and an entry of the wrong shape.
    void damagedPendingDeletionsAreLeftAsTheyAre_data()
    {
        QTest::addColumn<QByteArray>("marks");
        QTest::newRow("not JSON") << QByteArray("{\"version\":");
        QTest::newRow("newer version") << QByteArray(R"({"commands":{},"version":2})");
        QTest::newRow("damaged entry") << QByteArray(R"({"commands":{"x":"y"},"version":1})");
    }
    void damagedPendingDeletionsAreLeftAsTheyAre()
    {
        QFETCH(QByteArray, marks);
        Fixture fixture;
        QVERIFY(writeFile(fixture.marks, marks));
        // The fixture's own intake was built before the damaged file existed, so a second one is
        // needed. It reports the problem before any run, and the message names the file.
        WidgetCommandIntake intake(fixture.clock, fixture.marks);
        QVERIFY(intake.pendingDeletionsProblem());
        QVERIFY2(intake.pendingDeletionsProblem()->contains(fixture.marks), qPrintable(*intake.pendingDeletionsProblem()));

        // Marks still hold for the run, and the file stays as it was.
        fixture.reminders.put(openReminder());
        const WidgetCompletion command = fixture.post(rowFor(openReminder()));
        const QString path = fixture.store.commandPath(command.id);
        fixture.reminders.onSave = [&] {
            QFile::remove(path);
            QDir().mkdir(path);
        };
        intake.beginRun();
        QCOMPARE(intake.takeIn(fixture.store, fixture.reminders).size(), 1);
        QVERIFY(QDir().rmdir(path));
        QVERIFY(writeFile(path, command.encode()));
        fixture.clock.advance(2 * 86'400);
        // The mark has to outlive the run that made it. At two days old the command would be
        // refused on its own merits, so Completed shows that the mark was kept in memory.
        intake.beginRun();
        QCOMPARE(intake.takeIn(fixture.store, fixture.reminders),
                 QList<WidgetCommandIntake::Handled>({{command.id, Outcome::Completed}}));
        QFile file(fixture.marks);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Writing the new mark would have replaced content the intake could not read, such as that
        // of a newer version, so the bytes must be identical.
        QCOMPARE(file.readAll(), marks);
    }

    void anUnlistableFolderIsNoCommands()
    {
        Fixture fixture;
        QVERIFY(QDir().mkpath(fixture.store.root()));
        // A plain file where the commands folder belongs makes listing impossible. The root is
        // created first because the fixture has just removed it.
        QFile file(fixture.store.commandsFolder());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(fixture.run().isEmpty());
        QVERIFY(!fixture.intake.hasUnhandledCommands(fixture.store));
    }
};

TALVOR_TEST_MAIN(TestWidgetCommandIntake)
#include "tst_widgetcommandintake.moc"
