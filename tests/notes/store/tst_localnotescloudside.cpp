/*
 * Tests how a local notes store takes in documents and trash from the cloud, and how it remembers
 * what the cloud has confirmed. Each test gets a new folder and a CloudSideStore, whose local
 * operations and cloud side work on one shared file under a fake clock. The usual path is to
 * create a note, record its document as the baseline, change one side or both, apply the cloud's
 * version and look at the stored envelope. Many tests also compare the store revision, which shows
 * whether a call wrote anything.
 */
#include "core/Sha256.h"
#include "notes/records/NoteHtml.h"
#include "notes/store/LocalNotesCloudSide.h"
#include "notes/store/LocalNotesOperations.h"
#include "tests/notes/store/NotesFixtures.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Error = LocalNotesStoreError;
// A new store already has this folder as its first one: the tests create notes in it and rename it
// without making it.
const QString inbox = u"talvor-inbox"_s;

// A file that cannot be read gives empty bytes, the same as an empty file.
QByteArray cloudSideBytesAt(const QString &path)
{
    const auto bytes = readWholeFile(path);
    return bytes ? *bytes : QByteArray();
}

// A file of `size` bytes (sparse, so that large ones cost no disk) last changed `age` seconds
// before `now`.
void placeFile(const QString &path, qint64 size, Date now, double age)
{
    // The QVERIFY and QCOMPARE in this helper leave the helper alone when they fail: the test is
    // marked as failed, but its caller goes on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QVERIFY(fd >= 0);
    QCOMPARE(::ftruncate(fd, size), 0);
    // The age counts back from the `now` passed in, which is the fake clock's, not the computer's.
    // The times are set after ftruncate, because changing the size would itself move the
    // modification time to the present.
    const double at = now.unixSeconds() - age;
    const timespec times[2] = {{time_t(at), 0}, {time_t(at), 0}};
    QCOMPARE(::futimens(fd, times), 0);
    ::close(fd);
}

mode_t cloudSideModeOf(const QString &path)
{
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    // Drops the file type bits, so a regular file of mode 0100600 compares as 0600.
    return info.st_mode & 0777;
}

// Local operations and cloud side are built on the same LocalNotesFile, so what one writes the
// other finds.
struct CloudSideStore {
    explicit CloudSideStore(const QString &folder)
        : clock(Date(700'000'000)), file(folder, u"Notes"_s, clock), notes(file), cloud(file), folder(folder)
    {
    }
    // Loads the envelope on every call and returns it by value. A copy kept by a test therefore
    // does not follow later operations.
    NotesEnvelope envelope() { return file.loadEnvelope().value(); }
    quint64 storeRevision() { return envelope().storeRevision; }
    QByteArray primaryBytes() const { return cloudSideBytesAt(folder + u"/local-notes-v1.json"_s); }
    QByteArray backupBytes() const { return cloudSideBytesAt(folder + u"/local-notes-v1.backup.json"_s); }
    // The current document of a note or folder.
    NotesSyncRecord current(const QString &key)
    {
        for (const NotesSyncRecord &document : envelope().syncRecords()) {
            if (document.documentKey() == key)
                return document;
        }
        // An unknown key gives an empty record, so a mistyped key shows up as a failed comparison
        // later in the test.
        return {};
    }
    // A note created here and confirmed in the cloud as it is.
    NotesSyncRecord confirmedNote(const QString &id, const QString &body = u"<div>Local</div>"_s)
    {
        notes.createNote(id, inbox, body, std::nullopt).value();
        const NotesSyncRecord document = current(u"note-"_s + id);
        // The QtTest checks return without a value and cannot be used in a function that returns a
        // document, hence qFatal.
        if (!cloud.recordDocumentBaseline(document))
            qFatal("cannot record a baseline");
        return document;
    }

    // Members are built in this order: `file` needs `clock`, and `notes` and `cloud` need `file`.
    // Moving one of them up would pass on an object that is not yet built.
    FakeClock clock;
    LocalNotesFile file;
    LocalNotesOperations notes;
    LocalNotesCloudSide cloud;
    QString folder;
};

