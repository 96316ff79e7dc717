/*
 * Loads SQLite-backed object stores from temporary folders and from memory and checks the outcome:
 * a usable store, a migrated one, or a typed error with the files on disk left as they were. Two
 * versions of one small model drive the cases, the second adding an attribute and a migration that
 * can be made to fail. Rows go in through a short-lived ObjectContext and come back through
 * another context or a plain SqliteDatabase connection. The tests on disk each make their own
 * QTemporaryDir, so they share no files and need no order among themselves.
 */
#include "core/DurableFile.h"
#include "core/sqlite/SqliteDatabase.h"
#include "platform/objectstore/ObjectContext.h"
#include "platform/objectstore/ObjectStore.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace talvor;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(talvor::ObjectStore::LoadStage)
Q_DECLARE_METATYPE(talvor::ObjectStoreError::Kind)

namespace {

using Kind = ObjectStoreError::Kind;

// Builds the one entity both model versions share. Only title sets the two flags, and
// createsAPrivateVersionedStore expects an index named Note_title. The other attributes carry
// defaults instead.
std::shared_ptr<const EntityDescription> noteEntity(bool withPriority)
{
    QList<AttributeDescription> attributes{
        {u"title"_s, AttributeType::Text, true, {}, true},
        {u"length"_s, AttributeType::Double, false, 0.0, false},
    };
    // The default of 3 matters beyond new rows: migratesAnOlderStore reads it from a row saved
    // before this column existed.
    if (withPriority)
        attributes.append({u"priority"_s, AttributeType::Integer, false, qint64(3), false});
    return EntityDescription::make(u"Note"_s, attributes);
}

std::shared_ptr<const ObjectModel> modelVersion1()
{
    return std::make_shared<ObjectModel>(u"Notes"_s, 1, QList{noteEntity(false)});
}

// Version 2 adds "priority"; its migration doubles every length.
std::shared_ptr<const ObjectModel> modelVersion2(bool failingMigration = false)
{
    // The 1 is the schema version the step starts from, so it runs when a version 1 file is loaded
    // under version 2. The flag is captured by value because the function object lives on in the
    // model after this function returns. The failing variant names a table that does not exist,
    // and failedMigrationLeavesTheStoreAsItWas looks for that name in the error detail.
    ObjectModel::Migration migration{1, [failingMigration](SqliteDatabase &database) {
                                         return database.exec(failingMigration ? u"UPDATE Missing SET x = 1"_s
                                                                               : u"UPDATE Note SET length = length * 2"_s);
                                     }};
    return std::make_shared<ObjectModel>(u"Notes"_s, 2, QList{noteEntity(true)}, QList{migration});
}

mode_t modeOf(const QString &path)
{
    // Zero-initialised, so a path that cannot be examined gives mode 0 and fails a comparison with
    // 0600.
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // Drops the file type and keeps the permission bits: 0100600 for a regular file becomes 0600.
    return info.st_mode & 0777;
}

// Returns void because QVERIFY and QCOMPARE leave the function they stand in with a bare return.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Opens a second, read-only connection, so looking at the version cannot change the file and works
// while a store still has it open.
int userVersionOf(const QString &path)
{
    return SqliteDatabase::open(path, SqliteDatabase::OpenFlag::ReadOnly).value().userVersion().value();
}

// May be called on a loaded store as well, where it gives empty text; the error is read only when
// there is one.
template <typename T>
QByteArray failureText(const Result<T, ObjectStoreError> &result)
{
    return result.hasValue() ? QByteArray() : result.error().description().toUtf8();
}

// Uses a context of its own that is gone on return, so tests that read the note later get it from
// the store and not from objects this context still held.
void addNote(const std::shared_ptr<ObjectStore> &store, const QString &title, double length)
{
    ObjectContext context(store->model(), store);
    const auto note = context.insert(u"Note");
    note->setValue(u"title", title);
    note->setValue(u"length", length);
    QVERIFY(context.save().hasValue());
}

} // namespace

class ObjectStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createsAPrivateVersionedStore()
    {
        // Under the umask set next, a file created with mode 0666 would end up as 0644. The 0600
        // expected below therefore cannot come from the environment; the store has to narrow the
        // mode itself. The umask belongs to the whole process and stays set afterwards.
        QTemporaryDir root;
        ::umask(022);
        const QString path = root.filePath(u"Notes.sqlite"_s);
        auto store = ObjectStore::load(StoreDescription::sqlite(path), modelVersion1());
        QVERIFY2(store.hasValue(), failureText(store).constData());
        addNote(*store, u"first"_s, 1.5);
        QCOMPARE(modeOf(path), mode_t(0600));
        // Checked while the store is still open, since SQLite normally removes the write-ahead log
        // when the last connection closes. The note saved above is what gives the log something to
        // hold.
        QCOMPARE(modeOf(path + u"-wal"_s), mode_t(0600));
        QCOMPARE(userVersionOf(path), 1);

        // The index serves look-ups by title.
        SqliteDatabase database = SqliteDatabase::open(path).value();
        auto plan = database.prepare(u"EXPLAIN QUERY PLAN SELECT * FROM Note WHERE title = ?"_s);
        QVERIFY(plan->step().value());
        // The plan's columns are id, parent, notused and detail, so index 3 is the readable step,
        // which names the index if one is used. The query itself is not run, so the unbound
        // parameter does no harm.
        QVERIFY(plan->text(3).contains(u"Note_title"_s));
    }

    void loadFailures_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("userVersion");
        QTest::addColumn<Kind>("kind");

        // Bytes without the SQLite header. In the rows below empty content has another meaning:
        // loadFailures then builds a real database and stamps it with userVersion.
        QTest::newRow("not a database") << QByteArray(4096, 'x') << 0 << Kind::NotADatabase;
        // Version 7 is above the 1 of modelVersion1, so the file belongs to a later model.
        QTest::newRow("newer schema") << QByteArray() << 7 << Kind::NewerSchema;
        // Version 0 is also what a brand-new file has. The table already in it is what must keep
        // the load from treating it as new and filling it in.
        QTest::newRow("tables without version") << QByteArray() << 0 << Kind::UnknownSchema;
    }

    void loadFailures()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, userVersion);
        QFETCH(Kind, kind);
        QTemporaryDir root;
        const QString path = root.filePath(u"Notes.sqlite"_s);
        if (!content.isEmpty()) {
            writeBytes(path, content);
        } else {
            // The connection closes at the end of this branch, before the file's bytes are taken
            // for the comparison.
            SqliteDatabase database = SqliteDatabase::open(path).value();
            QVERIFY(database.exec(u"CREATE TABLE Other (x)"_s).hasValue());
            QVERIFY(database.setUserVersion(userVersion).hasValue());
        }
        // Taken after the set-up and compared byte for byte at the end: a refused load may not
        // even stamp a version or add a table.
        const QByteArray before = readWholeFile(path).value();

        const auto store = ObjectStore::load(StoreDescription::sqlite(path), modelVersion1());
        QVERIFY(!store.hasValue());
        QCOMPARE(store.error().kind, kind);
        QCOMPARE(store.error().path, path);
        QVERIFY(store.error().description().contains(path));

        QCOMPARE(readWholeFile(path).value(), before);
    }

    void failedLoadLeavesTheWriteAheadLogAlone()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"Notes.sqlite"_s);
        writeBytes(path, QByteArray(4096, 'x'));
        // The log's content is not valid either, so a load that let SQLite recover or reset it
        // would show as changed or missing bytes.
        writeBytes(path + u"-wal"_s, "frames of the last commits");
        QCOMPARE(ObjectStore::load(StoreDescription::sqlite(path), modelVersion1()).error().kind, Kind::NotADatabase);
        QCOMPARE(readWholeFile(path + u"-wal"_s).value(), QByteArray("frames of the last commits"));
    }

    void cannotOpenAFolder()
    {
        QTemporaryDir root;
        const auto store = ObjectStore::load(StoreDescription::sqlite(root.path()), modelVersion1());
        QCOMPARE(store.error().kind, Kind::CannotOpen);
        // Zero is SQLite's code for success, so a nonzero value shows that the cause was passed
        // on.
        QVERIFY(store.error().sqliteCode != 0);
    }

    void schemaOfAnotherShapeIsUnknown()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"Notes.sqlite"_s);
        {
            SqliteDatabase database = SqliteDatabase::open(path).value();
            // Table name and version both match modelVersion1, but title is a BLOB. The version
            // number alone would let this file through; only a comparison of the columns can
            // refuse it, and the detail must say which one differs.
            QVERIFY(database.exec(u"CREATE TABLE Note (Z_PK INTEGER PRIMARY KEY, title BLOB, length REAL)"_s).hasValue());
            QVERIFY(database.setUserVersion(1).hasValue());
        }
        const auto store = ObjectStore::load(StoreDescription::sqlite(path), modelVersion1());
        QCOMPARE(store.error().kind, Kind::UnknownSchema);
        QVERIFY(store.error().detail.contains(u"title"_s));
    }

    void migratesAnOlderStore()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"Notes.sqlite"_s);
        // The store is held only by a temporary, so it is released at the end of this statement
        // and the file is closed before version 2 loads it.
        addNote(ObjectStore::load(StoreDescription::sqlite(path), modelVersion1()).value(), u"old"_s, 2);

        auto store = ObjectStore::load(StoreDescription::sqlite(path), modelVersion2());
        QVERIFY2(store.hasValue(), failureText(store).constData());
        QCOMPARE(userVersionOf(path), 2);
        ObjectContext context((*store)->model(), *store);
        const auto notes = context.fetch({u"Note"_s, {}, {}}).value();
        QCOMPARE(notes.size(), 1);
        // Saved as 2 and doubled once by the migration. A value of 2 would mean it was skipped, 8
        // that it ran twice.
        QCOMPARE(notes[0]->value(u"length"), AttributeValue(4.0));
        // A column the model added takes the attribute's default.
        QCOMPARE(notes[0]->value(u"priority"), AttributeValue(qint64(3)));
    }

    void failedMigrationLeavesTheStoreAsItWas()
    {
        QTemporaryDir root;
        const QString path = root.filePath(u"Notes.sqlite"_s);
        addNote(ObjectStore::load(StoreDescription::sqlite(path), modelVersion1()).value(), u"old"_s, 2);

        const auto failed = ObjectStore::load(StoreDescription::sqlite(path), modelVersion2(true));
        QCOMPARE(failed.error().kind, Kind::MigrationFailed);
        QVERIFY(failed.error().detail.contains(u"Missing"_s));
        // The version must not move ahead of a migration that failed, or the next load would take
        // the file for one already migrated.
        QCOMPARE(userVersionOf(path), 1);

        auto store = ObjectStore::load(StoreDescription::sqlite(path), modelVersion1());
        QVERIFY(store.hasValue());
        ObjectContext context((*store)->model(), *store);
        // The note is still there with its length of 2, and the older model still accepts the
        // file, so the failed attempt left nothing behind that stops a return to version 1.
        QCOMPARE(context.fetch({u"Note"_s, {}, {}}).value().at(0)->value(u"length"), AttributeValue(2.0));
    }

    void injectedFaultsFailTheirStage_data()
    {
        QTest::addColumn<ObjectStore::LoadStage>("stage");
        QTest::addColumn<bool>("existing");
        using Stage = ObjectStore::LoadStage;
        QTest::newRow("open") << Stage::Open << false;
        QTest::newRow("integrity check") << Stage::IntegrityCheck << true;
        QTest::newRow("schema") << Stage::Schema << true;
        // The migration stage is asked about even for a new file under a model that lists no
        // migrations.
        QTest::newRow("migration of a new store") << Stage::Migration << false;
    }

    void injectedFaultsFailTheirStage()
    {
        QFETCH(ObjectStore::LoadStage, stage);
        QFETCH(bool, existing);
        QTemporaryDir root;
        const StoreDescription description = StoreDescription::sqlite(root.filePath(u"Notes.sqlite"_s));
        if (existing)
            addNote(ObjectStore::load(description, modelVersion1()).value(), u"kept"_s, 1);

        QList<ObjectStore::LoadStage> asked;
        // Compared as a whole below, so the load must hand back this very error and not wrap it or
        // replace it with one of its own.
        const ObjectStoreError injected{Kind::Damaged, description.path, u"injected"_s, 11};
        const auto store = ObjectStore::load(description, modelVersion1(),
                                             [&](const StoreDescription &seen, ObjectStore::LoadStage current) {
                                                 // QCOMPARE returns without a value, which would not
                                                 // compile in a function that returns an optional.
                                                 // The inner lambda returns void and gives it a place
                                                 // to do so.
                                                 [&] { QCOMPARE(seen, description); }();
                                                 asked.append(current);
                                                 // An error makes the load fail at this stage;
                                                 // nullopt lets it go on to the next.
                                                 return current == stage ? std::optional(injected) : std::nullopt;
                                             });
        QVERIFY(!store.hasValue());
        QCOMPARE(store.error(), injected);
        // The failing stage is the last one asked about, so the load stopped there.
        QCOMPARE(asked.last(), stage);

        // Nothing of the failed load stays in the way of the next one.
        auto reloaded = ObjectStore::load(description, modelVersion1());
        QVERIFY(reloaded.hasValue());
        ObjectContext context((*reloaded)->model(), *reloaded);
        // The note saved beforehand survives the failed load, giving 1; a store that was new then
        // is empty now, giving 0.
        QCOMPARE(context.fetch({u"Note"_s, {}, {}}).value().size(), existing ? 1 : 0);
    }

    void memoryStoresAreSeparate()
    {
        // Both loads use equal descriptions, so sharing by description would make the note appear
        // in both. Both stores are held to the end, which keeps their contents alive while the
        // contexts read them.
        auto first = ObjectStore::load(StoreDescription::inMemory(), modelVersion1()).value();
        auto second = ObjectStore::load(StoreDescription::inMemory(), modelVersion1()).value();
        addNote(first, u"only here"_s, 1);
        ObjectContext one(first->model(), first);
        ObjectContext other(second->model(), second);
        QCOMPARE(one.fetch({u"Note"_s, {}, {}}).value().size(), 1);
        QCOMPARE(other.fetch({u"Note"_s, {}, {}}).value().size(), 0);
    }
};

TALVOR_TEST_MAIN(ObjectStoreTest)
#include "tst_objectstore.moc"
