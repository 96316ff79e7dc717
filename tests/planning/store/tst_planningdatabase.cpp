/*
 * Checks how PlanningDatabase saves and loads a PlanningStoreState, down to the SQLite file
 * itself. The tests write through it, then inspect the file with connections of their own: the
 * document in the state table, the rows in the members table, row counts and permissions. A second
 * PlanningDatabase on the same directory reads back without the first one's state in memory. Other
 * tests plant documents or rows by hand to see how loading treats them. init() gives each test and
 * data row a directory that does not exist yet.
 */
#include "core/sqlite/SqliteDatabase.h"
#include "planning/preview/LiveDataMessage.h"
#include "planning/preview/LivePlanningText.h"
#include "planning/records/CanonicalPlanningCodec.h"
#include "planning/store/PlanningDatabase.h"
#include "tests/planning/store/PlanningStateFixtures.h"
#include "tests/planning/store/PlanningWriteLock.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {
// Every change of the process's file creation mask made in this program, through the C
// library's call, which this definition takes the place of.
std::atomic<int> maskChanges{0};
} // namespace

// A definition in the executable is found before the one in the shared C library, so calls made by
// linked libraries are counted too.
extern "C" mode_t umask(mode_t mask) noexcept
{
    ++maskChanges;
    // Goes straight to the kernel, since calling umask() here would call this function again.
    return mode_t(::syscall(SYS_umask, mask));
}

namespace {

// Gives -1 when the file cannot be examined, so a file that does not exist fails a comparison with
// 0600 and cannot pass by chance.
int permissionsOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // Drops the file type and special bits: a regular file's 0100600 becomes 0600.
    return int(info.st_mode & 0777);
}

// A connection apart from the one under test, so it sees what PlanningDatabase has committed and
// nothing it holds in memory or in an open transaction.
SqliteDatabase openConnection(const QString &path)
{
    return std::move(SqliteDatabase::open(path)).value();
}

// The stored document, or none without a row.
std::optional<QByteArray> rawDocument(const QString &path)
{
    SqliteDatabase database = openConnection(path);
    SqliteStatement select = std::move(database.prepare(u"SELECT payload FROM state WHERE id=1"_s)).value();
    // No row is a valid answer here and differs from a row with an empty document.
    if (!select.step().value())
        return std::nullopt;
    return select.blob(0);
}

// The version of the stored document; 0 without one.
qint64 documentVersion(const QString &path)
{
    const std::optional<QByteArray> document = rawDocument(path);
    // toInteger() also gives 0 when the version is absent or is not a whole number.
    return document ? QJsonDocument::fromJson(*document).object().value(u"version"_s).toInteger() : 0;
}

// Puts a document in place without the encoder, so that it can be of another version or broken.
// The directory must exist, which is why callers run open() first. The helper returns void because
// a failing QVERIFY leaves it with a plain return.
void writeRawDocument(const QString &path, const QByteArray &document)
{
    SqliteDatabase database = openConnection(path);
    // The check on id allows a single row, so the REPLACE below swaps the document and never adds
    // a second one.
    QVERIFY(database.exec(u"CREATE TABLE IF NOT EXISTS state (id INTEGER PRIMARY KEY CHECK(id=1), payload BLOB NOT NULL)"_s));
    SqliteStatement insert = std::move(database.prepare(u"INSERT OR REPLACE INTO state(id,payload) VALUES(1,?)"_s)).value();
    QVERIFY(insert.bind(1, document));
    QVERIFY(insert.run());
}

// Makes the file note every member row written or removed from now on, in tables of its own.
void countRowWrites(const QString &path)
{
    SqliteDatabase database = openConnection(path);
    // Triggers are part of the file, so they also fire for writes made through PlanningDatabase's
    // connection. The members table must already exist, so a save in rows has to come first. With
    // SQLite's default settings a REPLACE of an existing row fires the insert trigger but not the
    // delete trigger: a changed row counts as one written and none removed.
    QVERIFY(database.exec(u"CREATE TABLE written(collection TEXT, key TEXT); CREATE TABLE removed(collection TEXT, key TEXT);"
                          "CREATE TRIGGER noteWritten AFTER INSERT ON members BEGIN INSERT INTO written VALUES(new.collection, new.key); END;"
                          "CREATE TRIGGER noteRemoved AFTER DELETE ON members BEGIN INSERT INTO removed VALUES(old.collection, old.key); END;"_s));
}