// The same note as edited elsewhere.
NotesSyncRecord editedInCloud(NotesSyncRecord document, const QString &body)
{
    // The name is taken from the new body, so title and text agree as they do for a real edit, and
    // the date moves 60 seconds past the confirmed one.
    document.bodyHTML = body;
    document.name = plainTextFromHTML(body);
    document.updatedAt = document.updatedAt.addingSeconds(60);
    return document;
}

} // namespace

class LocalNotesCloudSideTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row. The folder must come first,
    // as the store is opened at its path.
    void init()
    {
        m_dir.emplace();
        m_store.emplace(m_dir->path());
    }

    void theStoreStaysWithItsFirstAccount()
    {
        const quint64 start = m_store->storeRevision();
        QVERIFY(m_store->cloud.bindCloudAccount(u"account-a"_s));
        // The first binding is one write. Binding the same account again succeeds without a write,
        // and another account is refused with the first one kept.
        QCOMPARE(m_store->storeRevision(), start + 1);
        QVERIFY(m_store->cloud.bindCloudAccount(u"account-a"_s));
        QCOMPARE(m_store->storeRevision(), start + 1);
        const auto other = m_store->cloud.bindCloudAccount(u"account-b"_s);
        QCOMPARE(other.error(), Error::of(Error::Kind::AccountChanged));
        QVERIFY(!other.error().description().contains(u"invalid data"_s));
        QCOMPARE(other.error().description(),
                 u"The cloud account changed. Sync stopped to keep account data separate."_s);
        QCOMPARE(*m_store->envelope().cloudAccount, u"account-a"_s);
    }

    void zonesAreRememberedOnce()
    {
        const quint64 start = m_store->storeRevision();
        QVERIFY(m_store->cloud.rememberCloudZone(u"Documents"_s));
        QVERIFY(m_store->cloud.rememberCloudZone(u"Documents"_s));
        // One write for two calls: a zone that is already known changes nothing.
        QCOMPARE(m_store->storeRevision(), start + 1);
        m_store->confirmedNote(u"A1"_s);
        const NotesCloudSyncState state = m_store->cloud.cloudSyncState().value();
        QCOMPARE(state.knownZones, QSet<QString> {u"Documents"_s});
        // Documents are known by kind and id, so note "A1" has the key "note-A1" and a folder's
        // key starts with "folder-".
        QCOMPARE(state.documentBaselineKeys, QSet<QString> {u"note-A1"_s});
        QVERIFY(state.trashBaselineKeys.isEmpty());
    }

    void nothingFetchedNothingWritten()
    {
        const quint64 start = m_store->storeRevision();
        // The value returned is the number of conflict copies made, not the number of documents
        // applied.
        QCOMPARE(m_store->cloud.applyCloudDocuments({}).value(), 0);
        QCOMPARE(m_store->storeRevision(), start);
    }

    void oneBadDocumentStopsTheWholeCall()
    {
        NotesSyncRecord invalidNote = noteDocument(u"bad"_s);
        // A note must name its folder. The sound note in the same call is not stored either, since
        // the documents are checked before anything is written.
        invalidNote.folderID.reset();
        const quint64 start = m_store->storeRevision();
        QCOMPARE(m_store->cloud.applyCloudDocuments({noteDocument(u"good"_s, inbox), invalidNote}).error(),
                 Error::invalidData(u"invalid cloud document"_s));
        // Two documents with the same key are refused even when their content is equal.
        QCOMPARE(m_store->cloud.applyCloudDocuments({noteDocument(u"twice"_s, inbox), noteDocument(u"twice"_s, inbox)})
                     .error(),
                 Error::invalidData(u"duplicate cloud document"_s));
        QCOMPARE(m_store->storeRevision(), start);
        QVERIFY(m_store->notes.allNotes()->isEmpty());
    }

    void foldersComeFirst()
    {
        // The note is listed before its folder on purpose. If it were applied first, folder "G"
        // would be made under the stand-by name "Notes" and then renamed, and its revision would
        // no longer be 1.
        QCOMPARE(m_store->cloud.applyCloudDocuments({noteDocument(u"N"_s, u"G"_s), folderDocument(u"G"_s, u"Work"_s)})
                     .value(),
                 0);
        const NotesEnvelope envelope = m_store->envelope();
        QCOMPARE(envelope.folders.last().name, u"Work"_s);
        QCOMPARE(envelope.folders.last().revision, 1u);
        QCOMPARE(envelope.notes.last().revision, 1u);
    }

    void newNoteFromTheCloudBringsItsFolder()
    {
        QCOMPARE(m_store->cloud.applyCloudDocuments({noteDocument(u"N"_s, u"G"_s)}).value(), 0);
        // No folder document came with the note, so folder "G" is made with the name "Notes" and
        // the note is not left without a folder.
        QCOMPARE(m_store->envelope().folders.last().name, u"Notes"_s);
        QCOMPARE(m_store->notes.note(u"N"_s)->revision, 1u);
        // What comes from the cloud is confirmed by that very fact, so its fingerprint becomes the
        // baseline in the same call.
        QCOMPARE(m_store->envelope().syncBaselines->value(u"note-N"_s), noteDocument(u"N"_s, u"G"_s).fingerprint());
    }

    void sameContentOnlyMovesTheBaseline()
    {
        NotesSyncRecord local = m_store->confirmedNote(u"A1"_s);
        const quint64 confirmed = m_store->storeRevision();
        NotesSyncRecord redated = local;
        // A later date alone is no change: neither the note nor its baseline is written.
        redated.updatedAt = redated.updatedAt.addingSeconds(99);
        QCOMPARE(m_store->cloud.applyCloudDocuments({redated}).value(), 0);
        QCOMPARE(m_store->storeRevision(), confirmed);

        m_store->notes.createNote(u"B1"_s, inbox, u"<div>Same</div>"_s, std::nullopt).value();
        QCOMPARE(m_store->cloud.applyCloudDocuments({m_store->current(u"note-B1"_s)}).value(), 0);
        // Two writes since `confirmed`: creating B1 and recording its baseline. The note itself is
        // not rewritten, so its revision stays 1.
        QCOMPARE(m_store->storeRevision(), confirmed + 2);
        QCOMPARE(m_store->notes.note(u"B1"_s)->revision, 1u);
    }

    void localEditAgainstTheConfirmedVersionStays()
    {
        const NotesSyncRecord confirmed = m_store->confirmedNote(u"A1"_s);
        const LocalNoteDocument edited = m_store->notes.updateNote(u"A1"_s, u"<div>Edited here</div>"_s, 1).value();
        const quint64 before = m_store->storeRevision();
        // The cloud still has the version confirmed before, so the local edit is the newer one. It
        // stays as it is, and nothing is written.
        QCOMPARE(m_store->cloud.applyCloudDocuments({confirmed}).value(), 0);
        QCOMPARE(m_store->storeRevision(), before);
        QCOMPARE(m_store->notes.note(u"A1"_s).value(), edited);
        QVERIFY(m_store->cloud.hasUnconfirmedChanges().value());
    }

    void onlyTheCloudChanged()
    {
        const NotesSyncRecord confirmed = m_store->confirmedNote(u"A1"_s);
        // The local note still equals its baseline, so the cloud's text replaces it without a
        // copy, and the revision goes from 1 to 2.
        QCOMPARE(m_store->cloud.applyCloudDocuments({editedInCloud(confirmed, u"<div>From the cloud</div>"_s)}).value(),
                 0);
        const LocalNoteDocument note = m_store->notes.note(u"A1"_s).value();
        QCOMPARE(note.bodyHTML, u"<div>From the cloud</div>"_s);
        QCOMPARE(note.revision, 2u);
        QCOMPARE(m_store->notes.allNotes()->size(), 1);
    }

    void bothChangedKeepsTheLocalVersionAsACopy()
    {
        const NotesSyncRecord confirmed = m_store->confirmedNote(u"A1"_s);
        m_store->notes.updateNote(u"A1"_s, u"<div>Mine</div>"_s, 1).value();
        // Taken before the cloud's version is applied, because the copy's id is made from the
        // fingerprint of the local version that gives way.
        const NotesSyncRecord mine = m_store->current(u"note-A1"_s);
        const NotesSyncRecord theirs = editedInCloud(confirmed, u"<div>Theirs</div>"_s);
        QCOMPARE(m_store->cloud.applyCloudDocuments({theirs}).value(), 1);

        const LocalNoteDocument copy = m_store->notes.note(u"conflict-"_s + mine.fingerprint()).value();
        QCOMPARE(copy.title, u"Mine \u00B7 conflict"_s);
        // The copy's new title is put before the old body as a line of its own, so title and first
        // line still agree.
        QCOMPARE(copy.bodyHTML, u"<div>Mine \u00B7 conflict</div><div>Mine</div>"_s);
        QCOMPARE(copy.revision, 1u);
        QCOMPARE(copy.createdAt, mine.createdAt);
        QCOMPARE(m_store->notes.note(u"A1"_s)->bodyHTML, u"<div>Theirs</div>"_s);

        // The same conflict again makes no second copy.
        m_store->notes.updateNote(u"A1"_s, u"<div>Mine</div>"_s, 3).value();
        QCOMPARE(m_store->cloud.applyCloudDocuments({editedInCloud(confirmed, u"<div>Theirs again</div>"_s)}).value(),
                 0);
        QCOMPARE(m_store->notes.allNotes()->size(), 2);
    }

    void localDeletionAgainstACloudEdit()
    {
        const NotesSyncRecord confirmed = m_store->confirmedNote(u"A1"_s);
        QVERIFY(m_store->notes.trashNote(u"A1"_s, m_store->clock.now()));
        const NotesSyncRecord theirs = editedInCloud(confirmed, u"<div>Theirs</div>"_s);
        // Here the local deletion keeps the id and the cloud's edit becomes the copy, named after
        // the fingerprint of the cloud's version. Neither the deletion nor the text edited
        // elsewhere is lost.
        QCOMPARE(m_store->cloud.applyCloudDocuments({theirs}).value(), 1);
        QCOMPARE(m_store->notes.note(u"A1"_s).error(), Error::of(Error::Kind::NoteNotFound));
        QCOMPARE(m_store->notes.note(u"conflict-"_s + theirs.fingerprint())->bodyHTML,
                 htmlFromPlainText(u"Theirs \u00B7 conflict"_s) + u"<div>Theirs</div>"_s);
    }

    void cloudDeletionOfAnUnchangedNote()
    {
        const NotesSyncRecord confirmed = m_store->confirmedNote(u"A1"_s);
        const NotesSyncRecord deletion = tombstone(u"A1"_s, Date(700'000'500), inbox);
        QCOMPARE(m_store->cloud.applyCloudDocuments({deletion}).value(), 0);
        const NotesEnvelope envelope = m_store->envelope();
        QVERIFY(envelope.notes.isEmpty());
        QCOMPARE(envelope.trash->size(), 1);
        // The trash takes the date of the cloud's deletion, 500 seconds after the fake clock's
        // start, not the time at which it was applied.
        QCOMPARE(envelope.trash->at(0).deletedAt, Date(700'000'500));
        QCOMPARE(*envelope.tombstones, QList {deletion});
        // The backup is brought level with the primary file, so it no longer holds the state from
        // before the deletion.
        QCOMPARE(m_store->backupBytes(), m_store->primaryBytes());
    }

    void folderChangedOnBothSidesTakesTheCloudName()
    {
        const NotesSyncRecord inboxDocument = m_store->current(u"folder-"_s + inbox);
        QVERIFY(m_store->cloud.recordDocumentBaseline(inboxDocument));
        QVERIFY(m_store->notes.renameFolder(inbox, u"Local name"_s));
        NotesSyncRecord renamed = inboxDocument;
        renamed.name = u"Cloud name"_s;
        // Folders get no conflict copy: the cloud's name wins and the count stays 0.
        QCOMPARE(m_store->cloud.applyCloudDocuments({renamed}).value(), 0);
        QCOMPARE(m_store->envelope().folders[0].name, u"Cloud name"_s);
    }

    void mergingTrashFromTheCloud()
    {
        const NoteTrashRecord first(noteDocument(u"A"_s, inbox), Date(700'000'000));
        const NoteTrashRecord second(noteDocument(u"B"_s, inbox), Date(700'000'001));
        const quint64 start = m_store->storeRevision();
        QVERIFY(m_store->cloud.mergeCloudTrash({}));
        QCOMPARE(m_store->storeRevision(), start);

        QVERIFY(m_store->cloud.mergeCloudTrash({first, second}));
        QList<NoteTrashRecord> trash = *m_store->envelope().trash;
        QCOMPARE(trash.size(), 2);
        // The trash is kept in order of id, so the order in which records arrive does not matter
        // and merging them the other way round writes nothing.
        QVERIFY(trash[0].id < trash[1].id);
        const quint64 merged = m_store->storeRevision();
        QVERIFY(m_store->cloud.mergeCloudTrash({second, first}));
        QCOMPARE(m_store->storeRevision(), merged);

        NoteTrashRecord expired = first;
        // An expired record has no document any more but keeps its id, by which it is matched with
        // the full record already stored.
        expired.document.reset();
        expired.expired = true;
        QVERIFY(m_store->cloud.mergeCloudTrash({expired}));
        trash = *m_store->envelope().trash;
        const auto kept =
            std::find_if(trash.begin(), trash.end(), [&first](const auto &r) { return r.id == first.id; });
        // Expiry wins over the full local record, whose document is dropped as well.
        QVERIFY(kept->expired && !kept->document);
        QCOMPARE(m_store->backupBytes(), m_store->primaryBytes());

        NoteTrashRecord broken = second;
        // The id belongs to the document the record was made from. Changing the body afterwards
        // makes the two disagree, and the whole call is refused, with the sound record "C" in it.
        broken.document->bodyHTML = u"changed"_s;
        const quint64 before = m_store->storeRevision();
        QCOMPARE(
            m_store->cloud.mergeCloudTrash({NoteTrashRecord(noteDocument(u"C"_s, inbox), Date(1)), broken}).error(),
            Error::invalidData(u"invalid trash identity"_s));
        QCOMPARE(m_store->storeRevision(), before);
    }

    void baselinesAreWrittenOnlyWhenTheyChange()
    {
        const NoteTrashRecord record(noteDocument(u"A"_s, inbox), Date(700'000'000));
        QVERIFY(m_store->cloud.recordTrashBaseline(record));
        const quint64 recorded = m_store->storeRevision();
        QVERIFY(m_store->cloud.recordTrashBaseline(record));
        QCOMPARE(m_store->storeRevision(), recorded);
        QCOMPARE(m_store->envelope().trashBaselines->value(record.trashKey()), record.digest());
        NoteTrashRecord restored = record;
        // Restoring changes the record's digest, so the baseline is written again under the same
        // key.
        restored.restored = true;
        QVERIFY(m_store->cloud.recordTrashBaseline(restored));
        QCOMPARE(m_store->storeRevision(), recorded + 1);
    }

    void keysSetAside()
    {
        const quint64 start = m_store->storeRevision();
        // Adding no keys and removing a key that is not there are both no change, and the optional
        // set is not even created.
        QVERIFY(m_store->cloud.setCloudQuarantine({}, true));
        QVERIFY(m_store->cloud.setCloudQuarantine({u"note-A"_s}, false));
        QCOMPARE(m_store->storeRevision(), start);
        QVERIFY(!m_store->envelope().cloudQuarantinedKeys);
        QVERIFY(m_store->cloud.setCloudQuarantine({u"note-A"_s, u"trash-x"_s}, true));
        QVERIFY(m_store->cloud.setCloudQuarantine({u"note-A"_s, u"trash-x"_s}, false));
        QCOMPARE(m_store->storeRevision(), start + 2);
        // After the last key is removed the set is empty but present, unlike the unset value of a
        // new store.
        QCOMPARE(m_store->envelope().cloudQuarantinedKeys, QSet<QString>());
    }

    void unusablePayloadIsKeptOnce()
    {
        const QByteArray payload = R"({"id": "x", "unknown": true})";
        QVERIFY(m_store->cloud.quarantineCloudPayload(payload));
        const QString folder = m_dir->filePath(u"CloudQuarantine"_s);
        // The file is named after the hash of its content, so the same payload leads to the same
        // file.
        const QString path = folder + u'/' + sha256Hex(payload) + u".json"_s;
        QCOMPARE(cloudSideBytesAt(path), payload);
        // The read-only mode serves as a mark: a file written anew in its place would not be
        // expected to keep 0400.
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
        QVERIFY(m_store->cloud.quarantineCloudPayload(payload));
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        QCOMPARE(cloudSideModeOf(path), 0400u); // not written again
        QCOMPARE(cloudSideModeOf(folder), 0700u);
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(cloudSideModeOf(path), 0600u);
    }

    // A computer with a wrong clock expired the record, or dated the deletion 40 days back.
    void cloudTrashNeverTakesTheOnlyLocalCopyBeforeItsLocalTime_data()
    {
        QTest::addColumn<bool>("expiredInTheCloud");
        QTest::newRow("expired elsewhere") << true;
        QTest::newRow("deleted earlier elsewhere") << false;
    }
    void cloudTrashNeverTakesTheOnlyLocalCopyBeforeItsLocalTime()
    {
        QFETCH(bool, expiredInTheCloud);
        // The clock is read once, so the local deletion date can be compared exactly further down.
        const Date deletedAt = m_store->clock.now();
        m_store->notes.createNote(u"A"_s, inbox, u"<div>keep me</div>"_s, std::nullopt).value();
        QVERIFY(m_store->notes.trashNote(u"A"_s, deletedAt));
        const NoteTrashRecord local = m_store->envelope().trash->first();
        NoteTrashRecord cloud = local;
        if (expiredInTheCloud) {
            // The cloud's record carries no document in this case, so the text exists on this
            // computer alone.
            cloud.expired = true;
            cloud.document.reset();
        } else {
            // 40 days back is beyond the 30 days of the trash, so by the shared date the record is
            // due at once, though it was deleted just now by local time.
            cloud.deletedAt = deletedAt.addingSeconds(-40 * 86400);
        }
        QVERIFY(m_store->cloud.mergeCloudTrash({cloud}));
        QVERIFY(m_store->notes.expireTrash(m_store->clock.now()));

        // The shared record follows the cloud, so that computers agree and stop trading it
        // (expired by the shared date, which the cloud moved 40 days back in one case).
        const NoteTrashRecord shared = m_store->envelope().trash->first();
        // The expected record is built from the merge of both sides and then expired by hand.
        // Digests are compared because they are what the trash baselines hold.
        NoteTrashRecord agreed = local.merged(cloud).value();
        agreed.expired = true;
        agreed.document.reset();
        QCOMPARE(shared.digest(), agreed.digest());
        // The agreed record comes back from the cloud, as on a next sync. This must not take the
        // local copy either.
        QVERIFY(m_store->cloud.mergeCloudTrash({shared}));
        // Here the note stays in the trash, dated by this computer, and can be restored.
        const QList<NoteTrashRecord> shown = m_store->notes.purgeExpiredTrash(m_store->clock.now()).value();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.first().deletedAt, deletedAt);
        QCOMPARE(shown.first().document, local.document);
        QCOMPARE(m_store->notes.restoreTrashedNote(local.id, m_store->clock.now())->bodyHTML,
                 u"<div>keep me</div>"_s);
        // Restoring is also noted in the shared record, though its document is already gone.
        QVERIFY(m_store->envelope().trash->first().restored);

        // Once this computer's own 30 days are over, its copy goes too.
        m_store->clock.advance(LocalNotesOperations::trashRetentionSeconds);
        QVERIFY(m_store->notes.expireTrash(m_store->clock.now()));
        // An unset list and an empty one both mean that no local copy is left.
        QVERIFY(m_store->envelope().localTrashCopies.value_or(QList<NoteTrashRecord>()).isEmpty());
        QVERIFY(m_store->envelope().trash->first().expired);
    }

    // Older payloads already set aside: name, size in MiB, age in days.
    void theQuarantineKeepsItsNewestPayloadsWithinItsBounds_data()
    {
        QTest::addColumn<QList<std::tuple<QString, int, double>>>("older");
        QTest::addColumn<QStringList>("pruned");
        QList<std::tuple<QString, int, double>> many;
        QStringList beyondTwenty;
        // The ages run from 1 to 24 days and the files are empty, so neither the age nor the size
        // bound plays a part. The new payload takes one of the 20 places, which leaves 19 for
        // old-00 to old-18, and old-19 to old-23 go.
        for (int i = 0; i < 24; ++i) {
            const QString name = u"old-%1.json"_s.arg(i, 2, 10, QChar(u'0'));
            many.append({name, 0, 1.0 + i});
            if (i >= 19)
                beyondTwenty.append(name);
        }
        QTest::newRow("at most 20 files") << many << beyondTwenty;
        // 120 and 90 MiB together exceed the bound, so b.json goes. c.json would fit beside a.json
        // with its 1 MiB but goes too: whatever is older than the first file over the bound is
        // dropped.
        QTest::newRow("at most 200 MB, older ones go first")
            << QList<std::tuple<QString, int, double>>{{u"a.json"_s, 120, 1}, {u"b.json"_s, 90, 2}, {u"c.json"_s, 1, 3}}
            << QStringList{u"b.json"_s, u"c.json"_s};
        // The two ages lie a day to either side of the bound, with few and empty files so that no
        // other rule applies.
        QTest::newRow("none older than 30 days")
            << QList<std::tuple<QString, int, double>>{{u"recent.json"_s, 0, 29}, {u"stale.json"_s, 0, 31}}
            << QStringList{u"stale.json"_s};
    }
    void theQuarantineKeepsItsNewestPayloadsWithinItsBounds()
    {
        QFETCH(QStringList, pruned);
        using Older = QList<std::tuple<QString, int, double>>;
        // The alias is needed because QFETCH is a macro and would take the commas inside the
        // template arguments as its own.
        QFETCH(Older, older);
        const QString folder = m_dir->filePath(u"CloudQuarantine"_s);
        // placeFile opens files but makes no folders, and the quarantine folder does not exist
        // before the first payload.
        QVERIFY(QDir().mkpath(folder));
        for (const auto &[name, mebibytes, days] : older)
            placeFile(folder + u'/' + name, qint64(mebibytes) * 1024 * 1024, m_store->clock.now(), days * 86400);
        const QByteArray payload = R"({"id": "new"})";
        QVERIFY(m_store->cloud.quarantineCloudPayload(payload));

        const QStringList present = QDir(folder).entryList(QDir::Files);
        QVERIFY(present.contains(sha256Hex(payload) + u".json"_s));
        for (const auto &[name, mebibytes, days] : older)
            QCOMPARE(present.contains(name), !pruned.contains(name));
    }

    void unconfirmedChanges()
    {
        // A new store is not confirmed yet: its first folder has no baseline until the next line
        // records one.
        QVERIFY(m_store->cloud.hasUnconfirmedChanges().value());
        QVERIFY(m_store->cloud.recordDocumentBaseline(m_store->current(u"folder-"_s + inbox)));
        QVERIFY(!m_store->cloud.hasUnconfirmedChanges().value());
        const NoteTrashRecord record(noteDocument(u"A"_s, inbox), Date(700'000'000));
        QVERIFY(m_store->cloud.mergeCloudTrash({record}));
        // A trash record from the cloud counts as unconfirmed until its own baseline is recorded:
        // merging does not do that, unlike applying a document.
        QVERIFY(m_store->cloud.hasUnconfirmedChanges().value());
        QVERIFY(m_store->cloud.recordTrashBaseline(record));
        QVERIFY(!m_store->cloud.hasUnconfirmedChanges().value());
    }

    void confirmationOfANote()
    {
        QVERIFY(!m_store->cloud.isNoteConfirmedInCloud(u"unknown"_s, {}).value());
        // A folder's id is not a note's, so it gives false and no error.
        QVERIFY(!m_store->cloud.isNoteConfirmedInCloud(inbox, {}).value());
        m_store->notes.createNote(u"fresh"_s, inbox, u"x"_s, std::nullopt).value();
        QVERIFY(!m_store->cloud.isNoteConfirmedInCloud(u"fresh"_s, {}).value());

        m_store->confirmedNote(u"A1"_s);
        QVERIFY(m_store->cloud.isNoteConfirmedInCloud(u"A1"_s, {}).value());
        // The second argument names keys to be taken as unconfirmed for this question, whatever
        // the baselines say. Keys set aside in the store have the same effect.
        QVERIFY(!m_store->cloud.isNoteConfirmedInCloud(u"A1"_s, {u"note-A1"_s}).value());
        QVERIFY(m_store->cloud.setCloudQuarantine({u"note-A1"_s}, true));
        QVERIFY(!m_store->cloud.isNoteConfirmedInCloud(u"A1"_s, {}).value());
        QVERIFY(m_store->cloud.setCloudQuarantine({u"note-A1"_s}, false));
        // The baseline is still there but belongs to the text before the edit, so having one is
        // not enough: it must match the current document.
        m_store->notes.updateNote(u"A1"_s, u"stale baseline"_s, 1).value();
        QVERIFY(!m_store->cloud.isNoteConfirmedInCloud(u"A1"_s, {}).value());

        // Deleted again: the deletion and its trash must be confirmed too.
        QVERIFY(m_store->notes.trashNote(u"A1"_s, m_store->clock.now()));
        const NotesSyncRecord deletion = m_store->current(u"note-A1"_s);
        // The deletion's baseline covers the document alone. The answer stays false until the
        // trash record, which holds the text, has its baseline too.
        QVERIFY(m_store->cloud.recordDocumentBaseline(deletion));
        const NoteTrashRecord trashed = m_store->envelope().trash->at(0);
        QVERIFY(!m_store->cloud.isNoteConfirmedInCloud(u"A1"_s, {}).value());
        QVERIFY(m_store->cloud.recordTrashBaseline(trashed));
        QVERIFY(m_store->cloud.isNoteConfirmedInCloud(u"A1"_s, {}).value());
        QVERIFY(!m_store->cloud.isNoteConfirmedInCloud(u"A1"_s, {trashed.trashKey()}).value());

        m_store->notes.createNote(u"B1"_s, inbox, u"x"_s, std::nullopt).value();
        QVERIFY(m_store->cloud.applyCloudDocuments({tombstone(u"B1"_s, Date(700'000'000), inbox)}));
        QVERIFY(m_store->cloud.recordDocumentBaseline(m_store->current(u"note-B1"_s)));
        // A baseline is recorded for a note the store has never held. Without a document of its
        // own to compare, the answer is false.
        QVERIFY(m_store->cloud.recordDocumentBaseline(tombstone(u"gone"_s)));
        QVERIFY(!m_store->cloud.isNoteConfirmedInCloud(u"gone"_s, {}).value());
    }

    void documentOrder()
    {
        // Kind goes before id: folder "z" precedes note "a", so folders are in place before the
        // notes that name them.
        QVERIFY(LocalNotesCloudSide::cloudDocumentOrder(folderDocument(u"z"_s, u"Z"_s), noteDocument(u"a"_s)));
        QVERIFY(LocalNotesCloudSide::cloudDocumentOrder(noteDocument(u"a"_s), noteDocument(u"b"_s)));
        // Equal documents must not precede each other, as std::sort requires of a comparison.
        QVERIFY(!LocalNotesCloudSide::cloudDocumentOrder(noteDocument(u"a"_s), noteDocument(u"a"_s)));
    }

private:
    // Optionals, so that `init` can replace both between tests. The folder is declared first and
    // so outlives the store at the end.
    std::optional<QTemporaryDir> m_dir;
    std::optional<CloudSideStore> m_store;
};

TALVOR_TEST_MAIN(LocalNotesCloudSideTest)
#include "tst_localnotescloudside.moc"
