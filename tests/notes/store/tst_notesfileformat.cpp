/*
 * Checks how the notes envelope is read, validated and written, and how the sync and trash records
 * inside it get their identities. Most refusal cases take a small valid envelope or record and
 * change one thing, so the refusal can be traced to that change. Reading fails in three ways: an
 * unsupported version, damage when the bytes cannot be decoded, and a message when well-formed
 * content breaks a rule. Expected hash inputs are spelled out byte by byte, because a change in
 * field order or escaping would give the same content a new identity. The last tests turn an
 * envelope into sync records and apply records to it.
 */
#include "core/Sha256.h"
#include "notes/store/NotesEnvelope.h"
#include "tests/notes/store/NotesFixtures.h"
#include "tests/support/TestMain.h"

#include <QJsonArray>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// Test columns keep their values in QVariant, which needs these types registered. The macro must
// stand at global scope, outside the namespaces.
Q_DECLARE_METATYPE(talvor::NotesEnvelope)
Q_DECLARE_METATYPE(talvor::NotesSyncRecord)
Q_DECLARE_METATYPE(talvor::NoteTrashRecord)
Q_DECLARE_METATYPE(talvor::LocalNotesStoreError)

namespace {

using Error = LocalNotesStoreError;

Error invalid(const QString &message)
{
    return Error::invalidData(message);
}

// The constructor computes the id from the document. A test that changes the document afterwards
// therefore holds a record whose id no longer fits.
NoteTrashRecord trashOf(const NotesSyncRecord &document, Date deletedAt = Date(5000))
{
    return NoteTrashRecord(document, deletedAt);
}

} // namespace

