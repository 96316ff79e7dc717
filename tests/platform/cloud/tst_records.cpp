/*
 * Checks the cloud record types by themselves, without a container or engine: typed field reads,
 * the binary form of system fields, asset reads, the JSON form of the sync state, partial failures
 * and naming rules. Broken encodings are built by hand with small helpers that follow the binary
 * layout, so a decoder meets input that the encoder would not write. The functions ending in _data
 * fill a table, and Qt Test then runs the function of the same name once per row. The tests share
 * only constants and helpers, so they can run in any order.
 */
#include "platform/cloud/CloudChanges.h"
#include "platform/cloud/CloudRecord.h"
#include "platform/cloud/CloudSyncStateSerialization.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QStandardPaths>
#include <QtEndian>

#include <cmath>
#include <limits>

using namespace talvor;
using namespace Qt::StringLiterals;

// Lets the enum travel through QVariant, which the data tables need for a column of this type.
Q_DECLARE_METATYPE(talvor::CloudFieldReadError)

namespace {

// Only the zone name is given, so the owner keeps its default; the Unicode row below sets another
// owner.
const CloudZoneID zone{u"TalvorTimeBlocksV2"_s};

// Fills each optional part, so a test that needs a gap resets it on its copy.
CloudRecordSystemFields sampleSystemFields()
{
    return CloudRecordSystemFields{CloudRecordID{u"slot2-ABC"_s, zone}, u"TalvorTimeBlockV2"_s, u"1k"_s, Date(12.5),
                                   Date(99.25)};
}

// Swaps the value to big-endian and then copies its memory as it lies, so the bytes are the same
// on any host: 3 becomes 00 00 00 03.
QByteArray bigEndian32(quint32 value)
{
    const quint32 be = qToBigEndian(value);
    return QByteArray(reinterpret_cast<const char *>(&be), sizeof be);
}

// The length prefix counts UTF-8 bytes, not characters. "tag" becomes 00 00 00 03 followed by its
// three letters.
QByteArray text(const QByteArray &utf8)
{
    return bigEndian32(quint32(utf8.size())) + utf8;
}

// Writes the bit pattern of the double, not a rounded number, so even a NaN can be put into the
// bytes for the garbage rows. 1.0 becomes 3F F0 and six zero bytes.
QByteArray dateBytes(double seconds)
{
    const quint64 be = qToBigEndian(std::bit_cast<quint64>(seconds));
    return QByteArray(reinterpret_cast<const char *>(&be), sizeof be);
}

// Hand-made system fields, so that the garbage cases differ from a valid encoding in one place.
QByteArray systemFieldBytes(const QByteArray &version = "\x01", const QByteArray &name = "r",
                            const QByteArray &type = "T", const QByteArray &tagFlag = "\x01", double created = 1)
{
    // The tag text follows only a flag of 1; any other flag is written with nothing after it. The
    // last zero byte is built with an explicit size, because as a string literal it would end at
    // once and add nothing. With the default arguments the result is 61 bytes long.
    return "TVSF" + version + text(name) + text("Zone") + text("__defaultOwner__") + text(type) + tagFlag +
        (tagFlag == "\x01" ? text("tag") : QByteArray()) + "\x01" + dateBytes(created) + QByteArray(1, '\0');
}

// Returns an empty path when the file can't be opened or is written short. Opening for writing
// truncates what an earlier run left under the same name, and leaving the function closes the
// file, so the caller can read it back by path.
QString writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::TempLocation) + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

class RecordsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void typedReadsTellAbsentFromWrongType_data();
    void typedReadsTellAbsentFromWrongType();
    void int64FieldsKeepEveryBit();
    void systemFieldsRoundTrip_data();
    void systemFieldsRoundTrip();
    void garbageSystemFieldsFailCleanly_data();
    void garbageSystemFieldsFailCleanly();
    void recordFromSystemFieldsHasNoFields();
    void cappedAssetReadStopsAtTheCap();
    void assetOfMissingFileFails();
    void stateSerializationRoundTrips();
    void garbageStateSerializationFails_data();
    void garbageStateSerializationFails();
    void partialFailureListsEachFailedItem();
    void namesFollowTheDatabaseRules();
};

