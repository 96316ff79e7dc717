/*
 * Drives note and folder edits against a real store file in a temporary directory and checks both
 * the returned values and what reached the disk. A new directory and a new store are built before
 * each test run, so no test sees notes left by another. Local edits and cloud-side calls go
 * through one shared file object and one fake clock, so a test can plant data through the cloud
 * side and read the effect through the local one. An unchanged store revision or unchanged file
 * bytes are the evidence that a call wrote nothing.
 */
#include "core/async/BlockingWait.h"
#include "notes/store/LocalNotesCloudSide.h"
#include "notes/store/LocalNotesOperations.h"
#include "notes/store/LocalNotesStore.h"
#include "tests/notes/store/NotesFixtures.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Error = LocalNotesStoreError;
// A double, so 30 * day is 2'592'000.0 seconds and the trash tests can step to one second short of
// it.
constexpr double day = 86'400;
// The id of the folder a new store starts with, pinned by the first test. Most tests create notes
// in it without making a folder first.
const QString inboxFolder = u"talvor-inbox"_s;

// An unreadable file comes back as an empty array, not as an error, so a byte comparison means
// something only after an edit has written the file.
QByteArray operationsBytesAt(const QString &path)
{
    const auto bytes = readWholeFile(path);
    return bytes ? *bytes : QByteArray();
}

// Joins the local operations and the cloud side over one file object, so that each sees what the
// other wrote.
struct OperationsStore {
    // Inside the initialiser list, folder means the parameter. That matters for file, which is
    // built before the member of the same name exists.
    explicit OperationsStore(const QString &folder)
        : clock(Date(700'000'000)), file(folder, u"Notes"_s, clock), notes(file), cloud(file), folder(folder)
    {
    }
    // Needs a store that loads, because the result is dereferenced without a check.
    quint64 storeRevision() { return file.loadEnvelope()->storeRevision; }
    // Returns a copy, so an envelope taken before an edit keeps showing the earlier state.
    NotesEnvelope envelope() { return file.loadEnvelope().value(); }
    // Keep both file names in step with the ones the store writes: if both were wrong, both reads
    // would be empty and the backup comparisons would pass without checking anything.
    QByteArray primaryBytes() const { return operationsBytesAt(folder + u"/local-notes-v1.json"_s); }
    QByteArray backupBytes() const { return operationsBytesAt(folder + u"/local-notes-v1.backup.json"_s); }
    // Passes no kind, which the transcript test needs, and the default body gives the title "Body"
    // that the restore test expects.
    LocalNoteDocument create(const QString &id, const QString &body = u"<div>Body</div>"_s)
    {
        return notes.createNote(id, inboxFolder, body, std::nullopt).value().document;
    }

    // Members are built in this order whatever the initialiser list says: file takes the clock,
    // and notes and cloud take file, so each must stand above its users.
    FakeClock clock;
    LocalNotesFile file;
    LocalNotesOperations notes;
    LocalNotesCloudSide cloud;
    QString folder;
};

QStringList idsOf(const QList<LocalNoteDocument> &documents)
{
    QStringList ids;
    for (const LocalNoteDocument &document : documents)
        ids.append(document.id);
    return ids;
}

} // namespace

