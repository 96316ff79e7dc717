/*
 * Writes completion commands into the widget folder as files, lets the reload chain process them
 * and checks what became of the file and of the reminder. A command that succeeds leaves no file;
 * one that is refused stays, marked failed. CommandWorld supplies the environment, one open
 * reminder and the row the widget would hold of it, and reads results back from disk rather than
 * from the gateway that made the change. The table-driven commandRun covers when a command is
 * accepted; the other tests cover repeated, interrupted and doubled commands, the snapshot, and a
 * program without an app group.
 */
#include "app/AppEnvironment.h"
#include "app/WidgetRows.h"
#include "planning/item/PlannedItem.h"
#include "platform/bundle/BundleInfo.h"
#include "tests/app/EnvironmentFixture.h"
#include "tests/support/TestMain.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// Each value stands for one change that commandRun makes before the command is processed. A new
// value needs a branch in its switch and a row in commandRun_data with the expected outcome.
enum class Case {
    Open,
    AlreadyCompleted,
    AlreadyCompletedDueMoved,
    RequestedADayAgo,
    RequestedTwoMinutesAhead,
    RequestedHalfAMinuteAhead,
    NoReminderAccess,
    NoItemIdentifier,
    ItemGoneFoundByExternalIdentifier,
    ReminderDeleted,
    OtherExternalIdentifier,
    DueDateMoved,
    ReadOnlyList,
    NamesAnEvent,
};

// The day is fixed and the zone is named, so the result does not depend on the machine:
// berlinToday(18) is 17:00 UTC.
Date berlinToday(int hour, int minute = 0)
{
    return Date::fromDateTime(QDateTime(QDate(2025, 3, 5), QTime(hour, minute), QTimeZone("Europe/Berlin")));
}

// The environment over a tree with one open reminder due today at 18:00, and the row the
// widget shows of it.
struct CommandWorld {
    // Members are initialised in this order, and the references below reach into the fixture, so
    // it has to come first.
    EnvironmentFixture world;
    AppEnvironment &environment = world.environment();
    StoreGateway &storeGateway = environment.storeGateway();
    ReminderPtr reminder;
    WidgetTask row;

    CommandWorld()
    {
        storeGateway.refreshAccess();
        reminder = storeGateway.createReminder(u"Pay rent"_s, std::nullopt, berlinToday(18), QString(), std::nullopt, std::nullopt).value();
        // The row is taken once, while the reminder is due at 18:00. Later changes to the reminder
        // do not reach it, so it acts like a row from an older snapshot.
        row = widgetTask(PlannedItem::reminder(reminder, berlinToday(18), 0));
    }

    // The request time is counted back from the fixture's clock, not the system's. A negative
    // secondsAgo puts it in the future: -120 gives a command requested two minutes ahead.
    WidgetCompletion write(const WidgetTask &task, double secondsAgo = 10)
    {
        const WidgetCompletion command{QUuid::createUuid(), task, world.clock().now().addingSeconds(-secondsAgo), false};
        // QVERIFY returns without a value, so it cannot stand in a function that returns the
        // command; qFatal ends the program instead.
        if (!world.widgetFolder().rewriteCompletion(command))
            qFatal("cannot write a command");
        return command;
    }

    void runCommands() { world.run(environment.reloadChain().processWidgetCommands()); }

    // The command as its file holds it now; none once it was deleted.
    std::optional<WidgetCompletion> stored(const WidgetCompletion &command)
    {
        for (const WidgetCompletion &pending : world.widgetFolder().pendingCompletions().value()) {
            // Compared by the command's own id, since two commands may carry the same row.
            if (pending.id == command.id)
                return pending;
        }
        return std::nullopt;
    }

    // Whether the reminder is completed as a fresh store over the tree reads it.
    bool completedOnDisk()
    {
        EventStore::Options options;
        options.root = world.root();
        options.access = world.shareAccess();
        EventStore fresh(options);
        const auto found = std::dynamic_pointer_cast<Reminder>(fresh.calendarItem(reminder->calendarItemIdentifier()));
        // A reminder that was deleted is not found, the cast gives null and the answer is false,
        // the same as for one still open.
        return found && found->isCompleted();
    }

    // Marks the reminder's list read-only in its calendar.json, as a sync program may.
    void makeListReadOnly()
    {
        QDirIterator files(world.root(), {u"calendar.json"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadWrite))
                qFatal("cannot open calendar.json");
            QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
            // The search meets the calendar.json of other lists too; only the one with the
            // reminder's list identifier is rewritten.
            if (json.value(u"identifier"_s).toString() != reminder->calendar()->identifier)
                continue;
            json.insert(u"readOnly"_s, true);
            // Reading has left the position at the end. The file is emptied and written from
            // offset 0, because bytes of the old text left behind a shorter new one would make the
            // JSON unreadable.
            file.resize(0);
            file.seek(0);
            file.write(QJsonDocument(json).toJson());
        }
    }
};

} // namespace

