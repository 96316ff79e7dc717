/*
 * These tests pin down how EventLookupHints collects sightings per identity, keeps them within its
 * caps, and carries them between runs in one JSON file. Sightings go in through record(). The
 * result is read back through hints() and loadState(), or from disk by opening a second store on
 * the same path. Saves run on a writer thread, so a test calls waitForSaves() or flush(), or lets
 * the store go out of scope, before it looks at the file. init() gives each run a path of its own,
 * so no test sees the hints of another.
 */
#include "core/DurableFile.h"
#include "store/gateway/EventLinkIdentity.h"
#include "store/gateway/EventLookupHints.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <limits>

using namespace talvor;

namespace {

using Hint = EventLookupHints::Hint;

// Keys have to be encoded identities, because record() skips any other string. Each number gives a
// distinct key, negative ones included, so tests use -1 and -2 for identities outside a range
// counted from 0.
QString identity(int number)
{
    return EventLinkIdentity{QStringLiteral("C1"), QStringLiteral("event-%1").arg(number), QStringLiteral("single")}.encoded();
}

Hint hint(double start, std::optional<QString> native = std::nullopt)
{
    return Hint{std::move(native), Date(start)};
}

// A file that can't be read gives an empty array, so a comparison with the expected content fails
// instead of reading a missing value.
QByteArray hintFileBytes(const QString &path)
{
    const auto bytes = readWholeFile(path);
    return bytes ? bytes.value() : QByteArray();
}

// Each load of a file is run as the first load on the calling thread and as the take of a
// read ahead on the writer thread.
void addHintLoadWays()
{
    QTest::addColumn<bool>("readAhead");
    QTest::newRow("loaded where used") << false;
    QTest::newRow("read ahead") << true;
}

} // namespace

class EventLookupHintsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void repeatedSightingWritesNothing();
    void nativeIdentifierReplacesItsHint();
    void identityCapRefusesNewHints();
    void totalCapDropsTheLeastRecentlyChanged();
    void theTotalCapCountsTheHintsOfAnEarlierRun_data();
    void theTotalCapCountsTheHintsOfAnEarlierRun();
    void aBatchOrdersEachIdentityOnce();
    void unusableSightingsAreSkipped();
    void hintsSurviveARestart_data();
    void hintsSurviveARestart();
    void aFileOfTheWrittenContentIsTakenWhateverItsSpacing();
    void savesAtMostOnceASecond();
    void aWaitingChangeIsSavedWhenItsSecondIsUp();
    void quitKeepsSavesStillBeingWritten();
    void aFailedSaveSwitchesSavingOff();
    void unusableFileSwitchesSavingOff_data();
    void unusableFileSwitchesSavingOff();

private:
    // Set by init(). The folder in it doesn't exist yet, so the first save also has to create
    // that.
    QString m_path;
};

void EventLookupHintsTest::init()
{
    // Qt Test calls init() before every test function and every data row on the same object. The
    // static counter therefore yields hints-1, hints-2 and so on, one folder per row.
    static int count = 0;
    m_path = QDir(test::temporaryHome()).filePath(QStringLiteral("hints-%1/event-lookup-hints-v1.json").arg(++count));
}

void EventLookupHintsTest::repeatedSightingWritesNothing()
{
    EventLookupHints hints(m_path);
    hints.record({{identity(1), hint(100, QStringLiteral("C1/a.ics"))}, {identity(2), hint(200)}});
    // The file is written on another thread. Without this wait the check for its existence could
    // run before the write has ended.
    hints.waitForSaves();
    QVERIFY(QFile::exists(m_path));
    QCOMPARE(hints.loadState().order, (QStringList{identity(1), identity(2)}));

    // The same sighting again changes nothing: no write, and the order stays as it was.
    QVERIFY(QFile::remove(m_path));
    // With the file removed, a save would have to create it again, so its absence afterwards shows
    // that none was written.
    hints.record({{identity(1), hint(100, QStringLiteral("C1/a.ics"))}});
    hints.waitForSaves();
    QVERIFY(!QFile::exists(m_path));
    QCOMPARE(hints.loadState().order, (QStringList{identity(1), identity(2)}));
}