// Qt Test runs the private slots as tests. A slot with a _data twin runs once for each row, and
// init runs again before every row.
class LocalNotesOperationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The directory has to come first, since the store is built from its path. Replacing it
        // also deletes the previous directory with its files.
        m_dir.emplace();
        m_store.emplace(m_dir->path());
    }

    // Fixes the starting point that the later counts and revisions build on.
    void newStoreHasOneEmptyFolder()
    {
        QVERIFY(m_store->notes.allNotes()->isEmpty());
        const LocalNotesSnapshot snapshot = m_store->notes.snapshot().value();
        QCOMPARE(snapshot.folders.size(), 1);
        QCOMPARE(snapshot.folders[0].id, inboxFolder);
        QCOMPARE(snapshot.folders[0].name, u"Notes"_s);
        QCOMPARE(snapshot.folders[0].account, u"Talvor"_s);
        QCOMPARE(snapshot.folders[0].noteCount, 0);
        QVERIFY(!snapshot.recoveredFromBackup);
    }

    void createdNoteGetsItsTitleAndTouchesItsFolder()
    {
        // The quarter-second steps must not survive: 700'000'000.75 is expected back as
        // 700'000'000 both from the create call and from a later read, so the two documents
        // compare equal.
        m_store->clock.set(Date(700'000'000.75));
        const LocalNotesCreateResult created =
            m_store->notes.createNote(u"A1"_s, inboxFolder, u"<div>Shopping</div><div>milk</div>"_s, NoteKind::Transcript)
                .value();
        QVERIFY(created.created);
        const LocalNoteDocument expected {u"A1"_s,
                                          inboxFolder,
                                          u"Shopping"_s,
                                          u"<div>Shopping</div><div>milk</div>"_s,
                                          1,
                                          Date(700'000'000),
                                          Date(700'000'000),
                                          NoteKind::Transcript};
        QCOMPARE(created.document, expected);
        QCOMPARE(m_store->notes.note(u"A1"_s).value(), expected);
        const LocalNotesSnapshot snapshot = m_store->notes.snapshot().value();
        QCOMPARE(snapshot.folders[0].noteCount, 1);
        // Creating a note counts as a change to its folder as well, which takes the folder from 1
        // to 2 with its first note.
        QCOMPARE(snapshot.folders[0].revision, 2u);
        QCOMPARE(m_store->storeRevision(), 2u);
        QCOMPARE(m_store->notes.notes(inboxFolder)->size(), 1);
        // An unknown folder is an error and not an empty list, so a caller can tell it from a
        // folder without notes.
        QCOMPARE(m_store->notes.notes(u"nowhere"_s).error(), Error::of(Error::Kind::FolderNotFound));
        QCOMPARE(m_store->notes.note(u"nothing"_s).error(), Error::of(Error::Kind::NoteNotFound));
    }

    void noteIdentifiers_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("valid");
        // The limit is inclusive: 128 characters pass and 129 fail. The Cyrillic row shows that
        // letters are not confined to ASCII and that a digit, an underscore and a hyphen may be
        // mixed in.
        QTest::newRow("128 characters") << QString(128, u'a') << true;
        QTest::newRow("129 characters") << QString(129, u'a') << false;
        QTest::newRow("Cyrillic") << u"заметка_1-б"_s << true;
        QTest::newRow("space") << u"a b"_s << false;
        QTest::newRow("dot") << u"a.b"_s << false;
        QTest::newRow("slash") << u"../x"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void noteIdentifiers()
    {
        QFETCH(QString, id);
        QFETCH(bool, valid);
        const auto created = m_store->notes.createNote(id, inboxFolder, u"x"_s, std::nullopt);
        QCOMPARE(created.hasValue(), valid);
        // Each refused identifier gives the same message, which does not say whether length or
        // content was at fault.
        if (!valid)
            QCOMPARE(created.error(), Error::invalidData(u"invalid note identifier"_s));
    }

    // A create with an id already in use answers with the stored note and created set to false.
    // The new body and kind are ignored, so repeating a request cannot overwrite the note.
    void repeatedCreateChangesNothing()
    {
        const LocalNoteDocument first = m_store->create(u"A1"_s);
        const QByteArray bytes = m_store->primaryBytes();
        const LocalNotesCreateResult again =
            m_store->notes.createNote(u"A1"_s, inboxFolder, u"<div>Other</div>"_s, NoteKind::Transcript).value();
        QVERIFY(!again.created);
        QCOMPARE(again.document, first);
        // Comparing bytes is stricter than comparing revisions, as it would also show a rewrite
        // that left the revision alone.
        QCOMPARE(m_store->primaryBytes(), bytes);
        QCOMPARE(m_store->notes.createNote(u"B1"_s, u"nowhere"_s, u"x"_s, std::nullopt).error(),
                 Error::of(Error::Kind::FolderNotFound));
    }

    // The tombstone left by the deletion keeps the id taken. The caller gets NoteDeleted, whose
    // text must differ from that of NoteNotFound, so the two cases can be told apart.
    void deletedIdIsNotReusedAndSaysSo()
    {
        m_store->create(u"A1"_s);
        QVERIFY(m_store->notes.trashNote(u"A1"_s, m_store->clock.now()));
        const auto reused = m_store->notes.createNote(u"A1"_s, inboxFolder, u"x"_s, std::nullopt);
        QCOMPARE(reused.error(), Error::of(Error::Kind::NoteDeleted));
        QVERIFY(reused.error().description() != Error::of(Error::Kind::NoteNotFound).description());
    }

    void bodiesStayWithinWhatCanBeTrashedAndSynced()
    {
        // The limit counts bytes, and an ASCII x takes one byte in UTF-8, so here the character
        // count equals the byte count.
        const QString atLimit = QString(NotesSyncRecord::maximumBodyBytes, u'x');
        const QString overLimit = atLimit + u'x';
        QCOMPARE(m_store->notes.createNote(u"big"_s, inboxFolder, overLimit, std::nullopt).error(),
                 Error::of(Error::Kind::NoteTooLarge));
        const LocalNoteDocument note = m_store->create(u"A1"_s);
        const quint64 revision = m_store->storeRevision();
        // The revision passed is the current one, which leaves the size as the only reason to
        // refuse.
        QCOMPARE(m_store->notes.updateNote(u"A1"_s, overLimit, note.revision).error(),
                 Error::of(Error::Kind::NoteTooLarge));
        QCOMPARE(m_store->storeRevision(), revision);

        // A note of exactly the limit must also fit into the trash, where it is held as a sync
        // record. If creating allowed more than that record does, a note could be stored but not
        // trashed.
        const LocalNoteDocument full = m_store->create(u"full"_s, atLimit);
        QVERIFY(m_store->notes.trashNote(full.id, m_store->clock.now()));
        QCOMPARE(m_store->envelope().trash->size(), 1);

        QVERIFY(m_store->notes.createFolder(QString(NotesSyncRecord::maximumNameCharacters, u'n')));
        // The name limit is checked on creating and on renaming alike, so a rename is no way
        // around it.
        QCOMPARE(m_store->notes.createFolder(QString(NotesSyncRecord::maximumNameCharacters + 1, u'n')).error(),
                 Error::of(Error::Kind::FolderNameTooLong));
        QCOMPARE(m_store->notes.renameFolder(inboxFolder, QString(NotesSyncRecord::maximumNameCharacters + 1, u'n')).error(),
                 Error::of(Error::Kind::FolderNameTooLong));
    }

    // Notes a and b share one clock reading, so the greater id, b, goes first. Note c is ten
    // seconds newer and leads, and the order does not depend on how notes lie in the file.
    void newestFirstWithTheGreaterIdOnATie()
    {
        m_store->create(u"a"_s);
        m_store->create(u"b"_s);
        m_store->clock.advance(10);
        m_store->create(u"c"_s);
        QCOMPARE(idsOf(m_store->notes.allNotes().value()), (QStringList {u"c"_s, u"b"_s, u"a"_s}));
    }

    // The caller hands back the revision it read. The first update takes the note from 1 to 2; the
    // second still passes 1 and is refused with both numbers, leaving the store unwritten.
    void updateChecksTheRevisionTheCallerRead()
    {
        const LocalNoteDocument note = m_store->create(u"A1"_s);
        m_store->clock.advance(5);
        const LocalNoteDocument updated =
            m_store->notes.updateNote(u"A1"_s, u"<p>New title</p>"_s, note.revision).value();
        QCOMPARE(updated.revision, note.revision + 1);
        QCOMPARE(updated.title, u"New title"_s);
        QCOMPARE(updated.updatedAt, Date(700'000'005));
        QCOMPARE(updated.createdAt, note.createdAt);
        const quint64 storeRevision = m_store->storeRevision();
        QCOMPARE(m_store->notes.updateNote(u"A1"_s, u"<p>Stale</p>"_s, note.revision).error(),
                 Error::revisionConflict(note.revision, updated.revision));
        QCOMPARE(m_store->storeRevision(), storeRevision);
        QCOMPARE(m_store->notes.updateNote(u"nothing"_s, u"x"_s, 1).error(), Error::of(Error::Kind::NoteNotFound));
    }

    void movingBetweenFolders()
    {
        const LocalNoteDocument note = m_store->create(u"A1"_s);
        const NoteFolder work = m_store->notes.createFolder(u"Work"_s).value();
        const quint64 storeRevision = m_store->storeRevision();
        // Moving a note to the folder it is already in succeeds without a write, and the note
        // keeps its revision.
        QCOMPARE(m_store->notes.moveNote(u"A1"_s, inboxFolder).value(), note);
        QCOMPARE(m_store->storeRevision(), storeRevision);
        // With both ids unknown the folder is reported, so the target folder is checked before the
        // note.
        QCOMPARE(m_store->notes.moveNote(u"nothing"_s, u"nowhere"_s).error(), Error::of(Error::Kind::FolderNotFound));
        QCOMPARE(m_store->notes.moveNote(u"nothing"_s, inboxFolder).error(), Error::of(Error::Kind::NoteNotFound));

        const LocalNoteDocument moved = m_store->notes.moveNote(u"A1"_s, work.id).value();
        QCOMPARE(moved.folderID, work.id);
        QCOMPARE(moved.revision, 2u);
        const LocalNotesSnapshot snapshot = m_store->notes.snapshot().value();
        QCOMPARE(snapshot.folders[0].revision, 3u); // created into, then moved out of
        // Work was made at revision 1 and takes one step for the arrival. A move changes both
        // folders and the note.
        QCOMPARE(snapshot.folders[1].revision, 2u);
        QCOMPARE(snapshot.folders[1].noteCount, 1);
    }

    // A trashed note leaves two traces: a trash record that keeps the full body for restoring, and
    // a tombstone that records the deletion for syncing.
    void trashingKeepsTheNoteAndItsDeletion()
    {
        const LocalNoteDocument note = m_store->create(u"A1"_s);
        const Date deletedAt(700'000'050);
        QVERIFY(m_store->notes.trashNote(u"A1"_s, deletedAt));
        QVERIFY(m_store->notes.allNotes()->isEmpty());
        const NotesEnvelope envelope = m_store->envelope();
        QCOMPARE(envelope.trash->size(), 1);
        const NoteTrashRecord &record = envelope.trash->at(0);
        QCOMPARE(record.originalID, u"A1"_s);
        QCOMPARE(record.deletedAt, deletedAt);
        QCOMPARE(record.document->bodyHTML, note.bodyHTML);
        QCOMPARE(envelope.tombstones->size(), 1);
        // The fixture does not know when the note was made, so that date is copied in: the
        // tombstone has to carry the creation date of the note it stands for.
        NotesSyncRecord expectedTombstone = tombstone(u"A1"_s, deletedAt, inboxFolder);
        expectedTombstone.createdAt = note.createdAt;
        QCOMPARE(envelope.tombstones->at(0), expectedTombstone);
        QCOMPARE(envelope.folders[0].revision, 3u);
        // The backup has to match after a deletion, otherwise recovering from it would bring the
        // note back as a live one.
        QCOMPARE(m_store->backupBytes(), m_store->primaryBytes());
        // A second deletion reports NoteNotFound, whereas creating with the same id reports
        // NoteDeleted.
        QCOMPARE(m_store->notes.trashNote(u"A1"_s, deletedAt).error(), Error::of(Error::Kind::NoteNotFound));
    }

    void trashingWhatTheCloudTrashedEarlierKeepsOneRecord()
    {
        const LocalNoteDocument note = m_store->create(u"A1"_s);
        // Built from the stored note so that the content is the same. Trash ids follow content and
        // not dates, so the local deletion meets the record planted here.
        const NotesSyncRecord document = NotesEnvelope::document(m_store->envelope().notes[0]);
        QVERIFY(m_store->cloud.mergeCloudTrash({NoteTrashRecord(document, Date(600'000'000))}));
        QVERIFY(m_store->notes.trashNote(note.id, Date(700'000'100)));
        const QList<NoteTrashRecord> trash = *m_store->envelope().trash;
        QCOMPARE(trash.size(), 1);
        // The earlier of the two deletion dates stands, 600'000'000 and not 700'000'100, so
        // trashing again does not extend the thirty days.
        QCOMPARE(trash[0].deletedAt, Date(600'000'000));
    }

    void trashExpiresAfterThirtyDays()
    {
        m_store->create(u"A1"_s);
        const Date deletedAt = m_store->clock.now();
        QVERIFY(m_store->notes.trashNote(u"A1"_s, deletedAt));
        const quint64 storeRevision = m_store->storeRevision();
        // One second before the limit nothing is due, and the call must then leave the store
        // unwritten.
        QVERIFY(m_store->notes.expireTrash(deletedAt.addingSeconds(30 * day - 1)));
        QCOMPARE(m_store->storeRevision(), storeRevision);
        QCOMPARE(m_store->notes.purgeExpiredTrash(deletedAt.addingSeconds(30 * day - 1))->size(), 1);

        // At exactly 2'592'000 seconds the note expires. The record itself stays with its document
        // removed, and it no longer appears in the returned list.
        QVERIFY(m_store->notes.purgeExpiredTrash(deletedAt.addingSeconds(30 * day))->isEmpty());
        const NoteTrashRecord expired = m_store->envelope().trash->at(0);
        QVERIFY(expired.expired);
        QVERIFY(!expired.document);
        // The backup must lose the body too, or the expired text would live on there.
        QCOMPARE(m_store->backupBytes(), m_store->primaryBytes());
    }

    void restoringWithinThirtyDays()
    {
        m_store->create(u"A1"_s);
        const Date deletedAt = m_store->clock.now();
        QVERIFY(m_store->notes.trashNote(u"A1"_s, deletedAt));
        const QString trashID = m_store->envelope().trash->at(0).id;
        // No expiry has run on this store, so restoring checks the age itself. The refusal leaves
        // the record intact, as the restore one second earlier in its life succeeds below.
        QCOMPARE(m_store->notes.restoreTrashedNote(trashID, deletedAt.addingSeconds(30 * day)).error(),
                 Error::of(Error::Kind::NoteNotFound));
        QCOMPARE(m_store->notes.restoreTrashedNote(u"unknown"_s, deletedAt).error(),
                 Error::of(Error::Kind::NoteNotFound));

        const Date now = deletedAt.addingSeconds(30 * day - 1);
        const LocalNoteDocument restored = m_store->notes.restoreTrashedNote(trashID, now).value();
        // The new id is derived from the trash id and not from the old note id, which stays
        // blocked by its tombstone. With 64 hex digits it comes to 73 characters, within the limit
        // of 128.
        QCOMPARE(restored.id, u"restored-"_s + trashID);
        QCOMPARE(restored.revision, 1u);
        QCOMPARE(restored.updatedAt, now);
        QCOMPARE(restored.title, u"Body"_s);
        // The record is kept and marked, which hides it from the trash list.
        QVERIFY(m_store->envelope().trash->at(0).restored);
        QVERIFY(m_store->notes.purgeExpiredTrash(now)->isEmpty());
        const quint64 storeRevision = m_store->storeRevision();
        // Because the id is derived, a repeated restore finds the note it made earlier and returns
        // it without a write.
        QCOMPARE(m_store->notes.restoreTrashedNote(trashID, now).value(), restored);
        QCOMPARE(m_store->storeRevision(), storeRevision);

        // Once the restored note is itself deleted, its derived id is blocked and the first record
        // can no longer be restored. Only the newer record, whose original id is the restored one,
        // is listed.
        QVERIFY(m_store->notes.trashNote(restored.id, now));
        QCOMPARE(m_store->notes.restoreTrashedNote(trashID, now).error(), Error::of(Error::Kind::NoteNotFound));
        const QList<NoteTrashRecord> shown = m_store->notes.purgeExpiredTrash(now).value();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].originalID, restored.id);
    }

    // The record names a folder this store has never had. Restoring adds a folder under that id
    // with the name "Notes", since a note whose folder is missing would fail validation.
    void restoringIntoAFolderThatIsGone()
    {
        NotesSyncRecord document = noteDocument(u"far"_s, u"elsewhere"_s);
        QVERIFY(m_store->cloud.mergeCloudTrash({NoteTrashRecord(document, m_store->clock.now())}));
        const QString trashID = m_store->envelope().trash->at(0).id;
        const LocalNoteDocument restored = m_store->notes.restoreTrashedNote(trashID, m_store->clock.now()).value();
        QCOMPARE(restored.folderID, u"elsewhere"_s);
        const NotesFolderRecord folder = m_store->envelope().folders.last();
        QCOMPARE(folder.id, u"elsewhere"_s);
        QCOMPARE(folder.name, u"Notes"_s);
    }

    void latestDeletionFirstInTheTrashList()
    {
        m_store->create(u"a"_s);
        m_store->create(u"b"_s, u"<div>Other</div>"_s);
        QVERIFY(m_store->notes.trashNote(u"a"_s, Date(700'000'010)));
        QVERIFY(m_store->notes.trashNote(u"b"_s, Date(700'000'020)));
        const QList<NoteTrashRecord> shown = m_store->notes.purgeExpiredTrash(Date(700'000'030)).value();
        QCOMPARE(shown.size(), 2);
        // Note a was trashed first, so keeping the order of insertion would put it here; the later
        // deletion date has to win.
        QCOMPARE(shown[0].originalID, u"b"_s);
    }

    void transcriptsAreMarkedOnce()
    {
        // Note a has no kind, while b is created as a Note on purpose. Marking fills in a missing
        // kind and leaves an explicit one alone.
        m_store->create(u"a"_s);
        QVERIFY(m_store->notes.createNote(u"b"_s, inboxFolder, u"x"_s, NoteKind::Note));
        const quint64 storeRevision = m_store->storeRevision();
        // Neither a note that already has a kind nor an unknown id is an error, and with nothing
        // to change nothing is written.
        QVERIFY(m_store->notes.markAsTranscripts({u"b"_s, u"missing"_s}));
        QVERIFY(m_store->notes.markAsTranscripts({}));
        QCOMPARE(m_store->storeRevision(), storeRevision);
        QVERIFY(m_store->notes.markAsTranscripts({u"a"_s, u"b"_s}));
        // The whole set is saved as one step of the store revision, and only a gains a note
        // revision.
        QCOMPARE(m_store->storeRevision(), storeRevision + 1);
        QCOMPARE(m_store->notes.note(u"a"_s)->documentKind, NoteKind::Transcript);
        QCOMPARE(m_store->notes.note(u"a"_s)->revision, 2u);
        QCOMPARE(m_store->notes.note(u"b"_s)->documentKind, NoteKind::Note);
    }

    void foldersAreNamedAsGiven()
    {
        const NoteFolder folder = m_store->notes.createFolder(u" Work "_s).value();
        // Surrounding spaces are kept as typed, yet a name made only of white space is refused.
        QCOMPARE(folder.name, u" Work "_s);
        QCOMPARE(folder.noteCount, 0);
        QVERIFY(QUuid::fromString(folder.id).isNull() == false);
        QCOMPARE(m_store->notes.createFolder(u" \n"_s).error(), Error::invalidData(u"invalid folder"_s));
        const quint64 storeRevision = m_store->storeRevision();
        // Renaming to the same name still counts as a change, from folder revision 1 to 2, unlike
        // moving a note to its own folder.
        QVERIFY(m_store->notes.renameFolder(folder.id, u" Work "_s));
        QCOMPARE(m_store->storeRevision(), storeRevision + 1);
        QCOMPARE(m_store->envelope().folders.last().revision, 2u);
        QCOMPARE(m_store->notes.renameFolder(u"nowhere"_s, u"x"_s).error(), Error::of(Error::Kind::FolderNotFound));
        QCOMPARE(m_store->notes.renameFolder(folder.id, u""_s).error(), Error::invalidData(u"invalid folder"_s));
    }

    void theSerialStoreRunsTheSameOperations()
    {
        // Uses a directory of its own, so it does not share a file with m_store.
        LocalNotesStore store(m_dir->filePath(u"serial"_s), u"Notes"_s, m_store->clock);
        const auto created = waitForTask(store.createNote(u"A1"_s, inboxFolder, u"<div>Hi</div>"_s, std::nullopt));
        QVERIFY(created && created->created);
        const auto snapshot = waitForTask(store.snapshot());
        QCOMPARE(snapshot->notes.size(), 1);
        QCOMPARE(snapshot->folders[0].noteCount, 1);
        // Nothing has been exchanged with the cloud yet, so the new note counts as unconfirmed.
        QVERIFY(waitForTask(store.hasUnconfirmedChanges()).value());
    }

private:
    // Held as optionals so that init can rebuild them. The store is declared second and is
    // therefore destroyed before the directory it lives in.
    std::optional<QTemporaryDir> m_dir;
    std::optional<OperationsStore> m_store;
};

// The class is defined in a source file, so its generated moc code has to be included after it.
TALVOR_TEST_MAIN(LocalNotesOperationsTest)
#include "tst_localnotesoperations.moc"
