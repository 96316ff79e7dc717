/*
 * Checks the journal that keeps receipts for edits which may change an event's identity.
 * recordEdit opens a receipt with the endpoint before the edit; updateReceipt adds the endpoint
 * after it, or drops the receipt if identity and provider stayed the same. removeReceipt takes
 * away an open receipt, adoptReceipt a completed one. The cases run these steps on a real file and
 * look at the loaded state and at the bytes on disk, because a refused call has to leave the file
 * as it was.
 */
#include "core/DurableFile.h"
#include "core/UuidText.h"
#include "links/storage/RecoverableJSONFile.h"
#include "store/gateway/EventIdentityJournal.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTest>

using namespace talvor;

namespace {

using Endpoint = EventIdentityJournal::Endpoint;
using Receipt = EventIdentityJournal::Receipt;
using JournalErrorKind = EventIdentityJournal::Error::Kind;

// External identifier and occurrence are fixed, so two endpoints share an identity exactly when
// their calendars are equal. Provider and title can vary without touching it.
Endpoint endpoint(const QString &calendar, const QString &provider = QStringLiteral("caldav"),
                  std::optional<QString> title = QStringLiteral("Standup"))
{
    return Endpoint{EventLinkIdentity{calendar, QStringLiteral("standup@example.com"), QStringLiteral("single")}, provider,
                    std::move(title)};
}

// A file that cannot be read gives an empty array, just as an empty file does, so two equal
// results do not by themselves show that the files exist.
QByteArray contents(const QString &path)
{
    const auto bytes = readWholeFile(path);
    return bytes ? bytes.value() : QByteArray();
}

// One open receipt in compact form, without an after key. The variants further down change one
// thing in it each, so a refusal can be put down to that change.
const QByteArray validFile = R"({"version":1,"receipts":[{"id":"0B1C2D3E-4F50-4172-8394-A5B6C7D8E9F0","before":{"identity":{"calendarID":"C1","externalID":"E1","occurrence":"single"},"provider":"local","title":"Standup"}}]})";

} // namespace

class EventIdentityJournalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void startsEmptyAndWritesTheBackupFirst();
    void readsItsOwnFormInAnyLayout();
    void loadsOnlyExactlyWhatItWrites_data();
    void loadsOnlyExactlyWhatItWrites();
    void receiptLifecycle();
    void operationsOnReceiptsInTheWrongState();
    void adoptionNeedsTheReceiptAsLoaded();
    void saveChecksStateAndFileOnDisk();
    void damagedJournalSaysWhereItIs();

private:
    QString m_path;
};

// QtTest calls this before each test function and before each data row, so every run gets a path
// of its own: journal-1, journal-2 and so on. The counter is static because it has to outlast the
// call. Only the name is formed here, not the file.
void EventIdentityJournalTest::init()
{
    static int count = 0;
    m_path = QDir(test::temporaryHome()).filePath(QStringLiteral("journal-%1/event-identity-edits-v1.json").arg(++count));
}

void EventIdentityJournalTest::startsEmptyAndWritesTheBackupFirst()
{
    const EventIdentityJournal journal(m_path);
    const auto empty = journal.load();
    QVERIFY(empty);
    QCOMPARE(empty.value(), EventIdentityJournal::State());
    QVERIFY(!QFile::exists(m_path));

    const auto id = journal.recordEdit(endpoint(QStringLiteral("C1")));
    QVERIFY(id);
    QCOMPARE(contents(RecoverableJSONFile::backupPath(m_path)), contents(m_path));
    const auto loaded = journal.load();
    QCOMPARE(loaded->receipts, (QList<Receipt>{{id.value(), endpoint(QStringLiteral("C1")), std::nullopt}}));
    // An open receipt leaves the after key out. Writing null instead would produce a file that
    // load() refuses.
    QVERIFY(!contents(m_path).contains("after"));
    QVERIFY(contents(m_path).contains(uuidText(id.value()).toUtf8()));
}

void EventIdentityJournalTest::readsItsOwnFormInAnyLayout()
{
    // QJsonDocument writes keys in sorted order, so besides the new line breaks, before now comes
    // ahead of id and receipts ahead of version. Neither spacing nor key order may matter to
    // load().
    QVERIFY(writeFileDurably(m_path, QJsonDocument::fromJson(validFile).toJson(QJsonDocument::Indented)));
    const auto loaded = EventIdentityJournal(m_path).load();
    QVERIFY(loaded);
    QCOMPARE(loaded->receipts.size(), 1);
    QCOMPARE(loaded->receipts.first().before.identity.calendarID, QStringLiteral("C1"));
}