void RecordsTest::typedReadsTellAbsentFromWrongType_data()
{
    // The error column matters only where succeeds is false; successful rows carry Absent as a
    // filler that is not compared.
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("reader");
    QTest::addColumn<bool>("succeeds");
    QTest::addColumn<CloudFieldReadError>("error");

    // reader: 0 string, 1 int64, 2 asset
    QTest::newRow("string as string") << u"payloadSHA256"_s << 0 << true << CloudFieldReadError::Absent;
    // The key exists but holds an integer, so the read must say WrongType. Absent is kept for keys
    // that were not set, such as fingerprint in the next row.
    QTest::newRow("integer as string") << u"schemaVersion"_s << 0 << false << CloudFieldReadError::WrongType;
    QTest::newRow("missing as string") << u"fingerprint"_s << 0 << false << CloudFieldReadError::Absent;
    QTest::newRow("integer as int64") << u"schemaVersion"_s << 1 << true << CloudFieldReadError::Absent;
    QTest::newRow("string as int64") << u"payloadSHA256"_s << 1 << false << CloudFieldReadError::WrongType;
    QTest::newRow("asset as int64") << u"payload"_s << 1 << false << CloudFieldReadError::WrongType;
    QTest::newRow("missing as int64") << u"other"_s << 1 << false << CloudFieldReadError::Absent;
    QTest::newRow("asset as asset") << u"payload"_s << 2 << true << CloudFieldReadError::Absent;
    QTest::newRow("string as asset") << u"payloadSHA256"_s << 2 << false << CloudFieldReadError::WrongType;
    QTest::newRow("missing as asset") << u"other"_s << 2 << false << CloudFieldReadError::Absent;
}

void RecordsTest::typedReadsTellAbsentFromWrongType()
{
    QFETCH(QString, key);
    QFETCH(int, reader);
    QFETCH(bool, succeeds);
    QFETCH(CloudFieldReadError, error);

    // One key for each of the three value types. The asset's file need not exist, since the test
    // asks for the asset and doesn't read its content.
    CloudRecord record(u"TalvorObjectV1"_s, CloudRecordID{u"object-1"_s, zone});
    record.setValue(u"payloadSHA256"_s, u"ab"_s);
    record.setValue(u"schemaVersion"_s, qint64(1));
    record.setValue(u"payload"_s, CloudAsset::fromFile(u"/tmp/payload.json"_s));

    bool hasValue = false;
    CloudFieldReadError got = CloudFieldReadError::Absent;
    // Generic because the three readers return results of different types. The error is read only
    // when there is no value, so got keeps its starting value after a success.
    const auto take = [&](const auto &result) {
        hasValue = result.hasValue();
        if (!hasValue)
            got = result.error();
    };
    if (reader == 0)
        take(record.string(key));
    else if (reader == 1)
        take(record.int64(key));
    else
        take(record.asset(key));
    QCOMPARE(hasValue, succeeds);
    if (!succeeds)
        QCOMPARE(got, error);
}

// The extremes show a detour through double at once: 9223372036854775807 has no exact double and
// would round up to 9223372036854775808.
void RecordsTest::int64FieldsKeepEveryBit()
{
    CloudRecord record(u"T"_s, CloudRecordID{u"r"_s, zone});
    record.setValue(u"max"_s, std::numeric_limits<qint64>::max());
    record.setValue(u"min"_s, std::numeric_limits<qint64>::min());
    QCOMPARE(record.int64(u"max"_s).value(), std::numeric_limits<qint64>::max());
    QCOMPARE(record.int64(u"min"_s).value(), std::numeric_limits<qint64>::min());
}

void RecordsTest::systemFieldsRoundTrip_data()
{
    QTest::addColumn<CloudRecordSystemFields>("fields");
    QTest::newRow("saved record") << sampleSystemFields();
    // Without tag and dates, the encoding has to record that they are absent, and decoding must
    // give back empty optionals, not empty text or a zero date.
    CloudRecordSystemFields unsaved = sampleSystemFields();
    unsaved.changeTag.reset();
    unsaved.creationDate.reset();
    unsaved.modificationDate.reset();
    QTest::newRow("never saved") << unsaved;
    CloudRecordSystemFields unicode = sampleSystemFields();
    // The name has 14 characters but takes 21 bytes in UTF-8, as each of its seven Cyrillic
    // letters takes two, so a length counted in characters would cut it. The negative date checks
    // that the sign survives.
    unicode.recordID.recordName = u"note-Заметка_1"_s;
    unicode.recordID.zoneID.ownerName = u"_0123456789abcdef0123456789abcdef"_s;
    unicode.creationDate = Date(-1e9);
    QTest::newRow("unicode name, other owner") << unicode;
}

