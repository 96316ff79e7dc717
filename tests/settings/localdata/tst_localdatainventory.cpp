/*
 * Runs the local data inventory and its deferred erasure against a throwaway folder tree. An
 * erasure passes through a request file in the data folder: scheduling writes it with phase
 * "prepared", a clean quit turns that into "armed", and the next launch deletes the listed kinds
 * and removes the request. Tests walk that path in order, or write a request by hand to start in
 * the middle of it. Credentials take another route, through an asynchronous hook at scheduling
 * time. Each test builds its own World, so no files or counters carry over between them.
 */
#include "core/ByteCountText.h"
#include "core/async/BlockingWait.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/localdata/LocalDataInventory.h"
#include "tests/support/TestMain.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace talvor;
using namespace talvor::LocalDataInventory;
using namespace Qt::StringLiterals;

// The macro specializes a Qt template, so it stands at global scope and names the type in full.
Q_DECLARE_METATYPE(talvor::LocalDataInventory::Kind)

namespace {

// A program's folders inside a temporary folder, with preferences of their own.
struct World {
    // Declared first and so destroyed last: the folder still exists while the members below are
    // torn down.
    QTemporaryDir root;
    Locations locations;
    // A pointer because the path of the preferences file is only known once the constructor has
    // filled in the locations.
    std::unique_ptr<UserDefaults> defaults;
    int credentialCalls = 0;
    // What the hook answers; a test sets it to false to play a hook that ran but could not erase.
    bool credentialsErased = true;

    World()
    {
        locations.dataDirectory = root.filePath(u"data/Talvor"_s);
        locations.coreDataDirectory = locations.dataDirectory;
        locations.configDirectory = root.filePath(u"config/Talvor"_s);
        locations.cacheDirectory = root.filePath(u"cache/Talvor"_s);
        locations.widgetDirectory = root.filePath(u"data/group.widget"_s);
        defaults = std::make_unique<UserDefaults>(locations.configDirectory + u"/defaults.json"_s);
    }

    // Opt-in, because a location set without a hook is a case of its own. The hook captures this
    // World, so the World has to stay where it is, and a copy of `locations` still counts its
    // calls here.
    void withCredentials()
    {
        locations.eraseCredentials = [this]() -> QCoro::Task<bool> {
            ++credentialCalls;
            co_return credentialsErased;
        };
    }

    QString data(const QString &name) const { return QDir(locations.dataDirectory).filePath(name); }
    QString request() const { return data(u".pending-local-data-erasure.json"_s); }

    // Creates missing parent folders, then a file of exactly `size` bytes, so the sizes and freed
    // bytes expected by the tests are plain sums of these arguments.
    static void write(const QString &path, qint64 size)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }

    // A request that is missing or cannot be parsed gives an empty object, whose lookups yield 0,
    // an empty string or an empty list. The tests compare with non-empty values, so a lost request
    // fails them.
    QJsonObject requestObject() const
    {
        QFile file(request());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // Puts the bytes down unchecked, which lets a test begin with an armed or malformed request
    // without going through scheduling and quitting. The data folder may not exist yet, hence the
    // mkpath.
    void writeRequest(const QByteArray &bytes) const
    {
        QDir().mkpath(locations.dataDirectory);
        QFile file(request());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// Keeps order and repeats, so comparing the result checks the sorting as well as the contents.
QList<Kind> kindsOf(const QList<Entry> &entries)
{
    QList<Kind> kinds;
    for (const Entry &entry : entries)
        kinds.append(entry.kind);
    return kinds;
}

// No files and no size: the request records only kinds, and the files behind a kind are found
// again when the erasure runs.
Entry entry(Kind kind)
{
    return Entry{kind, {}, 0};
}

// Blocks until the task has finished, including the wait for the credentials hook.
EraseResult schedule(const QList<Entry> &entries, const Locations &locations)
{
    return waitForTask(scheduleErasure(entries, locations));
}

// Makes `path` impossible to remove for the running user; false where the system cannot.
bool pin(const QString &path, bool pinned)
{
    // Root ignores permission bits, so it needs the immutable attribute, which some file systems
    // refuse. For other users it is the parent folder that loses its write bit, since removing a
    // file changes the folder and not the file.
    if (::geteuid() == 0)
        return QProcess::execute(u"chattr"_s, {pinned ? u"+i"_s : u"-i"_s, path}) == 0;
    return ::chmod(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), pinned ? 0500 : 0700) == 0;
}

} // namespace

class LocalDataInventoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kindsRoundTripTheirRawValues()
    {
        for (Kind kind : allKinds())
            QCOMPARE(kindFromRawValue(rawValue(kind)), kind);
        // Raw values are matched by case: the request spells this kind "notes", so "Notes" is no
        // kind at all.
        QCOMPARE(kindFromRawValue(u"Notes"_s), std::nullopt);
        QVERIFY(!isDeferred(Kind::Credentials));
    }