void EventIdentityJournalTest::loadsOnlyExactlyWhatItWrites_data()
{
    QTest::addColumn<QByteArray>("file");

    const auto variant = [](const char *from, const char *to) { return QByteArray(validFile).replace(from, to); };
    // A missing key and null would mean the same, but the journal writes the missing key, so null
    // marks a file that it did not write itself.
    QTest::newRow("after written as null") << variant(R"("title":"Standup"})", R"("title":"Standup"},"after":null)");
    QTest::newRow("title written as null") << variant(R"("title":"Standup")", R"("title":null)");
    QTest::newRow("id in lower case") << variant("0B1C2D3E-4F50-4172-8394-A5B6C7D8E9F0", "0b1c2d3e-4f50-4172-8394-a5b6c7d8e9f0");
    QTest::newRow("extra key at the top") << variant(R"({"version":1,)", R"({"version":1,"note":"x",)");
    QTest::newRow("extra key in a receipt") << variant(R"("before":)", R"("pending":true,"before":)");
    QTest::newRow("extra key in an identity") << variant(R"("occurrence":"single")", R"("occurrence":"single","x":1)");
    QTest::newRow("version 2") << variant(R"("version":1)", R"("version":2)");
    // The second receipt has another calendar and no title, and a title is optional, so the shared
    // id is what makes the file invalid.
    QTest::newRow("two receipts with one id")
        << variant(R"("title":"Standup"}}])", R"("title":"Standup"}},{"id":"0B1C2D3E-4F50-4172-8394-A5B6C7D8E9F0","before":{"identity":{"calendarID":"C2","externalID":"E1","occurrence":"single"},"provider":"local"}}])");
    QTest::newRow("empty provider") << variant(R"("provider":"local")", R"("provider":"")");
    QTest::newRow("empty external identifier") << variant(R"("externalID":"E1")", R"("externalID":"")");
    QTest::newRow("unknown occurrence token") << variant(R"("occurrence":"single")", R"("occurrence":"weekly")");
    // Inside the journal an identity is an object with three keys; the prefixed text form is not
    // accepted in its place.
    QTest::newRow("identity as its text") << variant(R"({"calendarID":"C1","externalID":"E1","occurrence":"single"})", R"("tvevent1:x")");
    QTest::newRow("no receipts key") << QByteArray(R"({"version":1})");
    QTest::newRow("not JSON") << QByteArray("{\"version\":1,");
}

void EventIdentityJournalTest::loadsOnlyExactlyWhatItWrites()
{
    QFETCH(QByteArray, file);
    QVERIFY(writeFileDurably(m_path, file));
    const EventIdentityJournal journal(m_path);

    const auto loaded = journal.load();
    QVERIFY(!loaded);
    QCOMPARE(loaded.error().kind, JournalErrorKind::Invalid);
    QCOMPARE(loaded.error().path, m_path);
    // Nothing is written while the journal cannot be used.
    const auto recorded = journal.recordEdit(endpoint(QStringLiteral("C9")));
    QVERIFY(!recorded);
    // The new receipt would have to be added to what is on disk, so a journal that cannot be
    // loaded stops the edit with the same kind of error as load().
    QCOMPARE(recorded.error().kind, JournalErrorKind::Invalid);
    QCOMPARE(contents(m_path), file);
}

void EventIdentityJournalTest::receiptLifecycle()
{
    const EventIdentityJournal journal(m_path);
    const auto moved = journal.recordEdit(endpoint(QStringLiteral("C1")));
    const auto other = journal.recordEdit(endpoint(QStringLiteral("C5"), QStringLiteral("local")));
    QVERIFY(moved && other);

    // An open receipt blocks another edit of the same identity, whatever provider and title.
    const auto conflict = journal.recordEdit(endpoint(QStringLiteral("C1"), QStringLiteral("exchange"), std::nullopt));
    QVERIFY(!conflict);
    QCOMPARE(conflict.error().kind, JournalErrorKind::Conflict);

    // Completed with the identity the event has now.
    QVERIFY(journal.updateReceipt(moved.value(), endpoint(QStringLiteral("C2"))));
    QCOMPARE(journal.load()->receipts.first().after, endpoint(QStringLiteral("C2")));
    // A completed receipt does not block a new edit.
    const auto again = journal.recordEdit(endpoint(QStringLiteral("C1")));
    QVERIFY(again);

    // An edit that changed neither identity nor provider leaves no receipt, a new title aside.
    QVERIFY(journal.updateReceipt(again.value(), endpoint(QStringLiteral("C1"), QStringLiteral("caldav"), QStringLiteral("Renamed"))));
    // A failed store write drops its receipt.
    QVERIFY(journal.removeReceipt(other.value()));

    const auto state = journal.load();
    // Three receipts were opened. One went because nothing but the title changed and one was
    // removed, so the completed move from C1 to C2 is left.
    QCOMPARE(state->receipts.size(), 1);
    QCOMPARE(state->receipts.first().id, moved.value());

    QVERIFY(journal.adoptReceipt(state->receipts.first()));
    QVERIFY(journal.load()->receipts.isEmpty());
}