void RecordsTest::systemFieldsRoundTrip()
{
    QFETCH(CloudRecordSystemFields, fields);
    const QByteArray bytes = fields.encoded();
    QVERIFY(bytes.startsWith("TVSF\x01"));
    const auto decoded = CloudRecordSystemFields::decode(bytes);
    QVERIFY(decoded.hasValue());
    QCOMPARE(*decoded, fields);
    // Encoding the decoded value again must give the same bytes, so the same fields have one
    // encoding and nothing is lost that operator== might overlook.
    QCOMPARE(decoded->encoded(), bytes);
}

void RecordsTest::garbageSystemFieldsFailCleanly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray valid = systemFieldBytes();
    // Proves that the hand-made base is accepted. Without this, a mistake in the helper would make
    // the rows below fail to decode for the wrong reason and still pass.
    QVERIFY(CloudRecordSystemFields::decode(valid).hasValue());

    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another format") << QByteArray("bplist00\x01\x02\x03");
    QTest::newRow("newer version") << systemFieldBytes("\x02");
    QTest::newRow("trailing byte") << valid + "x";
    QTest::newRow("invalid UTF-8") << systemFieldBytes("\x01", "\xff\xfe");
    QTest::newRow("cut UTF-8 sequence") << systemFieldBytes("\x01", "\xd0");
    QTest::newRow("empty record name") << systemFieldBytes("\x01", "");
    // The explicit size of 3 keeps the zero byte inside the name; built from the literal alone,
    // the array would end after "a".
    QTest::newRow("control character in name") << systemFieldBytes("\x01", QByteArray("a\0b", 3));
    QTest::newRow("invalid record type") << systemFieldBytes("\x01", "r", "Time Block");
    QTest::newRow("presence flag 2") << systemFieldBytes("\x01", "r", "T", "\x02");
    QTest::newRow("not a finite date") << systemFieldBytes("\x01", "r", "T", "\x01", std::nan(""));
    // The prefix claims 4294967280 bytes of name while one follows. The decoder has to compare the
    // length with what is left before using it; read as a signed 32-bit number it would be -16.
    QTest::newRow("huge length") << QByteArray("TVSF\x01") + bigEndian32(0xfffffff0u) + "r";
    // Cuts at 1, 8, 15 and so on up to 57 of the 61 bytes, so the end falls inside the magic,
    // inside length prefixes, inside texts and inside the date.
    for (qsizetype length = 1; length < valid.size(); length += 7)
        QTest::addRow("cut at %lld", qlonglong(length)) << valid.left(length);
}

void RecordsTest::garbageSystemFieldsFailCleanly()
{
    QFETCH(QByteArray, bytes);
    // Goes through the record's own entry point, so the decoder's failure must also pass through
    // it, with a detail text that says something.
    const auto decoded = CloudRecord::fromEncodedSystemFields(bytes);
    QVERIFY(!decoded.hasValue());
    QVERIFY(!decoded.error().detail.isEmpty());
}

void RecordsTest::recordFromSystemFieldsHasNoFields()
{
    CloudRecord saved(sampleSystemFields());
    // Set only to be lost: system fields carry the identity, type and change tag, and the restored
    // record must come back with no keys.
    saved.setValue(u"payloadSHA256"_s, u"ab"_s);
    const auto restored = CloudRecord::fromEncodedSystemFields(saved.encodedSystemFields());
    QVERIFY(restored.hasValue());
    QCOMPARE(restored->recordID(), saved.recordID());
    QCOMPARE(restored->recordType(), saved.recordType());
    QCOMPARE(restored->recordChangeTag(), std::optional<QString>(u"1k"_s));
    QVERIFY(restored->allKeys().isEmpty());
}

void RecordsTest::cappedAssetReadStopsAtTheCap()
{
    const QByteArray bytes(1'000'003, 'p');
    const CloudAsset asset = CloudAsset::fromFile(writeFile(u"capped.json"_s, bytes));
    QCOMPARE(asset.fileSize().value(), qint64(bytes.size()));
    // A cap below the size cuts the content without an error. A cap equal to the size or one byte
    // above it gives the whole file, and a cap of 0 gives an empty result that still counts as
    // success.
    QCOMPARE(asset.readUpTo(10).value(), bytes.left(10));
    QCOMPARE(asset.readUpTo(bytes.size()).value(), bytes);
    QCOMPARE(asset.readUpTo(bytes.size() + 1).value(), bytes);
    QCOMPARE(asset.readUpTo(0).value(), QByteArray());
    // The asset of a caller's file leaves the file alone.
    {
        // The copy is destroyed at the end of this block, while the first asset stays alive for
        // the check that follows.
        const CloudAsset copy = asset;
    }
    QVERIFY(QFile::exists(asset.filePath()));
}

