/*
 * Exercises a store of minutes per key, kept as one table under a single defaults key, against
 * real files in a temporary folder. The tests look at three places: the store's own map, the raw
 * table read back from the defaults, and the change signal. Apart from the last test, which goes
 * through the shared store and the standard defaults, each one builds its own defaults object
 * first and then a store on top of it.
 */
#include "planning/store/TravelTimeStore.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

using Map = TravelTimeStore::MinutesMap;

// Reads the table without going through the store, so a test sees what was written, not what the
// store makes of it. An absent value and a value that is no dictionary both give an empty result.
DefaultsValue::Dictionary storedTable(const UserDefaults &defaults)
{
    const auto value = defaults.object(TravelTimeStore::defaultsKey);
    return value && value->dictionary() ? *value->dictionary() : DefaultsValue::Dictionary{};
}

} // namespace

class TravelTimeStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Runs before every test function and every data row. Replacing the old folder deletes it
        // with its files, so no row sees the defaults of another.
        m_root.emplace();
        m_path = m_root->filePath(u"defaults.json"_s);
    }

    void setMinutes_data()
    {
        QTest::addColumn<std::optional<qint64>>("minutes");
        QTest::addColumn<std::optional<QString>>("key");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<Map>("map");

        // The test body first stores E1 = 15, so this is the expected map wherever the call under
        // test changes nothing.
        const Map before{{u"E1"_s, 15}};
        QTest::newRow("sets") << std::optional<qint64>(30) << std::optional(u"E2"_s) << true
                              << Map{{u"E1"_s, 15}, {u"E2"_s, 30}};
        QTest::newRow("replaces") << std::optional<qint64>(45) << std::optional(u"E1"_s) << true << Map{{u"E1"_s, 45}};
        // Clearing counts as a success: the call returns true and E1 is gone. Zero and negative
        // minutes act the same way.
        QTest::newRow("none clears") << std::optional<qint64>() << std::optional(u"E1"_s) << true << Map{};
        QTest::newRow("zero clears") << std::optional<qint64>(0) << std::optional(u"E1"_s) << true << Map{};
        QTest::newRow("negative clears") << std::optional<qint64>(-5) << std::optional(u"E1"_s) << true << Map{};
        QTest::newRow("clearing a missing entry") << std::optional<qint64>() << std::optional(u"E9"_s) << true << before;
        // Without a key, only a request that has minutes to keep is refused: no minutes and zero
        // return true, 10 returns false.
        QTest::newRow("no key, no minutes") << std::optional<qint64>() << std::optional<QString>() << true << before;
        QTest::newRow("no key, zero") << std::optional<qint64>(0) << std::optional<QString>() << true << before;
        QTest::newRow("no key, minutes") << std::optional<qint64>(10) << std::optional<QString>() << false << before;
        // The key is present here but holds a null string, which must be refused just like an
        // absent one.
        QTest::newRow("empty key, minutes") << std::optional<qint64>(10) << std::optional(QString()) << false << before;
    }

    void setMinutes()
    {
        QFETCH(std::optional<qint64>, minutes);
        QFETCH(std::optional<QString>, key);
        QFETCH(bool, stored);
        QFETCH(Map, map);
        {
            // The inner scope destroys this store and its defaults before the file is opened
            // again, so the second pair can only know what reached the file.
            UserDefaults defaults(m_path);
            TravelTimeStore store(defaults);
            QVERIFY(store.setMinutes(15, u"E1"_s));
            QCOMPARE(store.setMinutes(minutes, key), stored);
            QCOMPARE(store.map(), map);
        }
        UserDefaults reread(m_path);
        TravelTimeStore store(reread);
        QCOMPARE(store.map(), map);
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
            QCOMPARE(store.minutes(entry.key()), std::optional(entry.value()));
        QCOMPARE(store.minutes(u"E9"_s), std::nullopt);
        QCOMPARE(store.minutes(std::nullopt), std::nullopt);
    }

    void notifiesOnlyOnChange()
    {
        UserDefaults defaults(m_path);
        TravelTimeStore store(defaults);
        QSignalSpy changed(&store, &TravelTimeStore::mapChanged);
        QVERIFY(store.setMinutes(20, u"E1"_s));
        QVERIFY(store.setMinutes(20, u"E1"_s));
        QVERIFY(store.setMinutes(std::nullopt, u"E2"_s));
        // Three successful calls, one signal: the first adds E1, the second repeats the same 20,
        // and the third clears E2, which was never there.
        QCOMPARE(changed.count(), 1);
        QVERIFY(store.setMinutes(std::nullopt, u"E1"_s));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(storedTable(defaults), DefaultsValue::Dictionary{});
    }

    void badEntriesAreDroppedOneByOne()
    {
        UserDefaults defaults(m_path);
        // Only whole numbers above zero survive. The text "25" is not converted, 2.5 is not
        // rounded, true does not count as 1, and none of them costs the good entries their place.
        QVERIFY(defaults.set(TravelTimeStore::defaultsKey,
                             DefaultsValue::Dictionary{{u"good"_s, 25},
                                                       {u"text"_s, u"25"_s},
                                                       {u"fraction"_s, 2.5},
                                                       {u"flag"_s, true},
                                                       {u"zero"_s, 0},
                                                       {u"also good"_s, 1}})
                    .hasValue());
        TravelTimeStore store(defaults);
        QCOMPARE(store.map(), (Map{{u"good"_s, 25}, {u"also good"_s, 1}}));

        // The next write keeps the good entries.
        QVERIFY(store.setMinutes(5, u"new"_s));
        // Writing one entry replaces the whole table with the filtered map, so the six raw entries
        // become three.
        QCOMPARE(storedTable(defaults),
                 (DefaultsValue::Dictionary{{u"good"_s, 25}, {u"also good"_s, 1}, {u"new"_s, 5}}));

        QVERIFY(defaults.set(TravelTimeStore::defaultsKey, u"not a table"_s).hasValue());
        QCOMPARE(TravelTimeStore(defaults).map(), Map{});
    }

    void aWriteThatDidNotReachTheFileIsNotStored()
    {
        // A file where the folder should be: every write of the defaults fails.
        QFile blocker(m_root->filePath(u"folder"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UserDefaults defaults(m_root->filePath(u"folder/defaults.json"_s));
        TravelTimeStore store(defaults);
        QSignalSpy changed(&store, &TravelTimeStore::mapChanged);
        // The failure shows in the return value alone: map and signal stay as they were, so memory
        // never runs ahead of the file.
        QVERIFY(!store.setMinutes(10, u"E1"_s));
        QCOMPARE(store.map(), Map{});
        QCOMPARE(changed.count(), 0);
    }

    void sharedStoreUsesTheStandardDefaults()
    {
        QCOMPARE(&TravelTimeStore::shared(), &TravelTimeStore::shared());
        QVERIFY(TravelTimeStore::shared().setMinutes(12, u"E1"_s));
        // The comparison is exact, so it holds only while nothing else has put entries into the
        // standard defaults' table.
        QCOMPARE(storedTable(UserDefaults::standard()), (DefaultsValue::Dictionary{{u"E1"_s, 12}}));
    }

private:
    std::optional<QTemporaryDir> m_root;
    QString m_path;
};

TALVOR_TEST_MAIN(TravelTimeStoreTest)
#include "tst_traveltimestore.moc"