void EventLookupHintsTest::nativeIdentifierReplacesItsHint()
{
    EventLookupHints hints(m_path);
    // The first sighting has a native identifier and the second has none, so they stay two
    // separate hints of one identity.
    hints.record({{identity(1), hint(100, QStringLiteral("C1/a.ics"))}, {identity(1), hint(150)}, {identity(2), hint(200)}});
    // The same native identifier with a new start overwrites the hint in its place: 100 becomes
    // 300 at the front and 150 stays second.
    hints.record({{identity(1), hint(300, QStringLiteral("C1/a.ics"))}});
    QCOMPARE(hints.hints(identity(1)), (QList<Hint>{hint(300, QStringLiteral("C1/a.ics")), hint(150)}));
    // A hint without a native identifier has nothing to be matched by, so 400 is appended rather
    // than put in the place of 150.
    hints.record({{identity(1), hint(400)}});
    QCOMPARE(hints.hints(identity(1)), (QList<Hint>{hint(300, QStringLiteral("C1/a.ics")), hint(150), hint(400)}));
    // The identity changed last moves to the end of the order.
    QCOMPARE(hints.loadState().order, (QStringList{identity(2), identity(1)}));
    // Asking for an identity never seen gives an empty list and is no error.
    QVERIFY(hints.hints(identity(3)).isEmpty());
}

void EventLookupHintsTest::identityCapRefusesNewHints()
{
    EventLookupHints hints(m_path);
    QList<EventLookupHints::Sighting> sightings;
    // This one hint carries a native identifier so that the full list still holds something that
    // can be replaced. The loop adds the other maximumHints - 1.
    sightings.append({identity(1), hint(0, QStringLiteral("native"))});
    for (int index = 1; index < EventLookupHints::maximumHints; ++index)
        sightings.append({identity(1), hint(index)});
    hints.record(sightings);
    QCOMPARE(hints.hints(identity(1)).size(), EventLookupHints::maximumHints);

    // A full identity refuses a new hint and keeps its old ones. This differs from the total cap,
    // which makes room by dropping an identity.
    hints.record({{identity(1), hint(-5)}});
    QCOMPARE(hints.hints(identity(1)).size(), EventLookupHints::maximumHints);
    QVERIFY(!hints.hints(identity(1)).contains(hint(-5)));
    // A replacement leaves the list at the same length, so it is accepted at the cap and keeps the
    // first position.
    hints.record({{identity(1), hint(-7, QStringLiteral("native"))}});
    QCOMPARE(hints.hints(identity(1)).first(), hint(-7, QStringLiteral("native")));
}

void EventLookupHintsTest::totalCapDropsTheLeastRecentlyChanged()
{
    EventLookupHints hints(m_path);
    QList<EventLookupHints::Sighting> sightings;
    // One hint for each of maximumHints identities reaches the total cap exactly. The same
    // constant limits a single identity and the whole store.
    for (int number = 0; number < EventLookupHints::maximumHints; ++number)
        sightings.append({identity(number), hint(number)});
    hints.record(sightings);
    QCOMPARE(hints.loadState().values.size(), EventLookupHints::maximumHints);
    // This hint is one too many. identity(0) stands at the front of the order as the one changed
    // longest ago, so it goes from both values and order, and identity(1) becomes the first.
    hints.record({{identity(EventLookupHints::maximumHints), hint(0)}});
    const EventLookupHints::State &state = hints.loadState();
    QCOMPARE(state.values.size(), EventLookupHints::maximumHints);
    QCOMPARE(state.order.size(), EventLookupHints::maximumHints);
    QVERIFY(!state.values.contains(identity(0)));
    QCOMPARE(state.order.first(), identity(1));
    QCOMPARE(state.order.last(), identity(EventLookupHints::maximumHints));
    // The last change may still be waiting for its second. flush() writes it out, so the second
    // store reads the trimmed state.
    hints.flush();
    QCOMPARE(EventLookupHints(m_path).loadState(), state);
}

void EventLookupHintsTest::theTotalCapCountsTheHintsOfAnEarlierRun_data()
{
    addHintLoadWays();
}

void EventLookupHintsTest::theTotalCapCountsTheHintsOfAnEarlierRun()
{
    QFETCH(bool, readAhead);
    const auto native = [](int number) { return QStringLiteral("C1/%1.ics").arg(number); };
    {
        // The store lives in a scope of its own because its destructor saves what is pending. The
        // reopened store then starts from a file with maximumHints - 1 hints.
        EventLookupHints hints(m_path);
        QList<EventLookupHints::Sighting> sightings;
        for (int number = 0; number < EventLookupHints::maximumHints - 1; ++number)
            sightings.append({identity(number), hint(number, native(number))});
        hints.record(sightings);
    }
    EventLookupHints reopened(m_path);
    if (readAhead)
        reopened.readAhead();
    // A replaced hint adds none: with one new identity the total is at the cap.
    reopened.record({{identity(5), hint(-1, native(5))}, {identity(-1), hint(1)}});
    // The file held maximumHints - 1 identities. Replacing the hint of identity(5) adds none and
    // identity(-1) adds one, so nothing has to be dropped yet.
    QCOMPARE(reopened.loadState().values.size(), EventLookupHints::maximumHints);
    QVERIFY(reopened.loadState().values.contains(identity(0)));
    // One more goes over it: the identity changed least recently goes.
    reopened.record({{identity(-2), hint(2)}});
    const EventLookupHints::State &state = reopened.loadState();
    QCOMPARE(state.values.size(), EventLookupHints::maximumHints);
    QVERIFY(!state.values.contains(identity(0)));
    // identity(5) left its old place because its start changed from 5 to -1. A replacement counts
    // as a change for the order, although it adds no hint.
    QCOMPARE(state.order.mid(state.order.size() - 3), (QStringList{identity(5), identity(-1), identity(-2)}));
}