// The macro has to stand outside every namespace, so it comes after the anonymous one has closed.
Q_DECLARE_METATYPE(Case)

class WidgetCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The second column says both things at once: true means the file is gone and the reminder
    // completed, false that the file stays and is marked failed.
    void commandRun_data()
    {
        QTest::addColumn<Case>("situation");
        QTest::addColumn<bool>("completes");
        QTest::newRow("open reminder") << Case::Open << true;
        QTest::newRow("already completed") << Case::AlreadyCompleted << true;
        // A completed reminder alone does not fail a command, as the row above shows; the moved
        // due date does.
        QTest::newRow("already completed, due date moved since") << Case::AlreadyCompletedDueMoved << false;
        QTest::newRow("requested 25 hours ago") << Case::RequestedADayAgo << false;
        QTest::newRow("requested two minutes ahead") << Case::RequestedTwoMinutesAhead << false;
        // Together with the row above this brackets the tolerance for a request time in the
        // future: 30 s is accepted, 120 s is not.
        QTest::newRow("requested 30 s ahead") << Case::RequestedHalfAMinuteAhead << true;
        QTest::newRow("no reminder access") << Case::NoReminderAccess << false;
        QTest::newRow("no item identifier") << Case::NoItemIdentifier << false;
        QTest::newRow("item gone, one reminder with its external identifier")
            << Case::ItemGoneFoundByExternalIdentifier << true;
        QTest::newRow("reminder deleted") << Case::ReminderDeleted << false;
        QTest::newRow("another external identifier") << Case::OtherExternalIdentifier << false;
        QTest::newRow("due date moved since the snapshot") << Case::DueDateMoved << false;
        QTest::newRow("list read-only") << Case::ReadOnlyList << false;
        QTest::newRow("names an event") << Case::NamesAnEvent << false;
    }

    void commandRun()
    {
        QFETCH(Case, situation);
        QFETCH(bool, completes);

        CommandWorld w;
        WidgetTask task = w.row;
        double secondsAgo = 10;
        switch (situation) {
        case Case::Open:
            break;
        case Case::AlreadyCompleted:
            QVERIFY(w.storeGateway.setReminderCompleted(w.reminder, true));
            break;
        case Case::AlreadyCompletedDueMoved:
            QVERIFY(w.storeGateway.setReminderCompleted(w.reminder, true));
            QVERIFY(w.storeGateway.setReminderDueDate(w.reminder, berlinToday(20)));
            break;
        case Case::RequestedADayAgo:
            secondsAgo = 25 * 3600;
            break;
        case Case::RequestedTwoMinutesAhead:
            secondsAgo = -120;
            break;
        case Case::RequestedHalfAMinuteAhead:
            secondsAgo = -30;
            break;
        case Case::NoReminderAccess:
            QVERIFY(w.world.access().setStatus(EntityType::Reminder, AuthorizationStatus::Denied));
            break;
        case Case::NoItemIdentifier:
            task.itemIdentifier.reset();
            break;
        case Case::ItemGoneFoundByExternalIdentifier:
            // The changed ending makes an identifier that names no item, while the row keeps its
            // external identifier, the one way left to find the reminder.
            task.itemIdentifier = w.reminder->calendarItemIdentifier().chopped(3) + u"xyz"_s;
            break;
        case Case::ReminderDeleted:
            QVERIFY(w.storeGateway.removeReminder(w.reminder));
            break;
        case Case::OtherExternalIdentifier:
            // The item identifier still leads to the reminder, but the two identifiers no longer
            // agree, and the command must then fail.
            task.externalIdentifier = u"someone-else@example.com"_s;
            break;
        case Case::DueDateMoved:
            // The row still carries the due date of 18:00, so it speaks of an occurrence the
            // reminder no longer has.
            QVERIFY(w.storeGateway.setReminderDueDate(w.reminder, berlinToday(19)));
            break;
        case Case::ReadOnlyList:
            w.makeListReadOnly();
            break;
        case Case::NamesAnEvent: {
            const EventPtr event = w.storeGateway.store().newEvent();
            event->setTitle(u"Lunch"_s);
            event->setCalendar(*w.storeGateway.store().defaultCalendar(EntityType::Event));
            event->setStartDate(berlinToday(12));
            event->setEndDate(berlinToday(13));
            QVERIFY(w.storeGateway.saveEvent(event));
            task.itemIdentifier = event->calendarItemIdentifier();
            // Without this the row would still name the reminder by its external identifier, and
            // the case would not be about an event alone.
            task.externalIdentifier.reset();
            break;
        }
        }
        // Written only now, so that the changes the switch made to the row and the age are in the
        // file.
        const WidgetCompletion command = w.write(task, secondsAgo);

        w.runCommands();

        const std::optional<WidgetCompletion> left = w.stored(command);
        if (completes) {
            QVERIFY(!left);
            QVERIFY(w.completedOnDisk());
        } else {
            QVERIFY(left);
            QVERIFY(left->failed);
            // Failing changes the mark only; the row in the file stays as it was requested.
            QCOMPARE(left->task, command.task);
            // In that one case the setup completed the reminder itself, so it reads as completed
            // although the command failed.
            QCOMPARE(w.completedOnDisk(), situation == Case::AlreadyCompletedDueMoved);
        }
        // The processing flag must be down again after a failed command as well as after a
        // successful one.
        QVERIFY(!w.environment.reloadChain().processingWidgetCommands());
    }

    void aFailedCommandIsNeverRetried()
    {
        CommandWorld w;
        const WidgetCompletion command = w.write(w.row, 25 * 3600);
        w.runCommands();
        QVERIFY(w.stored(command)->failed);
        // Back in the window of a day, as a clock set back would make it: still failed, still there.
        w.world.clock().advance(-24 * 3600);
        // The command is now one hour old, 25 less 24, so its age would no longer rule it out;
        // only the failed mark does.
        w.runCommands();
        QVERIFY(w.stored(command)->failed);
        QVERIFY(!w.completedOnDisk());
    }

    void killedBetweenTheSaveAndTheDeletion()
    {
        // The first run completed the reminder and was killed before it deleted the file.
        CommandWorld w;
        const WidgetCompletion command = w.write(w.row);
        QVERIFY(w.storeGateway.setReminderCompleted(w.reminder, true));

        // The next run, in a new process, finds the reminder completed, passes it and deletes
        // the file without marking anything failed.
        AppEnvironment next(w.world.options());
        // The second environment is built from the same options, so it works on the same tree and
        // widget folder, with a store of its own.
        w.world.run(next.reloadChain().processWidgetCommands());
        QVERIFY(!w.stored(command));
        QVERIFY(w.completedOnDisk());
    }

    // Both commands carry the same row under different ids. Whichever is handled second finds the
    // reminder completed with its due date unchanged, which counts as success.
    void aDoubleTapCompletesOnceAndDeletesBoth()
    {
        CommandWorld w;
        const WidgetCompletion first = w.write(w.row, 20);
        const WidgetCompletion second = w.write(w.row, 10);
        w.runCommands();
        QVERIFY(!w.stored(first));
        QVERIFY(!w.stored(second));
        QVERIFY(w.completedOnDisk());
    }

    // No command is waiting here, and the run still has to write a snapshot.
    void everyRunWritesTheSnapshot()
    {
        CommandWorld w;
        w.runCommands();
        const std::optional<WidgetSnapshot> snapshot = w.world.widgetFolder().readSnapshot();
        QVERIFY(snapshot);
        QCOMPARE(snapshot->generatedAt, w.world.clock().now());
        QVERIFY(snapshot->hasAccess);
        const QFileInfo folder(w.world.widgetFolder().root());
        // The mask 0x7077 keeps the bits for owner, group and others and drops 0x0700, Qt's bits
        // for the current user. What remains must be 0x7000: full access for the owner and none
        // for anyone else.
        QCOMPARE(folder.permissions() & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void withoutAnAppGroupNothingIsTouched()
    {
        CommandWorld w;
        const WidgetCompletion command = w.write(w.row);
        QJsonObject dictionary = BundleInfo::main().dictionary();
        dictionary.remove(u"TalvorWidgetAppGroup"_s);
        const BundleInfo bundle(dictionary);
        AppEnvironment::Options options = w.world.options();
        // The options hold a pointer, so the bundle must outlive the environment; being declared
        // earlier, it is destroyed later.
        options.bundle = &bundle;
        AppEnvironment without(options);
        QVERIFY(!without.widgetFolder());

        w.world.run(without.reloadChain().processWidgetCommands());
        w.world.run(without.reloadChain().writeWidgetSnapshot());
        // The file was written through the fixture's own folder beforehand, and it must still be
        // there, unmarked, with no snapshot beside it, after both calls.
        QVERIFY(w.stored(command));
        QVERIFY(!w.stored(command)->failed);
        QVERIFY(!QFile::exists(w.world.widgetFolder().snapshotPath()));
    }
};

TALVOR_TEST_MAIN(WidgetCommandsTest)
#include "tst_widgetcommands.moc"