    void anEmptyWorldListsOnlyThePasswordsHook()
    {
        World world;
        // Opening the preferences without setting anything must not be enough to list Settings.
        QVERIFY(buildInventory(world.locations).isEmpty());
        world.withCredentials();
        const QList<Entry> entries = buildInventory(world.locations);
        QCOMPARE(entries, QList<Entry>{entry(Kind::Credentials)});
        // Listing never calls the hook.
        QCOMPARE(world.credentialCalls, 0);
    }

    void theInventoryListsWhatExistsRecordsFirstLargerFirst()
    {
        World world;
        world.withCredentials();
        World::write(world.data(u"Notes/local-notes-v1.json"_s), 100);
        World::write(world.data(u"object-links.json"_s), 300);
        World::write(world.data(u"object-links.json.backup"_s), 50);
        World::write(world.data(u"Models/gemma/weights.bin"_s), 1000);
        QVERIFY(world.defaults->set(u"theme"_s, DefaultsValue(u"light"_s)));
        QVERIFY(world.defaults->set(u"skipWeekends"_s, DefaultsValue(true)));
        // A link inside a folder adds nothing, however large its target.
        World::write(world.root.filePath(u"outside/huge.bin"_s), 5000);
        QVERIFY(QFile::link(world.root.filePath(u"outside/huge.bin"_s), world.data(u"Models/link.bin"_s)));

        const QList<Entry> entries = buildInventory(world.locations);
        // Models is the largest at 1000 bytes yet follows Links and Notes, because records come
        // before other data and size only orders entries within a group.
        QCOMPARE(kindsOf(entries),
                 (QList<Kind>{Kind::Links, Kind::Notes, Kind::Models, Kind::Settings, Kind::Credentials}));
        // The file and its backup form one entry: 300 + 50 = 350.
        QCOMPARE(entries[0].size, 350);
        QCOMPARE(entries[0].files, (QStringList{world.data(u"object-links.json"_s), world.data(u"object-links.json.backup"_s)}));
        // Notes is listed as its whole folder, not as the file inside it.
        QCOMPARE(entries[1].files, QStringList{world.data(u"Notes"_s)});
        QCOMPARE(entries[1].size, 100);
        QCOMPARE(entries[2].size, 1000);
        // For Settings the size is the number of stored preferences, here theme and skipWeekends,
        // not a byte count.
        QCOMPARE(entries[3].size, 2);
    }

    void equalSizesKeepTheKindsOrder()
    {
        World world;
        World::write(world.data(u"recently-deleted.json"_s), 10);
        World::write(world.data(u"contact-graph.json"_s), 10);
        World::write(world.data(u"reminder-drafts.json"_s), 10);
        // The files were written in a different order from the one expected, so neither creation
        // time nor luck can explain the result.
        QCOMPARE(kindsOf(buildInventory(world.locations)),
                 (QList<Kind>{Kind::People, Kind::ReminderDrafts, Kind::RecentlyDeleted}));
    }

    void schedulingWritesAPrivatePreparedRequestOfTheSortedKinds()
    {
        World world;
        // Notes is passed twice and ahead of Links; the request must hold each kind once, in the
        // order of the kinds. A repeated kind would make the request count as damaged at launch.
        const EraseResult result = schedule({entry(Kind::Notes), entry(Kind::Links), entry(Kind::Notes)}, world.locations);
        QCOMPARE(result.scheduledKinds, (QList<Kind>{Kind::Links, Kind::Notes}));
        QVERIFY(result.restartRequired);
        QVERIFY(result.failures.isEmpty());
        const QJsonObject request = world.requestObject();
        QCOMPARE(request.value(u"version"_s).toInt(), 1);
        QCOMPARE(request.value(u"kinds"_s).toVariant().toStringList(), (QStringList{u"links"_s, u"notes"_s}));
        QCOMPARE(request.value(u"phase"_s).toString(), u"prepared"_s);
        // Qt reports the owner's rights under both Owner and User flags, so both pairs are masked
        // out. Anything left would be access for group or others, or an execute bit.
        QCOMPARE(QFileInfo(world.request()).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());

        // A second schedule replaces the first selection.
        std::ignore = schedule({entry(Kind::People)}, world.locations);
        QCOMPARE(world.requestObject().value(u"kinds"_s).toVariant().toStringList(), QStringList{u"people"_s});
    }

