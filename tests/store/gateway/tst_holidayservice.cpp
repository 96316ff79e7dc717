/*
 * These tests run HolidayService against real files in the application's data folder, one JSON
 * list of dates per country and year. They write lists named like DE-2025.json, then wait for the
 * service's coroutines through waitForTask() and compare the sets of days. Together they fix which
 * codes may name a file, which content is accepted, and when a list is read again. The folder is
 * emptied before each test, and a new service is made each time because it remembers the lists it
 * has read.
 */
#include "core/async/BlockingWait.h"
#include "store/gateway/HolidayService.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <QCoro/QCoroTask>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using talvor::HolidayService;
using talvor::waitForTask;

namespace {

QString dataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString holidaysFolder()
{
    return dataFolder() + u"/holidays"_s;
}

// The name may contain a folder, as in a/DE-2025.json, so the parent of the full path is created
// and not just the given folder. The file is closed, and its content flushed, when it goes out of
// scope.
void writeList(const QString &name, const QByteArray &content, const QString &folder = holidaysFolder())
{
    const QString path = folder + u'/' + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A set ignores order and repeats, so the expected days can be listed in any order.
QSet<QString> days(std::initializer_list<QString> list)
{
    return QSet<QString>(list);
}

// A service without a data folder.
class HomelessHolidayService final : public HolidayService {
public:
    // Overriding this is enough to take the folder away, because the service asks for it through
    // the virtual call.
    std::optional<QString> cacheDirectory() const override { return std::nullopt; }
};

} // namespace

class TestHolidayService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QDir(dataFolder()).removeRecursively();
    }

    void noCountryTouchesNothing()
    {
        HolidayService service;
        QVERIFY(waitForTask(service.holidays({}, {2025})).isEmpty());
        QVERIFY(waitForTask(service.holidays({u""_s}, {2025})).isEmpty());
        QVERIFY(waitForTask(service.holidays({u"DE"_s}, {})).isEmpty());
        // Asking the service for its folder would create it, as the last test shows. Its absence
        // therefore proves that these calls ended before that.
        QVERIFY(!QFileInfo::exists(holidaysFolder()));
    }

    void joinsCountriesAndYears()
    {
        writeList(u"DE-2025.json"_s, R"(["2025-12-25","2025-12-26","2025-12-25"])");
        writeList(u"AT-2025.json"_s, R"(["2025-12-25","2025-10-26"])");
        writeList(u"DE-2026.json"_s, R"(["2026-01-01"])");
        HolidayService service;
        // Six entries in three files make four days, since 2025-12-25 appears three times. The
        // empty code is passed over, and the missing AT list for 2026 adds nothing.
        QCOMPARE(waitForTask(service.holidays({u"DE"_s, u""_s, u"AT"_s}, {2025, 2026})),
                 days({u"2025-12-25"_s, u"2025-12-26"_s, u"2025-10-26"_s, u"2026-01-01"_s}));
        QCOMPARE(waitForTask(service.cachedHolidays(u"AT"_s, 2026)), QSet<QString>());
    }

    void missingAndDamagedListsAreTriedAgain_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        // A null array stands for no file at all. The row with the empty literal is empty but not
        // null, so it does write a file, of zero bytes.
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("object") << QByteArray(R"({"days":["2025-12-25"]})");
        QTest::newRow("not JSON") << QByteArray(R"(["2025-12-25")");
        // One entry of the wrong type spoils the whole list, including the valid day before it.
        QTest::newRow("a number among the days") << QByteArray(R"(["2025-12-25",20251226])");
        QTest::newRow("empty file") << QByteArray("");
    }

    void missingAndDamagedListsAreTriedAgain()
    {
        QFETCH(QByteArray, damaged);
        if (!damaged.isNull())
            writeList(u"DE-2025.json"_s, damaged);
        HolidayService service;
        QCOMPARE(waitForTask(service.cachedHolidays(u"DE"_s, 2025)), QSet<QString>());
        if (!damaged.isNull())
            QVERIFY(QFileInfo::exists(holidaysFolder() + u"/DE-2025.json"_s));

        // Mended (or added) while the program runs: seen at the next call, then kept.
        writeList(u"DE-2025.json"_s, R"(["2025-12-25"])");
        // The failed read was not remembered, so the same service finds the mended list. The
        // successful read is remembered, which is why the next change to the file goes unseen.
        QCOMPARE(waitForTask(service.cachedHolidays(u"DE"_s, 2025)), days({u"2025-12-25"_s}));
        writeList(u"DE-2025.json"_s, R"(["2025-01-01"])");
        QCOMPARE(waitForTask(service.cachedHolidays(u"DE"_s, 2025)), days({u"2025-12-25"_s}));
    }

    void listsAreReadWithinTheirCap()
    {
        // The list is 14 bytes long, so adding maximumListBytes - 14 spaces gives exactly the cap.
        const QByteArray list = R"(["2025-12-25"])";
        // Padded with white space, which JSON allows, to exactly the cap and one byte over.
        writeList(u"DE-2025.json"_s, list + QByteArray(HolidayService::maximumListBytes - list.size(), ' '));
        writeList(u"AT-2025.json"_s, list + QByteArray(HolidayService::maximumListBytes + 1 - list.size(), ' '));
        // A pipe without a writer would block a plain read for good.
        QVERIFY(::mkfifo(QFile::encodeName(holidaysFolder() + u"/CH-2025.json"_s).constData(), 0600) == 0);
        HolidayService service;
        QCOMPARE(waitForTask(service.cachedHolidays(u"DE"_s, 2025)), days({u"2025-12-25"_s}));
        // A list over the cap counts as having no days, even though the excess is only white
        // space.
        QVERIFY(waitForTask(service.cachedHolidays(u"AT"_s, 2025)).isEmpty());
        QVERIFY(waitForTask(service.cachedHolidays(u"CH"_s, 2025)).isEmpty());
    }

    void onlyCountryCodesNameFiles_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("read");

        QTest::newRow("two letters") << u"DE"_s << true;
        QTest::newRow("three letters") << u"DEU"_s << true;
        // The test writes the file under the same lower case name, so on a case-sensitive file
        // system this passes only if the code is used as given.
        QTest::newRow("lower case") << u"de"_s << true;
        QTest::newRow("one letter") << u"D"_s << false;
        QTest::newRow("four letters") << u"DEUT"_s << false;
        QTest::newRow("digit") << u"D1"_s << false;
        QTest::newRow("letter outside ASCII") << u"DÉ"_s << false;
        // Joined to the holidays folder, this leads to x-2025.json in the data folder above it, a
        // file the test does create.
        QTest::newRow("parent folder") << u"../x"_s << false;
        QTest::newRow("sub-folder") << u"a/DE"_s << false;
        QTest::newRow("absolute") << u"/tmp/x"_s << false;
        QTest::newRow("white space") << u"DE "_s << false;
    }

    void onlyCountryCodesNameFiles()
    {
        QFETCH(QString, code);
        QFETCH(bool, read);
        const QByteArray list = R"(["2025-05-01"])";
        // The file the code names, wherever that is.
        writeList(code + u"-2025.json"_s, list, holidaysFolder());
        // What a hostile code would reach: a list beside the holidays folder.
        writeList(u"x-2025.json"_s, list, dataFolder());
        HolidayService service;
        // A valid list exists at the path each code leads to, so an empty answer means that the
        // code was refused and not that a file was missing.
        QCOMPARE(waitForTask(service.cachedHolidays(code, 2025)).isEmpty(), !read);
        QCOMPARE(waitForTask(service.holidays({code}, {2025})).isEmpty(), !read);
    }

    void withoutAFolderThereAreNoHolidays()
    {
        // The list is present in the usual folder, so the empty result comes from the overridden
        // cacheDirectory() alone.
        writeList(u"DE-2025.json"_s, R"(["2025-12-25"])");
        HomelessHolidayService service;
        QVERIFY(waitForTask(service.holidays({u"DE"_s}, {2025})).isEmpty());
    }

    void theFolderIsMadeOnFirstRead()
    {
        HolidayService service;
        // The call itself creates the folder, so it has to come before the check that the folder
        // exists.
        QCOMPARE(service.cacheDirectory(), std::optional<QString>(holidaysFolder()));
        QVERIFY(QFileInfo(holidaysFolder()).isDir());
    }
};

TALVOR_TEST_MAIN(TestHolidayService)
#include "tst_holidayservice.moc"