void RecordsTest::assetOfMissingFileFails()
{
    const CloudAsset asset = CloudAsset::fromFile(u"/nonexistent/payload.json"_s);
    QVERIFY(!asset.fileSize().hasValue());
    QVERIFY(!asset.readUpTo(100).hasValue());
    // The error keeps the system's errno value, so a caller can tell a missing file from other
    // failures.
    QCOMPARE(asset.readUpTo(100).error().code, ENOENT);
}

void RecordsTest::stateSerializationRoundTrips()
{
    CloudSyncStateSerialization state;
    state.userRecordName = u"_0123456789abcdef0123456789abcdef"_s;
    // The token starts with a zero byte, so the size of 7 has to be given: two control bytes and
    // five letters. It shows that tokens are kept as raw bytes, not as text.
    state.databaseChangeToken = CloudChangeToken{QByteArray("\x00\x01token", 7)};
    // Inserted with B before A, while the list below has A before C, because fromJson refuses
    // zones to fetch that are out of order.
    state.zoneChangeTokens.insert(CloudZoneID{u"B"_s}, CloudChangeToken{"b"});
    state.zoneChangeTokens.insert(CloudZoneID{u"A"_s}, CloudChangeToken{"a"});
    state.zonesToFetch = {CloudZoneID{u"A"_s}, CloudZoneID{u"C"_s}};
    state.pendingRecordZoneChanges = {
        CloudPendingRecordZoneChange::saveRecord(CloudRecordID{u"z-2"_s, CloudZoneID{u"A"_s}}),
        CloudPendingRecordZoneChange::deleteRecord(CloudRecordID{u"a-1"_s, CloudZoneID{u"B"_s}})};
    state.savedSubscriptionID = u"talvor-macos-planning-v2"_s;

    const QByteArray json = state.toJson();
    const auto decoded = CloudSyncStateSerialization::fromJson(json);
    QVERIFY2(decoded.hasValue(), qPrintable(decoded.hasValue() ? QString() : decoded.error().detail));
    QCOMPARE(*decoded, state);
    // Writing the decoded state again gives identical JSON, so the output depends only on the
    // content of the state.
    QCOMPARE(decoded->toJson(), json);
    // The pending changes keep their order, not a sorted one.
    QCOMPARE(decoded->pendingRecordZoneChanges.first().recordID.recordName, u"z-2"_s);

    // A state with nothing in it must survive too; its lists are still written, since fromJson
    // fails when one is missing.
    const auto empty = CloudSyncStateSerialization::fromJson(CloudSyncStateSerialization().toJson());
    QVERIFY(empty.hasValue());
    QCOMPARE(*empty, CloudSyncStateSerialization());
}

void RecordsTest::garbageStateSerializationFails_data()
{
    QTest::addColumn<QByteArray>("json");
    // The three required lists without the surrounding braces, so that a row can put its own
    // version or extra key in front. The check below confirms that the plain form is accepted.
    const QByteArray base = R"("zoneTokens":[],"zonesToFetch":[],"pending":[])";
    QVERIFY(CloudSyncStateSerialization::fromJson("{\"formatVersion\":1," + base + "}").hasValue());

    QTest::newRow("not JSON") << QByteArray("{formatVersion");
    QTest::newRow("an array") << QByteArray("[]");
    QTest::newRow("other version") << "{\"formatVersion\":2," + base + "}";
    QTest::newRow("version as text") << "{\"formatVersion\":\"1\"," + base + "}";
    QTest::newRow("missing list") << QByteArray(R"({"formatVersion":1,"zoneTokens":[],"zonesToFetch":[]})");
    QTest::newRow("unknown key") << "{\"formatVersion\":1,\"extra\":true," + base + "}";
    QTest::newRow("user not text") << "{\"formatVersion\":1,\"user\":5," + base + "}";
    QTest::newRow("bad base64") << "{\"formatVersion\":1,\"databaseToken\":\"!!\"," + base + "}";
    // Each entry is well formed by itself; what must be refused is that the same zone and owner
    // appear twice with different tokens.
    QTest::newRow("zone token twice") << QByteArray(
        R"({"formatVersion":1,"zoneTokens":[{"zone":"A","owner":"o","token":"YQ=="},)"
        R"({"zone":"A","owner":"o","token":"Yg=="}],"zonesToFetch":[],"pending":[]})");
    QTest::newRow("zone token without token")
        << QByteArray(R"({"formatVersion":1,"zoneTokens":[{"zone":"A","owner":"o"}],"zonesToFetch":[],"pending":[]})");
    QTest::newRow("invalid zone name") << QByteArray(
        R"({"formatVersion":1,"zoneTokens":[],"zonesToFetch":[{"zone":"_x","owner":"o"}],"pending":[]})");
    // Both zones are valid and distinct, so only their order, B before A, can make this row fail.
    QTest::newRow("zones out of order") << QByteArray(
        R"({"formatVersion":1,"zoneTokens":[],"zonesToFetch":[{"zone":"B","owner":"o"},{"zone":"A","owner":"o"}],"pending":[]})");
    QTest::newRow("unknown change kind") << QByteArray(
        R"({"formatVersion":1,"zoneTokens":[],"zonesToFetch":[],"pending":[{"zone":"A","owner":"o","record":"r","kind":"move"}]})");
    // The two changes agree in zone, owner, record and kind. A pending list may hold such a change
    // only once.
    QTest::newRow("pending twice") << QByteArray(
        R"({"formatVersion":1,"zoneTokens":[],"zonesToFetch":[],"pending":[{"zone":"A","owner":"o","record":"r","kind":"save"},)"
        R"({"zone":"A","owner":"o","record":"r","kind":"save"}]})");
    QTest::newRow("pending not an object")
        << QByteArray(R"({"formatVersion":1,"zoneTokens":[],"zonesToFetch":[],"pending":[1]})");
}

