/*
 * Checks the invitation outbox against a real JSON file in a temporary folder. Records enter by
 * prepare(), move by transition(), which names the states it expects to leave, and the answers
 * come back as Results through wait(). A second store opened on the same path plays the restart,
 * so those checks read what reached the disk and not what the first store holds in memory. put()
 * is the shared route to a starting state, and the tests differ in what they try next.
 */
#include "core/DurableFile.h"
#include "core/async/BlockingWait.h"
#include "invitations/InviteOutboxStore.h"
#include "tests/invitations/InviteTestSupport.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace talvor;
using namespace talvor::test;

namespace {

using State = InviteOutboxRecord::State;

constexpr double day = 86400;

// In the payload only uid varies, and it comes from id, so a test can rebuild the payload it
// expects from a stored record's id alone. The source key and both dates stay outside the payload.
InviteOutboxRecord record(const QString &id, const QString &sourceKey, Date at = Date(800000000))
{
    InviteOutboxRecord made;
    made.id = id;
    made.sourceKey = sourceKey;
    made.createdAt = at;
    made.updatedAt = at;
    made.payload.organizerEmail = u"ana@example.test"_s;
    made.payload.subject = u"Planning"_s;
    made.payload.attendeeEmails = {u"ben@example.org"_s, u"carla@example.org"_s};
    made.payload.uid = u"talvor-"_s + id;
    made.payload.calendarUrl = u"https://dav.example.test/ana/work/"_s;
    made.payload.calendarText = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
    return made;
}

// Drives a store to a record in `state`.
void put(InviteOutboxStore &store, const InviteOutboxRecord &made, State state, Date at = Date(800000000))
{
    QVERIFY(wait(store.prepare(made)));
    if (state == State::Prepared)
        return;
    // Later states are reached through Sending, as in a real send, so Sent takes three calls. `at`
    // stamps the transitions, while createdAt stays what `made` carries.
    QVERIFY(wait(store.transition(made.id, {State::Prepared}, State::Sending, {}, at)));
    if (state != State::Sending)
        QVERIFY(wait(store.transition(made.id, {State::Sending}, state, u"why"_s, at)));
}

} // namespace

// The durable outbox: what it keeps across a restart, what it refuses so nothing is sent
// twice, the compaction of settled records, and files it must not overwrite.
class InviteOutboxStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_folder;

    QString path() const { return m_folder->filePath(u"invite-outbox.json"_s); }