// The table text goes into the statement as it is, so a caller can append a WHERE clause to count
// particular rows.
qint64 rowCount(const QString &path, const QString &table)
{
    SqliteDatabase database = openConnection(path);
    SqliteStatement count = std::move(database.prepare(u"SELECT count(*) FROM "_s + table)).value();
    return count.step().value() ? count.int64(0) : -1;
}

// Bypasses the encoder to plant a row that a save would not produce. It replaces a row with the
// same collection and key, and needs the members table of an earlier save.
void writeRawRow(const QString &path, const QString &collection, const QString &key, const QByteArray &value)
{
    SqliteDatabase database = openConnection(path);
    SqliteStatement insert =
        std::move(database.prepare(u"INSERT OR REPLACE INTO members(collection, key, value) VALUES(?,?,?)"_s)).value();
    QVERIFY(insert.bindAll({collection, key, value}));
    QVERIFY(insert.run());
}

QJsonValue base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// A QSet has no dependable order; without sorting, equal sets could give different bytes.
QJsonArray sortedArray(const QSet<QString> &texts)
{
    QStringList list(texts.cbegin(), texts.cend());
    list.sort();
    return QJsonArray::fromStringList(list);
}

// The state as the generic encoder would be given it: the JSON keys and rules of the
// format, built from QJsonObjects.
QJsonObject referenceJson(const PlanningStoreState &state)
{
    // QJsonObject keeps its keys in order itself, so the order of the insertions in this function
    // has no effect on the result.
    QJsonObject records;
    for (const PlanningStoreEntry &entry : state.records) {
        QJsonObject json{{u"name"_s, entry.name}, {u"type"_s, entry.type}, {u"payload"_s, base64(entry.payload)},
                         {u"generation"_s, entry.generation}, {u"dirty"_s, entry.dirty}};
        // An optional without a value leaves its key out altogether and is not written as null;
        // the same rule holds for the other optionals below.
        if (entry.systemFields)
            json.insert(u"systemFields"_s, base64(*entry.systemFields));
        records.insert(entry.name, json);
    }
    QJsonObject bindings;
    for (auto binding = state.bindings.cbegin(); binding != state.bindings.cend(); ++binding) {
        const PlanningCandidate &c = binding.value();
        QJsonObject json{{u"reference"_s, c.reference.toJson()}, {u"title"_s, c.title},
                         {u"providerClass"_s, c.providerClass}, {u"occurrence"_s, c.occurrence}};
        const std::pair<QString, std::optional<QString>> optionals[] = {
            {u"calendarID"_s, c.calendarID},     {u"externalID"_s, c.externalID},     {u"contactEmail"_s, c.contactEmail},
            {u"contactPhone"_s, c.contactPhone}, {u"documentKind"_s, c.documentKind}};
        for (const auto &[key, value] : optionals) {
            if (value)
                json.insert(key, *value);
        }
        bindings.insert(binding.key(), json);
    }
    QJsonObject calendarBindings;
    for (auto binding = state.calendarBindings.cbegin(); binding != state.calendarBindings.cend(); ++binding)
        calendarBindings.insert(binding.key(), binding.value());
    // The payloads of a slot keep their order, unlike the zones and markers, which are sets and
    // get sorted.
    QJsonObject quarantine;
    for (auto kept = state.quarantine.cbegin(); kept != state.quarantine.cend(); ++kept) {
        QJsonArray payloads;
        for (const QByteArray &payload : kept.value())
            payloads.append(base64(payload));
        quarantine.insert(kept.key(), payloads);
    }
    // These six keys are present even when their collections are empty. The five that follow
    // depend on an optional having a value.
    QJsonObject json{{u"version"_s, state.version},         {u"records"_s, records},
                     {u"bindings"_s, bindings},             {u"calendarBindings"_s, calendarBindings},
                     {u"quarantine"_s, quarantine},         {u"knownZones"_s, sortedArray(state.knownZones)}};
    if (state.account)
        json.insert(u"account"_s, *state.account);
    if (state.engineState)
        json.insert(u"engineState"_s, base64(*state.engineState));
    if (state.migrationDigest)
        json.insert(u"migrationDigest"_s, *state.migrationDigest);
    if (state.blockedReason)
        json.insert(u"blockedReason"_s, *state.blockedReason);
    // No markers and an empty set of markers are different states: the first has no key, the
    // second an empty array.
    if (state.importMarkers)
        json.insert(u"importMarkers"_s, sortedArray(*state.importMarkers));
    return json;
}