void EventLookupHintsTest::aBatchOrdersEachIdentityOnce()
{
    EventLookupHints hints(m_path);
    hints.record({{identity(1), hint(100)}, {identity(2), hint(200)}});
    // New identities, one of them seen twice, and a known one among them.
    hints.record({{identity(3), hint(300)}, {identity(3), hint(301)}, {identity(1), hint(101)}, {identity(4), hint(400)}});
    const EventLookupHints::State &state = hints.loadState();
    // The order starts as 1, 2. The batch then appends 3 once despite its two sightings, moves 1
    // behind it, and appends 4, which gives 2, 3, 1, 4. A key listed twice would make a file that
    // the next load refuses.
    QCOMPARE(state.order, (QStringList{identity(2), identity(3), identity(1), identity(4)}));
    hints.flush();
    // The file written holds a state a later run can load.
    QCOMPARE(EventLookupHints(m_path).loadState(), state);
}

void EventLookupHintsTest::unusableSightingsAreSkipped()
{
    EventLookupHints hints(m_path);
    const QString bare = QStringLiteral("standup@example.com");
    // Each entry tests one rule: a key that is no encoded identity, a start that is not a number,
    // a start of 1e12 that is too large, and one just inside the lower limit, which is the only
    // one kept.
    hints.record({
        {bare, hint(100)},
        {identity(1), hint(std::numeric_limits<double>::quiet_NaN())},
        {identity(2), Hint{std::nullopt, Date::fromUnixSeconds(1e12)}},
        {identity(3), Hint{std::nullopt, Date::fromUnixSeconds(-1e12 + 1)}},
    });
    const EventLookupHints::State &state = hints.loadState();
    QCOMPARE(state.order, QStringList{identity(3)});
    // A skipped sighting leaves saving on, whereas an unusable file or a failed save switches it
    // off.
    QVERIFY(hints.allowsWrites());
}

void EventLookupHintsTest::hintsSurviveARestart_data()
{
    addHintLoadWays();
}

void EventLookupHintsTest::hintsSurviveARestart()
{
    QFETCH(bool, readAhead);
    {
        EventLookupHints hints(m_path);
        // The fraction .125 is exact in binary, so equality after the restart shows that the file
        // keeps parts of a second. identity(2) is recorded first so that the expected order
        // differs from a sorted one.
        hints.record({{identity(2), hint(762000000.125, QStringLiteral("C1/b.ics"))}, {identity(1), hint(5)}});
    }
    EventLookupHints reopened(m_path);
    if (readAhead)
        reopened.readAhead();
    QCOMPARE(reopened.hints(identity(2)), QList<Hint>{hint(762000000.125, QStringLiteral("C1/b.ics"))});
    QCOMPARE(reopened.loadState().order, (QStringList{identity(2), identity(1)}));
    QVERIFY(reopened.allowsWrites());
    // What the read ahead gave is kept and saved like a loaded state.
    reopened.record({{identity(3), hint(9)}});
    reopened.flush();
    QCOMPARE(EventLookupHints(m_path).loadState().order, (QStringList{identity(2), identity(1), identity(3)}));
}

// What a save writes is taken however it is spaced and its keys ordered, and is left as it is.
void EventLookupHintsTest::aFileOfTheWrittenContentIsTakenWhateverItsSpacing()
{
    const QString key = identity(1);
    // Here order comes before values and version comes last. A hint without a native identifier
    // leaves the key out, and a start may be a whole number or a fraction.
    const QByteArray file = QStringLiteral("{\n  \"order\": [\"%1\"],\n  \"values\": {\"%1\": [{\"nativeIdentifier\": \"C1/a.ics\", "
                                           "\"start\": 5}, {\"start\": 7.5}]},\n  \"version\": 1\n}\n")
                                .arg(key)
                                .toUtf8();
    QVERIFY(writeFileDurably(m_path, file));
    EventLookupHints hints(m_path);
    QCOMPARE(hints.hints(key), (QList<Hint>{hint(5, QStringLiteral("C1/a.ics")), hint(7.5)}));
    QVERIFY(hints.allowsWrites());
    // Loading alone must not rewrite the file in the store's own spacing, so the bytes have to be
    // the same as before.
    QCOMPARE(hintFileBytes(m_path), file);
}