    void thePasswordsGoAtOnceAndNeverIntoTheRequest_data()
    {
        QTest::addColumn<int>("hook"); // 0 none, 1 succeeds, 2 fails
        QTest::addColumn<bool>("erased");
        QTest::newRow("hook succeeds") << 1 << true;
        QTest::newRow("hook fails") << 2 << false;
        QTest::newRow("no hook") << 0 << false;
    }
    void thePasswordsGoAtOnceAndNeverIntoTheRequest()
    {
        QFETCH(int, hook);
        QFETCH(bool, erased);
        World world;
        world.credentialsErased = hook == 1;
        if (hook != 0)
            world.withCredentials();
        const EraseResult alone = schedule({entry(Kind::Credentials)}, world.locations);
        QCOMPARE(alone.erasedKinds, erased ? QList<Kind>{Kind::Credentials} : QList<Kind>());
        // A missing hook is reported just like a failing one, with the kind's name alone as the
        // line.
        QCOMPARE(alone.failureLines(), erased ? QStringList() : QStringList{u"Invitation account passwords"_s});
        QVERIFY(!alone.restartRequired);
        // Credentials alone leave nothing for the next launch, so there is no request and no
        // restart.
        QVERIFY(!QFileInfo::exists(world.request()));

        // The other kinds are scheduled whatever the hook answered, and the request leaves the
        // credentials out.
        const EraseResult mixed = schedule({entry(Kind::Credentials), entry(Kind::Notes)}, world.locations);
        QCOMPARE(mixed.scheduledKinds, QList<Kind>{Kind::Notes});
        QCOMPARE(world.requestObject().value(u"kinds"_s).toVariant().toStringList(), QStringList{u"notes"_s});
    }