// There are no fields, so the slots share no state and each builds its own data.
class NotesFileFormatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void versionsOutsideThoseReadAreRefusedByNumber_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("read");
        // The rows pin both edges: 0 and 5 are refused, 1 and 4 are read.
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("3") << 3 << true;
        QTest::newRow("4") << 4 << true;
        QTest::newRow("5") << 5 << false;
    }
    void versionsOutsideThoseReadAreRefusedByNumber()
    {
        QFETCH(int, version);
        QFETCH(bool, read);
        QJsonObject object = jsonOf(envelopeWith());
        // Only the number changes while the layout stays the current one, so the number alone
        // decides the outcome.
        object[u"schemaVersion"_s] = version;
        const auto decoded = NotesEnvelope::decode(bytesOf(object));
        QCOMPARE(decoded.hasValue(), read);
        if (!read)
            QCOMPARE(decoded.error(), Error::unsupportedVersion(version));
    }

    // The version has to be looked at before the layout. This text has no top-level notes or
    // storeRevision, so checking the layout first would report damage instead of a newer file.
    void laterVersionWithAnotherLayoutIsNotCalledDamaged()
    {
        const QByteArray later = R"({"schemaVersion": 7, "store": {"notes": []}})";
        QCOMPARE(NotesEnvelope::decode(later).error(), Error::unsupportedVersion(7));
    }

    void undecodableFilesAreDamaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = bytesOf(jsonOf(envelopeWith({noteRecord(u"N"_s)})));
        // Edits the JSON as text and replaces every match. The patterns rely on the exact spacing
        // of the file: one that matched nothing would leave good bytes, which decode, and the row
        // would fail.
        const auto with = [&good](const QString &from, const QString &to) {
            return QString::fromUtf8(good).replace(from, to).toUtf8();
        };
        QTest::newRow("not JSON") << QByteArray("notes");
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("foreign JSON") << QByteArray(R"({"items": [1, 2]})");
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("no storeRevision") << with(u"\"storeRevision\""_s, u"\"revisionOfStore\""_s);
        // An unknown kind refuses the whole file and is not read as a missing one. An unknown
        // member, by contrast, is dropped.
        QTest::newRow("unknown kind") << with(u"\"revision\": 1,"_s, u"\"revision\": 1, \"kind\": \"memo\","_s);
        // The fixture date is second 1000 counted from the start of 2001, which is 00:16:40. These
        // rows show that the file takes whole seconds, requires a zone and refuses days the
        // calendar lacks.
        QTest::newRow("fractional seconds") << with(u"2001-01-01T00:16:40Z"_s, u"2001-01-01T00:16:40.5Z"_s);
        QTest::newRow("date without zone") << with(u"2001-01-01T00:16:40Z"_s, u"2001-01-01T00:16:40"_s);
        QTest::newRow("impossible date") << with(u"2001-01-01T00:16:40Z"_s, u"2001-02-30T00:16:40Z"_s);
        // Revisions are unsigned in memory, so a negative number must be refused and not wrapped
        // round to a huge one.
        QTest::newRow("negative revision") << with(u"\"revision\": 1"_s, u"\"revision\": -1"_s);
        QTest::newRow("revision as text") << with(u"\"revision\": 1"_s, u"\"revision\": \"1\""_s);
        QByteArray latin1 = with(u"\"Title\""_s, u"\"T\u00E9\""_s);
        // The text first holds é as the two bytes C3 A9. Cutting them down to the single Latin-1
        // byte E9 leaves a sequence that is not valid UTF-8.
        latin1.replace("T\xC3\xA9", "T\xE9");
        QTest::newRow("not UTF-8") << latin1;
    }
    void undecodableFilesAreDamaged()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(NotesEnvelope::decode(bytes).error(), Error::of(Error::Kind::Damaged));
    }

    void datesWithAnOffsetAreRead()
    {
        QJsonObject object = jsonOf(envelopeWith());
        // Arrays and objects taken out of QJsonObject are copies, so the change has to be put back
        // level by level: folder, then array, then envelope.
        QJsonArray folders = object[u"folders"_s].toArray();
        QJsonObject folder = folders[0].toObject();
        // Two in the morning at two hours ahead of UTC is midnight UTC, the zero point of Date.
        folder[u"createdAt"_s] = u"2001-01-01T02:00:00+02:00"_s;
        folders[0] = folder;
        object[u"folders"_s] = folders;
        QCOMPARE(NotesEnvelope::decode(bytesOf(object))->folders[0].createdAt, Date(0));
    }

    // Optional members that the file lacks must not come back as empty ones, since absent and
    // empty are different states. A member the program does not know is lost on the next save.
    void absentMembersStayAbsentAndUnknownOnesAreDropped()
    {
        QJsonObject object = jsonOf(envelopeWith({noteRecord(u"N"_s)}));
        object[u"comment"_s] = u"from another program"_s;
        const auto decoded = NotesEnvelope::decode(bytesOf(object));
        QVERIFY(decoded);
        QCOMPARE(*decoded, envelopeWith({noteRecord(u"N"_s)}));
        const QStringList written = jsonOf(*decoded).keys();
        // Unset members are left out and not written as null. QJsonObject returns its keys sorted,
        // so the list can be compared directly.
        QCOMPARE(written, (QStringList {u"folders"_s, u"notes"_s, u"schemaVersion"_s, u"storeRevision"_s}));
    }

    void everyMemberSurvivesTheFile()
    {
        NotesEnvelope envelope = envelopeWith({noteRecord(u"N"_s)});
        envelope.notes[0].documentKind = NoteKind::Transcript;
        envelope.syncBaselines = QMap<QString, QString> {{u"note-N"_s, u"f"_s}};
        envelope.tombstones = QList {tombstone(u"gone"_s)};
        envelope.cloudAccount = u"acct"_s;
        envelope.trash = QList {trashOf(noteDocument(u"gone"_s, u"F"_s, u"Title"_s, u"<p>a/b</p>"_s))};
        envelope.knownCloudZones = QSet<QString> {u"Z1"_s, u"Z2"_s};
        // This map and the set below are present but empty. They must read back as present, or the
        // comparison at the end fails.
        envelope.trashBaselines = QMap<QString, QString> {};
        envelope.cloudQuarantinedKeys = QSet<QString> {};
        envelope.storeRevision = 41;
        const QByteArray bytes = envelope.encoded().value();
        // The file leaves slashes as they are, unlike the canonical trash encoding and the
        // fingerprint, which write them as \/.
        QVERIFY2(bytes.contains("<p>a/b</p>"), "slashes are not escaped in the file");
        QVERIFY(bytes.contains("\n    \"cloudAccount\""));
        QCOMPARE(NotesEnvelope::decode(bytes).value(), envelope);
    }

    void datesAreWrittenInWholeSeconds()
    {
        NotesEnvelope envelope = envelopeWith();
        // Fractions are cut and not rounded: 12.75 is written as second 12, where rounding would
        // give 13.
        envelope.folders[0].createdAt = Date(12.75);
        const QJsonObject folder = jsonOf(envelope)[u"folders"_s].toArray()[0].toObject();
        QCOMPARE(folder[u"createdAt"_s].toString(), u"2001-01-01T00:00:12Z"_s);

        // A date this far out has no four-digit year. Encoding fails, so no file is produced that
        // could not be read again.
        envelope.folders[0].createdAt = Date(1e15);
        QCOMPARE(envelope.encoded().error().kind, Error::Kind::SaveFailed);
    }

    // The file holds what it wrote: a date at either end of the years 1 to 9999 reads back, and
    // one outside them is refused before anything is written.
    void aDateIsWrittenOnlyWhenItReadsBack_data()
    {
        // These values count from 1970, whereas Date counts from 2001, so the test converts them
        // with fromUnixSeconds.
        QTest::addColumn<double>("unixSeconds");
        QTest::addColumn<bool>("written");
        const double yearOne = -62135596800.0;
        const double lastSecondOf9999 = 253402300799.0;
        QTest::newRow("first second of the year 1") << yearOne << true;
        QTest::newRow("last second of the year 9999") << lastSecondOf9999 << true;
        QTest::newRow("a second before the year 1") << yearOne - 1 << false;
        // Lies well beyond the edge, so the check has to hold for years before the first in
        // general and not just for the neighbouring second.
        QTest::newRow("twenty years before the year 1") << yearOne - 20 * 31'556'952.0 << false;
        QTest::newRow("a second after the year 9999") << lastSecondOf9999 + 1 << false;
    }
    void aDateIsWrittenOnlyWhenItReadsBack()
    {
        QFETCH(double, unixSeconds);
        QFETCH(bool, written);
        NotesEnvelope envelope = envelopeWith({noteRecord(u"N"_s)});
        envelope.notes[0].createdAt = Date::fromUnixSeconds(unixSeconds);
        const auto bytes = envelope.encoded();
        QCOMPARE(bool(bytes), written);
        // A date that is accepted has to give back the whole envelope unchanged, not merely
        // decode.
        if (written)
            QCOMPARE(NotesEnvelope::decode(*bytes).value(), envelope);
        else
            QCOMPARE(bytes.error().kind, Error::Kind::SaveFailed);
    }

    void validationReportsTheFirstBrokenRule_data()
    {
        QTest::addColumn<NotesEnvelope>("envelope");
        QTest::addColumn<QString>("message");
        const NotesSyncRecord trashed = noteDocument(u"T"_s);

        // Breaks two rules at once, a repeated folder and a note in a missing folder. The expected
        // message shows that folders are checked before notes.
        NotesEnvelope twoFoldersAndOrphan = envelopeWith({noteRecord(u"N"_s, u"missing"_s)});
        twoFoldersAndOrphan.folders.append(twoFoldersAndOrphan.folders[0]);
        QTest::newRow("duplicate folder before orphan") << twoFoldersAndOrphan << u"duplicate folder id"_s;
        // A missing folder list is not reported as such here; the note is, because its folder
        // cannot be found.
        NotesEnvelope noFolders = envelopeWith({noteRecord(u"N"_s)});
        noFolders.folders.clear();
        QTest::newRow("notes without folders") << noFolders << u"orphan note"_s;
        NotesEnvelope blankFolder = envelopeWith();
        // A name of white space alone counts as blank.
        blankFolder.folders[0].name = u" \n "_s;
        QTest::newRow("blank folder name") << blankFolder << u"invalid folder"_s;
        NotesEnvelope folderRevisionZero = envelopeWith();
        folderRevisionZero.folders[0].revision = 0;
        QTest::newRow("folder revision 0") << folderRevisionZero << u"invalid folder"_s;
        QTest::newRow("note revision 0") << envelopeWith({noteRecord(u"N"_s, u"F"_s, 0)}) << u"invalid note"_s;
        QTest::newRow("duplicate note") << envelopeWith({noteRecord(u"N"_s), noteRecord(u"N"_s)})
                                        << u"duplicate note id"_s;

        // Builds an envelope whose deletion history is the thing under test, with live notes added
        // only where the two have to clash.
        const auto withTombstones = [](QList<NotesSyncRecord> tombstones, QList<LocalNoteDocument> notes = {}) {
            NotesEnvelope envelope = envelopeWith(std::move(notes));
            envelope.tombstones = std::move(tombstones);
            return envelope;
        };
        // A tombstone must not keep content such as a title, and it must stand for a note, not a
        // folder.
        NotesSyncRecord named = tombstone(u"D"_s);
        named.name = u"x"_s;
        NotesSyncRecord folderTombstone = tombstone(u"D"_s);
        folderTombstone.entity = NotesSyncRecord::Entity::Folder;
        // The id breaks the general record rules, so the message is the one for a cloud document
        // and not the one for the deletion history.
        NotesSyncRecord badID = tombstone(u"a b"_s);
        QTest::newRow("two tombstones of a note")
            << withTombstones({tombstone(u"D"_s), tombstone(u"D"_s)}) << u"invalid deletion history"_s;
        QTest::newRow("tombstone with a name") << withTombstones({named}) << u"invalid deletion history"_s;
        QTest::newRow("folder tombstone") << withTombstones({folderTombstone}) << u"invalid deletion history"_s;
        // An id is either live or deleted; it cannot be both.
        QTest::newRow("tombstone of a live note")
            << withTombstones({tombstone(u"N"_s)}, {noteRecord(u"N"_s)}) << u"invalid deletion history"_s;
        QTest::newRow("tombstone with a bad id") << withTombstones({badID}) << u"invalid cloud document"_s;

        const auto withTrash = [](QList<NoteTrashRecord> trash) {
            NotesEnvelope envelope = envelopeWith();
            envelope.trash = std::move(trash);
            return envelope;
        };
        // A trash id is exactly 64 lower-case hex digits. This record differs only in letter case,
        // and the next one is a digit short.
        NoteTrashRecord upper = trashOf(trashed);
        upper.id = upper.id.toUpper();
        NoteTrashRecord short_ = trashOf(trashed);
        short_.id.chop(1);
        // Expired and document exclude each other: an expired record must have lost its document,
        // and a record that has not expired must still hold one.
        NoteTrashRecord expiredWithDocument = trashOf(trashed);
        expiredWithDocument.expired = true;
        NoteTrashRecord liveWithout = trashOf(trashed);
        liveWithout.document.reset();
        // This document and the next are valid records of their own, but neither is a live note,
        // which is all a trash record may hold.
        NoteTrashRecord ofFolder = trashOf(trashed);
        ofFolder.document = folderDocument(u"T"_s, u"Inbox"_s);
        NoteTrashRecord ofDeleted = trashOf(trashed);
        ofDeleted.document = tombstone(u"T"_s);
        // Changes the id inside the document while originalID still says T.
        NoteTrashRecord otherNote = trashOf(trashed);
        otherNote.document->id = u"U"_s;
        // The id was computed from the old body, so recomputing it from the changed one gives
        // another hash.
        NoteTrashRecord bodyChanged = trashOf(trashed);
        bodyChanged.document->bodyHTML = u"<div>changed</div>"_s;
        // Removing the folder breaks the record rules and also changes the fingerprint. The
        // expected message shows that the record rules are checked before the identity.
        NoteTrashRecord badDocument = trashOf(trashed);
        badDocument.document->folderID.reset();
        QTest::newRow("duplicate trash record")
            << withTrash({trashOf(trashed), trashOf(trashed)}) << u"duplicate trash record"_s;
        QTest::newRow("upper-case trash id") << withTrash({upper}) << u"invalid trash record"_s;
        QTest::newRow("63 digits") << withTrash({short_}) << u"invalid trash record"_s;
        QTest::newRow("expired with document") << withTrash({expiredWithDocument}) << u"invalid trash record"_s;
        QTest::newRow("live without document") << withTrash({liveWithout}) << u"invalid trash record"_s;
        QTest::newRow("document is a folder") << withTrash({ofFolder}) << u"invalid trash identity"_s;
        QTest::newRow("document is deleted") << withTrash({ofDeleted}) << u"invalid trash identity"_s;
        QTest::newRow("document of another note") << withTrash({otherNote}) << u"invalid trash identity"_s;
        QTest::newRow("body changed after the id") << withTrash({bodyChanged}) << u"invalid trash identity"_s;
        QTest::newRow("document breaks the record rules") << withTrash({badDocument}) << u"invalid cloud document"_s;
    }
    void validationReportsTheFirstBrokenRule()
    {
        QFETCH(NotesEnvelope, envelope);
        QFETCH(QString, message);
        QCOMPARE(envelope.validate().error(), invalid(message));
        // Encoding does not validate, so a broken envelope can be written here. Decoding does, and
        // it must report the same message as a direct call.
        QCOMPARE(NotesEnvelope::decode(envelope.encoded().value()).error(), invalid(message));
    }

    // The id hashes the document key and the content fingerprint and leaves out all dates. Two
    // devices that trash the same text at different times thus arrive at one record.
    void trashIdentityFollowsContentNotDates()
    {
        const NotesSyncRecord note = noteDocument(u"A1"_s);
        const QString id = NoteTrashRecord(note, Date(5000)).id;
        QCOMPARE(id, sha256Hex((u"note-A1:"_s + note.fingerprint()).toUtf8()));
        NotesSyncRecord redated = note;
        redated.createdAt = Date(1);
        redated.updatedAt = Date(2);
        QCOMPARE(NoteTrashRecord(redated, Date(9)).id, id);
        // The unary plus turns each lambda into a plain function pointer, giving the braced list a
        // single element type. Folder, title, body and kind are changed in turn, and each must
        // alter the id.
        for (auto change :
             {+[](NotesSyncRecord &r) { r.folderID = u"G"_s; }, +[](NotesSyncRecord &r) { r.name = u"T2"_s; },
              +[](NotesSyncRecord &r) { r.bodyHTML = u"b"_s; },
              +[](NotesSyncRecord &r) { r.kind = NoteKind::Transcript; }}) {
            NotesSyncRecord changed = note;
            change(changed);
            QVERIFY(NoteTrashRecord(changed, Date(5000)).id != id);
        }

        NoteTrashRecord expired = NoteTrashRecord(note, Date(5000));
        expired.document.reset();
        expired.expired = true;
        // With the document gone there is nothing left to hash, so an expired record passes the
        // identity check whatever its originalID says.
        expired.originalID = u"anything"_s;
        QVERIFY(expired.checkedIdentity());
    }

    // Merges two records with the same id whose dates and flags differ. The ids agree because the
    // documents differ only in a date, which the id ignores.
    void mergingTwoCopies()
    {
        const NotesSyncRecord note = noteDocument(u"A1"_s);
        NotesSyncRecord redated = note;
        redated.updatedAt = Date(2500);
        NoteTrashRecord early(note, Date(5000));
        NoteTrashRecord late(redated, Date(6000));
        late.restored = true;

        const NoteTrashRecord merged = early.merged(late).value();
        // The earlier deletion wins, 5000 over 6000, so the time to expiry counts from the first
        // deletion. A restored mark on either copy is kept.
        QCOMPARE(merged.deletedAt, Date(5000));
        QVERIFY(merged.restored);
        QVERIFY(!merged.expired);
        // The choice between two versions does not depend on which copy merges which.
        QCOMPARE(late.merged(early)->document, merged.document);

        // Expiry wins over a copy that still has its document, so merging cannot bring back text
        // that has already been dropped. The restored mark survives that as well.
        NoteTrashRecord expired = late;
        expired.document.reset();
        expired.expired = true;
        const NoteTrashRecord gone = early.merged(expired).value();
        QVERIFY(gone.expired);
        QVERIFY(!gone.document);
        QVERIFY(gone.restored);

        // Same id but another original note. Both copies in this merge have expired, so no content
        // can be compared and the differing originalID is what exposes the clash.
        NoteTrashRecord foreign = expired;
        foreign.originalID = u"B2"_s;
        NoteTrashRecord ownExpired = expired;
        QCOMPARE(ownExpired.merged(foreign).error(), invalid(u"trash identity collision"_s));

        // The incoming copy is checked before it is merged: its body no longer matches its id.
        NoteTrashRecord broken = late;
        broken.document->bodyHTML = u"other"_s;
        QCOMPARE(early.merged(broken).error(), invalid(u"invalid trash identity"_s));
    }

    void canonicalEncodingIsFixed()
    {
        // The digest is taken over these exact bytes: keys in alphabetical order, no spaces,
        // slashes escaped and dates as plain numbers. Unlike the file, this form keeps fractions,
        // so 1.5 stays 1.5, while 2 and 3 appear without a decimal point.
        NoteTrashRecord record(noteDocument(u"A1"_s, u"F"_s, u"T"_s, u"<p>x</p>"_s, Date(1.5), Date(2)), Date(3));
        const QByteArray expected =
            "{\"deletedAt\":3,\"document\":{\"bodyHTML\":\"<p>x<\\/p>\",\"createdAt\":1.5,"
            "\"deleted\":false,\"entity\":\"note\",\"folderID\":\"F\",\"id\":\"A1\",\"kind\":\"note\","
            "\"name\":\"T\",\"schemaVersion\":1,\"updatedAt\":2},\"expired\":false,\"id\":\"" +
            record.id.toLatin1() + "\",\"originalID\":\"A1\",\"restored\":false,\"schemaVersion\":1}";
        QCOMPARE(record.canonicalEncoding(), expected);
        QCOMPARE(record.digest(), sha256Hex(expected));
        QCOMPARE(record.trashKey(), u"trash-"_s + record.id);
    }

    void fingerprintEscapesLikeTheCloudEncoder()
    {
        // The fingerprint hashes a JSON array of strings in fixed order, with no dates in it. Tab,
        // quote, slash and the control character U+0001 are escaped, while é stays as its two
        // UTF-8 bytes.
        NotesSyncRecord record = noteDocument(u"A1"_s, u"F"_s, u"Tab\there"_s, u"<p>\"q\"</p>\u0001é"_s);
        const QByteArray expected =
            "[\"1\",\"A1\",\"note\",\"F\",\"Tab\\there\",\"<p>\\\"q\\\"<\\/p>\\u0001\xC3\xA9\",\"note\",\"live\"]";
        QCOMPARE(record.fingerprint(), sha256Hex(expected));
        // A missing folder and an empty one hash alike, so the fingerprint cannot tell them apart.
        NotesSyncRecord noFolder = record;
        noFolder.folderID.reset();
        NotesSyncRecord emptyFolder = record;
        emptyFolder.folderID = QString();
        QCOMPARE(noFolder.fingerprint(), emptyFolder.fingerprint());
        // The deleted flag alone changes the hash, so a deletion counts as a change even when the
        // content stays the same.
        NotesSyncRecord deleted = record;
        deleted.deleted = true;
        QVERIFY(deleted.fingerprint() != record.fingerprint());
    }

    void syncRecordRules_data()
    {
        QTest::addColumn<NotesSyncRecord>("record");
        QTest::addColumn<bool>("valid");
        // Each row starts from a valid live note and applies one change, so a refusal is due to
        // that change.
        const auto with = [](auto change) {
            NotesSyncRecord record = noteDocument(u"N"_s);
            change(record);
            return record;
        };
        QTest::newRow("live note") << noteDocument(u"N"_s) << true;
        QTest::newRow("id of 128 characters") << with([](auto &r) { r.id = QString(128, u'a'); }) << true;
        QTest::newRow("id of 129 characters") << with([](auto &r) { r.id = QString(129, u'a'); }) << false;
        // An e with a combining accent is two code units but one character. The id is 256 units
        // long and still within the limit of 128 characters.
        QTest::newRow("id of 128 accented characters")
            << with([](auto &r) { r.id = u"e\u0301"_s.repeated(128); }) << true;
        QTest::newRow("Cyrillic id") << with([](auto &r) { r.id = u"заметка-1_а"_s; }) << true;
        QTest::newRow("empty id") << with([](auto &r) { r.id.clear(); }) << false;
        QTest::newRow("id with a dot") << with([](auto &r) { r.id = u"a.b"_s; }) << false;
        QTest::newRow("id with a slash") << with([](auto &r) { r.id = u"a/b"_s; }) << false;
        QTest::newRow("version 2") << with([](auto &r) { r.schemaVersion = 2; }) << false;
        QTest::newRow("name of 10,000 characters") << with([](auto &r) { r.name = QString(10000, u'n'); }) << true;
        QTest::newRow("name of 10,001 characters") << with([](auto &r) { r.name = QString(10001, u'n'); }) << false;
        // Each é takes two bytes in UTF-8, so 10,000,000 of them make exactly 20,000,000 bytes.
        // The extra x in the next row goes one over.
        QTest::newRow("body of 20,000,000 bytes")
            << with([](auto &r) { r.bodyHTML = QString(10'000'000, u'\u00E9'); }) << true;
        QTest::newRow("body of 20,000,001 bytes")
            << with([](auto &r) { r.bodyHTML = QString(10'000'000, u'\u00E9') + u'x'; }) << false;
        QTest::newRow("live note without folder") << with([](auto &r) { r.folderID.reset(); }) << false;
        QTest::newRow("folder id with a space") << with([](auto &r) { r.folderID = u"a b"_s; }) << false;
        // An empty title is allowed for a live note, although a folder may not have a blank name.
        QTest::newRow("live note without title") << with([](auto &r) { r.name.clear(); }) << true;
        // The folder is required only while the note is live; a tombstone may lack it but must not
        // carry a body.
        QTest::newRow("tombstone without folder") << with([](auto &r) {
            r = tombstone(u"N"_s);
            r.folderID.reset();
        }) << true;
        QTest::newRow("tombstone with a body") << with([](auto &r) {
            r = tombstone(u"N"_s);
            r.bodyHTML = u"x"_s;
        }) << false;
        QTest::newRow("folder") << folderDocument(u"F"_s, u"Inbox"_s) << true;
        NotesSyncRecord deletedFolder = folderDocument(u"F"_s, u"Inbox"_s);
        // Folders cannot be marked as deleted in a record, and applying such a record to an
        // envelope changes nothing.
        deletedFolder.deleted = true;
        QTest::newRow("deleted folder") << deletedFolder << false;
        QTest::newRow("blank folder") << folderDocument(u"F"_s, u" \n"_s) << false;
        NotesSyncRecord folderWithBody = folderDocument(u"F"_s, u"Inbox"_s);
        folderWithBody.bodyHTML = u"x"_s;
        QTest::newRow("folder with a body") << folderWithBody << false;
    }
    void syncRecordRules()
    {
        QFETCH(NotesSyncRecord, record);
        QFETCH(bool, valid);
        const auto validated = record.validated();
        QCOMPARE(validated.hasValue(), valid);
        if (!valid)
            QCOMPARE(validated.error(), invalid(u"invalid cloud document"_s));
    }

    void titleRule_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("title");
        QTest::newRow("first paragraph") << u"<p>Hello</p><p>World</p>"_s << u"Hello"_s;
        QTest::newRow("cut at 240 characters") << u"<div>"_s + QString(300, u'x') + u"</div>"_s << QString(240, u'x');
        // 300 accented letters are 600 code units. The title keeps 240 letters, which is 480
        // units, so no accent is cut off its letter.
        QTest::newRow("240 characters, not code units") << u"e\u0301"_s.repeated(300) << u"e\u0301"_s.repeated(240);
        QTest::newRow("empty") << QString() << u"Untitled"_s;
        // Tags without any text give the same fallback as an empty body.
        QTest::newRow("markup only") << u"<div><br></div>"_s << u"Untitled"_s;
        // A line separator ends the title just as a paragraph does.
        QTest::newRow("line separator") << u"One\u2028Two"_s << u"One"_s;
    }
    void titleRule()
    {
        QFETCH(QString, body);
        QFETCH(QString, title);
        QCOMPARE(noteTitle(body), title);
    }

    // The order is folders, live notes, then tombstones, each in stored order. It is not a sort by
    // key, since note-D comes last.
    void syncRecordsListFoldersNotesThenTombstones()
    {
        NotesEnvelope envelope = envelopeWith({noteRecord(u"N1"_s), noteRecord(u"N2"_s), noteRecord(u"N3"_s, u"G"_s)});
        envelope.folders.append({u"G"_s, u"Work"_s, 3, Date(1), Date(2)});
        envelope.tombstones = QList {tombstone(u"D"_s)};
        const QList<NotesSyncRecord> records = envelope.syncRecords();
        QStringList keys;
        for (const NotesSyncRecord &record : records)
            keys.append(record.documentKey());
        QCOMPARE(keys,
                 (QStringList {u"folder-F"_s, u"folder-G"_s, u"note-N1"_s, u"note-N2"_s, u"note-N3"_s, u"note-D"_s}));
        NotesSyncRecord work = folderDocument(u"G"_s, u"Work"_s, Date(2));
        work.createdAt = Date(1);
        QCOMPARE(records[1], work);
        // Notes are sent with a definite kind, and the stored title travels as the record name.
        QCOMPARE(records[2].kind, NoteKind::Note);
        QCOMPARE(records[2].name, u"Title"_s);
        QVERIFY(!records[0].folderID);
    }

    void applyingRecords()
    {
        NotesEnvelope envelope = envelopeWith({noteRecord(u"N"_s, u"F"_s, 7), noteRecord(u"M"_s)});
        const NotesEnvelope before = envelope;

        // Neither this deleted folder nor the live note without a folder below meets the record
        // rules. Both must be passed over without touching the envelope.
        NotesSyncRecord deletedFolder = folderDocument(u"F"_s, u"Gone"_s);
        deletedFolder.deleted = true;
        envelope.apply(deletedFolder);
        NotesSyncRecord homeless = noteDocument(u"N"_s);
        homeless.folderID.reset();
        envelope.apply(homeless);
        QCOMPARE(envelope, before);

        // Replacing a note moves it to the end of the list and raises its own local revision from
        // 7 to 8. The title comes from the record and is not worked out again from the body.
        envelope.apply(noteDocument(u"N"_s, u"F"_s, u"Cloud title"_s, u"<div>Body says otherwise</div>"_s));
        QCOMPARE(envelope.notes.size(), 2);
        QCOMPARE(envelope.notes.last().id, u"N"_s);
        QCOMPARE(envelope.notes.last().revision, 8u);
        QCOMPARE(envelope.notes.last().title, u"Cloud title"_s);

        // The note arrives before its folder is known, so a folder with that id is added under the
        // name "Notes". Without it the note would be an orphan and fail validation.
        envelope.apply(noteDocument(u"X"_s, u"New"_s));
        QCOMPARE(envelope.folders.last().id, u"New"_s);
        QCOMPARE(envelope.folders.last().name, u"Notes"_s);
        QCOMPARE(envelope.folders.last().revision, 1u);
        QCOMPARE(envelope.notes.last().revision, 1u);

        // A known folder is changed in place, keeping its position, with its revision going from 1
        // to 2 and its date taken from the record.
        envelope.apply(folderDocument(u"F"_s, u"Renamed"_s, Date(7000)));
        QCOMPARE(envelope.folders[0].name, u"Renamed"_s);
        QCOMPARE(envelope.folders[0].revision, 2u);
        QCOMPARE(envelope.folders[0].updatedAt, Date(7000));

        // A deletion from the cloud removes the live note, keeps its content in the trash under
        // the date of the deletion, and stores the tombstone as received.
        const NotesSyncRecord deletion = tombstone(u"M"_s, Date(9000));
        envelope.apply(deletion);
        QVERIFY(
            std::none_of(envelope.notes.begin(), envelope.notes.end(), [](const auto &n) { return n.id == u"M"_s; }));
        QCOMPARE(envelope.trash->size(), 1);
        QCOMPARE(envelope.trash->at(0).deletedAt, Date(9000));
        QCOMPARE(envelope.trash->at(0).originalID, u"M"_s);
        QCOMPARE(*envelope.tombstones, QList {deletion});
        // The same deletion may arrive twice. It must add neither a second trash record nor a
        // second tombstone, as validation refuses both.
        envelope.apply(deletion);
        QCOMPARE(envelope.trash->size(), 1);
        QCOMPARE(*envelope.tombstones, QList {deletion});
        // After all these steps the envelope still has to satisfy the rules that decoding
        // enforces, or the saved file could not be read back.
        QVERIFY(envelope.validate());
    }
};

TALVOR_TEST_MAIN(NotesFileFormatTest)
#include "tst_notesfileformat.moc"
