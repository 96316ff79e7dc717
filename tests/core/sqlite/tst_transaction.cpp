/*
 * Checks how SqliteTransaction begins, commits and rolls back on a real file. init() gives each
 * test a fresh folder and a connection with an empty table `t`, and the tests judge the outcome by
 * inTransaction() and by the rows left in that table. A second connection to the same file shows
 * when the write lock is held.
 */
#include "core/sqlite/SqliteDatabase.h"
#include "core/sqlite/SqliteTransaction.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>

#include <sqlite3.h>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// Counts through the connection it is given, so it also sees rows that connection has not
// committed yet.
qint64 rowCount(SqliteDatabase &database)
{
    auto count = database.prepare(u"SELECT count(*) FROM t"_s);
    if (!count || !count->step().value())
        qFatal("count failed");
    return count->int64(0);
}

} // namespace

class SqliteTransactionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The old connection must close before emplace() below destroys the old temporary folder
        // and its files.
        m_database.reset();
        m_root.emplace();
        m_database.emplace(SqliteDatabase::open(m_root->filePath(u"t.sqlite"_s)).value());
        QVERIFY(m_database->exec(u"CREATE TABLE t (v UNIQUE)"_s).hasValue());
    }

    void commitKeepsAndScopeExitRollsBack()
    {
        {
            auto transaction = SqliteTransaction::begin(*m_database);
            QVERIFY(transaction.hasValue());
            QVERIFY(m_database->inTransaction());
            QVERIFY(m_database->exec(u"INSERT INTO t VALUES (1)"_s).hasValue());
            QVERIFY(transaction->commit().hasValue());
        }
        {
            // Never committed: leaving the block destroys the transaction, which must take row 2
            // back.
            auto transaction = SqliteTransaction::begin(*m_database, SqliteTransaction::Kind::Deferred);
            QVERIFY(m_database->exec(u"INSERT INTO t VALUES (2)"_s).hasValue());
        }
        QVERIFY(!m_database->inTransaction());
        QCOMPARE(rowCount(*m_database), qint64(1));

        auto transaction = SqliteTransaction::begin(*m_database, SqliteTransaction::Kind::Exclusive);
        QVERIFY(m_database->exec(u"INSERT INTO t VALUES (3)"_s).hasValue());
        QVERIFY(transaction->rollback().hasValue());
        QCOMPARE(rowCount(*m_database), qint64(1));
        // A transaction that was rolled back is finished, so a later commit is answered as misuse.
        QCOMPARE(transaction->commit().error().code, SQLITE_MISUSE);
    }

    void immediateTakesTheWriteLockAtOnce()
    {
        SqliteDatabase other = SqliteDatabase::open(m_root->filePath(u"t.sqlite"_s)).value();
        // Begun with the default kind and without writing anything, yet this alone must keep the
        // other connection out.
        auto held = SqliteTransaction::begin(*m_database);
        QVERIFY(held.hasValue());
        const auto second = SqliteTransaction::begin(other);
        QVERIFY(!second.hasValue());
        QCOMPARE(second.error().primaryCode(), SQLITE_BUSY);
        QVERIFY(held->commit().hasValue());
        QVERIFY(SqliteTransaction::begin(other).hasValue());
    }

    void failedCommitLeavesNothingOpen()
    {
        QVERIFY(m_database->exec(u"PRAGMA foreign_keys = ON; CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                                 "CREATE TABLE child (p REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED)"_s)
                    .hasValue());
        auto transaction = SqliteTransaction::begin(*m_database);
        // No parent 42 exists, but the insert passes and only the commit fails.
        QVERIFY(m_database->exec(u"INSERT INTO t VALUES (9); INSERT INTO child VALUES (42)"_s).hasValue());
        const auto committed = transaction->commit();
        QVERIFY(!committed.hasValue());
        QCOMPARE(committed.error().code, SQLITE_CONSTRAINT_FOREIGNKEY);
        // SQLite itself leaves the transaction open after such a failure, so commit() has to roll
        // back, and row 9 goes too.
        QVERIFY(!m_database->inTransaction());
        QCOMPARE(rowCount(*m_database), qint64(0));
    }

private:
    // Declared before the database, so it is destroyed after it and the file is closed before its
    // folder is removed.
    std::optional<QTemporaryDir> m_root;
    std::optional<SqliteDatabase> m_database;
};

TALVOR_TEST_MAIN(SqliteTransactionTest)
#include "tst_transaction.moc"