void RecordsTest::garbageStateSerializationFails()
{
    QFETCH(QByteArray, json);
    const auto decoded = CloudSyncStateSerialization::fromJson(json);
    QVERIFY(!decoded.hasValue());
    QVERIFY(!decoded.error().detail.isEmpty());
}

void RecordsTest::partialFailureListsEachFailedItem()
{
    CloudModifyRecordsResult result;
    const CloudRecord saved(u"T"_s, CloudRecordID{u"saved"_s, zone});
    result.savedRecords.append(saved);
    // Saved records alone don't make a partial failure, so the optional stays empty until
    // something failed.
    QVERIFY(!result.partialFailure());

    const CloudRecordID conflicted{u"conflicted"_s, zone};
    const CloudRecordID gone{u"gone"_s, zone};
    result.failedRecordSaves.append(
        CloudFailedRecordSave{CloudRecord(u"T"_s, conflicted), CloudError::make(CloudErrorCode::ServerRecordChanged)});
    result.failedRecordDeletes.append(CloudFailedRecordDelete{gone, CloudError::make(CloudErrorCode::ZoneNotFound)});
    const std::optional<CloudError> partial = result.partialFailure();
    QVERIFY(partial);
    QCOMPARE(partial->code, CloudErrorCode::PartialFailure);
    // One failed save and one failed delete give two entries, found by record ID in one
    // collection. The record that was saved has no entry.
    QCOMPARE(partial->itemErrors.size(), size_t(2));
    QCOMPARE(partial->itemError(conflicted)->code, CloudErrorCode::ServerRecordChanged);
    QCOMPARE(partial->itemError(gone)->code, CloudErrorCode::ZoneNotFound);
    QVERIFY(!partial->itemError(saved.recordID()));
}

void RecordsTest::namesFollowTheDatabaseRules()
{
    QVERIFY(isValidCloudRecordName(u"object-6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    QVERIFY(isValidCloudRecordName(u"note-Заметка"));
    // The limit lies between these two lines: 255 characters pass and 256 don't.
    QVERIFY(isValidCloudRecordName(QString(255, u'a')));
    QVERIFY(!isValidCloudRecordName(QString(256, u'a')));
    QVERIFY(!isValidCloudRecordName(u""));
    QVERIFY(!isValidCloudRecordName(u"a\nb"));
    // Half of a surrogate pair is not valid Unicode by itself and has no UTF-8 form, so it can't
    // be a name.
    QVERIFY(!isValidCloudRecordName(QString(1, QChar(0xd800))));
    QVERIFY(isValidCloudZoneName(u"TalvorDocumentsV1"));
    // A leading underscore is refused for zones and field keys. Record types must not start with a
    // digit or contain a hyphen, though hyphens are fine in record names.
    QVERIFY(!isValidCloudZoneName(u"_defaultZone"));
    QVERIFY(isValidCloudRecordType(u"TalvorTimeBlockV2"));
    QVERIFY(!isValidCloudRecordType(u"2Blocks"));
    QVERIFY(!isValidCloudRecordType(u"Time-Block"));
    QVERIFY(isValidCloudFieldKey(u"payloadSHA256"));
    QVERIFY(!isValidCloudFieldKey(u"_payload"));
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// below, after the class.
TALVOR_TEST_MAIN(RecordsTest)
#include "tst_records.moc"
