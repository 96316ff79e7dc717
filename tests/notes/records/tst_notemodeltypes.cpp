/*
 * Checks the value types of notes: which kinds a filter lets through, how documents, list items
 * and folders travel through JSON and what makes decoding fail, and how they compare and hash. The
 * checks share one constant document and one constant folder, and change only copies of them or of
 * their JSON, so they do not depend on the order they run in.
 */
#include "notes/records/NoteModelJson.h"
#include "tests/support/TestMain.h"

#include <QJsonObject>
#include <QSet>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// The last field, the kind, is left empty on purpose: the JSON check expects no documentKind key
// for it, and the list entry check expects the kind Note in its place. The half second in the
// first date has to survive the JSON as well.
const LocalNoteDocument document {u"N1"_s, u"F1"_s,     u"Title"_s, u"<div>Body</div>"_s,
                                  3,       Date(100.5), Date(200),  std::nullopt};
const NoteFolder folder {u"F1"_s, u"Work"_s, u"Talvor"_s, 2, 4, Date(10), Date(20)};

} // namespace

class NoteModelTypesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kindFilterPassesItsKinds_data()
    {
        QTest::addColumn<NoteKindFilter>("filter");
        QTest::addColumn<std::optional<NoteKind>>("kind");
        QTest::addColumn<bool>("passes");
        const std::optional<NoteKind> none;
        const std::optional note(NoteKind::Note);
        const std::optional transcript(NoteKind::Transcript);
        QTest::newRow("all: no kind") << NoteKindFilter::All << none << true;
        QTest::newRow("all: transcript") << NoteKindFilter::All << transcript << true;
        QTest::newRow("notes: note") << NoteKindFilter::Notes << note << true;
        // A document without a kind counts as a note, so this filter passes it and the one for
        // transcripts does not.
        QTest::newRow("notes: no kind") << NoteKindFilter::Notes << none << true;
        QTest::newRow("notes: transcript") << NoteKindFilter::Notes << transcript << false;
        QTest::newRow("transcripts: transcript") << NoteKindFilter::Transcripts << transcript << true;
        QTest::newRow("transcripts: no kind") << NoteKindFilter::Transcripts << none << false;
        QTest::newRow("transcripts: note") << NoteKindFilter::Transcripts << note << false;
    }
    void kindFilterPassesItsKinds()
    {
        QFETCH(NoteKindFilter, filter);
        QFETCH(std::optional<NoteKind>, kind);
        QFETCH(bool, passes);
        QCOMPARE(passesKindFilter(filter, kind), passes);
    }

    void theMeetingsWorkspaceStartsWithTheTranscripts()
    {
        QCOMPARE(kindFilterForWorkspace(true), NoteKindFilter::Transcripts);
        QCOMPARE(kindFilterForWorkspace(false), NoteKindFilter::All);
    }

    void documentKindIsOptionalButExact_data()
    {
        QTest::addColumn<QJsonValue>("kind");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<std::optional<NoteKind>>("expected");
        // An undefined value cannot occur inside a JSON object; here it tells the check to leave
        // the key out.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << true << std::optional<NoteKind>();
        QTest::newRow("null") << QJsonValue(QJsonValue::Null) << true << std::optional<NoteKind>();
        QTest::newRow("transcript") << QJsonValue(u"transcript"_s) << true << std::optional(NoteKind::Transcript);
        // An unknown kind makes the whole decoding fail instead of being read as no kind.
        QTest::newRow("capitalised") << QJsonValue(u"Transcript"_s) << false << std::optional<NoteKind>();
        QTest::newRow("a number") << QJsonValue(1) << false << std::optional<NoteKind>();
    }
    void documentKindIsOptionalButExact()
    {
        QFETCH(QJsonValue, kind);
        QFETCH(bool, decodes);
        QFETCH(std::optional<NoteKind>, expected);
        QJsonObject documentJson = toJson(document);
        QJsonObject itemJson = toJson(NoteItem(document));
        if (!kind.isUndefined()) {
            documentJson[u"documentKind"_s] = kind;
            itemJson[u"documentKind"_s] = kind;
        } else {
            // The item made from the document has the kind Note and writes the key, so it must be
            // taken out here. The document's own JSON has no such key to begin with.
            itemJson.remove(u"documentKind"_s);
        }
        const auto decodedDocument = noteDocumentFromJson(documentJson);
        const auto decodedItem = noteItemFromJson(itemJson);
        QCOMPARE(decodedDocument.hasValue(), decodes);
        QCOMPARE(decodedItem.hasValue(), decodes);
        // A failed decoding holds no value, so the kinds are read only where one is expected.
        if (decodes) {
            QCOMPARE(decodedDocument->documentKind, expected);
            QCOMPARE(decodedItem->documentKind, expected);
        }
    }

    void valuesSurviveTheirJson()
    {
        QVERIFY(!toJson(document).contains(u"documentKind"_s));
        QCOMPARE(noteDocumentFromJson(toJson(document)).value(), document);
        QCOMPARE(noteFolderFromJson(toJson(folder)).value(), folder);
        const NoteItem item(document);
        QCOMPARE(noteItemFromJson(toJson(item)).value(), item);
        QJsonObject extra = toJson(folder);
        // A key the reader does not know is ignored: the folder still decodes and compares equal.
        extra[u"colour"_s] = u"red"_s;
        QCOMPARE(noteFolderFromJson(extra).value(), folder);
    }

    void folderKeysAreAllRequired_data()
    {
        QTest::addColumn<QString>("key");
        // One row per key, so a failure names the key concerned. A new required key has to be
        // added to this list by hand.
        for (const QString &key :
             {u"id"_s, u"name"_s, u"account"_s, u"noteCount"_s, u"revision"_s, u"createdAt"_s, u"updatedAt"_s})
            QTest::newRow(qPrintable(key)) << key;
    }
    void folderKeysAreAllRequired()
    {
        QFETCH(QString, key);
        QJsonObject json = toJson(folder);
        json.remove(key);
        // The kind of error is compared too, so a missing key may neither fall back to a default
        // nor be reported as some other fault.
        QCOMPARE(noteFolderFromJson(json).error().kind, JsonDecodeError::Kind::KeyNotFound);
    }

    void listEntryOfADocument()
    {
        const NoteItem item(document);
        QCOMPARE(item.name, document.title);
        QCOMPARE(item.documentKind, NoteKind::Note);
        QCOMPARE(item.revision, 3u);
        NoteItem later = item;
        // One second in the update time is enough to make two items unequal, though they share the
        // same id.
        later.updatedAt = Date(201);
        QVERIFY(later != item);
        QCOMPARE(qHash(NoteItem(document)), qHash(item));
        // The first two items are equal and merge, while the later one stays apart, which gives 2.
        // This needs equal items to have equal hashes, as compared just above.
        QCOMPARE(QSet<NoteItem>({item, NoteItem(document), later}).size(), 2);
        QCOMPARE(QSet<NoteFolder>({folder, folder}).size(), 1);
        QCOMPARE(QSet<LocalNoteDocument>({document, document}).size(), 1);
    }
};

TALVOR_TEST_MAIN(NoteModelTypesTest)
#include "tst_notemodeltypes.moc"
