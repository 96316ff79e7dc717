/*
 * Checks what the widget reads from the shared folder and when it reads again. The tests write
 * files through the store, or as raw bytes where the content must be damaged or padded, and read
 * them back through a provider, a timeline or the snapshot loader. They all use one folder on
 * disk, so it is emptied before each run. Time comes from a fake clock, and where the reload
 * moment matters the days come from a Berlin calendar, so the results do not depend on the
 * machine's time or zone.
 */
#include "core/CivilCalendar.h"
#include "store/widgetcontract/WidgetSharedStore.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"
#include "widget/model/AgendaProvider.h"
#include "widget/model/AgendaTimeline.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QSignalSpy>


using namespace Qt::StringLiterals;
using namespace talvor;
using talvor::test::FakeClock;

namespace {

const BundleInfo &grouped()
{
    static const BundleInfo bundle(QJsonObject{{u"TalvorWidgetAppGroup"_s, u"group.test"_s}});
    return bundle;
}

// The result of open is dereferenced unchecked, which suits grouped() because it names a group.
// Each call opens the folder again, so callers share the files, not an object.
WidgetSharedStore store()
{
    return *WidgetSharedStore::open(grouped());
}

WidgetTask reminder(const QString &key)
{
    WidgetTask task;
    task.id = u"reminder-"_s + key;
    task.title = key;
    task.isReminder = true;
    task.itemIdentifier = key;
    task.dueSignature = u"none"_s;
    return task;
}

// Bypasses the store's writers, so a test can choose the exact bytes. The parent folder is made
// first because init() may have removed it. The file is closed, and so flushed, when the helper
// returns.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

Date berlinAt(int year, int month, int day, int hour, int minute)
{
    return CivilCalendar::inTimeZone(u"Europe/Berlin"_s)->date(year, month, day, hour, minute).value();
}

} // namespace