private Q_SLOTS:
    // Qt Test calls this before each test and each data row. Replacing the pointer deletes the
    // former folder, so no row meets the records of another.
    void init() { m_folder = std::make_unique<QTemporaryDir>(); }

    void keepsEveryStepAcrossARestart()
    {
        {
            InviteOutboxStore store(path());
            put(store, record(u"op-1"_s, u"event:a"_s), State::Sending, Date(800000100));
            put(store, record(u"op-2"_s, u"event:b"_s), State::Prepared);
        }
        InviteOutboxStore reopened(path());
        const QList<InviteOutboxRecord> records = wait(reopened.records()).value();
        QCOMPARE(records.size(), 2);
        // Both dates start at 800000000; only state and updatedAt move with the transition at
        // 800000100. Comparing whole records also catches a payload field lost on the way to disk.
        InviteOutboxRecord expected = record(u"op-1"_s, u"event:a"_s);
        expected.state = State::Sending;
        expected.updatedAt = Date(800000100);
        QCOMPARE(records[0], expected);
        QCOMPARE(records[1].state, State::Prepared);
        QVERIFY((QFile(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther)) == 0);
    }

    void refusesASecondSendOfTheSameThing_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<bool>("compacted");
        QTest::addColumn<int>("refusal");
        const int allowed = -1;
        QTest::newRow("prepared owner") << int(State::Prepared) << false << int(InviteOutboxError::Code::SourceOwned);
        QTest::newRow("sending owner") << int(State::Sending) << false << int(InviteOutboxError::Code::SourceOwned);
        QTest::newRow("uncertain owner") << int(State::Uncertain) << false << int(InviteOutboxError::Code::SourceOwned);
        QTest::newRow("sent") << int(State::Sent) << false << int(InviteOutboxError::Code::SourceSent);
        QTest::newRow("sent and compacted") << int(State::Sent) << true << int(InviteOutboxError::Code::SourceSent);
        QTest::newRow("rejected by the server") << int(State::Failed) << false << allowed;
        QTest::newRow("rejected and compacted") << int(State::Failed) << true << allowed;
    }

    // The second attempt has a new id and the same source key, so a refusal can only come from the
    // key.
    void refusesASecondSendOfTheSameThing()
    {
        QFETCH(int, existing);
        QFETCH(bool, compacted);
        QFETCH(int, refusal);
        InviteOutboxStore store(path());
        put(store, record(u"op-1"_s, u"proposal:7"_s), State(existing));
        // The record last changed at 800000000 and now is 31 days later: 2678400 seconds against a
        // limit of 2592000, so exactly one record is compacted.
        if (compacted)
            QCOMPARE(wait(store.compactTerminalRecords(30 * day, Date(800000000 + 31 * day))).value(), 1);

        // Even after a restart.
        InviteOutboxStore reopened(path());
        const Result<void, InviteOutboxError> second = wait(reopened.prepare(record(u"op-2"_s, u"proposal:7"_s)));
        if (refusal < 0) {
            QVERIFY(second);
        } else {
            QVERIFY(!second);
            QCOMPARE(int(second.error().code), refusal);
            QCOMPARE(wait(reopened.records()).value().size(), 1);
        }
        // Another source is never blocked by it.
        QVERIFY(wait(reopened.prepare(record(u"op-3"_s, u"proposal:8"_s))));
    }

    // A rejected operation may be continued later, but not once another operation of the same
    // thing was sent or is under way: that would put a second meeting on the server.
    void reopensARejectedOperationOnlyWhileItsSourceIsFree_data()
    {
        QTest::addColumn<int>("other");
        QTest::addColumn<int>("refusal");
        const int allowed = -1;
        QTest::newRow("none other") << allowed << allowed;
        QTest::newRow("sent by another") << int(State::Sent) << int(InviteOutboxError::Code::SourceSent);
        QTest::newRow("another prepared") << int(State::Prepared) << int(InviteOutboxError::Code::SourceOwned);
        QTest::newRow("another sending") << int(State::Sending) << int(InviteOutboxError::Code::SourceOwned);
        QTest::newRow("another uncertain") << int(State::Uncertain) << int(InviteOutboxError::Code::SourceOwned);
        QTest::newRow("another rejected too") << int(State::Failed) << allowed;
    }

    // op-1 fails first, which frees its key, so op-2 can be prepared beside it and brought to the
    // state of the row. Then op-1 asks to go from Failed to Sending, and the store has to weigh
    // the other records with that key, not just op-1's own state.
    void reopensARejectedOperationOnlyWhileItsSourceIsFree()
    {
        QFETCH(int, other);
        QFETCH(int, refusal);
        InviteOutboxStore store(path());
        put(store, record(u"op-1"_s, u"event:a"_s), State::Failed);
        if (other >= 0)
            put(store, record(u"op-2"_s, u"event:a"_s), State(other));
        // Another thing never stands in the way.
        put(store, record(u"op-3"_s, u"event:b"_s), State::Sent);

        const Result<InviteOutboxRecord, InviteOutboxError> reopened = wait(
            store.transition(u"op-1"_s, {State::Failed}, State::Sending, {}, Date(800000300)));
        if (refusal < 0) {
            QVERIFY(reopened);
            QCOMPARE(reopened->state, State::Sending);
            return;
        }
        QVERIFY(!reopened);
        QCOMPARE(int(reopened.error().code), refusal);
        QCOMPARE(wait(store.record(u"op-1"_s)).value().state, State::Failed);
        // Settling an operation already under way is no reopening.
        if (other == int(State::Sending))
            QVERIFY(wait(store.transition(u"op-2"_s, {State::Sending}, State::Uncertain, {}, Date(800000400))));
    }

    void anOperationIsStartedOnce()
    {
        InviteOutboxStore store(path());
        put(store, record(u"op-1"_s, u"event:a"_s), State::Sending);
        // The source key differs on purpose: the id alone makes this a repeat.
        const Result<void, InviteOutboxError> again = wait(store.prepare(record(u"op-1"_s, u"event:other"_s)));
        QCOMPARE(again.error().code, InviteOutboxError::Code::AlreadyStarted);
        // op-1 is in Sending, so the expected set {Prepared} does not hold. Naming the expected
        // state is what lets only the first of two starts through.
        const Result<InviteOutboxRecord, InviteOutboxError> restart =
            wait(store.transition(u"op-1"_s, {State::Prepared}, State::Sending, {}, Date(800000200)));
        QCOMPARE(restart.error().code, InviteOutboxError::Code::AlreadyStarted);
        QCOMPARE(restart.error().description(),
                 u"This operation is already being sent. A second network request was not started."_s);
        QCOMPARE(wait(store.transition(u"op-9"_s, {State::Prepared}, State::Sending, {}, Date())).error().code,
                 InviteOutboxError::Code::NotFound);
    }

    void compactsSettledRecordsAfterTheirAge()
    {
        InviteOutboxStore store(path());
        const Date old(800000000);
        put(store, record(u"sent-old"_s, u"a"_s), State::Sent, old);
        put(store, record(u"failed-old"_s, u"b"_s), State::Failed, old);
        put(store, record(u"uncertain-old"_s, u"c"_s), State::Uncertain, old);
        put(store, record(u"sending-old"_s, u"d"_s), State::Sending, old);
        // Only 11 days old at `now`, so it stays under the 30-day limit.
        put(store, record(u"sent-young"_s, u"e"_s), State::Sent, old.addingSeconds(20 * day));
        const Date now = old.addingSeconds(31 * day);
        // Sent and Failed count as settled. The uncertain and sending records are just as old, but
        // their outcome is open, so they keep the payload a later recovery works from.
        QCOMPARE(wait(store.compactTerminalRecords(30 * day, now)).value(), 2);
        QCOMPARE(wait(store.compactTerminalRecords(30 * day, now)).value(), 0);

        InviteOutboxStore reopened(path());
        const QList<InviteOutboxRecord> records = wait(reopened.records()).value();
        // Compaction empties payloads but removes no record: the source key must stay on file to
        // block a second send.
        QCOMPARE(records.size(), 5);
        QVERIFY(records[0].tombstone);
        QCOMPARE(records[0].state, State::Sent);
        QCOMPARE(records[0].payload, InviteOutboxPayload());
        QVERIFY(records[1].tombstone);
        for (int i = 2; i < 5; ++i) {
            QVERIFY(!records[i].tombstone);
            QCOMPARE(records[i].payload, record(records[i].id, records[i].sourceKey).payload);
        }
    }

    void aFailedWriteChangesNothing()
    {
        bool failing = true;
        // Holds `failing` by reference, so the test can switch the failure on and off between
        // calls on one store. Otherwise the bytes go to the real durable writer.
        InviteOutboxStore store(path(), [&failing](const QByteArray &bytes, const QString &target) -> Result<void, FileError> {
            if (failing)
                return Failure{FileError{28, u"No space left on device"_s}};
            return RecoverableJSONFile::writeDurably(bytes, target);
        });
        const Result<void, InviteOutboxError> refused = wait(store.prepare(record(u"op-1"_s, u"a"_s)));
        QCOMPARE(refused.error().code, InviteOutboxError::Code::Storage);
        // Memory must not run ahead of the disk: a record that could not be written is not listed
        // either.
        QVERIFY(wait(store.records()).value().isEmpty());
        QVERIFY(!QFile::exists(path()));

        failing = false;
        QVERIFY(wait(store.prepare(record(u"op-1"_s, u"a"_s))));
        failing = true;
        QVERIFY(!wait(store.transition(u"op-1"_s, {State::Prepared}, State::Sending, {}, Date())));
        QCOMPARE(wait(store.record(u"op-1"_s)).value().state, State::Prepared);
    }

    void neverOverwritesAFileItCannotRead_data()
    {
        QTest::addColumn<QByteArray>("content");
        // Cut off in the middle of a record, so it does not parse as JSON. The rows below do parse
        // and fail on the version, on a record with nothing but an id, and on an object where a
        // list belongs.
        QTest::newRow("damaged") << QByteArray("{\"version\":1,\"records\":[{\"id\":");
        QTest::newRow("newer format") << QByteArray("{\"version\":2,\"records\":[]}");
        QTest::newRow("a damaged record") << QByteArray("{\"version\":1,\"records\":[{\"id\":\"x\"}]}");
        QTest::newRow("records that are no list") << QByteArray("{\"version\":1,\"records\":{\"id\":\"x\"}}");
    }

    void neverOverwritesAFileItCannotRead()
    {
        QFETCH(QByteArray, content);
        QVERIFY(writeFileDurably(path(), content));
        InviteOutboxStore store(path());
        const Result<void, InviteOutboxError> refused = wait(store.prepare(record(u"op-1"_s, u"a"_s)));
        QVERIFY(!refused);
        QCOMPARE(refused.error().code, InviteOutboxError::Code::Storage);
        QFile file(path());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Compared byte for byte, so even a rewrite with equal meaning would fail.
        QCOMPARE(file.readAll(), content);
    }
};

TALVOR_TEST_MAIN(InviteOutboxStoreTest)
#include "tst_inviteoutboxstore.moc"
