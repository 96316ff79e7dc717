/*
 * Runs whole sync passes between simulated computers that share one cloud folder on disk. A change
 * goes into one computer's store, reaches the cloud when that computer runs a pass, and reaches
 * another store when that one runs its own. Nothing syncs by itself, so the order of the passes in
 * a test decides which version is in the cloud first. Faults, sign-outs and records written
 * straight into the cloud bring about the failures. The expected results are read from the pass
 * result, the status text and the store.
 */
#include "core/Sha256.h"
#include "core/async/BlockingWait.h"
#include "notes/sync/NotesCloudRecord.h"
#include "notes/sync/NotesCloudSync.h"
#include "notes/sync/NotesTrashSync.h"
#include "platform/cloud/LocalCloudContainer.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

const QString containerIdentifier = u"iCloud.com.ostrelvandrik.Talvor"_s;
// Tests compare this with the start of the status text, or join the rest of the sentence to it, so
// it must match the wording of the sync code exactly.
const QString attention = u"Some cloud records need attention. Local data is safe; other changes continue to sync."_s;
const QString deferred = u"Changes are saved on this computer. Trash is awaiting sync; cloud deletions are deferred."_s;

// One computer: its notes store and its own connection to the shared container file.
class Computer {
public:
    // The notes and asset folders belong to this computer alone; cloudFolder is what two computers
    // share. With entitled set to false the object stands for a build without cloud rights.
    Computer(const QString &cloudFolder, test::FakeClock &clock, bool entitled = true)
        : notesFolder(m_folder.path() + u"/notes"_s), store(notesFolder, u"Notes"_s, clock)
    {
        LocalCloudContainerOptions options;
        options.identifier = containerIdentifier;
        options.dataFolder = cloudFolder;
        options.assetFolder = m_folder.path() + u"/assets"_s;
        options.clock = &clock;
        std::unique_ptr<LocalCloudContainer> opened = std::move(LocalCloudContainer::open(options)).value();
        // The plain pointer is taken before ownership moves on, so tests can sign out, add faults
        // or delete zones. It stays valid while sync holds the container.
        container = opened.get();
        // A lambda that captured the unique_ptr directly could not be copied. The shared_ptr
        // around it makes the lambda copyable and keeps the container alive even if no pass ever
        // asks for it.
        auto handOver = std::make_shared<std::unique_ptr<LocalCloudContainer>>(std::move(opened));
        sync.emplace(NotesCloudSync::Options{
            entitled,
            [handOver]() -> Result<std::unique_ptr<CloudContainer>, CloudError> {
                // Moves the container out, so it can be handed over once; a second call would
                // return a null pointer.
                return std::unique_ptr<CloudContainer>(std::move(*handOver));
            },
            std::nullopt, &clock});
    }

    // Blocks until the pass has ended and returns its failure to the caller. Tests that expect a
    // refusal use this one.
    Result<NotesCloudPassResult, NotesSyncFailure> pass() { return waitForTask(sync->sync(store)); }
    // For passes that must succeed. A failure ends the whole test program with the message the
    // user would see, so callers can use the result without checking it.
    NotesCloudPassResult passed()
    {
        auto result = pass();
        if (!result)
            qFatal("the pass failed: %s", qPrintable(cloudSyncErrorMessage(result.error())));
        return std::move(result).value();
    }

    QList<LocalNoteDocument> notes() { return waitForTask(store.allNotes()).value(); }
    QStringList bodies()
    {
        QStringList list;
        for (const LocalNoteDocument &note : notes())
            list.append(note.bodyHTML);
        // Sorted so that the lists of two computers can be compared whatever order their stores
        // return the notes in.
        list.sort();
        return list;
    }
    NotesEnvelope envelope() { return waitForTask(store.loadEnvelope()).value(); }
    void create(const QString &id, const QString &body)
    {
        if (!waitForTask(store.createNote(id, u"talvor-inbox"_s, body, std::nullopt)))
            qFatal("the note was not created");
    }
    // Reads the current revision first and passes it along, so the update is based on the state
    // just read and not on an older one.
    void edit(const QString &id, const QString &body)
    {
        const quint64 revision = waitForTask(store.note(id))->revision;
        if (!waitForTask(store.updateNote(id, body, revision)))
            qFatal("the note was not changed");
    }

private:
    // Declared ahead of the public members because notesFolder and store are initialised from its
    // path, and members are initialised in order of declaration. Destruction runs the other way,
    // so the directory is removed after sync and store are gone.
    QTemporaryDir m_folder;

public:
    const QString notesFolder;
    LocalNotesStore store;
    LocalCloudContainer *container = nullptr;
    std::optional<NotesCloudSync> sync;
};

