/*
 * Exercises SqliteDatabase and SqliteStatement against real SQLite files and in-memory databases.
 * The tests open a connection, prepare statements from it, bind values and step through rows, and
 * look at the Result that comes back along the way. Several tests close a connection and open the
 * file again, so that what they read comes from disk. Others go round the wrapper and change the
 * file's bytes or permissions, or hold a lock from a second connection, to see how it answers.
 * Errors are compared by SQLite's own codes: `code` where the exact one matters, primaryCode()
 * where the family is enough.
 */
#include "core/sqlite/SqliteDatabase.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>

#include <limits>
#include <optional>

using namespace talvor;
using namespace Qt::StringLiterals;

// Both types are columns of the round trip table, and QFETCH needs them known to the meta-type
// system.
Q_DECLARE_METATYPE(talvor::SqliteValue)
Q_DECLARE_METATYPE(talvor::SqliteStatement::ColumnType)

namespace {

// Answers only the permission bits. `info` starts zeroed, so a file that cannot be examined gives
// 0 and fails a comparison with 0600. A symbolic link is followed to its target.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// Ends the whole run when the file cannot be opened. QVERIFY is no use here, as it expands to a
// plain return and this function has to return a database.
SqliteDatabase openOrFail(const QString &path)
{
    auto database = SqliteDatabase::open(path);
    if (!database)
        qFatal("cannot open %s: %s", qPrintable(path), qPrintable(database.error().description()));
    return std::move(database).value();
}

void overwrite(const QString &path, qint64 offset, const QByteArray &bytes)
{
    // ReadWrite keeps the existing content; WriteOnly alone would truncate the file, and nothing
    // would be left to damage.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class SqliteDatabaseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void valuesRoundTripWithTheirType_data()
    {
        QTest::addColumn<SqliteValue>("value");
        QTest::addColumn<SqliteStatement::ColumnType>("type");

        using Type = SqliteStatement::ColumnType;
        QTest::newRow("null") << SqliteValue(nullptr) << Type::Null;
        QTest::newRow("int from int") << SqliteValue(7) << Type::Integer;
        // SQLite has no boolean type, so true comes back as an integer.
        QTest::newRow("bool") << SqliteValue(true) << Type::Integer;
        QTest::newRow("largest int64") << SqliteValue(std::numeric_limits<qint64>::max()) << Type::Integer;
        QTest::newRow("smallest int64") << SqliteValue(std::numeric_limits<qint64>::min()) << Type::Integer;
        // The sum is 0.30000000000000004, so it survives only if the double is stored with all its
        // bits and not as rounded text.
        QTest::newRow("double") << SqliteValue(0.1 + 0.2) << Type::Real;
        QTest::newRow("negative zero") << SqliteValue(-0.0) << Type::Real;
        QTest::newRow("text") << SqliteValue(u"Встреча 日本 🙂"_s) << Type::Text;
        // The string has three characters. Code that took its length from the first NUL would keep
        // only "a".
        QTest::newRow("text with NUL") << SqliteValue(QString(u"a\0b"_s)) << Type::Text;
        QTest::newRow("empty text") << SqliteValue(u""_s) << Type::Text;
        QTest::newRow("blob") << SqliteValue(QByteArray("\0\xff\x01 x", 5)) << Type::Blob;
        // Must stay distinct from null: SQLite binds NULL when it is handed a null pointer for a
        // blob, even with length 0.
        QTest::newRow("empty blob") << SqliteValue(QByteArray("")) << Type::Blob;
    }

    void valuesRoundTripWithTheirType()
    {
        QFETCH(SqliteValue, value);
        QFETCH(SqliteStatement::ColumnType, type);
        QTemporaryDir root;
        const QString path = root.filePath(u"values.sqlite"_s);
        {
            // The connection lives in this block alone, so the value below is read from the file
            // by a new one.
            SqliteDatabase database = openOrFail(path);
            // A column declared without a type has no affinity that would convert what is stored,
            // so the type read back is the type that was bound.
            QVERIFY(database.exec(u"CREATE TABLE t (v)"_s).hasValue());
            auto insert = database.prepare(u"INSERT INTO t (v) VALUES (?)"_s);
            QVERIFY(insert.hasValue());
            QVERIFY(insert->bind(1, value).hasValue());
            QVERIFY(insert->run().hasValue());
            QCOMPARE(database.lastInsertRowId(), qint64(1));
            QCOMPARE(database.changes(), qint64(1));
        }
        SqliteDatabase database = openOrFail(path);
        // IS also matches null with null, where = would yield null and find no row. The comparison
        // shows too that a value bound again equals the stored one.
        auto select = database.prepare(u"SELECT v FROM t WHERE v IS ?"_s);
        QVERIFY(select.hasValue());
        QVERIFY(select->bind(1, value).hasValue());
        QCOMPARE(select->step().value(), true);
        QCOMPARE(select->columnType(0), type);
        QCOMPARE(select->value(0), value);
        // A second step must answer false, the end of the rows, and not an error.
        QCOMPARE(select->step().value(), false);
    }

    void boundParametersNeverBecomeSql()
    {
        SqliteDatabase database = SqliteDatabase::openInMemory().value();
        QVERIFY(database.exec(u"CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('a'), ('b')"_s).hasValue());
        auto select = database.prepare(u"SELECT count(*) FROM t WHERE name = ?"_s);
        // Pasted between quotes, this text would make the condition true for both rows. As a bound
        // value it is just a name that no row has, so the count is 0.
        QVERIFY(select->bindAll({u"a' OR '1'='1"_s}).hasValue());
        QCOMPARE(select->step().value(), true);
        QCOMPARE(select->int64(0), qint64(0));

        // The statement runs again with new bindings after a reset.
        select->reset();
        QVERIFY(select->bindAll({u"b"_s}).hasValue());
        QCOMPARE(select->step().value(), true);
        QCOMPARE(select->int64(0), qint64(1));
    }

    // A statement stopped partway through its rows, or left failed, runs anew with the next
    // values; a failed row is answered, never taken for the end of the rows.
    void statementsRunAnewWithEachValues()
    {
        SqliteDatabase database = SqliteDatabase::openInMemory().value();
        QVERIFY(database.exec(u"CREATE TABLE t (name TEXT NOT NULL)"_s).hasValue());
        auto insert = database.prepare(u"INSERT INTO t VALUES (?)"_s);
        for (const char *name : {"a", "b", "c"})
            QVERIFY(insert->runWith({QString::fromLatin1(name)}).hasValue());
        // Null breaks the NOT NULL rule and leaves the statement failed. The next call gets no
        // reset from the test, so runWith has to recover by itself.
        QVERIFY(!insert->runWith({nullptr}).hasValue());
        QVERIFY(insert->runWith({u"d"_s}).hasValue());

        auto select = database.prepare(u"SELECT name FROM t WHERE name >= ? ORDER BY name"_s);
        QVERIFY(select->bindAll({u"a"_s}).hasValue());
        // Stops on row "a" with more rows to come. SQLite refuses new bindings on a statement in
        // this state, so eachRow must reset it first. It then starts at "b" and also finds "d",
        // inserted after the failure.
        QCOMPARE(select->step().value(), true);
        QStringList names;
        QVERIFY(select->eachRow({u"b"_s}, [&](const SqliteStatement &row) { names.append(row.text(0)); }).hasValue());
        QCOMPARE(names, (QStringList{u"b"_s, u"c"_s, u"d"_s}));

        // abs() of the smallest integer overflows as the row is made.
        auto overflowing = database.prepare(u"SELECT abs(?)"_s);
        int visited = 0;
        const auto failed = overflowing->eachRow({std::numeric_limits<qint64>::min()}, [&](const SqliteStatement &) { ++visited; });
        QVERIFY(!failed.hasValue());
        QCOMPARE(failed.error().primaryCode(), SQLITE_ERROR);
        QCOMPARE(visited, 0);
        // The same statement works again after its failure: abs(-2) is 2, and `visited` now holds
        // that result instead of a count.
        QVERIFY(overflowing->eachRow({qint64(-2)}, [&](const SqliteStatement &row) { visited = int(row.int64(0)); }).hasValue());
        QCOMPARE(visited, 2);
    }

    void errorsCarryCodeAndMessage()
    {
        SqliteDatabase database = SqliteDatabase::openInMemory().value();
        auto bad = database.prepare(u"SELEKT 1"_s);
        QVERIFY(!bad.hasValue());
        QCOMPARE(bad.error().primaryCode(), SQLITE_ERROR);
        QVERIFY(bad.error().message.contains(u"SELEKT"_s));
        // SQLITE_ERROR has the value 1, which the description shows as a number.
        QVERIFY(bad.error().description().contains(u"SQLite error 1"_s));

        QVERIFY(database.exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY, v NOT NULL)"_s).hasValue());
        auto insert = database.prepare(u"INSERT INTO t (v) VALUES (?)"_s);
        QVERIFY(insert->bind(1, nullptr).hasValue());
        const auto inserted = insert->run();
        QVERIFY(!inserted.hasValue());
        // `code` carries the extended code: SQLITE_CONSTRAINT_NOTNULL is 19 + 5 * 256 = 1299,
        // while its primary code is the 19 of SQLITE_CONSTRAINT.
        QCOMPARE(inserted.error().code, SQLITE_CONSTRAINT_NOTNULL);
        QVERIFY(inserted.error().message.contains(u"NOT NULL"_s));

        // Binding to a statement that has run and was not reset is a misuse in SQLite. After the
        // reset, the index 5 for a single placeholder is the only thing wrong.
        insert->reset();
        QCOMPARE(insert->bind(5, 1).error().code, SQLITE_RANGE);
        QCOMPARE(database.exec(u"INSERT INTO missing VALUES (1)"_s).error().primaryCode(), SQLITE_ERROR);
        // A prepared statement holds exactly one SQL statement, so a second one or none at all is
        // refused. A closing semicolon with white space after it is fine. exec() does take several
        // at once.
        QCOMPARE(database.prepare(u"SELECT 1; SELECT 2"_s).error().code, SQLITE_MISUSE);
        QCOMPARE(database.prepare(u"  "_s).error().code, SQLITE_MISUSE);
        QVERIFY(database.prepare(u"SELECT 1;\n"_s).hasValue());
    }

    void createsPrivateFilesAndRefusesWhatItCannotOpen()
    {
        QTemporaryDir root;
        ::umask(022);
        const QString path = root.filePath(u"private.sqlite"_s);
        SqliteDatabase database = openOrFail(path);
        QVERIFY(database.exec(u"PRAGMA journal_mode = WAL; CREATE TABLE t (v)"_s).hasValue());
        // The mask of 022 would let others read a newly made file, so 0600 must come from open()
        // itself. The -wal file has to match, as it holds database content too.
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(path + u"-wal"_s), mode_t(0600));
        QCOMPARE(database.path(), path);

        // ReadWrite without leave to create: a missing file is an error, and the attempt must not
        // leave an empty one behind.
        const auto missing = SqliteDatabase::open(root.filePath(u"missing.sqlite"_s), SqliteDatabase::OpenFlag::ReadWrite);
        QVERIFY(!missing.hasValue());
        QCOMPARE(missing.error().primaryCode(), SQLITE_CANTOPEN);
        QVERIFY(!QFile::exists(root.filePath(u"missing.sqlite"_s)));

        const auto folder = SqliteDatabase::open(root.path());
        QVERIFY(!folder.hasValue());
        QCOMPARE(folder.error().primaryCode(), SQLITE_CANTOPEN);

        auto readOnly = SqliteDatabase::open(path, SqliteDatabase::OpenFlag::ReadOnly);
        QVERIFY(readOnly.hasValue());
        // Opening for reading succeeds, and the refusal comes only with the first write.
        QCOMPARE(readOnly->exec(u"INSERT INTO t VALUES (1)"_s).error().primaryCode(), SQLITE_READONLY);
    }