class TestAgendaProvider : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and again before each data row.
    void init() { QDir(store().root()).removeRecursively(); }

    void withoutASharedFolderTheEntryIsThePlaceholder()
    {
        FakeClock clock(Date(1000));
        const BundleInfo none{QJsonObject{}};
        const BundleInfo unexpanded(QJsonObject{{u"TalvorWidgetAppGroup"_s, u"$(APP_GROUP)"_s}});
        // With a good snapshot in the real folder, a placeholder can only come from the bundle
        // naming no usable group.
        QVERIFY(store().writeSnapshot(WidgetSnapshot{Date(1), {reminder(u"a"_s)}, u"en_US"_s, true}));
        for (const BundleInfo *bundle : {&none, &unexpanded}) {
            const AgendaProvider provider(clock, *bundle);
            QCOMPARE(provider.entry(), provider.placeholder());
            QCOMPARE(provider.entry(), (AgendaEntry{Date(1000), std::nullopt, {}}));
        }
    }

    void theSnapshotIsReadUpToOneMebibyte_data()
    {
        QTest::addColumn<qsizetype>("padding");
        QTest::addColumn<bool>("read");
        QTest::newRow("exactly 1 MiB") << qsizetype(0) << true;
        QTest::newRow("one byte more") << qsizetype(1) << false;
    }

    void theSnapshotIsReadUpToOneMebibyte()
    {
        QFETCH(qsizetype, padding);
        QFETCH(bool, read);
        const WidgetSnapshot snapshot{Date(5), {reminder(u"a"_s)}, u"de_DE"_s, true};
        QByteArray bytes = snapshot.encode();
        // JSON allows trailing spaces, so only the size decides between the rows. If the encoding
        // took 200 bytes, the maximum minus 200 spaces would follow, plus the padding of 0 or 1.
        bytes.append(QByteArray(WidgetSharedStore::maximumSnapshotBytes - bytes.size() + padding, ' '));
        writeBytes(store().snapshotPath(), bytes);
        QCOMPARE(loadWidgetSnapshot(grouped()), read ? std::optional(snapshot) : std::nullopt);
    }

    void aDamagedSnapshotIsNone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"generatedAt\":");
        QTest::newRow("no hasAccess") << QByteArray(R"({"generatedAt":1,"tasks":[],"language":"en_US"})");
        // The snapshot's own fields are complete here, so a single bad task is enough to reject
        // the whole snapshot.
        QTest::newRow("a task without done")
            << QByteArray(R"({"generatedAt":1,"tasks":[{"id":"a","title":"a","isReminder":true,"isAllDay":false}],)"
                          R"("language":"en_US","hasAccess":true})");
    }

    void aDamagedSnapshotIsNone()
    {
        QFETCH(QByteArray, bytes);
        writeBytes(store().snapshotPath(), bytes);
        QCOMPARE(loadWidgetSnapshot(grouped()), std::nullopt);
    }

    void theTwoReadsDoNotDependOnEachOther()
    {
        FakeClock clock(Date(100));
        // One provider serves all the reads below, so anything it kept from an earlier entry would
        // show up.
        const AgendaProvider provider(clock, grouped());
        const WidgetCompletion command = store().writeCompletion(reminder(u"a"_s), Date(50)).value();
        AgendaEntry entry = provider.entry();
        QCOMPARE(entry.snapshot, std::nullopt);
        QCOMPARE(entry.pending, QList<WidgetCompletion>{command});

        // Extra keys are passed over; a file replaced between two entries is read anew.
        writeBytes(store().snapshotPath(), R"({"generatedAt":1,"tasks":[],"language":"en_US","hasAccess":false,"x":1})");
        QCOMPARE(provider.entry().snapshot, (WidgetSnapshot{Date(1), {}, u"en_US"_s, false}));
        const WidgetSnapshot replaced{Date(2), {reminder(u"b"_s)}, u"ru_RU"_s, true};
        QVERIFY(store().writeSnapshot(replaced));
        // A file in the command folder's place cannot be listed.
        QVERIFY(QDir(store().commandsFolder()).removeRecursively());
        writeBytes(store().commandsFolder(), "not a folder");
        entry = provider.entry();
        QCOMPARE(entry.snapshot, replaced);
        QVERIFY(entry.pending.isEmpty());
    }

    void theNextReloadIsInAQuarterHourOrAtMidnight_data()
    {
        QTest::addColumn<Date>("now");
        QTest::addColumn<Date>("reload");
        QTest::newRow("midday") << berlinAt(2026, 3, 14, 12, 0) << berlinAt(2026, 3, 14, 12, 15);
        // A quarter hour later would be 00:05, so midnight comes first and wins.
        QTest::newRow("just before midnight") << berlinAt(2026, 3, 14, 23, 50) << berlinAt(2026, 3, 15, 0, 0);
        // Here both rules give the same moment.
        QTest::newRow("a quarter to midnight") << berlinAt(2026, 3, 14, 23, 45) << berlinAt(2026, 3, 15, 0, 0);
        // The day before summer time has 23 hours; midnight is still the local one.
        QTest::newRow("summer time") << berlinAt(2026, 3, 28, 23, 55) << berlinAt(2026, 3, 29, 0, 0);
    }

    void theNextReloadIsInAQuarterHourOrAtMidnight()
    {
        QFETCH(Date, now);
        QFETCH(Date, reload);
        FakeClock clock(now);
        const AgendaProvider provider(clock, grouped(), *CivilCalendar::inTimeZone(u"Europe/Berlin"_s));
        QCOMPARE(provider.reloadDate(now), reload);
    }

    void theTimelineReloadsWhenTheSnapshotIsReplaced()
    {
        FakeClock clock(berlinAt(2026, 3, 14, 23, 50));
        const AgendaProvider provider(clock, grouped(), *CivilCalendar::inTimeZone(u"Europe/Berlin"_s));
        QVERIFY(store().writeSnapshot(WidgetSnapshot{Date(1), {}, u"en_US"_s, true}));
        AgendaTimeline timeline(provider, nullptr);
        QSignalSpy changed(&timeline, &AgendaTimeline::entryChanged);
        timeline.reload();
        QCOMPARE(changed.size(), 1);
        // From 23:50 to midnight is 600 seconds, or 600,000 ms. The margins allow for real time
        // passing and for timer rounding.
        QVERIFY2(timeline.scheduledIn() > 590'000 && timeline.scheduledIn() <= 601'000, qPrintable(QString::number(timeline.scheduledIn())));

        const WidgetSnapshot next{Date(2), {reminder(u"a"_s)}, u"en_US"_s, true};
        QVERIFY(store().writeSnapshot(next));
        // Nothing calls reload() here. The wait is far shorter than the scheduled ten minutes, so
        // the signal has to come from the timeline noticing the file.
        QVERIFY(changed.wait(5000));
        QCOMPARE(timeline.entry().snapshot, next);
        // A command file is a change too.
        QVERIFY(store().writeCompletion(reminder(u"a"_s), Date(3)));
        QVERIFY(changed.wait(5000));
        QCOMPARE(timeline.entry().pending.size(), 1);
    }
};

TALVOR_TEST_MAIN(TestAgendaProvider)
#include "tst_agendaprovider.moc"
