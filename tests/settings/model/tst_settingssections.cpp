/*
 * Checks the models behind the settings sections without opening a window: local data deletion,
 * launch at login, the pickers, working hours, the default calendar and the order of reminder
 * lists. The cases build their own fixtures on temporary folders, act through the model's calls
 * and read back its state, the defaults store or the disk. Deletion follows a fixed order: refresh
 * lists and ticks the entries, askToDelete opens the confirmation, and confirmDeletion returns the
 * task that does the work. The autostart cases write under the temporary home and remove what they
 * put there.
 */
#include "core/async/BlockingWait.h"
#include "localization/Localization.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/autostart/AutostartEntry.h"
#include "preferences/AppSettings.h"
#include "settings/model/DefaultCalendarChoice.h"
#include "settings/model/GeneralPreferences.h"
#include "settings/model/LocalDataSection.h"
#include "settings/model/ReminderListOrdering.h"
#include "settings/model/WorkingHoursRules.h"
#include "tests/support/RecordingDiagnostics.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace talvor;
using namespace Qt::StringLiterals;
using Kind = LocalDataInventory::Kind;

namespace {

// Members are built in the order written: the store needs the folder's path, and AppSettings takes
// the store and the diagnostics. Moving settings up would hand it objects that do not exist yet.
struct Preferences {
    QTemporaryDir root;
    UserDefaults defaults{root.filePath(u"defaults.json"_s)};
    test::RecordingDiagnostics diagnostics;
    AppSettings settings{defaults, diagnostics};
};

// A data folder of the test's own with the section over it.
struct LocalData {
    // Declared first and so destroyed last: the folder leaves the disk only after the section over
    // it is gone.
    QTemporaryDir root;
    // The function given to the section copies this anew on each call, so a test may change it
    // after construction.
    LocalDataInventory::Locations locations;
    // The answer of the pretended credential erasure, read when the erasure runs, so a test can
    // set it after the constructor.
    bool credentialsErased = true;
    std::unique_ptr<LocalDataSection> section;

    // Without an argument the section gets no launch result. Both lambdas capture this, so the
    // object must stay where it was built; after a move they would still read the old address.
    explicit LocalData(std::optional<LocalDataInventory::EraseResult> launch = {})
    {
        locations.dataDirectory = root.filePath(u"data"_s);
        // One folder plays both parts, so a file made by write lies under either directory.
        locations.coreDataDirectory = locations.dataDirectory;
        locations.configDirectory = root.filePath(u"config"_s);
        locations.cacheDirectory = root.filePath(u"cache"_s);
        // There is no co_await here, so the answer comes without a turn of the event loop. The
        // case about the slow secret service puts a sleeping coroutine in its place.
        locations.eraseCredentials = [this]() -> QCoro::Task<bool> { co_return credentialsErased; };
        // Built last, when the directories are filled in, so the section finds complete locations
        // even if it asks at once.
        section = std::make_unique<LocalDataSection>([this] { return std::optional(locations); }, launch);
    }

    // The name is relative to the data folder and may hold subfolders. Only the size matters, so
    // the content is one repeated letter: a size of 500 becomes the "500 bytes" of the
    // confirmation line. A failed QVERIFY leaves this helper only, and the calling case runs on.
    void write(const QString &name, qint64 size)
    {
        const QString path = QDir(locations.dataDirectory).filePath(name);
        // Creates the missing parents, the data folder included, since the constructor only names
        // it: Notes/local-notes-v1.json needs both data and data/Notes.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The bytes are flushed when file is destroyed on return, before the section measures
        // them.
        file.write(QByteArray(size, 'x'));
    }

    // Keeps the order of the entries, so comparing the result checks the order of the list as well
    // as its content.
    QList<Kind> kinds() const
    {
        QList<Kind> kinds;
        for (const LocalDataInventory::Entry &entry : section->entries())
            kinds.append(entry.kind);
        return kinds;
    }
};

// Also stands in for reminder lists, although it allows events only: the ordering cases depend on
// the identifier and the title. Passing false for writable makes a calendar that the default
// calendar menu leaves out.
StoreCalendar calendar(const QString &id, const QString &title, bool writable = true)
{
    StoreCalendar calendar;
    calendar.identifier = id;
    calendar.title = title;
    calendar.color = CalendarColor{0xFF0000};
    calendar.allowedEntityTypes = entityTypeBit(EntityType::Event);
    calendar.allowsContentModifications = writable;
    return calendar;
}

} // namespace