void EventLookupHintsTest::savesAtMostOnceASecond()
{
    // Time moves only through advance(), so the one second limit is tested without real waiting.
    test::FakeClock clock(Date(700'000'000));
    // A fresh store on the same path shows what is on disk, not what hints holds in memory.
    const auto stored = [this] { return EventLookupHints(m_path).loadState().order; };
    {
        EventLookupHints hints(m_path, clock);
        // Waiting finishes saves already started but doesn't start one for a change still waiting
        // for its second. That is why the checks below can tell the two apart.
        const auto written = [&hints, &stored] {
            hints.waitForSaves();
            return stored();
        };
        // The first change is saved at once, the next ones of the same second wait.
        hints.record({{identity(1), hint(100)}});
        QCOMPARE(written(), QStringList{identity(1)});
        clock.advance(0.5);
        hints.record({{identity(2), hint(200)}});
        hints.record({{identity(3), hint(300)}});
        QCOMPARE(written(), QStringList{identity(1)});
        QVERIFY(hints.hasUnsavedChanges());

        // A change a second after the last save is saved with those that waited.
        clock.advance(0.5);
        // Two steps of 0.5 make exactly one second since the first save, which is enough. This
        // save also takes along identities 2 and 3.
        hints.record({{identity(4), hint(400)}});
        QCOMPARE(written(), (QStringList{identity(1), identity(2), identity(3), identity(4)}));
        QVERIFY(!hints.hasUnsavedChanges());

        hints.record({{identity(5), hint(500)}});
        // identity(5) falls in the same second as the last save, yet flush() writes it without
        // waiting.
        hints.flush();
        QCOMPARE(stored().size(), 5);
        // After the flush the next change waits again, so the file still holds five. Leaving the
        // scope writes the sixth.
        hints.record({{identity(6), hint(600)}});
        QCOMPARE(written().size(), 5);
    }
    // At quit.
    QCOMPARE(stored().size(), 6);
}

void EventLookupHintsTest::aWaitingChangeIsSavedWhenItsSecondIsUp()
{
    EventLookupHints hints(m_path);
    hints.record({{identity(1), hint(100)}});
    hints.record({{identity(2), hint(200)}});
    hints.waitForSaves();
    QCOMPARE(EventLookupHints(m_path).loadState().order.size(), 1);
    // The macro runs the event loop while it polls, so the waiting change can be saved without
    // another call to record(). Blocking the thread here would hold that up.
    QTRY_VERIFY_WITH_TIMEOUT(!hints.hasUnsavedChanges(), 5000);
    // The writer thread may still be busy with the file at this point, so the test waits before
    // reading it.
    hints.waitForSaves();
    QCOMPARE(EventLookupHints(m_path).loadState().order, (QStringList{identity(1), identity(2)}));
}

void EventLookupHintsTest::quitKeepsSavesStillBeingWritten()
{
    // Every change a second after the last starts a save of its own; the quit comes while
    // they are still being written, with the last change still waiting for its second.
    test::FakeClock clock(Date(700'000'000));
    constexpr int changes = 40;
    {
        EventLookupHints hints(m_path, clock);
        for (int number = 0; number < changes; ++number) {
            QList<EventLookupHints::Sighting> sightings;
            // Batch n covers the identities n * 40 to n * 40 + 39, so the batches never overlap
            // and 40 of them make 1600 identities.
            for (int index = 0; index < 40; ++index)
                sightings.append({identity(number * 40 + index), hint(number * 40 + index)});
            clock.advance(1);
            hints.record(sightings);
        }
        // The clock stands still here, so this change has to wait. It gives identity(0) a second
        // hint and moves it to the end of the order, which is how the reopened store shows that
        // the last change was kept.
        hints.record({{identity(0), hint(-1)}});
        QVERIFY(hints.hasUnsavedChanges());
    }
    EventLookupHints reopened(m_path);
    QCOMPARE(reopened.loadState().order.size(), qsizetype(changes * 40));
    QCOMPARE(reopened.loadState().order.last(), identity(0));
    QCOMPARE(reopened.hints(identity(0)), (QList<Hint>{hint(0), hint(-1)}));
    QVERIFY(reopened.allowsWrites());
}