// A state that uses every field, with texts that need escaping.
PlanningStoreState fullState()
{
    // Tests save one result of this function and compare it with another, or count the rows that
    // differ between them, so every call has to give an equal state.
    PlanningStoreState state = generatedPlanning(60).state;
    state.account = u"_account/1"_s;
    // The length is given because the first byte is zero, where a plain C string would end: two
    // raw bytes, a space and the six letters make 9.
    state.engineState = QByteArray("\x00\xff engine", 9);
    state.migrationDigest = u"mac-legacy-planning-v1"_s;
    // Quotes, a line break and letters outside ASCII, each of which an encoder might escape
    // differently.
    state.blockedReason = u"Обмен \"остановлен\"\n"_s;
    state.knownZones = {u"TalvorTimeBlocksV2"_s, u"TalvorRelationshipsV1"_s};
    state.importMarkers = QSet<QString>{u"b"_s, u"a"_s};
    // The second payload is not valid UTF-8, so it survives only if payloads are stored as bytes
    // in Base64 and not as text.
    state.quarantine.insert(u"object-x"_s, {QByteArray("{\"a\":1}"), QByteArray("\xfe\xfd")});
    state.records.begin()->systemFields = QByteArray("fields/with/slashes?\?>");
    PlanningCandidate full = candidate(PreviewObjectKind::Person, u"person-😀"_s, u"c"_s, u"e"_s);
    full.contactEmail = u"ann@example.org"_s;
    full.contactPhone = u"+491234567"_s;
    full.documentKind = u"note"_s;
    full.occurrence = u"2024/05/01"_s;
    state.bindings.insert(u"person-P"_s, full);
    // A candidate given few values, beside the full one above, so that left-out keys are covered
    // as well as present ones.
    state.bindings.insert(u"reminder-0"_s, candidate(PreviewObjectKind::Task, u"local-0"_s));
    return state;
}

} // namespace

Q_DECLARE_METATYPE(talvor::PlanningStoreState)

class PlanningDatabaseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The temporary folder serves the whole run, and separate paths below it keep the tests
        // apart. The row "version 4", for example, works in
        // unreadableDocumentsFailAndStay/version-4/nested/planning. Nothing creates these levels
        // here, so the database has to.
        QVERIFY(m_folder.isValid());
        const QString tag = QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'-');
        m_directory = m_folder.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u'/' + tag + u"/nested/planning"_s);
    }

    void firstLoadCreatesPrivateFilesAndNoRow()
    {
        PlanningDatabase database(m_directory);
        const auto loaded = database.load();
        QVERIFY(loaded);
        QCOMPARE(*loaded, PlanningStoreState::empty());
        QCOMPARE(permissionsOf(m_directory), 0700);
        QCOMPARE(permissionsOf(database.filePath()), 0600);
        // Loading creates the file but stores nothing in it, so a store that was merely read can
        // still be told from one that was saved.
        QCOMPARE(rawDocument(database.filePath()), std::nullopt);

        // Without a durable copy the first save writes, even the empty state.
        QVERIFY(database.save(PlanningStoreState::empty()));
        QVERIFY(rawDocument(database.filePath()));
        QCOMPARE(*PlanningDatabase(m_directory).load(), PlanningStoreState::empty());
    }

    void companionFilesAreOwnerOnly()
    {
        PlanningDatabase database(m_directory);
        QVERIFY(database.save(PlanningStoreState::empty()));
        // An older file left readable by others, and a permissive process mask.
        QVERIFY(::chmod(QFile::encodeName(database.filePath()).constData(), 0644) == 0);
        // With this mask a file asked for as 0666 would come out as 0644, so the modes checked
        // below cannot be owed to a strict mask inherited from the shell.
        const mode_t previous = ::umask(022);
        // Kept open through the checks, because SQLite removes the -wal and -shm files when the
        // last connection closes.
        auto handle = database.open();
        ::umask(previous);
        QVERIFY(handle);
        // The main file was set to 0644 above, so finding 0600 shows that opening also tightens a
        // file that already exists.
        for (const QString &suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            QCOMPARE(permissionsOf(database.filePath() + suffix), 0600);
    }

    // The mask is shared by every thread: changing it, even for a moment, changes the mode of
    // what other threads create meanwhile.
    void leavesTheProcessMaskAlone()
    {
        // Compared as a difference, since companionFilesAreOwnerOnly() changes the mask itself and
        // adds to the same counter.
        const int before = maskChanges;
        PlanningDatabase database(m_directory);
        QVERIFY(database.load());
        QVERIFY(database.save(fullState()));
        QVERIFY(database.open());
        QCOMPARE(maskChanges - before, 0);
    }

    void waitsForAnotherWriter()
    {
        PlanningDatabase database(m_directory);
        QVERIFY(database.save(PlanningStoreState::empty()));
        SqliteDatabase other = openConnection(database.filePath());
        // IMMEDIATE takes the write lock at once, so the save below meets it. Deleting the row
        // also means that the save has to cope with a file changed since its own last write.
        QVERIFY(other.exec(u"BEGIN IMMEDIATE; DELETE FROM state"_s));
        // The other writer, a sqlite3 shell say, commits while the save waits for its lock.
        bool committed = false;
        std::thread writer([&other, &committed] {
            // Long enough for the save to start and find the lock taken, and short enough to end
            // while it is still waiting. This thread leaves the other connection alone until the
            // join.
            QThread::msleep(300);
            committed = other.exec(u"COMMIT"_s).hasValue();
        });
        PlanningStoreState state = PlanningStoreState::empty();
        state.account = u"A"_s;
        const auto saved = database.save(state);
        // Joined before any check: a failing QVERIFY returns from the test, and destroying a
        // thread that is still joinable ends the program. The join also makes it correct to read
        // committed here without an atomic.
        writer.join();
        QVERIFY(committed);
        QVERIFY(saved);
        QCOMPARE(*PlanningDatabase(m_directory).load(), state);
    }

    void equalStateIsNotWritten()
    {
        PlanningStoreState state = PlanningStoreState::empty();
        state.account = u"A"_s;
        PlanningDatabase database(m_directory);
        QVERIFY(database.save(state));
        // With the file gone, any write would have to create it again. That it stays away shows
        // the second save was settled by comparing with the state in memory.
        QVERIFY(QFile::remove(database.filePath()));
        QVERIFY(database.save(state));
        QVERIFY(!QFileInfo::exists(database.filePath()));
    }

    void versionOneIsReadAsVersionTwo()
    {
        PlanningStoreState stored = PlanningStoreState::empty();
        // canonicalJson() writes the version the state carries, so this gives a real version 1
        // document.
        stored.version = 1;
        stored.account = u"A"_s;
        PlanningDatabase database(m_directory);
        // Creates the directory and the file, which writeRawDocument() needs.
        QVERIFY(database.open());
        writeRawDocument(database.filePath(), stored.canonicalJson());

        const auto loaded = database.load();
        QVERIFY(loaded);
        QCOMPARE(loaded->version, 2);
        QCOMPARE(loaded->account, stored.account);
        // The durable copy is the stored version 1, so saving what was loaded writes it again,
        // in the layout of today.
        QVERIFY(database.save(*loaded));
        // Three numbers meet here: the document was stored as 1, the loaded state says 2, and the
        // file's document says 3 once the members are in rows. Loading that file gives a state of
        // version 2 again.
        QCOMPARE(documentVersion(database.filePath()), 3);
        QCOMPARE(*PlanningDatabase(m_directory).load(), *loaded);
    }

    // The flag tells the two kinds of failure apart: a version that is not supported, or a
    // document that does not decode.
    void unreadableDocumentsFailAndStay_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("unsupported");
        PlanningStoreState state = PlanningStoreState::empty();
        state.version = 4;
        QTest::newRow("version 4") << state.canonicalJson() << true;
        state.version = 0;
        QTest::newRow("version 0") << state.canonicalJson() << true;
        const QByteArray empty = PlanningStoreState::empty().canonicalJson();
        // The text to cut must match the canonical bytes exactly. If it did not, the document
        // would stay valid, load() would succeed and the test would fail, so a change of format
        // cannot go unnoticed here.
        QTest::newRow("no quarantine") << QByteArray(empty).replace("\"quarantine\":{},", "") << false;
        QTest::newRow("no known zones") << QByteArray(empty).replace("\"knownZones\":[],", "") << false;
        QTest::newRow("payload not Base64")
            << QByteArray(empty).replace("\"records\":{}",
                                         "\"records\":{\"a\":{\"dirty\":true,\"generation\":1,\"name\":\"a\",\"payload\":\"*\",\"type\":\"t\"}}")
            << false;
        // Cut off before its closing brace, as a partly written document would be.
        QTest::newRow("not JSON") << QByteArray("{\"version\":2") << false;
        // The payload e30= is valid Base64 for {}, so the one thing wrong is that key a holds an
        // entry named b.
        QTest::newRow("entry under another name")
            << QByteArray(empty).replace("\"records\":{}",
                                         "\"records\":{\"a\":{\"dirty\":true,\"generation\":1,\"name\":\"b\",\"payload\":\"e30=\",\"type\":\"t\"}}")
            << false;
    }

    void unreadableDocumentsFailAndStay()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, unsupported);
        PlanningDatabase database(m_directory);
        QVERIFY(database.open());
        writeRawDocument(database.filePath(), document);

        // Tried twice, so that a failed load cannot leave behind a state that the next load would
        // hand out as if it had been read.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto loaded = database.load();
            QVERIFY(!loaded);
            QCOMPARE(loaded.error().is(PlanningError::UnsupportedRecord), unsupported);
            QCOMPARE(std::holds_alternative<JsonDecodeError>(loaded.error().cause), !unsupported);
        }
        // The bytes must be untouched: a load that fails neither repairs nor clears what it could
        // not read.
        QCOMPARE(rawDocument(database.filePath()), document);
    }

    // The document has the six required keys and none of the optional ones, which must come back
    // as optionals without a value.
    void optionalFieldsMayBeMissing()
    {
        const QByteArray document = R"({"bindings":{},"calendarBindings":{},"knownZones":[],"quarantine":{},"records":{},"version":2})";
        PlanningDatabase database(m_directory);
        QVERIFY(database.open());
        writeRawDocument(database.filePath(), document);
        const auto loaded = database.load();
        QVERIFY(loaded);
        QCOMPARE(*loaded, PlanningStoreState::empty());
    }

    void encodingMatchesTheGenericEncoder()
    {
        const PlanningStoreState state = fullState();
        const QByteArray document = state.canonicalJson();
        // Compares bytes and not parsed values, so key order, escaping and number format have to
        // agree with the generic encoder too.
        QCOMPARE(document, canonicalPlanningJson(QJsonValue(referenceJson(state))).value());
        QVERIFY(!document.contains("null"));

        // The way back is checked separately, since two encoders that agree could still both lose
        // something.
        const auto decoded = PlanningStoreState::fromCanonicalJson(document);
        QVERIFY(decoded);
        QCOMPARE(*decoded, state);
    }

    void stateTooLargeForTheFileHasItsOwnMessage()
    {
        PlanningDatabase database(m_directory);
        const PlanningStoreState small = PlanningStoreState::empty();
        PlanningStoreState large = fullState();
        large.upsertRecord(u"object-large"_s, u"TalvorObjectV1", QByteArray(65536, 'x'));
        // The size of the row that will not fit. Its payload of 65536 bytes alone becomes 87384
        // characters of Base64.
        const qsizetype largest = large.memberJson(PlanningStoreState::Collection::Records, u"object-large"_s).size();
        QVERIFY(database.save(small));
        // One byte less than the value of the large record, so that row is certain to be refused,
        // while the empty state is already in the file.
        database.setLengthLimit(int(largest) - 1);

        const auto saved = database.save(large);
        QVERIFY(!saved);
        QCOMPARE(saved.error().description(),
                 u"The schedules and links no longer fit in their database: there is too much data. The change was not saved."_s);
        // Both views must still be the small state: the one held by this object, and the one in
        // the file.
        QCOMPARE(*database.load(), small);
        QCOMPARE(*PlanningDatabase(m_directory).load(), small);

        // The extra room is for what the row holds beside the value, such as its collection and
        // key.
        database.setLengthLimit(int(largest) + 1024);
        QVERIFY(database.save(large));
        QCOMPARE(*PlanningDatabase(m_directory).load(), large);
    }

    void failedCommitKeepsTheLastState()
    {
        PlanningStoreState first = PlanningStoreState::empty();
        first.account = u"first"_s;
        PlanningStoreState second = first;
        second.account = u"second"_s;
        PlanningDatabase database(m_directory);
        QVERIFY(database.save(first));
        {
            // Held for this block alone. It makes the save fail, yet the load at the end of the
            // block still has to answer with the first state.
            const PlanningWriteLock lock(database);
            const auto saved = database.save(second);
            QVERIFY(!saved);
            QCOMPARE(saved.error(),
                     PlanningStoreError{LiveDataError{liveDataMessage(LivePlanningTexts::databaseSaveFailed.russian.toString())}});
            QCOMPARE(*database.load(), first);
        }
        QCOMPARE(*PlanningDatabase(m_directory).load(), first);
        // The same state that failed is saved again with the lock released. Had the failed attempt
        // been remembered as saved, this would write nothing and the next line would still read
        // the first state.
        QVERIFY(database.save(second));
        QCOMPARE(*PlanningDatabase(m_directory).load(), second);
    }

    // A save writes the rows of what changed and nothing else, and the file reads back as the
    // same whole state a write of everything gives.
    void aChangeWritesOnlyItsRows_data()
    {
        QTest::addColumn<PlanningStoreState>("after");
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("removed");
        // Equal to the state the test saves first, so the counts in each row are the differences
        // from this one.
        const PlanningStoreState before = fullState();
        const QString first = before.records.firstKey();
        const QString type = before.records.first().type;
        PlanningStoreState state = before;

        state.upsertRecord(u"object-new"_s, u"TalvorObjectV1", QByteArray("{\"referenceID\":\"new\"}"));
        QTest::newRow("record added") << state << 1 << 0;
        state = before;
        state.upsertRecord(first, type, QByteArray("{\"changed\":true}"));
        QTest::newRow("record changed") << state << 1 << 0;
        state = before;
        // Rows store payloads as Base64, so bytes that are neither JSON nor UTF-8 are written like
        // any other payload.
        state.upsertRecord(first, type, QByteArray("\xfe\xff not JSON"));
        QTest::newRow("payload that does not decode") << state << 1 << 0;
        state = before;
        // The payload stays the same here; a comparison of payloads alone would miss this change.
        state.records[first].dirty = false;
        state.records[first].systemFields = QByteArray("fields");
        QTest::newRow("record saved to the cloud") << state << 1 << 0;
        state = before;
        state.records.remove(first);
        QTest::newRow("record removed") << state << 0 << 1;
        state = before;
        // One row removed for reminder-0, and two written: the replaced person-P and the new
        // calendar binding.
        state.bindings.remove(u"reminder-0"_s);
        state.bindings.insert(u"person-P"_s, candidate(PreviewObjectKind::Person, u"other"_s));
        state.calendarBindings.insert(u"calendar-new"_s, u"list-new"_s);
        QTest::newRow("bindings") << state << 2 << 1;
        state = before;
        // A slot's whole list is one row. Appending a third payload rewrites the row of object-x,
        // and slot2-y adds another, which makes two.
        state.quarantine[u"object-x"_s].append(QByteArray("third"));
        state.quarantine.insert(u"slot2-y"_s, {QByteArray("\x00", 1)});
        QTest::newRow("quarantine") << state << 2 << 0;
        state = before;
        // Each marker has a row of its own, so adding c leaves those of a and b alone.
        state.importMarkers->insert(u"c"_s);
        QTest::newRow("import marker added") << state << 1 << 0;
        state = before;
        // Dropping the set removes the rows of its two markers, a and b.
        state.importMarkers.reset();
        QTest::newRow("import markers gone") << state << 0 << 2;
        state = before;
        // These fields are kept in the document of the state table and not in members, so no row
        // is counted although the state differs.
        state.account = u"another"_s;
        state.engineState.reset();
        state.knownZones.insert(u"zone"_s);
        QTest::newRow("the rest of the state") << state << 0 << 0;
        state = before;
        QTest::newRow("nothing") << state << 0 << 0;
    }

    // Found walking the records, and told by their writer (which names every entry that
    // differs in any field, not only in its payload).
    void aChangeWritesOnlyItsRows()
    {
        QFETCH(PlanningStoreState, after);
        QFETCH(int, written);
        QFETCH(int, removed);
        for (const bool told : {false, true}) {
            // A directory for each way of finding the changes, so both start from a file that
            // holds exactly the full state.
            const QString directory = m_directory + (told ? u"-told"_s : u"-walked"_s);
            PlanningDatabase database(directory);
            QVERIFY(database.save(fullState()));
            // Installed after the first save, which creates the table and whose many rows must not
            // be counted.
            countRowWrites(database.filePath());
            if (told)
                tellRecordChanges(*database.load(), after);

            QVERIFY(database.save(after));
            QCOMPARE(rowCount(database.filePath(), u"written"_s), written);
            QCOMPARE(rowCount(database.filePath(), u"removed"_s), removed);
            QCOMPARE(*database.load(), after);
            const PlanningStoreState read = *PlanningDatabase(directory).load();
            QCOMPARE(read, after);

            // A save into a new directory has nothing to compare with and writes everything, which
            // gives the state that the partial write must match.
            PlanningDatabase whole(directory + u"-whole"_s);
            QVERIFY(whole.save(after));
            QCOMPARE(*PlanningDatabase(directory + u"-whole"_s).load(), read);
        }
    }

    // A file whose one document holds the whole state, as earlier versions wrote it, is read
    // as it is; the next save moves everything into rows, and the one after writes only what
    // it changes.
    void anEarlierLayoutIsReadAndMigratedOnce()
    {
        // The document planted below holds every member itself, and the members table gets its
        // rows only at the first save that changes something.
        const PlanningStoreState stored = fullState();
        PlanningDatabase database(m_directory);
        QVERIFY(database.open());
        writeRawDocument(database.filePath(), stored.canonicalJson());
        QCOMPARE(*database.load(), stored);

        // Saving what was read writes nothing: the document stays as it was.
        QVERIFY(database.save(stored));
        QCOMPARE(rawDocument(database.filePath()), stored.canonicalJson());

        PlanningStoreState changed = stored;
        changed.upsertRecord(u"object-new"_s, u"TalvorObjectV1", QByteArray("{}"));
        QVERIFY(database.save(changed));
        QCOMPARE(documentVersion(database.filePath()), 3);
        // One row for each record, binding, calendar binding, quarantined slot and import marker.
        // A slot counts once, however many payloads it holds.
        QCOMPARE(rowCount(database.filePath(), u"members"_s),
                 changed.records.size() + changed.bindings.size() + changed.calendarBindings.size() +
                     changed.quarantine.size() + changed.importMarkers->size());
        QCOMPARE(*PlanningDatabase(m_directory).load(), changed);

        // Counting starts after the move into rows, because the triggers need the members table
        // and the move itself writes every row.
        countRowWrites(database.filePath());
        // Takes back the one record added above: a single row goes, none is written, and the state
        // equals the stored one again.
        changed.records.remove(u"object-new"_s);
        QVERIFY(database.save(changed));
        QCOMPARE(rowCount(database.filePath(), u"written"_s), 0);
        QCOMPARE(rowCount(database.filePath(), u"removed"_s), 1);
        QCOMPARE(*PlanningDatabase(m_directory).load(), stored);
    }

    // A write that fails part-way, some of its rows already written, leaves the file and the
    // store at the state before it; the next save still writes every row it differs in.
    void aFailedWriteLeavesTheEarlierStateReadable()
    {
        const PlanningStoreState before = fullState();
        PlanningDatabase database(m_directory);
        QVERIFY(database.save(before));

        PlanningStoreState small = before;
        // Changes every record that was dirty, so that there are plenty of rows to write before
        // the failure.
        for (auto entry = small.records.begin(); entry != small.records.end(); ++entry)
            entry->dirty = false;
        small.account = u"changed"_s;
        PlanningStoreState large = small;
        // The name sorts after those that begin with object-, so when rows are written in name
        // order those come before the one that fails.
        large.upsertRecord(u"slot2-large"_s, u"TalvorTimeBlockV2", QByteArray(65536, 'x'));
        // Far below the size of the large record, yet enough for the ordinary rows: the save of
        // the small state at the end succeeds under the same limit.
        database.setLengthLimit(4096);
        QVERIFY(!database.save(large));
        QCOMPARE(*database.load(), before);
        QCOMPARE(*PlanningDatabase(m_directory).load(), before);

        // The small state shares its changed records with the failed one. If rows from the undone
        // write had been noted as stored, they would be skipped here and the file would still show
        // them as dirty.
        QVERIFY(database.save(small));
        QCOMPARE(*PlanningDatabase(m_directory).load(), small);
    }

    // Broken rows set among good ones, with the same two kinds of failure as for whole documents.
    void unreadableRowsFailAndStay_data()
    {
        QTest::addColumn<QString>("collection");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("unsupported");
        QTest::newRow("record not JSON") << u"records"_s << u"a"_s << QByteArray("{\"dirty\":") << false;
        QTest::newRow("payload not Base64")
            << u"records"_s << u"a"_s << QByteArray(R"({"dirty":true,"generation":1,"name":"a","payload":"*","type":"t"})") << false;
        // The row's key is a but its entry says b; its payload decodes, so the mismatch of names
        // is the cause of the failure.
        QTest::newRow("record under another name")
            << u"records"_s << u"a"_s << QByteArray(R"({"dirty":true,"generation":1,"name":"b","payload":"e30=","type":"t"})") << false;
        QTest::newRow("binding without a title") << u"bindings"_s << u"a"_s << QByteArray(R"({"reference":{"kind":"task","key":"k"}})")
                                                 << false;
        // The value is valid JSON, but a collection this code does not know is reported as
        // unsupported. Skipping it would hide data from the caller.
        QTest::newRow("unknown collection") << u"later"_s << u"a"_s << QByteArray("{}") << true;
    }

    void unreadableRowsFailAndStay()
    {
        QFETCH(QString, collection);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(bool, unsupported);
        PlanningDatabase writer(m_directory);
        QVERIFY(writer.save(fullState()));
        // One bad row beside the full state is enough: the load has to fail as a whole and not
        // return the rest without it.
        writeRawRow(writer.filePath(), collection, key, value);

        // A new object, because the writer already holds the state it saved in memory and might
        // answer from that.
        PlanningDatabase database(m_directory);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const auto loaded = database.load();
            QVERIFY(!loaded);
            QCOMPARE(loaded.error().is(PlanningError::UnsupportedRecord), unsupported);
            QCOMPARE(std::holds_alternative<JsonDecodeError>(loaded.error().cause), !unsupported);
        }
        // The row is still there after both attempts. The condition is passed along as part of the
        // table name.
        QVERIFY(rowCount(writer.filePath(), u"members WHERE collection='%1' AND key='%2'"_s.arg(collection, key)) == 1);
    }

private:
    // Removed with everything in it when the test object is destroyed, after the last test.
    QTemporaryDir m_folder;
    QString m_directory;
};

TALVOR_TEST_MAIN(PlanningDatabaseTest)
#include "tst_planningdatabase.moc"