// Qt Test runs the private slots in the order written; a slot ending in _data fills the table for
// its namesake, which then runs once per row. The class has no fields, so cases pass nothing to
// each other through it.
class SettingsSectionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFirstShowTicksTheUsersRecordsOnly()
    {
        LocalData data;
        data.write(u"object-links.json"_s, 50);
        data.write(u"Notes/local-notes-v1.json"_s, 500);
        data.write(u"Models/weights.bin"_s, 9000);
        QCOMPARE(data.section->refreshTitle(), u"Show"_s);
        data.section->refresh();
        // The order is the section's own: the links were written first, yet the notes lead.
        // Credentials are listed although no file was written for them.
        QCOMPARE(data.kinds(), (QList<Kind>{Kind::Notes, Kind::Links, Kind::Models, Kind::Credentials}));
        QVERIFY(data.section->isSelected(Kind::Notes));
        QVERIFY(data.section->isSelected(Kind::Links));
        QVERIFY(!data.section->isSelected(Kind::Models));
        QVERIFY(!data.section->isSelected(Kind::Credentials));
        QCOMPARE(data.section->selectionText(), u"Selected sections: 2"_s);
        QCOMPARE(data.section->refreshTitle(), u"Refresh"_s);
        // The last entry is the credentials one. It has no size to show, so its text is empty and
        // not a zero.
        QCOMPARE(LocalDataSection::sizeText(data.section->entries().last()), QString());
    }

    void confirmingFileSectionsSchedulesThemForTheNextLaunch()
    {
        LocalData data;
        data.write(u"object-links.json"_s, 50);
        data.write(u"Notes/local-notes-v1.json"_s, 500);
        data.section->refresh();
        // The refresh has ticked both sections, and askToDelete works from those ticks; before a
        // refresh there would be nothing to ask about.
        data.section->askToDelete();
        QVERIFY(data.section->confirmationShown());
        // Lines follow the order of the entries and carry the sizes given to write, 500 and 50.
        QCOMPARE(data.section->confirmationLines(), (QStringList{u"• Talvor notes · 500 bytes"_s, u"• Object links · 50 bytes"_s}));
        // Runs the task to its end, so the result read below is complete.
        waitForTask(data.section->confirmDeletion());
        QVERIFY(!data.section->confirmationShown());
        QCOMPARE(data.section->resultLine(), u"Sections scheduled: 2"_s);
        // Scheduled files need a restart to be erased, unlike passwords, which are dealt with
        // during the call.
        QVERIFY(data.section->result()->restartRequired);
        // Still listed: the files go only at the next launch; nothing is ticked any more.
        QCOMPARE(data.kinds(), (QList<Kind>{Kind::Notes, Kind::Links, Kind::Credentials}));
        QCOMPARE(data.section->selectedCount(), 0);
        // A refresh clears the outcome and ticks again.
        data.section->refresh();
        QVERIFY(!data.section->result());
        QCOMPARE(data.section->selectedCount(), 2);
    }

    void thePasswordsAloneGoAtOnce_data()
    {
        QTest::addColumn<bool>("erased");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("failures");
        // No file section is ticked, so the scheduled count stays 0 and the erased passwords make
        // up the "deleted now" part.
        QTest::newRow("erased") << true << u"Sections scheduled: 0 · deleted now: 1"_s << QStringList();
        // A refusal drops the "deleted now" part altogether instead of showing 0, and the
        // section's title appears as the one failure line.
        QTest::newRow("refused") << false << u"Sections scheduled: 0"_s << QStringList{u"Invitation account passwords"_s};
    }
    void thePasswordsAloneGoAtOnce()
    {
        QFETCH(bool, erased);
        QFETCH(QString, line);
        QFETCH(QStringList, failures);
        LocalData data;
        data.credentialsErased = erased;
        data.write(u"object-links.json"_s, 50);
        data.section->refresh();
        // The refresh ticked the links by itself. Unticking them empties the selection, and with
        // nothing selected askToDelete must open no confirmation.
        data.section->setSelected(Kind::Links, false);
        QCOMPARE(data.section->selectedCount(), 0);
        data.section->askToDelete();
        QVERIFY(!data.section->confirmationShown());
        data.section->setSelected(Kind::Credentials, true);
        data.section->askToDelete();
        waitForTask(data.section->confirmDeletion());
        QCOMPARE(data.section->resultLine(), line);
        QCOMPARE(data.section->result()->failureLines(), failures);
        // Holds for the refused row too: no file waits for a launch, so a restart would change
        // nothing.
        QVERIFY(!data.section->result()->restartRequired);
    }

    // The secret service answers after the window closed: the deletion still ends.
    void aDeletionWaitingForTheSecretServiceOutlivesTheSection()
    {
        LocalData data;
        // The coroutine writes here through a reference after its sleep, so this variable must
        // live until then; QTRY_VERIFY below keeps the test from returning earlier.
        bool answered = false;
        // Replacing the function now still takes effect, because the section asks for the
        // locations when it needs them.
        data.locations.eraseCredentials = [&answered]() -> QCoro::Task<bool> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
            answered = true;
            co_return true;
        };
        data.write(u"object-links.json"_s, 50);
        data.section->refresh();
        // The links are already ticked by the refresh, so this deletion has a file part to
        // schedule and a password part that is slow to answer.
        data.section->setSelected(Kind::Credentials, true);
        data.section->askToDelete();
        // The task is deliberately not awaited. It starts at once and stops at the 30 ms sleep,
        // which leaves the section in the middle of a deletion for the checks below.
        std::ignore = data.section->confirmDeletion();
        QVERIFY(data.section->isDeleting());
        QVERIFY(!data.section->confirmationShown());
        // A second confirmation cannot start while one runs.
        data.section->askToDelete();
        QVERIFY(!data.section->confirmationShown());
        // Destroys the section while its deletion is still suspended.
        data.section.reset();
        // Turns the event loop until the sleep ends; a plain QVERIFY would check before the timer
        // could fire.
        QTRY_VERIFY(answered);
        // The record for the ticked links is in the data folder, so their part of the deletion was
        // kept although the section is gone.
        QVERIFY(QFileInfo::exists(QDir(data.locations.dataDirectory).filePath(u".pending-local-data-erasure.json"_s)));
    }

    void aLaunchThatFailedIsShownUntilTheInventoryIsBuilt()
    {
        LocalDataInventory::EraseResult launch;
        launch.erasedKinds = {Kind::Links};
        // The title of the kind and the detail are joined into the failure line: Quarantine with
        // "busy" reads "Quarantined damaged files: busy".
        launch.failures = {{LocalDataInventory::EraseFailure::Reason::Removal, Kind::Quarantine, u"busy"_s}};
        LocalData data(launch);
        QVERIFY(data.section->resultIsFromLaunch());
        // The count covers the erased kinds only, here Links; the failed quarantine is not part of
        // the 1.
        QCOMPARE(data.section->resultLine(), u"Sections deleted at launch: 1"_s);
        QCOMPARE(data.section->result()->failureLines(), QStringList{u"Quarantined damaged files: busy"_s});
        data.section->refresh();
        QVERIFY(!data.section->result());

        // A launch that went well leaves nothing to show.
        LocalDataInventory::EraseResult clean;
        clean.erasedKinds = {Kind::Links};
        // One erased kind and no failure: the section drops such a launch result instead of
        // announcing it.
        QVERIFY(!LocalData(clean).section->result());
    }

    void launchAtLoginWritesTheDesktopsAutostartEntry()
    {
        Preferences preferences;
        // The space in the path is intended: it forces the quotes that the Exec check below looks
        // for.
        AutostartEntry entry(u"/opt/Talvor Apps/talvor"_s);
        QCOMPARE(entry.path(), test::temporaryHome() + u"/.config/autostart/talvor.desktop"_s);
        GeneralPreferences general(Localization::shared(), preferences.settings, entry);
        // Relies on no entry being left under the temporary home by an earlier case.
        QVERIFY(!general.launchAtLogin());
        QSignalSpy changed(&general, &GeneralPreferences::changed);

        general.setLaunchAtLogin(true);
        QVERIFY(general.launchAtLogin());
        QCOMPARE(changed.size(), 1);
        QFile file(entry.path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The line break straight after the closing quote shows that no argument follows the
        // program.
        QVERIFY(file.readAll().contains("Exec=\"/opt/Talvor Apps/talvor\"\n"));
        // A new section reads what the desktop has.
        QVERIFY(GeneralPreferences(Localization::shared(), preferences.settings, entry).launchAtLogin());

        general.setLaunchAtLogin(false);
        QVERIFY(!general.launchAtLogin());
        // Switching off deletes the file; it does not leave one marked as hidden.
        QVERIFY(!QFileInfo::exists(entry.path()));
    }

    void aFailedChangeShowsWhatTheDesktopHas()
    {
        Preferences preferences;
        AutostartEntry entry(u"/usr/bin/talvor"_s);
        // The autostart folder's name taken by a file: the entry cannot be written.
        const QString folder = QFileInfo(entry.path()).absolutePath();
        // Clears whatever an earlier case left, since a file cannot take the name while a folder
        // has it.
        QDir(folder).removeRecursively();
        // The parent has to exist, or opening the blocker would fail for the wrong reason.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        GeneralPreferences general(Localization::shared(), preferences.settings, entry);
        QSignalSpy changed(&general, &GeneralPreferences::changed);
        general.setLaunchAtLogin(true);
        QVERIFY(!general.launchAtLogin());
        // The signal comes even though the value is still off, so a view whose switch was just
        // turned on learns that it must go back.
        QCOMPARE(changed.size(), 1);
        // The next case writes its entry into a folder of this very name, so the blocking file has
        // to go.
        QVERIFY(QFile::remove(folder));
    }

    void anEntrySwitchedOffOnTheDesktopReadsAsOff_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("enabled");
        // An entry counts as on unless a key says otherwise. Hidden=true or
        // X-GNOME-Autostart-enabled=false turns it off, but only inside the [Desktop Entry] group,
        // so the same Hidden line under an action in the last row changes nothing.
        QTest::newRow("plain") << QByteArray("[Desktop Entry]\nExec=talvor\n") << true;
        QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nHidden=true\n") << false;
        QTest::newRow("switched off") << QByteArray("[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("another group") << QByteArray("[Desktop Entry]\n[Desktop Action x]\nHidden=true\n") << true;
    }
    void anEntrySwitchedOffOnTheDesktopReadsAsOff()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, enabled);
        AutostartEntry entry(u"talvor"_s);
        // Written past AutostartEntry, the way a desktop's own settings would change the file.
        QVERIFY(writeFileDurably(entry.path(), content));
        QCOMPARE(entry.isEnabled(), enabled);
        // Takes the file away again, so that no row or later case starts from this content.
        QVERIFY(entry.disable());
    }

    void execArgumentsAreQuotedForTheDesktop_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << u"/usr/bin/talvor"_s << u"/usr/bin/talvor"_s;
        QTest::newRow("space") << u"/a b/talvor"_s << u"\"/a b/talvor\""_s;
        // Without the C++ escapes the expected text is "/a\\$\\"/t" with its outer quotes. Two
        // backslashes stand before the dollar and before the inner quote because the value is
        // unescaped twice: as a string of the desktop file, then as a quoted argument.
        QTest::newRow("dollar and quote") << u"/a$\"/t"_s << u"\"/a\\\\$\\\\\"/t\""_s;
        // A single percent sign would start a field code such as %f, so it is doubled. It needs no
        // quotes.
        QTest::newRow("percent") << u"/100%/t"_s << u"/100%%/t"_s;
    }
    void execArgumentsAreQuotedForTheDesktop()
    {
        QFETCH(QString, argument);
        QFETCH(QString, exec);
        QCOMPARE(AutostartEntry::execArgument(argument), exec);
    }

    void thePickersWriteThroughToTheirOwners()
    {
        Preferences preferences;
        AutostartEntry entry(u"talvor"_s);
        GeneralPreferences general(Localization::shared(), preferences.settings, entry);
        QCOMPARE(general.themeOptions().size(), 3);
        QCOMPARE(general.dictationOptions().first().title, u"Auto"_s);
        // Languages are titled in their own tongue, and the automatic choice stays ahead of them.
        QCOMPARE(general.dictationOptions()[1].title, u"Русский"_s);
        QCOMPARE(general.languageOptions().size(), 7);
        general.setTheme(AppSettings::Theme::Light);
        QCOMPARE(preferences.settings.theme(), AppSettings::Theme::Light);
        general.setDictationLanguage(AppSettings::DictationLanguage::De);
        // Read from the store and not from AppSettings, to pin the code that is saved: "de" for
        // the value De.
        QCOMPARE(preferences.defaults.string(u"dictationLanguage"_s), u"de"_s);
    }

    void theDurationSliderStoresWholeSteps_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<qint64>("stored");
        QTest::newRow("a step") << 60.0 << qint64(60);
        // The step is 15 minutes: 52 / 15 is about 3.47, which rounds to 3 steps, or 45.
        QTest::newRow("below half") << 52.0 << qint64(45);
        // 22.5 / 15 is exactly 1.5 and goes up to 2 steps, or 30.
        QTest::newRow("halfway goes up") << 22.5 << qint64(30);
        QTest::newRow("the longest") << 240.0 << qint64(240);
    }
    void theDurationSliderStoresWholeSteps()
    {
        QFETCH(double, value);
        QFETCH(qint64, stored);
        QCOMPARE(WorkingHoursRules::steppedDuration(value), stored);
    }

    void theHoursKeepTheStartBeforeTheEnd_data()
    {
        // Tells which end is being changed: true calls startHour, false calls endHour. The column
        // "other" is the opposite end, which stays as it is.
        QTest::addColumn<bool>("start");
        QTest::addColumn<qint64>("choice");
        QTest::addColumn<qint64>("other");
        QTest::addColumn<qint64>("stored");
        // The chosen end gives way to keep at least one hour between the two: a start of 20
        // against an end of 18 becomes 18 - 1 = 17.
        QTest::newRow("start after the end") << true << qint64(20) << qint64(18) << qint64(17);
        QTest::newRow("start at the end") << true << qint64(18) << qint64(18) << qint64(17);
        QTest::newRow("start before the end") << true << qint64(8) << qint64(18) << qint64(8);
        // The mirror case: an end of 8 against a start of 9 becomes 9 + 1 = 10.
        QTest::newRow("end before the start") << false << qint64(8) << qint64(9) << qint64(10);
        QTest::newRow("end at the start") << false << qint64(9) << qint64(9) << qint64(10);
        // 24 is a valid end, one hour after the latest start of 23, and is labelled 24:00 and not
        // 00:00.
        QTest::newRow("midnight") << false << qint64(24) << qint64(23) << qint64(24);
    }
    void theHoursKeepTheStartBeforeTheEnd()
    {
        QFETCH(bool, start);
        QFETCH(qint64, choice);
        QFETCH(qint64, other);
        QFETCH(qint64, stored);
        QCOMPARE(start ? WorkingHoursRules::startHour(choice, other) : WorkingHoursRules::endHour(choice, other), stored);
        QCOMPARE(WorkingHoursRules::hourLabel(7), u"07:00"_s);
        QCOMPARE(WorkingHoursRules::hourLabel(24), u"24:00"_s);
    }

    void theDefaultCalendarMenuOffersWritableCalendarsByIdentifier()
    {
        Preferences preferences;
        DefaultCalendarChoice choice(preferences.settings,
                                     {calendar(u"A"_s, u"Work"_s), calendar(u"B"_s, u"Work"_s), calendar(u"C"_s, u"Feed"_s, false)});
        // The system default plus the two writable calendars; the read-only feed is left out.
        QCOMPARE(choice.options().size(), 3);
        QCOMPARE(choice.options()[0].title, u"System default"_s);
        QCOMPARE(choice.currentIndex(), 0);
        // The index counts the menu's rows, where 0 is the system default, so 2 means B. Both
        // calendars are called Work, so only the identifier can tell which one was stored.
        choice.choose(2);
        QCOMPARE(preferences.defaults.string(u"defaultEventCalendarID"_s), u"B"_s);
        QCOMPARE(choice.currentIndex(), 2);
        choice.choose(0);
        // Going back to the default removes the key instead of storing an empty choice.
        QVERIFY(!preferences.defaults.contains(u"defaultEventCalendarID"_s));

        // A stored calendar that is gone shows no choice and stays stored.
        preferences.settings.setDefaultEventCalendarID(u"gone"_s);
        DefaultCalendarChoice later(preferences.settings, {calendar(u"A"_s, u"Work"_s)});
        // -1 keeps a lost calendar apart from index 0, which would claim that the system default
        // was chosen.
        QCOMPARE(later.currentIndex(), -1);
        QCOMPARE(preferences.settings.defaultEventCalendarID(), u"gone"_s);
        // Without calendars only the system default is offered.
        QCOMPARE(DefaultCalendarChoice(preferences.settings, {}).options().size(), 1);
    }

    // The saved order first; lists it lacks follow by title, whatever the store's order.
    void theWorkingOrderStartsFromTheSavedOne()
    {
        const QList<StoreCalendar> lists{calendar(u"n2"_s, u"Zebra"_s), calendar(u"a"_s, u"Work"_s),
                                         calendar(u"n1"_s, u"apples"_s), calendar(u"b"_s, u"Home"_s)};
        // The identifier "gone" matches no list and drops out. The two lists the saved order lacks
        // follow as apples, Zebra: case is ignored, for by character code the capital Z would come
        // first.
        QCOMPARE(ReminderListOrdering::initialOrder(lists, {u"b"_s, u"gone"_s, u"a"_s}),
                 (QStringList{u"b"_s, u"a"_s, u"n1"_s, u"n2"_s}));
        // A list added since the order was filled is shown after the others; a gone one is not.
        const QList<StoreCalendar> shown =
            ReminderListOrdering::displayOrder(lists, {u"b"_s, u"gone"_s, u"a"_s, u"n1"_s});
        QStringList ids;
        for (const StoreCalendar &list : shown)
            ids.append(list.identifier);
        QCOMPARE(ids, (QStringList{u"b"_s, u"a"_s, u"n1"_s, u"n2"_s}));
    }

    void aDraggedListLandsAtItsTargetsPlace_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<bool>("moved");
        // The dragged list takes the index its target had before the move. C goes from 2 to A's
        // index 0, and the rest shift down.
        QTest::newRow("up to the first") << u"C"_s << u"A"_s << QStringList{u"C"_s, u"A"_s, u"B"_s, u"D"_s, u"E"_s} << true;
        // Going down, the same rule puts it behind the target: with C taken out E slides to 3, and
        // C is inserted at 4.
        QTest::newRow("down to the last") << u"C"_s << u"E"_s << QStringList{u"A"_s, u"B"_s, u"D"_s, u"E"_s, u"C"_s} << true;
        QTest::newRow("down by one") << u"B"_s << u"C"_s << QStringList{u"A"_s, u"C"_s, u"B"_s, u"D"_s, u"E"_s} << true;
        // Here and with an unknown target the answer is false and the order must stay untouched.
        QTest::newRow("onto itself") << u"C"_s << u"C"_s << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s} << false;
        QTest::newRow("unknown target") << u"C"_s << u"X"_s << QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s} << false;
    }
    void aDraggedListLandsAtItsTargetsPlace()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        QFETCH(QStringList, order);
        QFETCH(bool, moved);
        // Built afresh for each row, because moveOnto changes the list in place.
        QStringList working{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s};
        QCOMPARE(ReminderListOrdering::moveOnto(working, dragged, target), moved);
        QCOMPARE(working, order);
    }
};

// The moc include must follow the class: its Q_OBJECT stands in a source file, and without the
// include its meta-object would be missing.
TALVOR_TEST_MAIN(SettingsSectionsTest)
#include "tst_settingssections.moc"