// Writes a document record straight into the cloud, as another program would.
void putDocument(CloudContainer &container, const QString &name, const QByteArray &payload, const QString &fingerprint)
{
    // The asset refers to a file in this folder, so the folder has to last until modifyRecords has
    // returned. Name, payload and fingerprint are written as given, which lets a test store a
    // record whose parts do not agree.
    QTemporaryDir folder;
    const QString path = folder.path() + u"/document.json"_s;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(payload);
    file.close();
    CloudRecord record(NotesCloudRecord::documentRecordType.toString(),
                       CloudRecordID{name, NotesCloudRecord::zone(NotesCloudRecord::documentsZoneName)});
    record.setValue(NotesCloudRecord::payloadField.toString(), CloudAsset::fromFile(path));
    record.setValue(NotesCloudRecord::fingerprintField.toString(), fingerprint);
    // The record is built anew and not fetched first; with AllKeys it is written over one that is
    // already in the cloud, as happens with note-n below.
    auto saved =
        container.privateCloudDatabase().modifyRecords({record}, {}, CloudSavePolicy::AllKeys, true);
    // The call can succeed while a single record fails, so both are checked.
    QVERIFY(saved && saved->failedRecordSaves.isEmpty());
}

} // namespace

class NotesCloudSyncTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Gives each test an empty cloud and the same starting time.
    void init()
    {
        m_cloud.emplace();
        m_clock.set(Date(700'000'000));
    }
    // Runs after the test function has returned, when its Computer objects, which use this folder,
    // are already destroyed.
    void cleanup() { m_cloud.reset(); }

    void aSecondComputerReceivesEverythingAndANoChangePassDoesNothing()
    {
        Computer first(m_cloud->path(), m_clock);
        first.create(u"a"_s, u"<div>Alpha</div>"_s);
        first.create(u"b"_s, u"<div>Beta</div>"_s);
        QVERIFY(waitForTask(first.store.createFolder(u"Work"_s)));
        // The test creates one folder, "Work"; the other one counted below is in the store from
        // the start.
        const NotesCloudPassResult pushed = first.passed();
        // Two folders and two notes, each with its baseline.
        QCOMPARE(pushed.pushedCount, 4);
        QCOMPARE(pushed.statusText, std::nullopt);
        QVERIFY(!waitForTask(first.store.hasUnconfirmedChanges()).value());

        Computer second(m_cloud->path(), m_clock);
        const NotesCloudPassResult pulled = second.passed();
        QCOMPARE(pulled.conflictCopies, 0);
        // The second computer has the starting folder too, yet it pushes nothing and makes no
        // copies: what it pulls matches what it holds.
        QCOMPARE(pulled.pushedCount, 0);
        QCOMPARE(second.bodies(), first.bodies());
        QCOMPARE(second.envelope().folders.size(), 2);

        const NotesCloudPassResult idle = first.passed();
        QCOMPARE(idle.pushedCount, 0);
        QCOMPARE(idle.statusText, std::nullopt);
    }

    void editsOnTwoComputersKeepTheLosingVersionAsACopy()
    {
        Computer first(m_cloud->path(), m_clock);
        first.create(u"n"_s, u"<div>Plan</div>"_s);
        first.passed();
        Computer second(m_cloud->path(), m_clock);
        second.passed();

        // Both edits start from the version the two computers agreed on. The first computer syncs
        // first, so its text is already in the cloud when the second computer's pass meets it.
        first.edit(u"n"_s, u"<div>Plan from the first</div>"_s);
        second.edit(u"n"_s, u"<div>Plan from the second</div>"_s);
        first.passed();
        const NotesCloudPassResult merged = second.passed();
        QCOMPARE(merged.conflictCopies, 1);
        // The note keeps its identifier and takes the cloud's text; the second computer's own text
        // lives on as a new note, which makes two.
        QCOMPARE(waitForTask(second.store.note(u"n"_s))->bodyHTML, u"<div>Plan from the first</div>"_s);
        QCOMPARE(second.notes().size(), 2);
        // The copy travels in the same pass and reaches the first computer.
        first.passed();
        QCOMPARE(first.bodies(), second.bodies());
    }

    void aTrashedNoteAndItsRestoreReachTheOtherComputer()
    {
        Computer first(m_cloud->path(), m_clock);
        first.create(u"n"_s, u"<div>Keep me</div>"_s);
        first.passed();
        Computer second(m_cloud->path(), m_clock);
        second.passed();

        QVERIFY(waitForTask(first.store.trashNote(u"n"_s, m_clock.now())));
        first.passed();
        second.passed();
        QVERIFY(second.notes().isEmpty());
        // The trash list is optional in the envelope, so a missing list is read as an empty one.
        const QList<NoteTrashRecord> trash = second.envelope().trash.value_or(QList<NoteTrashRecord>());
        QCOMPARE(trash.size(), 1);
        QCOMPARE(trash.first().originalID, u"n"_s);

        // Restoring takes the identifier of the trash record, not that of the note, which is in
        // originalID.
        QVERIFY(waitForTask(second.store.restoreTrashedNote(trash.first().id, m_clock.now())));
        second.passed();
        first.passed();
        QCOMPARE(first.bodies(), QStringList{u"<div>Keep me</div>"_s});
        // The restore is told once the restored note is confirmed in the cloud.
        second.passed();
        first.passed();
        QVERIFY(first.envelope().trash->first().restored);
        QVERIFY(!waitForTask(first.store.hasUnconfirmedChanges()).value());
    }

    // Without an account the pass says that none is set up, and the notes stay as they are.
    void withoutAnAccountThePassSaysSoAndKeepsTheNotes()
    {
        Computer first(m_cloud->path(), m_clock);
        first.create(u"n"_s, u"<div>Here</div>"_s);
        // Signed out before any pass has run. The container exists already, because the lambda in
        // Computer holds it until sync asks for it.
        QVERIFY(first.container->signOut());
        auto failed = first.pass();
        QVERIFY(!failed);
        QCOMPARE(cloudSyncErrorMessage(failed.error()),
                 u"Not signed in to a sync server: set one up in Settings > Sync Server. Notes are kept on this computer."_s);
        QCOMPARE(first.bodies(), QStringList{u"<div>Here</div>"_s});
    }

    void aZoneRemovedAfterSyncStopsThePassAndChangesNothing()
    {
        Computer first(m_cloud->path(), m_clock);
        first.create(u"n"_s, u"<div>Here</div>"_s);
        first.passed();
        // The zone goes only after a complete pass. A first pass into an empty cloud succeeds in
        // the other tests, but here the next pass must fail and not fill the cloud again from
        // local notes.
        QVERIFY(first.container->privateCloudDatabase().deleteZone(
            NotesCloudRecord::zone(NotesCloudRecord::documentsZoneName)));
        auto failed = first.pass();
        QVERIFY(!failed);
        QCOMPARE(cloudSyncErrorMessage(failed.error()), errorDescription(NotesSyncError::CloudRecordsRemoved));
        QCOMPARE(first.bodies(), QStringList{u"<div>Here</div>"_s});
    }

    void anUnsoundCloudDocumentIsSetAsideUntilItIsMended()
    {
        Computer first(m_cloud->path(), m_clock);
        first.create(u"n"_s, u"<div>Mine</div>"_s);
        first.passed();
        // Takes the last sync record as the note; the store's own folder is among the records too.
        // The payload is written back under note-n, so it has to be that note's.
        const NotesSyncRecord sound = first.envelope().syncRecords().last();
        QByteArray broken = NotesCloudRecord::payload(sound);
        // Position 1 is just after the opening brace, so the text stays valid JSON and gains an
        // unknown key. The fingerprint written with it does not match either.
        broken.insert(1, "\"surprise\":1,");
        putDocument(*first.container, u"note-n"_s, broken, u"other"_s);

        const NotesCloudPassResult held = first.passed();
        QCOMPARE(held.statusText,
                 std::optional(attention + u" Unreadable cloud records are kept on this computer for checking: the "
                                           u"newest 20, up to 200 MB, for 30 days."_s));
        QVERIFY(first.envelope().cloudQuarantinedKeys->contains(u"note-n"_s));
        // The file is named after the SHA-256 of the exact bytes received, so the test can work
        // out its path from the broken payload.
        const QString kept = first.notesFolder + u"/CloudQuarantine/"_s + sha256Hex(broken) +
                             u".json"_s;
        QVERIFY(QFile::exists(kept));
        QCOMPARE(first.bodies(), QStringList{u"<div>Mine</div>"_s});

        // Writes the sound document under the same name. One pass is then enough to clear both the
        // status text and the quarantined key.
        putDocument(*first.container, u"note-n"_s, NotesCloudRecord::payload(sound), sound.fingerprint());
        const NotesCloudPassResult mended = first.passed();
        QCOMPARE(mended.statusText, std::nullopt);
        QVERIFY(!first.envelope().cloudQuarantinedKeys.value_or(QSet<QString>()).contains(u"note-n"_s));
    }

    // A document whose date the notes file cannot hold is set aside like any unsound one: it
    // must not stop every later pass.
    void aCloudDocumentWithADateBeyondTheFileIsSetAside_data()
    {
        QTest::addColumn<double>("createdAt");
        QTest::addColumn<double>("updatedAt");
        // Taken as seconds, 1e13 is about 317,000 years and -1e12 about 32,000 years back, far
        // beyond either limit. The other date in each row stays ordinary, so one field is tested
        // at a time.
        QTest::newRow("created after the year 9999") << 1e13 << 700'000'000.0;
        QTest::newRow("changed before the year 1") << 700'000'000.0 << -1e12;
    }
    void aCloudDocumentWithADateBeyondTheFileIsSetAside()
    {
        QFETCH(double, createdAt);
        QFETCH(double, updatedAt);
        Computer first(m_cloud->path(), m_clock);
        first.create(u"n"_s, u"<div>Mine</div>"_s);
        first.passed();
        NotesSyncRecord foreign = first.envelope().syncRecords().last();
        foreign.id = u"far"_s;
        foreign.createdAt = Date(createdAt);
        foreign.updatedAt = Date(updatedAt);
        // Key and fingerprint are computed after the changes, so they agree with the payload and
        // the date is what gets the record set aside.
        putDocument(*first.container, foreign.documentKey(), NotesCloudRecord::payload(foreign), foreign.fingerprint());

        // Gives the pass something to push, to show that a refused record does not hold up other
        // changes.
        first.edit(u"n"_s, u"<div>Mine, edited</div>"_s);
        const NotesCloudPassResult held = first.passed();
        QVERIFY(held.statusText && held.statusText->startsWith(attention));
        QCOMPARE(held.pushedCount, 1);
        QVERIFY(first.envelope().cloudQuarantinedKeys->contains(foreign.documentKey()));
        QCOMPARE(first.bodies(), QStringList{u"<div>Mine, edited</div>"_s});
    }

    void aSaveThatMeetsANewerCloudVersionWaitsAndTheOthersGoOn()
    {
        Computer first(m_cloud->path(), m_clock);
        first.create(u"a"_s, u"<div>A</div>"_s);
        first.create(u"b"_s, u"<div>B</div>"_s);
        // Makes the cloud refuse the save of note-a as already changed. It is spent in the first
        // pass, so the second one gets through.
        first.container->faults().add(
            CloudFault(CloudOperation::SaveRecord, CloudErrorCode::ServerRecordChanged, 1, u"note-a"_s));
        const NotesCloudPassResult pass = first.passed();
        // Three records are due: two notes and the starting folder. With note-a refused, two are
        // pushed and one is left for the next pass.
        QCOMPARE(pass.pushedCount, 2);
        QCOMPARE(pass.statusText,
                 std::optional(cloudSyncErrorMessage(CloudError::make(CloudErrorCode::ServerRecordChanged))));
        QVERIFY(waitForTask(first.store.hasUnconfirmedChanges()).value());
        QCOMPARE(first.passed().pushedCount, 1);
    }

    void aNoteTheCloudCannotTakeIsNamedAndTheOthersSync()
    {
        Computer first(m_cloud->path(), m_clock);
        first.create(u"small"_s, u"<div>Small</div>"_s);
        // Escaped for JSON, the body outgrows the largest payload the cloud side reads.
        first.create(u"huge"_s, u"<div>Big"_s + QString(12'600'000, u'"') + u"</div>"_s);
        // Each quotation mark takes two bytes in JSON, so 12,600,000 of them come to 25,200,000
        // bytes, over the 25,000,000 limit. The pass itself still succeeds and reports the note in
        // its status text.
        const NotesCloudPassResult pass = first.passed();
        QVERIFY(pass.statusText && pass.statusText->contains(u"isn't synced"_s));
        Computer second(m_cloud->path(), m_clock);
        second.passed();
        QCOMPARE(second.bodies(), QStringList{u"<div>Small</div>"_s});
    }

    void aTrashRecordDatedInTheFutureIsRefusedAndDeletionsWait()
    {
        Computer first(m_cloud->path(), m_clock);
        first.create(u"n"_s, u"<div>Soon</div>"_s);
        first.passed();
        Computer second(m_cloud->path(), m_clock);
        second.passed();
        // The first computer's clock runs a day ahead when it trashes the note.
        QVERIFY(waitForTask(first.store.trashNote(u"n"_s, m_clock.now().addingSeconds(86400))));
        first.passed();
        const NotesCloudPassResult refused = second.passed();
        QCOMPARE(refused.statusText, std::optional(deferred));
        // No date from the future is taken, and the note is not lost here.
        const QList<NoteTrashRecord> trash = second.envelope().trash.value_or(QList<NoteTrashRecord>());
        for (const NoteTrashRecord &record : trash)
            QVERIFY(record.deletedAt <= m_clock.now());
        // Either outcome keeps the text: the note is still listed, or its trash record holds the
        // document.
        QVERIFY(!second.notes().isEmpty() || (!trash.isEmpty() && trash.first().document));
    }

    void aDifferentAccountIsRefusedByTheStore()
    {
        Computer first(m_cloud->path(), m_clock);
        first.create(u"n"_s, u"<div>Mine</div>"_s);
        first.passed();
        // The earlier pass has tied the store to the first account. The refusal therefore comes as
        // a store error and not as a cloud error.
        QVERIFY(first.container->signIn(u"_someone-else"_s));
        auto refused = first.pass();
        QVERIFY(!refused);
        // Checked first because std::get throws when the variant holds another type.
        QVERIFY(std::holds_alternative<LocalNotesStoreError>(refused.error()));
        QCOMPARE(std::get<LocalNotesStoreError>(refused.error()).kind, LocalNotesStoreError::Kind::AccountChanged);
    }

    void aBuildWithoutCloudRightsTouchesNothing()
    {
        Computer first(m_cloud->path(), m_clock, false);
        auto refused = first.pass();
        QVERIFY(!refused);
        QCOMPARE(cloudSyncErrorMessage(refused.error()), errorDescription(NotesSyncError::UnavailableInThisBuild));
        // The refusal comes before any account is recorded, so the store is not tied to one.
        QVERIFY(!first.envelope().cloudAccount);
    }

private:
    std::optional<QTemporaryDir> m_cloud;
    // Shared by the computers of a test, so their notion of now is the same unless a test passes a
    // shifted date.
    test::FakeClock m_clock;
};

TALVOR_TEST_MAIN(NotesCloudSyncTest)
#include "tst_notescloudsync.moc"
