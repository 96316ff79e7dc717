/*
 * Builds a whole AppEnvironment over test doubles and checks how its services are joined: models
 * over shared stores, text turned into reminders, events and notes, interface state reported to
 * diagnostics, and work that must end before a quit. Text from a capture, a note or the session
 * bus passes through the environment's parser or model, and the test reads the result from a
 * store, a model or a toast. Tests share a home folder and some process-wide stores, so several
 * clear leftovers or count from what is already there. Those that store reminders or use the bus
 * run the environment's start() first.
 */
#include "localization/Localization.h"
#include "app/AppEnvironment.h"
#include "app/operations/NoteTaskSends.h"
#include "voice/meeting/MeetingTranscriber.h"
#include "core/async/BlockingWait.h"
#include "ai/intake/NoteIntakeBus.h"
#include "planning/store/LocalObjectStore.h"
#include "planning/store/ReminderSchedule.h"
#include "reminders/model/ReminderDraftStore.h"
#include "tests/ai/engine/ScriptedModel.h"
#include "tests/app/EnvironmentFixture.h"
#include "settings/localdata/LocalDataInventory.h"
#include "tests/support/LeftoverFile.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

using namespace talvor;
using namespace Qt::StringLiterals;
using Workspace = Workspace;
using Destination = SettingsDestination;

// QTest keeps data columns in QVariant, which needs these types known to Qt's metatype system.
Q_DECLARE_METATYPE(Workspace)
Q_DECLARE_METATYPE(std::optional<Destination>)

namespace {
// Asks for the environment as soon as it is built. A test that must set the model or change the
// options beforehand uses test::EnvironmentFixture directly instead. The references bind into
// world, so world has to stay the first member.
struct Fixture {
    test::EnvironmentFixture world;
    test::RecordingDiagnostics &diagnostics = world.diagnostics;
    AppEnvironment &environment = world.environment();
};
} // namespace

class AppEnvironmentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void publishesItself()
    {
        {
            // The inner block ends the environment's life; the published pointer must then be null
            // again, or a later reader would follow it to a destroyed object.
            Fixture fixture;
            QCOMPARE(AppEnvironment::current(), &fixture.environment);
        }
        QCOMPARE(AppEnvironment::current(), nullptr);
    }

    void theModelsShareTheEnvironmentsServices()
    {
        Fixture f;
        CalendarViewModel &calendar = f.environment.calendar();
        // Addresses are compared, not contents: a model with a store of its own could hold equal
        // data at first and drift apart with the first write.
        QCOMPARE(&calendar.storeGateway(), &f.environment.storeGateway());
        QCOMPARE(&calendar.scheduleStore(), &f.environment.scheduleStore());
        QCOMPARE(&calendar.settings(), &f.environment.settings());
        QCOMPARE(&f.environment.reminderDrafts(), &ReminderDraftStore::shared());
        QVERIFY(&f.environment.listHeaderFrames() != &f.environment.rowFrames());
        // Construction reads no link file: the links wait for a start.
        QVERIFY(!f.environment.links().hasLoaded());
        QVERIFY(f.environment.recentlyDeleted().allowsWrites());
        QVERIFY(!f.environment.pomodoro().running());
        QVERIFY(!f.environment.toasts().current());
    }

    // The first start makes the notes file with one folder named in the interface language.
    void theNotesModelWorksOverTheNotesInTheDataFolder_data()
    {
        QTest::addColumn<Localization::Language>("language");
        QTest::addColumn<QString>("folder");
        QTest::newRow("English") << Localization::Language::English << QStringLiteral("Notes");
        QTest::newRow("Russian") << Localization::Language::Russian << QStringLiteral("Заметки");
    }

    void theNotesModelWorksOverTheNotesInTheDataFolder()
    {
        QFETCH(Localization::Language, language);
        // Earlier tests may have left notes in the shared home, and with a notes file already
        // there no first folder would be made.
        QDir(test::temporaryHome() + QStringLiteral("/.local/share/Talvor/Notes")).removeRecursively();
        // The language is put back to System before reload() makes the folder, so the name has to
        // follow the language in force while the environment was being built. Resetting it at once
        // also keeps the Russian row from affecting later tests.
        Localization::shared().setLanguage(language);
        Fixture f;
        Localization::shared().setLanguage(Localization::Language::System);
        NotesViewModel &notes = f.environment.notes();
        // Building the model reads nothing: folders appear only after reload().
        QVERIFY(notes.folders().isEmpty());
        waitForTask(notes.reload());
        QVERIFY(!notes.loadError());
        QCOMPARE(notes.folders().size(), 1);
        // QTEST compares with the row's folder column, so the Russian row expects the Russian
        // name.
        QTEST(notes.folders().first().name, "folder");
        QVERIFY(QFileInfo::exists(test::temporaryHome() + QStringLiteral("/.local/share/Talvor/Notes/local-notes-v1.json")));
    }

    // The start-up upkeep looks for the temporary files of writes cut short (a notes save, a
    // model's receipt, a planning journal) in every folder the program writes and every folder
    // below them, by one rule: old enough to belong to no write under way.
    void theStartUpkeepClearsLeftoversInEveryFolderTheProgramWrites()
    {
        Fixture f;
        const std::optional<LocalDataInventory::Locations> locations = LocalDataInventory::defaultLocations();
        QVERIFY(locations);
        const QString data = locations->dataDirectory;
        // The pattern is a dot, the target's name, a dot, 16 hex digits and .tmp. A target that
        // itself starts with a dot therefore gets two: .talvor-model.json becomes
        // ..talvor-model.json.0123456789abcdef.tmp. The paths cover the data, configuration and
        // cache folders, some of them several levels down.
        const QStringList leftovers{
            data + u"/Notes/.local-notes-v1.json.0123456789abcdef.tmp"_s,
            data + u"/Notes/.local-notes-v1.backup.json.00000000ffffffff.tmp"_s,
            data + u"/Models/Staging/GemmaModel-2.0/..talvor-model.json.0123456789abcdef.tmp"_s,
            data + u"/Planning/.mac-journal-v1.json.0123456789abcdef.tmp"_s,
            data + u"/.object-links.json.0123456789abcdef.tmp"_s,
            locations->configDirectory + u"/.defaults.json.0123456789abcdef.tmp"_s,
            locations->cacheDirectory + u"/Some/Deeper/.file.0123456789abcdef.tmp"_s,
        };
        // One file for each way to survive: a matching name that is too young, a .tmp name without
        // the hex digits, and a partial download with another ending.
        const QStringList kept{
            data + u"/Notes/.local-notes-v1.json.fedcba9876543210.tmp"_s, // a save under way
            data + u"/Notes/.local-notes-v1.json.tmp"_s, // not a name the program writes
            data + u"/Models/Staging/GemmaModel-2.0/model.gguf.part"_s,
        };
        for (const QString &path : leftovers + kept) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            // Only the name with fedcba gets the low age of 5. The other two kept files are as old
            // as the leftovers, 120, so their names alone must save them.
            test::leaveTemporaryFile(path, path.contains(u"fedcba"_s) ? 5 : 120);
        }
        waitForTask(f.environment.startMaintenance());
        // Deletions are polled for, and the kept files are checked only after the leftovers are
        // gone. Checked earlier, they could pass merely because the sweep had not reached them.
        for (const QString &path : leftovers)
            QTRY_VERIFY2(!QFileInfo::exists(path), qPrintable(path));
        for (const QString &path : kept) {
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            // Removed by hand, since the upkeep leaves them and the home is shared with later
            // tests.
            QFile::remove(path);
        }
    }

    // Quick capture: the rules without a model, the model's answer when one is installed.
    void captureParsesThroughTheModelWhenOneAnswers_data()
    {
        QTest::addColumn<bool>("modelInstalled");
        QTest::addColumn<QString>("title");
        // The rules take “tomorrow” out of the text as a date and capitalise the rest: “call Anna
        // tomorrow” becomes “Call Anna”.
        QTest::newRow("no model") << false << QStringLiteral("Call Anna");
        QTest::newRow("a model") << true << QStringLiteral("Phone Anna about the budget");
    }
    void captureParsesThroughTheModelWhenOneAnswers()
    {
        QFETCH(bool, modelInstalled);
        QFETCH(QString, title);
        // Declared before world so that it outlives the environment, which is given a pointer to
        // it. It has to be set before environment() is called for the first time.
        test::ScriptedModel model;
        model.available = modelInstalled;
        // The answer is scripted in both rows. Its title differs from what the rules make of the
        // text, so the title alone tells which route was taken.
        model.answers = {QStringLiteral("[{\"kind\":\"reminder\",\"title\":\"Phone Anna about the budget\",\"when\":\"tomorrow\"}]")};
        test::EnvironmentFixture world;
        world.localModel = &model;
        QCoro::Task<QList<CaptureDraft>> parsing =
            world.environment().captureParser().parse(QStringLiteral("call Anna tomorrow"), world.clock().now());
        const QList<CaptureDraft> drafts = waitForTask(parsing);
        QCOMPARE(drafts.size(), 1);
        QCOMPARE(drafts.first().title, title);
        // Without an installed model there must be no request at all, not a request whose answer
        // is dropped.
        QCOMPARE(model.requests.size(), modelInstalled ? 1 : 0);
    }

    void noteAnalysesSummarizeWithTheEnvironmentsModel()
    {
        test::ScriptedModel model;
        model.answers = {QStringLiteral("- The budget is due on Friday")};
        test::EnvironmentFixture world;
        world.localModel = &model;
        NoteAnalysis *analysis = world.environment().noteAnalyses().analysis(
            QStringLiteral("note-1"), QStringLiteral("We talked about the budget. It is due on Friday."));
        // Asking again for the same note and text gives the same object, so a summary under way is
        // not lost when the note is looked up once more.
        QCOMPARE(world.environment().noteAnalyses().analysis(QStringLiteral("note-1"), analysis->text()), analysis);
        analysis->startSummary();
        // startSummary() returns before the model has answered; the end of summarizing() is the
        // sign that the summary can be read.
        QTRY_VERIFY(!analysis->summarizing());
        QVERIFY(analysis->summary().has_value());
        QVERIFY(analysis->summary()->contains(QStringLiteral("due on Friday")));
        QCOMPARE(model.requests.size(), 1);
    }

    // A task found in a note keeps the time written in it, whichever way it leaves the note.
    void foundTasksLeaveTheNoteThroughTheCaptureParser()
    {
        Fixture f;
        AppEnvironment &e = f.environment;
        f.world.run(e.start());
        // The sends are built from the environment's own parser, reminders model and writer, so
        // what they store can be read back through the same environment.
        const NoteTaskSends sends{e.captureParser(), e.reminders(), e.captureWriter(), e.clock()};
        const CivilCalendar &days = e.calendar().calendar();
        // Midnight of the next day plus 36,000 seconds. With the clock anywhere on the 5th this
        // gives the 6th at 10:00, provided the clocks do not change between that midnight and ten.
        const Date tomorrowAtTen = days.startOfNextDay(days.startOfDay(e.clock().now()))->addingSeconds(10 * 3600);

        QVERIFY(waitForTask(sends.toReminders(QStringLiteral("call Anna tomorrow at 10"))));
        const QList<ReminderPtr> reminders = waitForTask(e.storeGateway().allReminders());
        QCOMPARE(reminders.size(), 1);
        QCOMPARE(reminders.first()->title(), QStringLiteral("Call Anna"));
        QVERIFY(reminders.first()->dueDateComponents());
        QCOMPARE(reminders.first()->dueDateComponents()->date(), std::optional(tomorrowAtTen));

        QVERIFY(waitForTask(sends.toCalendar(QStringLiteral("call Anna tomorrow at 10"))));
        // The window opens a second before the expected start, so the event lies inside it
        // whichever way the lower bound is treated.
        const QList<EventPtr> events = e.storeGateway().events(tomorrowAtTen.addingSeconds(-1), tomorrowAtTen.addingSeconds(3600));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first()->title(), QStringLiteral("Call Anna"));
        QCOMPARE(events.first()->startDate(), std::optional(tomorrowAtTen));
        // A task blank but for spaces and tabs makes no event.
        QVERIFY(!waitForTask(sends.toCalendar(QStringLiteral(" \t "))));
        // A day either side of the expected time still holds just the first event, so the blank
        // task left nothing at another hour nearby.
        QCOMPARE(e.storeGateway().events(tomorrowAtTen.addingSeconds(-86400), tomorrowAtTen.addingSeconds(86400)).size(), 1);
    }

    // A dictation left in the program's audio store is offered by the meeting transcriber and
    // becomes a note of the environment's notes.
    void aStoredDictationIsRecoveredIntoTheNotes()
    {
        // The recording is made before the environment exists, as if an earlier run had left it.
        // The store's calls go in order: session, track, audio, transcript, finish.
        AudioRecoveryStore &store = AudioRecoveryStore::shared();
        const auto session = waitForTask(store.beginSession(AudioSessionKind::Dictation, QString(), 1, 1800)).value();
        QVERIFY(waitForTask(store.beginTrack(AudioTrackKind::Microphone, session, 0)));
        QVERIFY(waitForTask(store.appendChunk(QList<float>(16000, 0.1f), AudioTrackKind::Microphone, session)));
        // With the transcript stored beside the audio, the candidate can offer it as pending text,
        // and recovery needs no speech model in this test.
        QVERIFY(waitForTask(store.storeDictationTranscript(session, QStringLiteral("Water the plants"))));
        QVERIFY(waitForTask(store.finishSession(session)));
        test::EnvironmentFixture world;
        AppEnvironment &environment = world.environment();
        MeetingTranscriber &transcriber = environment.meetingTranscriber();
        // A second request must return the same transcriber; a fresh one would know nothing of the
        // candidate or the transcript checked below.
        QCOMPARE(&environment.meetingTranscriber(), &transcriber);
        // The transcriber looks for stored sessions by itself, and the result may come after it is
        // built.
        QTRY_VERIFY(transcriber.recoveryCandidate().has_value());
        QCOMPARE(transcriber.recoveryCandidate()->pendingText, QStringLiteral("Water the plants"));
        waitForTask(transcriber.recoverAndTranscribe());
        QVERIFY(!transcriber.recoveryCandidate());
        // savedNoteID() ties the transcript to the note it was saved as, so the note is read from
        // storage and not from the transcriber's own state.
        const auto note =
            waitForTask(environment.notes().storedDocument(transcriber.transcript().savedNoteID().value())).value();
        QVERIFY(note && note->bodyHTML.contains(QStringLiteral("Water the plants")));
        // Recovery has to clear the session as well, or the same dictation would be offered again
        // and end up as a second note.
        QVERIFY(waitForTask(store.recoverableSessions())->isEmpty());
    }

    // Another program hands over a text on the session bus: it becomes a note titled by the
    // model, and a toast names it.
    void anotherProgramsTextBecomesANote()
    {
        test::ScriptedModel model;
        // The part before the bar becomes the note's title, as the toast below shows.
        model.answers = {QStringLiteral("Budget review | Work")};
        test::EnvironmentFixture world;
        world.localModel = &model;
        AppEnvironment &environment = world.environment();
        // The start takes the intake's name; building the environment asks nothing of the bus.
        QVERIFY(!environment.noteIntakeRegistered());
        world.run(environment.start());
        QVERIFY(environment.noteIntakeRegistered());
        waitForTask(environment.notes().reload());
        // Tests before this one may have left notes in the shared home.
        const qsizetype notesBefore = environment.notes().notes().size();

        // A connection apart from the environment's own, so the call really travels over the bus
        // as it would from another program.
        QDBusConnection other = world.connectOtherProgram(QStringLiteral("other"));
        // Asked without waiting: the intake answers on this thread's event loop.
        const auto ask = [&other](const QString &text) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QString::fromLatin1(NoteIntakeBus::serviceName), QString::fromLatin1(NoteIntakeBus::path),
                QStringLiteral("org.talvor.Talvor.NoteIntake"), QStringLiteral("NewNote"));
            call << text;
            QDBusPendingReply<QString> reply = other.asyncCall(call);
            // An empty string is the intake's sign of success, so a timeout or a bus error gets a
            // text of its own and cannot pass for one.
            if (!QTest::qWaitFor([&reply] { return reply.isFinished(); }) || !reply.isValid())
                return QStringLiteral("(no reply)");
            return reply.value();
        };
        // The reply only says that the text was accepted. The title comes from the model, so the
        // toast is waited for separately.
        QCOMPARE(ask(QStringLiteral("Review the budget with Maya")), QString());
        QTRY_VERIFY(environment.toasts().current().has_value());
        QCOMPARE(environment.toasts().current()->message, QStringLiteral("Note “Budget review” created."));
        QVERIFY(!environment.toasts().current()->isError);
        waitForTask(environment.notes().reload());
        // The count is relative to notesBefore because of the notes other tests may have left.
        QCOMPARE(environment.notes().notes().size(), notesBefore + 1);

        // 2 << 20 is 2,097,152 characters. The refusal is an ordinary reply carrying a reason, not
        // a D-Bus error: ask() would have turned that into “(no reply)”.
        QCOMPARE(ask(QString(2 << 20, u'a')), QStringLiteral("text too large"));
    }

    void restoreDeletedBringsBackTheReminderDeletedLast()
    {
        Fixture f;
        AppEnvironment &environment = f.environment;
        f.world.run(environment.start());
        // With neither date given the reminder lands in the unscheduled list, which the rest of
        // the test watches.
        QCoro::Task<bool> adding =
            environment.reminders().addReminder(QStringLiteral("Call Anna"), std::nullopt, std::nullopt);
        QVERIFY(waitForTask(adding));
        // The task ends when the reminder is stored; the model's list may catch up later, so it is
        // polled here and after the deletion.
        QTRY_COMPARE(environment.reminders().unscheduled().size(), 1);
        QCoro::Task<bool> deleting = environment.deletion().deleteReminder(environment.reminders().unscheduled().first());
        QVERIFY(waitForTask(deleting));
        QTRY_VERIFY(environment.reminders().unscheduled().isEmpty());
        QCOMPARE(environment.recentlyDeleted().items().size(), 1);

        environment.restoreLastDeleted();
        // restoreLastDeleted() gives nothing to wait on, so the returning reminder is polled for.
        QTRY_COMPARE(environment.reminders().unscheduled().size(), 1);
        QCOMPARE(environment.reminders().unscheduled().first()->title(), QStringLiteral("Call Anna"));
        // A restored item must leave the deleted list, or it could be restored a second time.
        QVERIFY(environment.recentlyDeleted().items().isEmpty());
    }

    // Two schedule rows of one reminder (a sync race leaves them) block its writes until the
    // repair keeps the newest, with the planning journal attached as in the program; the
    // other reminders' rows stay as they are.
    void mergingDuplicateScheduleRowsKeepsTheNewest()
    {
        Fixture f;
        AppEnvironment &environment = f.environment;
        f.world.run(environment.start());
        QVERIFY(waitForTask(environment.reminders().addReminder(u"Call Anna"_s, std::nullopt, std::nullopt)));
        QTRY_COMPARE(environment.reminders().unscheduled().size(), 1);
        const QString id = environment.reminders().unscheduled().first()->externalIdentifier();
        // A row of an unrelated reminder, there to show that the repair touches only the ID it is
        // given.
        QVERIFY(environment.reminders().setDuration(900, u"other-reminder"_s));
        const Date now = environment.clock().now();
        // Rows go straight into the store's context, below the model that would normally write
        // them, to get two with one external ID.
        const std::shared_ptr<ObjectContext> context = sharedLocalObjectStore().context;
        // The second row is newer by a minute, 120 seconds against 60, so its 2700 must win. Both
        // get the same creation time, which leaves the update time as the only way to choose.
        for (const auto &[duration, updated] : {std::pair{1800.0, 60.0}, std::pair{2700.0, 120.0}}) {
            const auto row = std::dynamic_pointer_cast<ReminderSchedule>(context->insert(ReminderSchedule::entityName));
            row->setExternalID(id);
            row->setDuration(duration);
            row->setUpdatedAt(now.addingSeconds(updated));
            row->setCreatedAt(now.addingSeconds(-3600));
        }
        QVERIFY(context->save().hasValue());
        // Two rows share the ID, yet it is listed once; the unrelated reminder is not listed.
        QCOMPARE(environment.scheduleStore().duplicateExternalIDs().value(), QStringList{id});
        // While duplicates exist a write is refused, since it could not tell which row to change.
        QVERIFY(!environment.reminders().setDuration(600, id));

        // The interface state is filled by hand so that the merge has an entry to clear.
        environment.interfaceState().setDuplicateScheduleIDs({id});
        environment.mergeDuplicateScheduleMetadata(id);
        // The merge is done when the call returns: the ID is gone from the warnings, and no repair
        // is marked as running.
        QVERIFY(environment.interfaceState().duplicateScheduleIDs().isEmpty());
        QVERIFY(environment.interfaceState().scheduleRepairInFlight().isEmpty());
        QCOMPARE(environment.toasts().current()->message, u"Duplicate metadata merged into one record: 1 removed."_s);
        QCOMPARE(environment.scheduleStore().duplicateExternalIDs().value(), QStringList());
        QCOMPARE(environment.scheduleStore().schedule(id)->duration(), 2700.0);
        QCOMPARE(environment.scheduleStore().durations().value(u"other-reminder"_s), 900.0);
        // Its writes go through again, and the planning pass takes in what was journalled.
        QVERIFY(environment.reminders().setDuration(600, id));
        QCOMPARE(environment.scheduleStore().schedule(id)->duration(), 600.0);
        QVERIFY(environment.planning().bridge());
        waitForTask(environment.planning().syncRound());
        // value_or turns “no issue” into an empty string, so a failure prints the issue's text.
        QCOMPARE(environment.planning().issue().value_or(QString()), QString());
    }

    void todayMovesOnlyTheCalendarsAnchor()
    {
        Fixture f;
        AppEnvironment &environment = f.environment;
        environment.interfaceState().setWorkspace(Workspace::Board);
        // Month mode and the board are set first so that a showToday() that reset the mode or
        // switched the workspace would be caught.
        environment.calendar().setMode(CalendarViewModel::Mode::Month);
        // 90 days back, far enough that the anchor's move to the clock's present moment cannot be
        // missed.
        environment.calendar().setAnchorDate(f.world.clock().now().addingSeconds(-90 * 86'400));
        environment.showToday();
        QCOMPARE(environment.calendar().anchorDate(), f.world.clock().now());
        QCOMPARE(environment.calendar().mode(), CalendarViewModel::Mode::Month);
        QCOMPARE(environment.interfaceState().workspace(), Workspace::Board);
    }

    void theListOrderComesFromThePreferences()
    {
        test::EnvironmentFixture world;
        AppEnvironment::Options options = world.options();
        // The preference must be in place before the environment is built from these options. “b”
        // before “a” is not alphabetical, so a sorted default would fail.
        QVERIFY(options.defaults->set(ListIconStore::orderKey, DefaultsValue(QStringList{QStringLiteral("b"), QStringLiteral("a")})));
        AppEnvironment environment(options);
        QCOMPARE(environment.listIcons().order(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));
    }

    // The people file is written in the background; a quit while that write runs waits for it.
    void theQuitWaitsForThePeopleWrite()
    {
        test::EnvironmentFixture world;
        AppEnvironment::Options options = world.options();
        // Declared before the environment, so the folder is deleted only after the environment
        // that writes into it is gone.
        QTemporaryDir folder;
        const QString path = folder.filePath(u"contact-graph.json"_s);
        options.peopleStore.customFileURL = path;
        // Wraps the real durable write in a delay, so the file still ends up on disk but later
        // than the quit is asked for.
        options.peopleStore.write = [](const QByteArray &bytes, const QString &target) {
            // A slow disk: the event loop is long gone before the write ends.
            QThread::msleep(300);
            return RecoverableJSONFile::writeDurably(bytes, target);
        };
        AppEnvironment environment(options);
        environment.people().reload();
        PersonNode person;
        person.id = u"ann"_s;
        QVERIFY(environment.people().upsertPerson(person));
        // The zero timer fires once exec() is running and ends the loop while the writer is still
        // asleep. By the time exec() returns the write must be over, so the checks below do not
        // poll.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        QCoreApplication::exec();
        QVERIFY(!environment.peopleStore().writePending());
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The quotes are part of the search, so it finds the ID as a JSON string and not as a
        // piece of another word.
        QVERIFY(file.readAll().contains("\"ann\""));
    }

    void calendarErrorsAreShownAsErrorToasts()
    {
        Fixture f;
        QSignalSpy shown(&f.environment.toasts(), &ToastCenter::currentChanged);
        f.environment.calendar().presentSaveError(QStringLiteral("disk full"));
        // The toast is up as soon as presentSaveError() returns, and the one signal shows it was
        // not set twice.
        QCOMPARE(shown.size(), 1);
        const std::optional<ToastCenter::Toast> toast = f.environment.toasts().current();
        QVERIFY(toast);
        QVERIFY(toast->isError);
        QVERIFY(toast->message.contains(QStringLiteral("disk full")));
    }

    void workspaceChangesReportTheScreen()
    {
        Fixture f;
        f.diagnostics.ran();
        QSignalSpy changes(&f.environment.interfaceState(), &InterfaceState::workspaceChanged);

        // The calendar is already the current workspace, so setting it again neither signals nor
        // reports a screen.
        f.environment.interfaceState().setWorkspace(Workspace::Calendar);
        QCOMPARE(changes.size(), 0);
        QCOMPARE(f.diagnostics.ran(), QStringList());

        // Workspaces and screen names are not one to one: Meetings is reported as notes and
        // CalendarAlternate as calendar. The four changes still give four reports.
        f.environment.interfaceState().setWorkspace(Workspace::Meetings);
        f.environment.interfaceState().setWorkspace(Workspace::CalendarAlternate);
        f.environment.interfaceState().setWorkspace(Workspace::People);
        f.environment.interfaceState().setWorkspace(Workspace::Board);
        QCOMPARE(changes.size(), 4);
        QCOMPARE(f.diagnostics.ran(),
                 (QStringList{QStringLiteral("screen notes"), QStringLiteral("screen calendar"),
                              QStringLiteral("screen people"), QStringLiteral("screen board")}));
    }

    void settingsWindowIsTheScreenWhileOpen()
    {
        Fixture f;
        f.environment.interfaceState().setWorkspace(Workspace::Calendar);
        f.environment.interfaceState().openSettings();
        // While the settings are open they count as the screen, so this change reports “screen
        // settings” a second time. Closing them then reports the workspace underneath, by now the
        // notes.
        f.environment.interfaceState().setWorkspace(Workspace::Notes);
        f.environment.interfaceState().setSettingsShown(false);
        QCOMPARE(f.diagnostics.ran(),
                 (QStringList{QStringLiteral("screen settings"), QStringLiteral("screen settings"), QStringLiteral("screen notes")}));
    }

    void openSettings_data()
    {
        QTest::addColumn<bool>("alreadyOpen");
        QTest::addColumn<std::optional<Destination>>("destination");
        QTest::addColumn<Destination>("pane");
        QTest::addColumn<QStringList>("reported");
        QTest::addColumn<int>("paneChanges");

        const QStringList settings{QStringLiteral("screen settings")};
        // With no pane asked for, the one chosen last stays: the test sets Trash beforehand, so
        // Trash it is.
        QTest::newRow("closed, no pane") << false << std::optional<Destination>() << Destination::Trash << settings << 0;
        QTest::newRow("closed, other pane") << false << std::optional(Destination::AiModels) << Destination::AiModels << settings << 1;
        // An open settings window is already the reported screen, so moving to another pane
        // changes the pane but reports nothing.
        QTest::newRow("open, other pane") << true << std::optional(Destination::Planning) << Destination::Planning << QStringList() << 1;
        QTest::newRow("open, same pane") << true << std::optional(Destination::Trash) << Destination::Trash << QStringList() << 0;
    }

    void openSettings()
    {
        QFETCH(bool, alreadyOpen);
        QFETCH(std::optional<Destination>, destination);
        QFETCH(Destination, pane);
        QFETCH(QStringList, reported);
        QFETCH(int, paneChanges);

        Fixture f;
        f.environment.interfaceState().setSettingsDestination(Destination::Trash);
        if (alreadyOpen)
            f.environment.interfaceState().openSettings();
        // Drops the report of the first opening, so that the list below holds only what the call
        // under test adds.
        f.diagnostics.ran();
        const int requestsBefore = f.environment.interfaceState().settingsPresentationRequest();
        QSignalSpy paneSpy(&f.environment.interfaceState(), &InterfaceState::settingsDestinationChanged);
        QSignalSpy requests(&f.environment.interfaceState(), &InterfaceState::settingsPresentationRequestChanged);

        f.environment.interfaceState().openSettings(destination);

        QVERIFY(f.environment.interfaceState().settingsShown());
        QCOMPARE(f.environment.interfaceState().settingsDestination(), pane);
        QCOMPARE(paneSpy.size(), paneChanges);
        QCOMPARE(f.diagnostics.ran(), reported);
        // The request counter rises by one even when the window is open on the very pane asked
        // for. Observers thus learn of a repeated request that changes nothing else.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(f.environment.interfaceState().settingsPresentationRequest(), requestsBefore + 1);
    }

    // Notes and Meetings have a search field of their own to focus; in the other workspaces listed
    // the search goes to the quick panel.
    void focusSearch_data()
    {
        QTest::addColumn<Workspace>("workspace");
        QTest::addColumn<bool>("focusesNotes");
        QTest::newRow("calendar") << Workspace::Calendar << false;
        QTest::newRow("notes") << Workspace::Notes << true;
        QTest::newRow("meetings") << Workspace::Meetings << true;
        QTest::newRow("people") << Workspace::People << false;
        QTest::newRow("board") << Workspace::Board << false;
    }

    void focusSearch()
    {
        QFETCH(Workspace, workspace);
        QFETCH(bool, focusesNotes);
        Fixture f;
        f.environment.interfaceState().setWorkspace(workspace);
        f.environment.interfaceState().focusSearch();
        // The tick is a counter, so a second request for focus can be told from the first. It
        // stays at 0 where the quick panel takes the search.
        QCOMPARE(f.environment.interfaceState().noteSearchFocusTick(), focusesNotes ? 1 : 0);
        if (focusesNotes)
            QVERIFY(!f.environment.interfaceState().capture());
        else
            QCOMPARE(f.environment.interfaceState().capture(), std::optional(CaptureRequest{QuickPanelMode::Search, false}));
    }

    void equalCaptureRequestDoesNotNotify()
    {
        Fixture f;
        QSignalSpy spy(&f.environment.interfaceState(), &InterfaceState::captureChanged);
        f.environment.interfaceState().openQuickPanel(QuickPanelMode::Add);
        // The same request again: the value does not change, so captureChanged stays at one
        // emission.
        f.environment.interfaceState().openQuickPanel(QuickPanelMode::Add);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(f.environment.interfaceState().capture(), std::optional(CaptureRequest{QuickPanelMode::Add, true}));
        // From the calendar, focusSearch() puts a Search request in place of the Add one. The
        // value differs, so this time the signal comes.
        f.environment.interfaceState().focusSearch();
        QCOMPARE(spy.size(), 2);
    }

    void settingsDestinationRawValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<Destination>>("destination");
        QTest::newRow("trash") << QStringLiteral("trash") << std::optional(Destination::Trash);
        QTest::newRow("aiModels") << QStringLiteral("aiModels") << std::optional(Destination::AiModels);
        // Matching is case-sensitive, and unknown or empty text gives no destination instead of a
        // default one.
        QTest::newRow("capitalised") << QStringLiteral("Trash") << std::optional<Destination>();
        QTest::newRow("empty") << QString() << std::optional<Destination>();
    }

    void settingsDestinationRawValues()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<Destination>, destination);
        QCOMPARE(settingsDestinationFromRawValue(raw), destination);
        // Known names must also survive the way back: “trash” becomes Trash, and Trash becomes
        // “trash” again.
        if (destination)
            QCOMPARE(rawValue(*destination), raw);
    }
};

TALVOR_TEST_MAIN(AppEnvironmentTest)
#include "tst_appenvironment.moc"