void EventIdentityJournalTest::operationsOnReceiptsInTheWrongState()
{
    const EventIdentityJournal journal(m_path);
    const auto open = journal.recordEdit(endpoint(QStringLiteral("C1")));
    const auto completed = journal.recordEdit(endpoint(QStringLiteral("C3")));
    QVERIFY(journal.updateReceipt(completed.value(), endpoint(QStringLiteral("C4"))));
    // Taken after the setup, so that the comparison at the end shows that none of the refused
    // calls wrote anything new.
    const QByteArray before = contents(m_path);

    const QUuid unknown = QUuid::createUuid();
    QCOMPARE(journal.updateReceipt(unknown, endpoint(QStringLiteral("C2"))).error().kind, JournalErrorKind::Invalid);
    QCOMPARE(journal.removeReceipt(unknown).error().kind, JournalErrorKind::Invalid);
    // A completed receipt can be neither completed again nor removed, since it records a change
    // that has taken place; it leaves the journal through adoptReceipt.
    QCOMPARE(journal.updateReceipt(completed.value(), endpoint(QStringLiteral("C2"))).error().kind, JournalErrorKind::Invalid);
    QCOMPARE(journal.removeReceipt(completed.value()).error().kind, JournalErrorKind::Invalid);
    QVERIFY(journal.load()->receipts.at(0).id == open.value());
    QCOMPARE(contents(m_path), before);
}

void EventIdentityJournalTest::adoptionNeedsTheReceiptAsLoaded()
{
    const EventIdentityJournal journal(m_path);
    const auto first = journal.recordEdit(endpoint(QStringLiteral("C1")));
    const auto second = journal.recordEdit(endpoint(QStringLiteral("C2")));
    const auto third = journal.recordEdit(endpoint(QStringLiteral("C3")));
    QVERIFY(journal.updateReceipt(second.value(), endpoint(QStringLiteral("C9"))));
    const QList<Receipt> loaded = journal.load()->receipts;
    const QByteArray before = contents(m_path);

    // This receipt equals the one on file but is still open, so there is no new identity to adopt.
    QCOMPARE(journal.adoptReceipt(loaded.at(0)).error().kind, JournalErrorKind::Invalid);
    Endpoint after = endpoint(QStringLiteral("C9"));
    after.title = QStringLiteral("Other title");
    // Id, before and the new identity all match; the title alone differs. The receipt has to agree
    // in full, so a caller holding an outdated copy cannot adopt it.
    const Receipt retitled{loaded.at(1).id, loaded.at(1).before, after};
    QCOMPARE(journal.adoptReceipt(retitled).error().kind, JournalErrorKind::Invalid);
    QCOMPARE(contents(m_path), before);

    QVERIFY(journal.adoptReceipt(loaded.at(1)));
    // Taking out the middle receipt must leave the other two in the order in which they were
    // recorded.
    const QList<Receipt> left = journal.load()->receipts;
    QCOMPARE(left.size(), 2);
    QCOMPARE(left.at(0).id, first.value());
    QCOMPARE(left.at(1).id, third.value());
}

void EventIdentityJournalTest::saveChecksStateAndFileOnDisk()
{
    const EventIdentityJournal journal(m_path);
    EventIdentityJournal::State state;
    // A state with an unsupported version is refused before anything is written, so neither the
    // main file nor the backup comes into being.
    state.version = 0;
    QCOMPARE(journal.save(state).error().kind, JournalErrorKind::Invalid);
    QVERIFY(!QFile::exists(m_path));
    QVERIFY(!QFile::exists(RecoverableJSONFile::backupPath(m_path)));

    QVERIFY(journal.save(EventIdentityJournal::State()));
    // Another program leaves a file the journal would not write: it is not overwritten.
    QVERIFY(writeFileDurably(m_path, QByteArray(R"({"version":7,"receipts":[]})")));
    // The state passed in is the one that was saved without trouble a moment ago; what stands in
    // the way is the file on disk. Hence Storage here, where a bad state gave Invalid.
    const auto saved = journal.save(EventIdentityJournal::State());
    QVERIFY(!saved);
    QCOMPARE(saved.error().kind, JournalErrorKind::Storage);
    QCOMPARE(contents(m_path), QByteArray(R"({"version":7,"receipts":[]})"));
}

void EventIdentityJournalTest::damagedJournalSaysWhereItIs()
{
    QVERIFY(writeFileDurably(m_path, QByteArray("not json")));
    const auto loaded = EventIdentityJournal(m_path).load();
    QVERIFY(!loaded);
    // The path is part of the description, so a message built from it tells where the damaged file
    // lies.
    QVERIFY2(loaded.error().description().contains(m_path), qPrintable(loaded.error().description()));
    QVERIFY(loaded.error().description().contains(QStringLiteral("damaged")));
}

TALVOR_TEST_MAIN(EventIdentityJournalTest)
#include "tst_eventidentityjournal.moc"