void EventLookupHintsTest::aFailedSaveSwitchesSavingOff()
{
    // The folder the file goes into is a file: the writer's save fails.
    const QString folder = QFileInfo(m_path).absolutePath();
    // A plain file now occupies the path where the folder would have to be made.
    QVERIFY(writeFileDurably(folder, QByteArray("in the way")));
    EventLookupHints hints(m_path);
    hints.record({{identity(1), hint(100)}});
    // The failure happens on the writer thread, and the store takes note of it in waitForSaves(),
    // so writes still count as allowed before that.
    QVERIFY(hints.allowsWrites());
    hints.waitForSaves();
    QVERIFY(!hints.allowsWrites());
    // Once saving is off, record() drops the sighting entirely: it is neither pending nor held in
    // memory.
    hints.record({{identity(2), hint(200)}});
    QVERIFY(!hints.hasUnsavedChanges());
    QVERIFY(hints.hints(identity(2)).isEmpty());
    hints.flush();
    QCOMPARE(hintFileBytes(folder), QByteArray("in the way"));
}

void EventLookupHintsTest::unusableFileSwitchesSavingOff_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("readAhead");

    const QString key = identity(1);
    // The version is filled in first. The call with two arguments then replaces %2 and %3 in one
    // pass, so text inserted for the values is not searched for placeholders.
    const auto file = [](const QString &values, const QString &order, int version = 1) {
        return QStringLiteral(R"({"version":%1,"values":{%2},"order":[%3]})").arg(version).arg(values, order).toUtf8();
    };
    // Together with the quoted key and version 1 this makes a valid file, so each row breaks one
    // thing only.
    const QString entry = QStringLiteral(R"("%1":[{"start":5}])").arg(key);
    const QString quoted = QLatin1Char('"') + key + QLatin1Char('"');
    QTest::newRow("version 2") << file(entry, quoted, 2) << false;
    // Every key in the order needs its entry in the values, and the next row shows that it may be
    // listed only once.
    QTest::newRow("key missing from the values") << file(QString(), quoted) << false;
    QTest::newRow("key twice in the order") << file(entry, quoted + QLatin1Char(',') + quoted) << false;
    QTest::newRow("native identifier written as null")
        << file(QStringLiteral(R"("%1":[{"start":5,"nativeIdentifier":null}])").arg(key), quoted) << false;
    QTest::newRow("key that is no identity")
        << file(QStringLiteral(R"("standup":[{"start":5}])"), QStringLiteral(R"("standup")")) << false;
    QTest::newRow("start beyond the limit") << file(QStringLiteral(R"("%1":[{"start":1e13}])").arg(key), quoted) << false;
    QTest::newRow("unknown key") << QByteArray(file(entry, quoted)).replace("\"order\"", "\"extra\":1,\"order\"") << false;
    QTest::newRow("unknown key in a hint")
        << file(QStringLiteral(R"("%1":[{"start":5,"note":"x"}])").arg(key), quoted) << false;
    // JSON requires a digit after the decimal point, so 5. makes the whole file unusable.
    QTest::newRow("number only a lenient reader takes")
        << file(QStringLiteral(R"("%1":[{"start":5.}])").arg(key), quoted) << false;
    QTest::newRow("not JSON") << QByteArray("{\"version\":") << false;
    // Two of the failures are repeated through the read ahead, one where the text doesn't parse
    // and one where it parses but its content is refused.
    QTest::newRow("not JSON, read ahead") << QByteArray("{\"version\":") << true;
    QTest::newRow("key that is no identity, read ahead")
        << file(QStringLiteral(R"("standup":[{"start":5}])"), QStringLiteral(R"("standup")")) << true;
}

void EventLookupHintsTest::unusableFileSwitchesSavingOff()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, readAhead);
    QVERIFY(writeFileDurably(m_path, file));
    EventLookupHints hints(m_path);
    if (readAhead)
        hints.readAhead();
    // Nothing of a refused file is used, not even the entries that are valid. The store starts
    // empty and takes no new hints.
    QCOMPARE(hints.loadState(), EventLookupHints::State());
    QVERIFY(!hints.allowsWrites());
    hints.record({{identity(2), hint(7)}});
    QVERIFY(hints.hints(identity(2)).isEmpty());
    // The refused file stays as it was, byte for byte, so a file of another version is not
    // overwritten.
    QCOMPARE(hintFileBytes(m_path), file);
}

// The test class is defined in a .cpp file, so the moc output has to be included below it. Without
// that its meta-object would be undefined.
TALVOR_TEST_MAIN(EventLookupHintsTest)
#include "tst_eventlookuphints.moc"