    // Files that were not made by the pre-creation: one an older version left readable by
    // others with its companions, and one SQLite creates itself behind a dangling link.
    void everyFileIsOwnerOnlyWhateverTheMask_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("left readable by others") << false;
        QTest::newRow("created by SQLite behind a link") << true;
    }

    void everyFileIsOwnerOnlyWhateverTheMask()
    {
        QFETCH(bool, throughLink);
        QTemporaryDir root;
        // The mask belongs to the whole process, so the old one is kept and put back once the
        // files exist.
        const mode_t previous = ::umask(022);
        const QString path = root.filePath(u"store.sqlite"_s);
        QString opened = path;
        // Declared out here to stay open until the end of the test. Closing the last connection
        // normally removes the -wal and -shm files, and their loosened modes would go with them.
        std::optional<SqliteDatabase> keeper;
        if (throughLink) {
            opened = root.filePath(u"link.sqlite"_s);
            // The target does not exist yet, so opening the link makes the file at `path`, which
            // is where the modes are checked.
            QVERIFY(QFile::link(path, opened));
        } else {
            keeper = openOrFail(path);
            QVERIFY(keeper->exec(u"PRAGMA journal_mode = WAL; CREATE TABLE t (v); INSERT INTO t VALUES (1)"_s).hasValue());
            for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
                QVERIFY(::chmod(QFile::encodeName(path + suffix).constData(), 0644) == 0);
        }

        SqliteDatabase database = openOrFail(opened);
        // The table exists already in the row with `keeper` but not in the one with the link,
        // hence IF NOT EXISTS. The insert makes sure that both companion files are there to be
        // checked.
        QVERIFY(database.exec(u"PRAGMA journal_mode = WAL; CREATE TABLE IF NOT EXISTS t (v); INSERT INTO t VALUES (2)"_s)
                    .hasValue());
        ::umask(previous);
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            QCOMPARE(modeOf(path + suffix), mode_t(0600));
    }

    void userVersionPersists()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"version.sqlite"_s);
        {
            SqliteDatabase database = openOrFail(path);
            // A new database starts with version 0.
            QCOMPARE(database.userVersion().value(), 0);
            QVERIFY(database.setUserVersion(42).hasValue());
        }
        QCOMPARE(openOrFail(path).userVersion().value(), 42);
    }

    void quickCheckTellsDamage()
    {
        QTemporaryDir root;
        const QString healthy = root.filePath(u"healthy.sqlite"_s);
        {
            SqliteDatabase database = openOrFail(healthy);
            QVERIFY(database.exec(u"CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); CREATE INDEX t_v ON t (v);"_s)
                        .hasValue());
            // 2000 rows, stored in the table and again in its index, fill enough pages that the
            // bytes overwritten below fall on pages in use.
            QVERIFY(database.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                  "INSERT INTO t (v) SELECT printf('value %d', i) FROM n"_s)
                        .hasValue());
            QVERIFY(database.quickCheck().hasValue());
        }

        // Scribbling over the pages after the first leaves a file that opens but is damaged.
        overwrite(healthy, 4096 + 100, QByteArray(3000, '\x5a'));
        // With pages of 4096 bytes this starts at 12288 and covers pages 4 and 5; the write before
        // it stays within page 2. Page 1, with the file header, is left whole.
        overwrite(healthy, 3 * 4096, QByteArray(8192, '\x7f'));
        SqliteDatabase damaged = openOrFail(healthy);
        const auto checked = damaged.quickCheck();
        QVERIFY(!checked.hasValue());
        QCOMPARE(checked.error().primaryCode(), SQLITE_CORRUPT);

        const QString text = root.filePath(u"notes.txt"_s);
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2048, 'x'));
        // Closing writes out what QFile has buffered, so SQLite finds all 2048 bytes.
        file.close();
        // Opening succeeds because SQLite reads the header only on first use. The checks that
        // follow are that first use, and userVersion() must answer the error and not a version of
        // 0.
        SqliteDatabase notDatabase = openOrFail(text);
        QCOMPARE(notDatabase.quickCheck().error().primaryCode(), SQLITE_NOTADB);
        QCOMPARE(notDatabase.userVersion().error().primaryCode(), SQLITE_NOTADB);
    }

    void busyTimeoutWaitsThenFails()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"busy.sqlite"_s);
        SqliteDatabase first = openOrFail(path);
        SqliteDatabase second = openOrFail(path);
        // BEGIN IMMEDIATE takes the write lock, and the transaction stays open across the next
        // checks.
        QVERIFY(first.exec(u"CREATE TABLE t (v); BEGIN IMMEDIATE; INSERT INTO t VALUES (1)"_s).hasValue());
        // Twenty milliseconds keep the test short: the lock is not released during the wait, so
        // the timeout must run out.
        QVERIFY(second.setBusyTimeout(20).hasValue());
        QCOMPARE(second.exec(u"BEGIN IMMEDIATE"_s).error().primaryCode(), SQLITE_BUSY);
        QVERIFY(first.exec(u"COMMIT"_s).hasValue());
        // Once the lock is free the same connection succeeds, so the busy answer left nothing
        // stuck.
        QVERIFY(second.exec(u"BEGIN IMMEDIATE; COMMIT"_s).hasValue());
    }
};

TALVOR_TEST_MAIN(SqliteDatabaseTest)
#include "tst_database.moc"