    // The secret service answers later: the request is on disk at once, the outcome waits for
    // the answer.
    void thePasswordsOutcomeWaitsForTheSecretService()
    {
        World world;
        bool answered = false;
        world.locations.eraseCredentials = [&answered]() -> QCoro::Task<bool> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(30));
            answered = true;
            co_return true;
        };
        QCoro::Task<EraseResult> erasing = scheduleErasure({entry(Kind::Credentials), entry(Kind::Links)}, world.locations);
        // The task has run up to its first wait, and no event loop has turned since, so the timer
        // cannot have fired. The request checked next must therefore have been written before the
        // hook was awaited.
        QVERIFY(!erasing.isReady());
        QCOMPARE(world.requestObject().value(u"kinds"_s).toVariant().toStringList(), QStringList{u"links"_s});
        const EraseResult result = waitForTask(erasing);
        QVERIFY(answered);
        QCOMPARE(result.erasedKinds, QList<Kind>{Kind::Credentials});
        QCOMPARE(result.scheduledKinds, QList<Kind>{Kind::Links});
        QVERIFY(result.restartRequired);
    }

    void schedulingNothingWritesNothing()
    {
        World world;
        // An empty selection gives a default result: no failure, no restart and no file.
        QCOMPARE(schedule({}, world.locations), EraseResult());
        QVERIFY(!QFileInfo::exists(world.request()));
    }

    void aFailedScheduleKeepsTheEarlierRequest()
    {
        World world;
        std::ignore = schedule({entry(Kind::Notes)}, world.locations);
        // The request's name taken by a folder: the write cannot replace it.
        Locations broken = world.locations;
        // This name becomes a one-byte file, so no request can be created beneath it.
        // `world.locations` still points to the folder that holds the earlier request.
        broken.dataDirectory = world.root.filePath(u"blocked"_s);
        World::write(broken.dataDirectory, 1);
        const EraseResult result = schedule({entry(Kind::Links)}, broken);
        QVERIFY(!result.restartRequired);
        QVERIFY(result.scheduledKinds.isEmpty());
        QCOMPARE(result.failures.size(), 1);
        QVERIFY(result.failureLines().first().startsWith(u"Couldn't schedule deletion: "_s));
        QCOMPARE(world.requestObject().value(u"kinds"_s).toVariant().toStringList(), QStringList{u"notes"_s});
    }

    void aCleanQuitArmsTheRequestAndTheNextLaunchDeletes()
    {
        World world;
        World::write(world.data(u"Notes/local-notes-v1.json"_s), 100);
        World::write(world.data(u"local-notes-v1.json"_s), 20);
        World::write(world.data(u"object-links.json"_s), 30);
        World::write(world.data(u"object-links.json.backup"_s), 40);
        World::write(world.data(u"contact-graph.json"_s), 7);
        std::ignore = schedule({entry(Kind::Notes), entry(Kind::Links)}, world.locations);

        // Arming has to come between scheduling and launch; without it the launch would cancel the
        // request.
        const QuitArming arming = confirmPendingErasureAtQuit(world.locations);
        QVERIFY(arming.mayQuit);
        QCOMPARE(world.requestObject().value(u"phase"_s).toString(), u"armed"_s);

        const EraseResult result = performPendingErasure(world.locations);
        QCOMPARE(result.erasedKinds, (QList<Kind>{Kind::Links, Kind::Notes}));
        // Notes covers the folder and the loose file, 100 + 20, and Links the file and its backup,
        // 30 + 40, which makes 190. The 7 bytes of the contact graph were not selected and stay.
        QCOMPARE(result.freedBytes, 190);
        QVERIFY(result.failures.isEmpty());
        QVERIFY(!QFileInfo::exists(world.data(u"Notes"_s)));
        QVERIFY(!QFileInfo::exists(world.data(u"object-links.json.backup"_s)));
        QVERIFY(QFileInfo::exists(world.data(u"contact-graph.json"_s)));
        QVERIFY(!QFileInfo::exists(world.request()));
        // Nothing left: the next launch and quit have nothing to do.
        QVERIFY(performPendingErasure(world.locations).isEmpty());
        QVERIFY(confirmPendingErasureAtQuit(world.locations).mayQuit);
    }

    void partsAlreadyGoneCountAsErased()
    {
        World world;
        // Armed by hand, with none of the files present. Absence is the state the user asked for,
        // so both kinds succeed with 0 bytes freed.
        world.writeRequest(R"({"version":1,"kinds":["audioRecovery","quarantine"],"phase":"armed"})");
        const EraseResult result = performPendingErasure(world.locations);
        QCOMPARE(result.erasedKinds, (QList<Kind>{Kind::AudioRecovery, Kind::Quarantine}));
        QCOMPARE(result.freedBytes, 0);
    }

    void aRequestLeftPreparedByACrashDeletesNothingAndSaysSo()
    {
        World world;
        World::write(world.data(u"object-links.json"_s), 30);
        std::ignore = schedule({entry(Kind::Links)}, world.locations);
        // There was no quit in between, so the phase is still "prepared". The launch cancels
        // instead of deleting, and drops the request so that the message does not return.
        const EraseResult result = performPendingErasure(world.locations);
        QCOMPARE(result.failureLines(), QStringList{u"The deletion request was damaged and cancelled."_s});
        QVERIFY(result.erasedKinds.isEmpty());
        QVERIFY(QFileInfo::exists(world.data(u"object-links.json"_s)));
        QVERIFY(!QFileInfo::exists(world.request()));
    }

    void damagedRequestsAreDroppedAtLaunchAndAtQuit_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("passwords") << QByteArray(R"({"version":1,"kinds":["credentials"],"phase":"armed"})");
        // One bad kind spoils the whole request: the valid "notes" beside it is not erased either.
        QTest::newRow("unknown kind") << QByteArray(R"({"version":1,"kinds":["notes","everything"],"phase":"armed"})");
        QTest::newRow("repeated kind") << QByteArray(R"({"version":1,"kinds":["notes","notes"],"phase":"armed"})");
        QTest::newRow("no kinds") << QByteArray(R"({"version":1,"kinds":[],"phase":"armed"})");
        QTest::newRow("version 2") << QByteArray(R"({"version":2,"kinds":["notes"],"phase":"armed"})");
        QTest::newRow("unknown phase") << QByteArray(R"({"version":1,"kinds":["notes"],"phase":"done"})");
        QTest::newRow("no phase") << QByteArray(R"({"version":1,"kinds":["notes"]})");
        QTest::newRow("not JSON") << QByteArray("{\"version\":1,");
    }
    void damagedRequestsAreDroppedAtLaunchAndAtQuit()
    {
        QFETCH(QByteArray, bytes);
        World world;
        World::write(world.data(u"Notes/local-notes-v1.json"_s), 10);

        world.writeRequest(bytes);
        const EraseResult launch = performPendingErasure(world.locations);
        QCOMPARE(launch.failures.size(), 1);
        QCOMPARE(launch.failures.first().reason, EraseFailure::Reason::DamagedRequest);
        QVERIFY(QFileInfo::exists(world.data(u"Notes"_s)));
        QVERIFY(!QFileInfo::exists(world.request()));

        // The launch has already removed the request, so the quit needs a fresh one.
        world.writeRequest(bytes);
        const QuitArming quit = confirmPendingErasureAtQuit(world.locations);
        // The quit is refused once so that the user sees the reason. The request is dropped at the
        // same time, or the program could never be closed.
        QVERIFY(!quit.mayQuit);
        QVERIFY(!quit.refusal.isEmpty());
        QVERIFY(!QFileInfo::exists(world.request()));
        // The quit after that goes on.
        QVERIFY(confirmPendingErasureAtQuit(world.locations).mayQuit);
    }

    void aFailedRemovalKeepsTheRequestArmedAndTheNextQuitExplainsItself()
    {
        World world;
        World::write(world.data(u"Quarantine/copy.json"_s), 10);
        World::write(world.data(u"object-links.json"_s), 30);
        if (!pin(world.data(u"Quarantine/copy.json"_s), true))
            QSKIP("this system cannot make a file impossible to remove");
        world.writeRequest(R"({"version":1,"kinds":["quarantine","links"],"phase":"armed"})");
        const EraseResult result = performPendingErasure(world.locations);
        // Unpinned before any check, because a failed QCOMPARE leaves the test at once and the
        // temporary folder could then not be removed.
        pin(world.data(u"Quarantine/copy.json"_s), false);

        // Quarantine comes first in the request and fails, yet Links is still erased: one failure
        // does not stop the rest.
        QCOMPARE(result.erasedKinds, QList<Kind>{Kind::Links});
        QCOMPARE(result.failures.size(), 1);
        QVERIFY(result.failureLines().first().startsWith(u"Quarantined damaged files: "_s));
        QVERIFY(!QFileInfo::exists(world.data(u"object-links.json"_s)));
        QCOMPARE(world.requestObject().value(u"phase"_s).toString(), u"armed"_s);

        // At quit the phase tells two cases apart: "prepared" is a new request to arm, while
        // "armed" is one that a launch could not finish. The second is refused once and dropped.
        const QuitArming quit = confirmPendingErasureAtQuit(world.locations);
        QVERIFY(!quit.mayQuit);
        QVERIFY(quit.refusal.contains(u"did not complete"_s));
        QVERIFY(!QFileInfo::exists(world.request()));
    }

    void removalTakesLinksAwayButNeverWhatTheyPointTo()
    {
        World world;
        const QString outside = world.root.filePath(u"outside"_s);
        World::write(outside + u"/keep.bin"_s, 64);
        // A listed folder that is itself a link, and a link inside a listed folder.
        QDir().mkpath(world.locations.dataDirectory);
        QVERIFY(QFile::link(outside, world.data(u"AudioRecovery"_s)));
        World::write(world.data(u"Models/weights.bin"_s), 8);
        QVERIFY(QFile::link(outside, world.data(u"Models/shortcut"_s)));
        QVERIFY(QFile::link(outside + u"/keep.bin"_s, world.data(u"Models/file-link"_s)));

        const EraseResult result = eraseNow({Kind::AudioRecovery, Kind::Models}, world.locations);
        QVERIFY2(result.failures.isEmpty(), qPrintable(result.failureLines().join(u'\n')));
        // Only weights.bin counts, with its 8 bytes; the links add nothing, nor do the 64 bytes
        // they lead to.
        QCOMPARE(result.freedBytes, 8);
        // Asks about the link itself, since exists() would follow it and answer for the target.
        QVERIFY(!QFileInfo(world.data(u"AudioRecovery"_s)).isSymLink());
        QVERIFY(!QFileInfo::exists(world.data(u"Models"_s)));
        QCOMPARE(QFileInfo(outside + u"/keep.bin"_s).size(), 64);
    }

    void settingsGoWithTheirFiles()
    {
        World world;
        QVERIFY(world.defaults->set(u"theme"_s, DefaultsValue(u"light"_s)));
        const EraseResult result = eraseNow({Kind::Settings}, world.locations);
        QCOMPARE(result.erasedKinds, QList<Kind>{Kind::Settings});
        QVERIFY(!QFileInfo::exists(world.locations.configDirectory + u"/defaults.json"_s));
        // eraseNow without a hook reports the credentials as a failure rather than as erased.
        QCOMPARE(eraseNow({Kind::Credentials}, world.locations).failureLines(), QStringList{u"Invitation account passwords"_s});
    }

    void byteCountsNeverGoBelowZero()
    {
        // Negative counts are shown as zero, so -5 reads "0 bytes".
        QCOMPARE(byteCountText(-5), byteCountText(0));
        QCOMPARE(byteCountText(0), u"0 bytes"_s);
        QVERIFY(byteCountText(1'500'000).contains(u"MB"_s));
    }
};

TALVOR_TEST_MAIN(LocalDataInventoryTest)
#include "tst_localdatainventory.moc"
