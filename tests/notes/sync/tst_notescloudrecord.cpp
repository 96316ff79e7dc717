/*
 * Checks how a note document becomes a cloud record and how a downloaded record is taken back. The
 * tests share one constant document; its payload, key and fingerprint serve as the good case, and
 * the bad cases are made by changing one of them. Acceptance is tested through a real file,
 * because the record carries its payload as a file asset. The remaining tests cover zone names and
 * the temporary file written for an upload.
 */
#include "notes/sync/NotesCloudRecord.h"
#include "tests/notes/store/NotesFixtures.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Problem = NotesCloudRecord::Problem;

// The mask drops the file type bits and leaves the permissions. The struct starts zeroed, so a
// failed stat gives 0 and the comparisons with 0700 and 0600 fail.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

// The second date is a whole number on purpose: the row with integer dates writes updatedAt as 2
// and expects the same fingerprint to hold.
const NotesSyncRecord document = noteDocument(u"A1"_s, u"F"_s, u"Title"_s, u"<p>x</p>"_s, Date(1.25), Date(2));

} // namespace

class NotesCloudRecordTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. Replacing the optional deletes the
    // previous directory, so no payload file carries over.
    void init() { m_dir.emplace(); }

    void payloadRoundTrip()
    {
        const QByteArray payload = NotesCloudRecord::payload(document);
        // No string given to the document contains a space, so one found here would come from the
        // JSON layout.
        QVERIFY(!payload.contains(' '));
        QCOMPARE(NotesCloudRecord::decodePayload(payload), document);
        QJsonObject withNull = QJsonDocument::fromJson(payload).object();
        withNull[u"folderID"_s] = QJsonValue::Null;
        // Decoding alone takes a null folder as no folder, and also reads the indented layout that
        // toJson gives by default. Acceptance is stricter: the "null folder" row below is
        // rejected.
        QCOMPARE(NotesCloudRecord::decodePayload(QJsonDocument(withNull).toJson())->folderID, std::nullopt);
        QJsonObject withoutKind = QJsonDocument::fromJson(payload).object();
        withoutKind.remove(u"kind"_s);
        QCOMPARE(NotesCloudRecord::decodePayload(QJsonDocument(withoutKind).toJson()), std::nullopt);
    }

    void downloadedDocuments_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("recordName");
        QTest::addColumn<QString>("fingerprint");
        QTest::addColumn<int>("outcome"); // -1 accepted, else the problem kind
        const QByteArray good = NotesCloudRecord::payload(document);
        const QString key = document.documentKey();
        const QString fingerprint = document.fingerprint();
        // Parses the good payload afresh on each call, so a change made for one row never reaches
        // another.
        const auto edited = [&good](auto change) {
            QJsonObject object = QJsonDocument::fromJson(good).object();
            change(object);
            return QJsonDocument(object).toJson(QJsonDocument::Compact);
        };
        QTest::newRow("good") << good << key << fingerprint << -1;
        QTest::newRow("without fingerprint field") << good << key << QString() << -1;
        QTest::newRow("whole-number dates as integers")
            << edited([](QJsonObject &o) { o[u"updatedAt"_s] = 2; }) << key << fingerprint << -1;
        QTest::newRow("unknown key") << edited([](QJsonObject &o) { o[u"extra"_s] = true; }) << key << fingerprint
                                     << int(Problem::Kind::Rejected);
        QTest::newRow("null folder") << edited([](QJsonObject &o) { o[u"folderID"_s] = QJsonValue::Null; }) << key
                                     << fingerprint << int(Problem::Kind::Rejected);
        QTest::newRow("invalid document") << edited([](QJsonObject &o) { o[u"schemaVersion"_s] = 2; }) << key
                                          << fingerprint << int(Problem::Kind::Rejected);
        QTest::newRow("not JSON") << QByteArray("{") << key << fingerprint << int(Problem::Kind::Rejected);
        // The payload and fingerprint are sound here; the record is refused because its name is
        // not the key of the document inside.
        QTest::newRow("another record name") << good << u"note-B2"_s << fingerprint << int(Problem::Kind::Rejected);
        QTest::newRow("wrong fingerprint") << good << key << QString(64, u'0') << int(Problem::Kind::Rejected);
        // 24,999,999 spaces and one letter make exactly 25,000,000 bytes. That size is still read
        // and then rejected as not being JSON; one byte more gives Unusable instead.
        QTest::newRow("25,000,000 bytes are read")
            << QByteArray(24'999'999, ' ') + "x" << key << fingerprint << int(Problem::Kind::Rejected);
        QTest::newRow("25,000,001 bytes are not")
            << QByteArray(25'000'001, ' ') << key << fingerprint << int(Problem::Kind::Unusable);
    }
    void downloadedDocuments()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, recordName);
        QFETCH(QString, fingerprint);
        QFETCH(int, outcome);
        const QString path = m_dir->filePath(u"payload.json"_s);
        QVERIFY(writeFileDurably(path, payload));
        CloudRecord record(NotesCloudRecord::documentRecordType.toString(),
                           CloudRecordID {recordName, NotesCloudRecord::zone(NotesCloudRecord::documentsZoneName)});
        record.setValue(u"payload"_s, CloudAsset::fromFile(path));
        // The row without a fingerprint leaves the field off the record altogether instead of
        // storing an empty value.
        if (!fingerprint.isEmpty())
            record.setValue(u"fingerprint"_s, fingerprint);
        const auto accepted = NotesCloudRecord::accept(record);
        if (outcome < 0) {
            QVERIFY(accepted);
            QCOMPARE(accepted->id, document.id);
            return;
        }
        QVERIFY(!accepted);
        QCOMPARE(int(accepted.error().kind), outcome);
        // A rejected record hands back the bytes that were read, so the caller can keep them.
        if (accepted.error().kind == Problem::Kind::Rejected)
            QCOMPARE(accepted.error().payload, payload);
    }

    void documentWithoutPayloadIsUnusable()
    {
        CloudRecord record(
            NotesCloudRecord::documentRecordType.toString(),
            CloudRecordID {document.documentKey(), NotesCloudRecord::zone(NotesCloudRecord::documentsZoneName)});
        QCOMPARE(NotesCloudRecord::accept(record).error().kind, Problem::Kind::Unusable);
        record.setValue(u"payload"_s, u"not an asset"_s);
        QCOMPARE(NotesCloudRecord::accept(record).error().kind, Problem::Kind::Unusable);
    }

    void verificationZonesAreApart()
    {
        QCOMPARE(NotesCloudRecord::zone(u"TalvorTrashV1").zoneName, u"TalvorTrashV1"_s);
        const QUuid run = QUuid::fromString(u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s);
        // QUuid's own text form is lower case and in braces, while the zone name needs upper case
        // without them.
        QCOMPARE(NotesCloudRecord::zone(u"TalvorTrashV1", run).zoneName,
                 u"TalvorVerification-E621E1F8-C36C-495A-93FC-0C247A3E6E5F-TalvorTrashV1"_s);
    }

    void uploadFolderIsPrivateAndRemoved()
    {
        // Declared outside the block so the path outlives the payload file, whose destruction must
        // remove the folder.
        QString folder;
        {
            const auto file = NotesCloudPayloadFile::write("{}");
            QVERIFY(file);
            folder = (*file)->folder();
            QVERIFY(QFileInfo(folder).fileName().startsWith(u"talvor-cloud-"_s));
            QCOMPARE(modeOf(folder), 0700u);
            QCOMPARE(modeOf((*file)->filePath()), 0600u);
            QCOMPARE(QFileInfo((*file)->filePath()).fileName(), u"document.json"_s);
            // Written while the first file still exists, so two uploads at once must not share a
            // folder.
            const auto second = NotesCloudPayloadFile::write("{}");
            QVERIFY((*second)->folder() != folder);
        }
        QVERIFY(!QFileInfo::exists(folder));
    }

private:
    std::optional<QTemporaryDir> m_dir;
};

TALVOR_TEST_MAIN(NotesCloudRecordTest)
#include "tst_notescloudrecord.moc"
