/*
 * Runs the WebDAV cloud container against real servers in a temporary folder, with several
 * Computer objects playing the machines of one user. Most tests let one computer write through its
 * database and another pull the changes with a token, then compare the two. Others put files or
 * folders straight on the server's disk, or send the traffic through a WebDavGate that can watch,
 * hold or answer requests, to force an order of events that chance would rarely give. Tests whose
 * server is missing or does not start are skipped. The temporary folder has to outlive the server
 * running in it.
 */
#include "platform/webdav/WebDavCloudContainer.h"
#include "platform/webdav/WebDavLayout.h"
#include "tests/platform/webdav/WebDavFixtures.h"
#include "tests/platform/webdav/WebDavGate.h"
#include "tests/support/FakeClock.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestMain.h"
#include "tests/support/WebDavServers.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>
#include <QWaitCondition>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/time.h>

#include <thread>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// Lets a server kind be a column of a QTest data table. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(talvor::test::WebDavServer::Kind)

namespace {

const QString noteType = u"TalvorDocumentV1"_s;

CloudRecord note(const QString &name, const QString &title)
{
    CloudRecord record(noteType, CloudRecordID{name, documents});
    record.setValue(u"title"_s, title);
    return record;
}

// Paths are relative to the folder and sorted, so tests can filter them by a part such as
// "/commits/" whatever order the directory is read in.
QStringList filesUnder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Every change of the zone after `since`, page by page; the token after the last page.
struct Pulled {
    // Keyed by record name, so keys() comes back sorted and expected lists have to be in sorted
    // order too.
    QMap<QString, CloudRecord> modified;
    QStringList deleted;
    CloudChangeToken token;
};

// Follows the pages until the server side reports no more. A failed fetch is logged and ends the
// pull with the pages read so far and a default token, so callers notice it by the records that
// are missing. A small page size forces a pull over several pages.
Pulled pull(CloudDatabase &database, const std::optional<CloudChangeToken> &since, int pageSize = 200)
{
    Pulled pulled;
    std::optional<CloudChangeToken> token = since;
    for (;;) {
        Result<CloudZoneChangesPage, CloudError> page = database.fetchZoneChanges(documents, token, std::nullopt, pageSize);
        if (!page) {
            qWarning("%s", qPrintable(page.error().detail));
            return pulled;
        }
        // Later pages win over earlier ones. A saved name leaves the deleted list and a deleted
        // name leaves the map, so a name ends up in one of the two. Within a page deletions are
        // applied last.
        for (const CloudRecord &record : page->changes.modifications) {
            pulled.modified.insert(record.recordID().recordName, record);
            pulled.deleted.removeAll(record.recordID().recordName);
        }
        for (const CloudRecordDeletion &deletion : page->changes.deletions) {
            pulled.modified.remove(deletion.recordID.recordName);
            pulled.deleted.append(deletion.recordID.recordName);
        }
        token = page->changeToken;
        if (!page->moreComing)
            break;
    }
    // The token is set here, because the loop is left by its break only after a page was read.
    pulled.token = *token;
    return pulled;
}

// Another computer's account file, put on the server's disk whole, as the server's own writes
// of a file appear.
bool placeAccountFile(const QString &container, const QString &user, const QTemporaryDir &scratch)
{
    // The file is written elsewhere first and then moved into place, so that a computer polling
    // the server does not meet half of it. QFile::rename does not replace an existing file: if
    // there already is an account file, the function returns false.
    QFile account(scratch.filePath(u"account.json"_s));
    if (!account.open(QIODevice::WriteOnly) ||
        account.write(R"({"format":"talvor.account","userRecordName":")" + user.toUtf8() + R"(","version":1})") < 0)
        return false;
    account.close();
    return account.rename(container + u"/account.json"_s);
}

// Dates a folder on the server's disk `seconds` back.
bool ageFolder(const QString &path, int seconds)
{
    // Sets both the access and the modification time. Making an entry inside a folder renews that
    // folder's modification time, so a folder has to be dated after its contents are made.
    const time_t when = time_t(QDateTime::currentSecsSinceEpoch() - seconds);
    const timeval times[2] = {{when, 0}, {when, 0}};
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

int accountWrites(const WebDavGate &gate)
{
    // Counts requests by method and path and not by their answer, so a PUT that the server refused
    // counts as well.
    int writes = 0;
    for (const WebDavGate::Exchange &exchange : gate.exchanges())
        writes += exchange.method == "PUT" && exchange.path.endsWith("/account.json");
    return writes;
}

} // namespace

class WebDavServersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void recordsTravelBothWays_data();
    void recordsTravelBothWays();
    void computersMakingTheAccountAtOnceAreOneUser_data();
    void computersMakingTheAccountAtOnceAreOneUser();
    void anAccountClaimedByAnotherComputerIsWaitedFor();
    void aClaimWithoutAnAccountFile_data();
    void aClaimWithoutAnAccountFile();
    void aTakeOverMadeFirstByAnotherComputerIsWaitedFor();
    void computersTakingOverOneStaleClaimWriteOneAccount_data();
    void computersTakingOverOneStaleClaimWriteOneAccount();
    void aClaimRefusedWith403_data();
    void aClaimRefusedWith403();
    void anUndatedClaimIsTakenOverOnceSeenLongEnough();
    void batchesWrittenAtOnceAllLand_data();
    void batchesWrittenAtOnceAllLand();
    void staleChangeTagsConflict();
    void snapshotsCoverPrunedCommits();
    void aTenThousandNoteAccountJoinsASecondComputer();
    void halfWrittenBatchIsNeverSeen();
    void writerKilledMidBatch_data();
    void writerKilledMidBatch();
    void serverThatGoesAwayAndComesBack();
    void serverIgnoringConditionalWritesGetsNothing();
    void certificateErrorsAreShownNotIgnored();
    void recordNamesNeverBecomePaths();

private:
    bool startServer(WebDavServer::Kind kind, WebDavServer::Transport transport = WebDavServer::Transport::Http);
    QString folderURL() const { return m_server->baseUrl() + u"Talvor"_s; }
    // The same place as seen from the server's disk, which lets tests plant or inspect files
    // without going through WebDAV.
    QString containerOnDisk() const { return m_server->documents() + u"/Talvor/"_s + containerIdentifier; }

    // Declared before the server, so it is destroyed after it.
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<WebDavServer> m_server;
};

void WebDavServersTest::init()
{
    // QTest calls this before each row of a data table, so every row starts with an empty server
    // folder.
    m_folder = std::make_unique<QTemporaryDir>();
}

void WebDavServersTest::cleanup()
{
    // The server has to stop before the folder it works in is removed.
    m_server.reset();
    m_folder.reset();
}

// Returns false both for a server that is not installed and for one that fails to start; in the
// second case its output is logged. Callers turn either into a skipped test.
bool WebDavServersTest::startServer(WebDavServer::Kind kind, WebDavServer::Transport transport)
{
    if (!WebDavServer::isInstalled(kind))
        return false;
    m_server = std::make_unique<WebDavServer>(kind, m_folder->path(), userName, password, transport);
    if (!m_server->start()) {
        qWarning("%s", m_server->output().constData());
        return false;
    }
    return true;
}

// This has to be a macro: QSKIP returns from the function it stands in, which must be the test
// itself and not a helper.
#define START_SERVER(kind)                                                                                        \
    if (!startServer(kind))                                                                                        \
    QSKIP(qPrintable(WebDavServer::name(kind) + u" is not installed or did not start"_s))

void WebDavServersTest::recordsTravelBothWays_data()
{
    // These rows also serve other tests, whose _data functions call this one.
    QTest::addColumn<WebDavServer::Kind>("kind");
    QTest::newRow("apache") << WebDavServer::Kind::Apache;
    QTest::newRow("lighttpd") << WebDavServer::Kind::Lighttpd;
}

void WebDavServersTest::recordsTravelBothWays()
{
    QFETCH(WebDavServer::Kind, kind);
    START_SERVER(kind);
    Computer laptop(folderURL());
    Computer desktop(folderURL());
    QVERIFY(laptop.container && desktop.container);

    // Both computers are the same user: the first one made the account, the other reads it.
    QCOMPARE(laptop.container->userRecordID()->recordName, desktop.container->userRecordID()->recordName);
    QCOMPARE(*desktop.container->accountStatus(), CloudAccountStatus::Available);

    QVERIFY(laptop.database().saveZone({documents}));
    QVERIFY(desktop.database().saveZone({documents})); // the same zone, not a second one
    QTemporaryDir files;
    CloudRecord withPayload = note(u"n1"_s, u"Shopping"_s);
    withPayload.setValue(u"payload"_s, CloudAsset::fromFile(writtenFile(files, u"p1"_s, "milk, eggs")));
    Result<CloudModifyRecordsResult, CloudError> first = laptop.database().modifyRecords(
        {withPayload, note(u"n2"_s, u"Plans"_s), note(u"n3"_s, u"Ideas"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    QVERIFY(first && !first->partialFailure());

    Result<CloudDatabaseChangesPage, CloudError> zones = desktop.database().fetchDatabaseChanges(std::nullopt);
    QVERIFY(zones);
    // Without a token the whole database is new, yet there must be one zone although both
    // computers saved it.
    QCOMPARE(zones->changes.modifications, QList<CloudZoneID>{documents});
    Pulled onDesktop = pull(desktop.database(), std::nullopt);
    QCOMPARE(onDesktop.modified.keys(), (QStringList{u"n1"_s, u"n2"_s, u"n3"_s}));
    QCOMPARE(fileBytes(onDesktop.modified[u"n1"_s].asset(u"payload"_s)->filePath()), QByteArray("milk, eggs"));
    // Writer and reader must hold the same change tag, or the reader's first edit of the record
    // would be taken for a conflict.
    QCOMPARE(onDesktop.modified[u"n1"_s].recordChangeTag(), first->savedRecords.first().recordChangeTag());
    // Taken before the edits below, so that this token marks the point after which the laptop has
    // to learn of them.
    const Pulled onLaptop = pull(laptop.database(), std::nullopt);

    // Both edit at the same moment: the laptop renames one note, the desktop deletes another
    // and adds a fourth.
    CloudRecord renamed = first->savedRecords.at(1);
    renamed.setValue(u"title"_s, u"Plans for May"_s);
    // The lambda works on local variables by reference, so it has to finish before the test
    // function returns.
    QFuture<Result<CloudModifyRecordsResult, CloudError>> laptopEdit = QtConcurrent::run([&] {
        return laptop.database().modifyRecords({renamed}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    });
    Result<CloudModifyRecordsResult, CloudError> desktopEdit = desktop.database().modifyRecords(
        {note(u"n4"_s, u"Books"_s)}, {CloudRecordID{u"n3"_s, documents}}, CloudSavePolicy::IfServerRecordUnchanged, true);
    // Waits before the checks that follow: a failing QVERIFY returns at once and would destroy
    // what the other thread still uses.
    laptopEdit.waitForFinished();
    QVERIFY(desktopEdit && !desktopEdit->partialFailure());
    QVERIFY(laptopEdit.result() && !laptopEdit.result()->partialFailure());

    // Each sees the other's edit, and a later fetch sees nothing new.
    const Pulled laptopAfter = pull(laptop.database(), onLaptop.token);
    QCOMPARE(laptopAfter.deleted, QStringList{u"n3"_s});
    QVERIFY(laptopAfter.modified.contains(u"n4"_s));
    const Pulled desktopAfter = pull(desktop.database(), onDesktop.token);
    QCOMPARE(desktopAfter.modified.value(u"n2"_s).string(u"title"_s).value(), u"Plans for May"_s);
    QVERIFY(pull(desktop.database(), desktopAfter.token).modified.isEmpty());
    Result<CloudDatabaseChangesPage, CloudError> again = desktop.database().fetchDatabaseChanges(zones->changeToken);
    QVERIFY(again);
    // Edits to records count as a change of their zone, so the zone is reported again against the
    // older token. Asking with the new token must then report nothing.
    QCOMPARE(again->changes.modifications, QList<CloudZoneID>{documents});
    Result<CloudDatabaseChangesPage, CloudError> quiet = desktop.database().fetchDatabaseChanges(again->changeToken);
    QVERIFY(quiet && quiet->changes.isEmpty());

    // A deleted zone is a database change for the other computer; its old tokens expire.
    QVERIFY(laptop.database().deleteZone(documents));
    Result<CloudDatabaseChangesPage, CloudError> deleted = desktop.database().fetchDatabaseChanges(quiet->changeToken);
    QVERIFY(deleted);
    QCOMPARE(deleted->changes.deletions.size(), 1);
    QCOMPARE(desktop.database().fetchZone(documents).error().code, CloudErrorCode::ZoneNotFound);
    QVERIFY(desktop.database().saveZone({documents}));
    // The zone exists again under the same name, but its history is a new one. A token from the
    // deleted zone must be refused, or the desktop would keep records that are gone.
    QCOMPARE(desktop.database().fetchZoneChanges(documents, desktopAfter.token, std::nullopt, 10).error().code,
             CloudErrorCode::ChangeTokenExpired);
}

void WebDavServersTest::batchesWrittenAtOnceAllLand_data()
{
    recordsTravelBothWays_data();
}

void WebDavServersTest::batchesWrittenAtOnceAllLand()
{
    QFETCH(WebDavServer::Kind, kind);
    START_SERVER(kind);
    WebDavDatabaseOptions options;
    // The interval lies far above the 24 commits written here, so no commit is pruned and the
    // files can be counted at the end.
    options.snapshotInterval = 1000;
    // When both computers go for the same commit number, one of them has to try again. The other
    // writes 12 batches at most, so 64 attempts leave plenty of room.
    options.commitAttempts = 64;
    Computer laptop(folderURL(), options);
    Computer desktop(folderURL(), options);
    QVERIFY(laptop.database().saveZone({documents}));
    constexpr int batches = 12;
    // Returns how many batches failed instead of checking here, because the QTest macros would
    // return from the lambda and not from the test. The prefix keeps the record names of the two
    // computers apart, so no change tag can conflict.
    const auto write = [](Computer &computer, const QString &prefix) {
        int failed = 0;
        for (int batch = 0; batch < batches; ++batch) {
            QList<CloudRecord> records;
            for (int i = 0; i < 3; ++i)
                records.append(note(u"%1-%2-%3"_s.arg(prefix).arg(batch).arg(i), prefix));
            Result<CloudModifyRecordsResult, CloudError> result =
                computer.database().modifyRecords(records, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
            if (!result || result->partialFailure())
                ++failed;
        }
        return failed;
    };
    QFuture<int> laptopWrites = QtConcurrent::run([&] { return write(laptop, u"laptop"_s); });
    // One writer runs on the test's own thread while the other is in the pool, so the two compete
    // for commit numbers.
    const int desktopFailed = write(desktop, u"desktop"_s);
    QCOMPARE(laptopWrites.result(), 0);
    QCOMPARE(desktopFailed, 0);

    // No batch overwrote another: a third computer finds every record, one commit per batch.
    Computer third(folderURL());
    // Two writers with 12 batches of 3 records make 72. At 7 a page that takes at least eleven
    // pages, so the joins between pages are tested too.
    QCOMPARE(pull(third.database(), std::nullopt, 7).modified.size(), 2 * batches * 3);
    const QStringList commits = filesUnder(m_server->documents()).filter(u"/commits/"_s);
    QCOMPARE(commits.size(), 2 * batches);
}

void WebDavServersTest::staleChangeTagsConflict()
{
    START_SERVER(WebDavServer::Kind::Apache);
    Computer laptop(folderURL());
    Computer desktop(folderURL());
    QVERIFY(laptop.database().saveZone({documents}));
    Result<CloudModifyRecordsResult, CloudError> saved = laptop.database().modifyRecords(
        {note(u"n1"_s, u"one"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    QVERIFY(saved);
    // Read before the laptop's edit below, so the change tag in this copy is out of date by the
    // time the desktop saves.
    const CloudRecord seenByDesktop = desktop.database().fetchRecord({u"n1"_s, documents}, std::nullopt).value();
    CloudRecord laptopEdit = saved->savedRecords.first();
    laptopEdit.setValue(u"title"_s, u"laptop"_s);
    QVERIFY(laptop.database().modifyRecords({laptopEdit}, {}, CloudSavePolicy::IfServerRecordUnchanged, true));

    CloudRecord desktopEdit = seenByDesktop;
    desktopEdit.setValue(u"title"_s, u"desktop"_s);
    Result<CloudModifyRecordsResult, CloudError> stale = desktop.database().modifyRecords(
        {desktopEdit, note(u"n2"_s, u"innocent"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    QVERIFY(stale);
    // One conflict fails the whole batch. "n1" reports the conflict itself, while "n2", which had
    // none, reports that its batch failed.
    QCOMPARE(stale->failedRecordSaves.size(), 2);
    const CloudError *conflict = stale->partialFailure()->itemError({u"n1"_s, documents});
    QCOMPARE(conflict->code, CloudErrorCode::ServerRecordChanged);
    // The conflict brings the server's record along, so the caller can merge without another
    // fetch.
    QCOMPARE(conflict->serverRecord->string(u"title"_s).value(), u"laptop"_s);
    QCOMPARE(stale->partialFailure()->itemError({u"n2"_s, documents})->code, CloudErrorCode::BatchRequestFailed);
    // Asked from the other computer, to show that nothing of the refused batch reached the server.
    QCOMPARE(laptop.database().fetchRecord({u"n2"_s, documents}, std::nullopt).error().code, CloudErrorCode::UnknownItem);

    // Saved over the server's record, the edit goes through; a delete of a gone record succeeds.
    CloudRecord merged = *conflict->serverRecord;
    merged.setValue(u"title"_s, u"both"_s);
    Result<CloudModifyRecordsResult, CloudError> resolved = desktop.database().modifyRecords(
        {merged}, {CloudRecordID{u"never-there"_s, documents}}, CloudSavePolicy::IfServerRecordUnchanged, true);
    QVERIFY(resolved && !resolved->partialFailure());
    QCOMPARE(laptop.database().fetchRecord({u"n1"_s, documents}, std::nullopt)->string(u"title"_s).value(), u"both"_s);
}

void WebDavServersTest::snapshotsCoverPrunedCommits()
{
    START_SERVER(WebDavServer::Kind::Apache);
    WebDavDatabaseOptions options;
    options.snapshotInterval = 3;
    Computer laptop(folderURL(), options);
    Computer desktop(folderURL(), options);
    QVERIFY(laptop.database().saveZone({documents}));
    QVERIFY(laptop.database().modifyRecords({note(u"n0"_s, u"first"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, true));
    // This token stands right after the first commit, which the later ones will cause to be
    // pruned.
    const Pulled early = pull(desktop.database(), std::nullopt);
    for (int i = 1; i < 10; ++i) {
        // The sixth commit of ten also deletes "n0". The deletion has to outlive the pruning
        // inside a snapshot, as a tombstone.
        const QList<CloudRecordID> deletions = i == 5 ? QList<CloudRecordID>{{u"n0"_s, documents}} : QList<CloudRecordID>{};
        QVERIFY(laptop.database().modifyRecords({note(u"n%1"_s.arg(i), u"more"_s)}, deletions,
                                                CloudSavePolicy::IfServerRecordUnchanged, true));
    }
    const QStringList files = filesUnder(m_server->documents());
    // Ten commits were written, so fewer than seven files means that some were removed. The file
    // list is printed if the check fails.
    QVERIFY2(files.filter(u"/commits/"_s).size() < 7, qPrintable(files.join(u' ')));
    QVERIFY(!files.filter(u"/snapshots/"_s).isEmpty());

    // A computer that read before the pruning still learns of the deletion ...
    const Pulled later = pull(desktop.database(), early.token);
    QCOMPARE(later.deleted, QStringList{u"n0"_s});
    // The records "n1" to "n9", whether they arrive by snapshot or by commit.
    QCOMPARE(later.modified.size(), 9);
    // ... and a new one reads a snapshot and the commits after it.
    Computer joining(folderURL(), options);
    // Pages of 4 split the nine records, so paging through a snapshot is covered as well.
    const Pulled all = pull(joining.database(), std::nullopt, 4);
    QCOMPARE(all.modified.size(), 9);
    QVERIFY(!all.modified.contains(u"n0"_s));
}

void WebDavServersTest::aTenThousandNoteAccountJoinsASecondComputer()
{
    START_SERVER(WebDavServer::Kind::Apache);
    WebDavDatabaseOptions options;
    options.snapshotInterval = 8;
    Computer laptop(folderURL(), options);
    QVERIFY(laptop.database().saveZone({documents}));
    // 25 batches of 400 make the 10,000 notes. Names run on across batches: batch 24 with i = 399
    // gives note-9999, the record looked up at the end.
    for (int batch = 0; batch < 25; ++batch) {
        QList<CloudRecord> records;
        for (int i = 0; i < 400; ++i)
            records.append(note(u"note-%1"_s.arg(batch * 400 + i), u"fingerprint %1"_s.arg(i)));
        Result<CloudModifyRecordsResult, CloudError> sent =
            laptop.database().modifyRecords(records, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
        QVERIFY(sent && !sent->partialFailure());
    }
    // The history kept is the two newest snapshots and the commits after the older one.
    QVERIFY(filesUnder(m_server->documents()).filter(u"/commits/"_s).size() <= 2 * options.snapshotInterval);

    Computer joining(folderURL(), options);
    const Pulled all = pull(joining.database(), std::nullopt);
    QCOMPARE(all.modified.size(), 10000);
    QCOMPARE(all.modified.value(u"note-9999"_s).string(u"title"_s).value(), u"fingerprint 399"_s);
    // What it joined with is a token that the next change follows.
    QVERIFY(laptop.database().modifyRecords({note(u"note-10000"_s, u"more"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, true));
    // Just the one new note may come back. A token that lost its place would bring all 10,000
    // again.
    QCOMPARE(pull(joining.database(), all.token).modified.keys(), QStringList{u"note-10000"_s});
}

void WebDavServersTest::halfWrittenBatchIsNeverSeen()
{
    START_SERVER(WebDavServer::Kind::Apache);
    // Starts at the real time, because the server dates its files by the real clock. Ages worked
    // out from those dates then begin near zero.
    FakeClock clock(Date::fromDateTime(QDateTime::currentDateTimeUtc()));
    WebDavDatabaseOptions options;
    options.commitAttempts = 2;
    Computer laptop(folderURL(), options, &clock);
    Computer desktop(folderURL(), options, &clock);
    QVERIFY(laptop.database().saveZone({documents}));
    QVERIFY(laptop.database().modifyRecords({note(u"n1"_s, u"one"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, true));
    const Pulled before = pull(desktop.database(), std::nullopt);

    // A writer killed in the middle of a batch leaves its assets and a commit cut short, as a
    // server that writes files in place keeps them.
    WebDavCommit killed;
    // The number that follows the one commit made above, so a writer looking for the next free
    // number runs into it.
    killed.number = 2;
    killed.id = u"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"_s;
    for (int i = 0; i < 50; ++i)
        killed.saves.append({u"half-%1"_s.arg(i), noteType, {{u"title"_s, u"x"_s}}});
    // Commit files lie one folder deep, as commits/number/commit.json. Going up twice from the
    // first one found gives the commits folder, without spelling out the path the container uses.
    const QString commits =
        QFileInfo(QFileInfo(m_server->documents() + u'/' + filesUnder(m_server->documents()).filter(u"/commits/"_s).first()).path()).path();
    QVERIFY(QDir(commits).mkdir(WebDavLayout::numberedFolder(2)));
    QFile cut(commits + u'/' + WebDavLayout::numberedFolder(2) + u"/commit.json"_s);
    QVERIFY(cut.open(QIODevice::WriteOnly));
    // Half of the encoded bytes cannot be decoded as a commit. That is what marks the file as
    // unfinished.
    cut.write(killed.encoded().left(killed.encoded().size() / 2));
    cut.close();

    // The other computer sees nothing of it, and writes wait while it may still be written.
    const Pulled during = pull(desktop.database(), before.token);
    QVERIFY(during.modified.isEmpty());
    Result<CloudModifyRecordsResult, CloudError> waiting = desktop.database().modifyRecords(
        {note(u"n2"_s, u"two"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    QVERIFY(waiting);
    // The unfinished commit may still be completed by its writer, so its number can be neither
    // skipped nor reused yet. The write fails as busy instead.
    QCOMPARE(waiting->partialFailure()->itemError({u"n2"_s, documents})->code, CloudErrorCode::ZoneBusy);
    QVERIFY(waiting->partialFailure()->isRetryable() || waiting->failedRecordSaves.first().error.isRetryable());

    // Once it is old, its number is void: the batch never appears and writing goes on after it.
    clock.advance(3600);
    Result<CloudModifyRecordsResult, CloudError> later = desktop.database().modifyRecords(
        {note(u"n2"_s, u"two"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    QVERIFY(later && !later->partialFailure());
    const Pulled after = pull(laptop.database(), before.token);
    // The pull starts from the token before the cut commit and has to get past it. None of the
    // "half-" records may show up.
    QCOMPARE(after.modified.keys(), QStringList{u"n2"_s});
}

void WebDavServersTest::writerKilledMidBatch_data()
{
    recordsTravelBothWays_data();
}

void WebDavServersTest::writerKilledMidBatch()
{
    QFETCH(WebDavServer::Kind, kind);
    START_SERVER(kind);
    QTemporaryDir writerAssets;
    QProcess writer;
    // The writer is a process of its own, since killing it gives it no chance to clean up, as in a
    // crash.
    writer.start(QStringLiteral(WEBDAV_BATCH_WRITER), {folderURL(), userName, password, writerAssets.path()});
    QVERIFY(writer.waitForStarted());
    QByteArray printed;
    // The writer prints a line for each batch it has finished. Two lines show that it is in full
    // swing; a wait of 20 seconds without output ends the loop, and the check below then fails.
    while (printed.count('\n') < 2 && writer.waitForReadyRead(20000))
        printed += writer.readAllStandardOutput();
    QVERIFY2(printed.count('\n') >= 2, writer.readAllStandardError().constData());
    // Somewhere inside a later batch: its assets or its commit on the way.
    QThread::msleep(QRandomGenerator::global()->bounded(5, 60));
    writer.kill();
    writer.waitForFinished();
    // Lines printed just before the kill are still in the pipe. Missing them would make the count
    // of finished batches too low.
    printed += writer.readAllStandardOutput();
    // Trimming drops the last line break, which would otherwise count as one more, empty line: two
    // printed lines give 2.
    const int finished = printed.trimmed().split('\n').size();

    Computer reader(folderURL());
    const Pulled seen = pull(reader.database(), std::nullopt);
    QMap<QString, int> perBatch;
    for (const CloudRecord &record : seen.modified) {
        const QString name = record.recordID().recordName;
        // The batch is the part of the record name before the first dash.
        ++perBatch[name.section(u'-', 0, 0)];
        const QByteArray bytes = fileBytes(record.asset(u"payload"_s)->filePath());
        // A payload is 262144 bytes followed by the record's own name. Checking the end and the
        // size shows that the asset is complete and belongs to this record.
        QVERIFY2(bytes.endsWith(name.toUtf8()) && bytes.size() == 256 * 1024 + name.size(), qPrintable(name));
    }
    for (auto batch = perBatch.cbegin(); batch != perBatch.cend(); ++batch)
        QVERIFY2(batch.value() == 10, qPrintable(u"batch %1 has %2 records"_s.arg(batch.key()).arg(batch.value())));
    // A batch that was reported as finished must be there. One more is allowed, because the writer
    // can be killed after its commit landed and before it printed the line.
    QVERIFY(perBatch.size() >= finished);
    QVERIFY(perBatch.size() <= finished + 1);
    // The other computer goes on writing after it.
    Result<CloudModifyRecordsResult, CloudError> after = reader.database().modifyRecords(
        {note(u"after"_s, u"x"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    QVERIFY(after && !after->partialFailure());
}

void WebDavServersTest::serverThatGoesAwayAndComesBack()
{
    START_SERVER(WebDavServer::Kind::Apache);
    Computer laptop(folderURL(), {}, nullptr, std::nullopt, 3000);
    QVERIFY(laptop.database().saveZone({documents}));
    // The pull gives a token from before the outage, and that token must still work after it.
    const Pulled before = pull(laptop.database(), std::nullopt);

    m_server->stop();
    Result<CloudModifyRecordsResult, CloudError> offline = laptop.database().modifyRecords(
        {note(u"n1"_s, u"one"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    QVERIFY(!offline);
    // The failure is of the whole call and not of single records, and it can be retried: the
    // caller should keep its changes and send them later.
    QCOMPARE(offline.error().code, CloudErrorCode::NetworkUnavailable);
    QVERIFY(offline.error().isRetryable());
    Result<CloudZoneChangesPage, CloudError> fetch = laptop.database().fetchZoneChanges(documents, before.token, std::nullopt, 10);
    QVERIFY(!fetch && fetch.error().isRetryable());

    // The laptop keeps the address it was made with, so the restarted server has to answer at the
    // same one.
    QVERIFY(m_server->start());
    Result<CloudModifyRecordsResult, CloudError> online = laptop.database().modifyRecords(
        {note(u"n1"_s, u"one"_s)}, {}, CloudSavePolicy::IfServerRecordUnchanged, true);
    QVERIFY(online && !online->partialFailure());
    QCOMPARE(pull(laptop.database(), before.token).modified.keys(), QStringList{u"n1"_s});

    // The server goes away in the middle of a batch with its attachments: afterwards the
    // batch is on the server whole or not at all, and sending it again settles it.
    QTemporaryDir files;
    QList<CloudRecord> batch;
    for (int i = 0; i < 300; ++i) {
        CloudRecord record = note(u"big-%1"_s.arg(i), u"x"_s);
        // The number at the end makes each payload different, so each is an asset of its own.
        // Together they come to about 19 MB, enough for the stop below to fall into the transfer.
        record.setValue(u"payload"_s, CloudAsset::fromFile(writtenFile(files, u"p%1"_s.arg(i), QByteArray(64 * 1024, 'a') + QByteArray::number(i))));
        batch.append(record);
    }
    QFuture<Result<CloudModifyRecordsResult, CloudError>> sending = QtConcurrent::run(
        [&] { return laptop.database().modifyRecords(batch, {}, CloudSavePolicy::AllKeys, true); });
    QThread::msleep(QRandomGenerator::global()->bounded(5, 80));
    m_server->stop();
    // The result is left unchecked, because either outcome is right here. Waiting for it keeps the
    // first attempt from running on against the restarted server.
    sending.waitForFinished();
    QVERIFY(m_server->start());
    Computer desktop(folderURL());
    const qsizetype seen = pull(desktop.database(), std::nullopt).modified.size();
    // One record is "n1" from before; 301 is that one and the whole batch of 300. Any number
    // between means a torn batch.
    QVERIFY2(seen == 1 || seen == 301, qPrintable(QString::number(seen)));
    Result<CloudModifyRecordsResult, CloudError> again =
        laptop.database().modifyRecords(batch, {}, CloudSavePolicy::AllKeys, true);
    QVERIFY(again && !again->partialFailure());
    // Still 301 if the first attempt had landed: the second one replaces the records instead of
    // adding to them.
    QCOMPARE(pull(desktop.database(), std::nullopt).modified.size(), 301);
}

void WebDavServersTest::computersMakingTheAccountAtOnceAreOneUser_data()
{
    QTest::addColumn<WebDavServer::Kind>("kind");
    QTest::newRow("apache") << WebDavServer::Kind::Apache;
    QTest::newRow("lighttpd") << WebDavServer::Kind::Lighttpd;
}

// Computers that find the folder empty at the same moment all end as the user of the one
// account file: Apache lets two create-only writes of it pass at once.
void WebDavServersTest::computersMakingTheAccountAtOnceAreOneUser()
{
    QFETCH(WebDavServer::Kind, kind);
    START_SERVER(kind);
    // The race is a matter of timing, so it is run 25 times, each in a folder of its own: Talvor0,
    // Talvor1 and so on. A folder used before would already have its account.
    for (int round = 0; round < 25; ++round) {
        const QString folder = folderURL() + QString::number(round);
        std::vector<std::unique_ptr<Computer>> computers;
        for (int i = 0; i < 8; ++i)
            computers.push_back(std::make_unique<Computer>(folder));
        QList<QFuture<Result<CloudRecordID, CloudError>>> asked;
        // Each task refers to an element of the vector, which must not change while they run.
        for (const std::unique_ptr<Computer> &computer : computers)
            asked.append(QtConcurrent::run([&computer] { return computer->container->userRecordID(); }));
        // Collects every answer before the first check. A failing check returns and destroys the
        // computers, which no task may be using by then.
        QList<Result<CloudRecordID, CloudError>> answers;
        for (QFuture<Result<CloudRecordID, CloudError>> &answer : asked)
            answers.append(answer.result());
        QSet<QString> users;
        for (const Result<CloudRecordID, CloudError> &user : answers) {
            QVERIFY2(user, qPrintable(user ? QString() : user.error().detail));
            users.insert(user->recordName);
        }
        QCOMPARE(users.size(), 1);
        // A computer that comes later reads the account file, so this compares what the others
        // answered with what was really kept.
        QCOMPARE(Computer(folder).container->userRecordID()->recordName, *users.begin());
    }
}

// Another computer claimed the writing of the account file: this one waits for the file and
// takes its user.
void WebDavServersTest::anAccountClaimedByAnotherComputerIsWaitedFor()
{
    START_SERVER(WebDavServer::Kind::Apache);
    const QString container = m_server->documents() + u"/Talvor/"_s + containerIdentifier;
    // The claim is a folder made this moment, so it counts as young and must be waited for.
    QVERIFY(QDir().mkpath(container + u"/account-claim"_s));
    Computer desktop(folderURL());
    QFuture<Result<CloudRecordID, CloudError>> asked =
        QtConcurrent::run([&desktop] { return desktop.container->userRecordID(); });
    QThread::msleep(300);
    // Without the claim the call would have made its own account; still running after 300
    // milliseconds, it is waiting for the file.
    QVERIFY(!asked.isFinished());
    const QString user = u"_0123456789abcdef0123456789abcdef"_s;
    QVERIFY(placeAccountFile(container, user, *m_folder));
    const Result<CloudRecordID, CloudError> answer = asked.result();
    QVERIFY2(answer, qPrintable(answer ? QString() : answer.error().detail));
    QCOMPARE(answer->recordName, user);
    // The claim is its maker's to take away.
    QVERIFY(QFileInfo(container + u"/account-claim"_s).isDir());
}

void WebDavServersTest::aClaimWithoutAnAccountFile_data()
{
    QTest::addColumn<int>("claimAgeSeconds");
    // The age of a take-over inside the claim; none below zero.
    QTest::addColumn<int>("takeOverAgeSeconds");
    QTest::addColumn<bool>("takenOver");
    // A minute beyond the limit, so that small differences between clocks cannot tip the result.
    const int stale = int(WebDavCloudContainer::staleClaimSeconds + 60);
    // Its computer may still write the file: this one tries again later, and leaves the claim.
    QTest::newRow("young") << 0 << -1 << false;
    // Its computer stopped before writing the file: this one takes the claim over.
    QTest::newRow("stale") << stale << -1 << true;
    // Another computer took the stale claim over a moment ago and may still write the file.
    QTest::newRow("stale, taken over since") << stale << 0 << false;
    // ... or stopped too.
    QTest::newRow("stale, and so is its take-over") << stale << stale << true;
}

void WebDavServersTest::aClaimWithoutAnAccountFile()
{
    QFETCH(int, claimAgeSeconds);
    QFETCH(int, takeOverAgeSeconds);
    QFETCH(bool, takenOver);
    START_SERVER(WebDavServer::Kind::Apache);
    const QString claim = containerOnDisk() + u"/account-claim"_s;
    // A take-over is a numbered folder inside the claim. The first one has number 1.
    const QString takeOver = claim + u'/' + WebDavLayout::numberedFolder(1);
    QVERIFY(QDir().mkpath(takeOverAgeSeconds < 0 ? claim : takeOver));
    if (takeOverAgeSeconds >= 0)
        QVERIFY(ageFolder(takeOver, takeOverAgeSeconds));
    // Dated last, because making the folder inside it has just set the claim's own date to now.
    QVERIFY(ageFolder(claim, claimAgeSeconds));
    Computer desktop(folderURL());
    const Result<CloudRecordID, CloudError> answer = desktop.container->userRecordID();
    if (!takenOver) {
        QVERIFY(!answer);
        // Giving up for now must look temporary to the caller. The claim has to stay and no
        // account file may appear, since the claim's maker may still finish.
        QCOMPARE(answer.error().code, CloudErrorCode::ServiceUnavailable);
        QVERIFY(answer.error().isRetryable());
        QVERIFY(QFileInfo(claim).isDir());
        QVERIFY(!QFile::exists(containerOnDisk() + u"/account.json"_s));
    } else {
        QVERIFY2(answer, qPrintable(answer ? QString() : answer.error().detail));
        // A second computer has to get the same user, which shows that the answer was written to
        // the server and not just made up locally.
        QCOMPARE(Computer(folderURL()).container->userRecordID()->recordName, answer->recordName);
        QVERIFY(!QFileInfo::exists(claim));
    }
}

// The stale claim this computer is about to take over is taken over by another computer
// first: this one waits for that computer's file and writes none.
void WebDavServersTest::aTakeOverMadeFirstByAnotherComputerIsWaitedFor()
{
    START_SERVER(WebDavServer::Kind::Apache);
    const QString claim = containerOnDisk() + u"/account-claim"_s;
    QVERIFY(QDir().mkpath(claim));
    QVERIFY(ageFolder(claim, int(WebDavCloudContainer::staleClaimSeconds + 60)));
    const QString user = u"_0123456789abcdef0123456789abcdef"_s;
    std::thread other;
    // The hook sees a request before the server does. Returning nothing lets it through unchanged;
    // returning an answer would keep it from the server.
    WebDavGate gate(m_server->port(), [&](const WebDavGate::Request &request) -> std::optional<WebDavGate::Answer> {
        // The thread doubles as a marker: once it is joinable the other computer has acted, and a
        // repeated request does not start it again.
        if (request.method == "MKCOL" && request.path.endsWith("/account-claim/" + WebDavLayout::numberedFolder(1).toUtf8() + '/') &&
            !other.joinable()) {
            // Made on disk while the desktop's own request is held in the gate. When that request
            // reaches the server the folder is already there, so the desktop has lost.
            QDir().mkdir(claim + u'/' + WebDavLayout::numberedFolder(1));
            other = std::thread([this, user] {
                // The file follows a second after the take-over, so the desktop really has to wait
                // for it.
                QThread::msleep(1000);
                placeAccountFile(containerOnDisk(), user, *m_folder);
            });
        }
        return std::nullopt;
    });
    QVERIFY(gate.isListening());
    Computer desktop(gate.baseUrl() + u"Talvor"_s);
    const Result<CloudRecordID, CloudError> answer = desktop.container->userRecordID();
    // Joins before any check, because a failing check returns and destroying a thread that was not
    // joined ends the whole program.
    if (other.joinable())
        other.join();
    QVERIFY2(answer, qPrintable(answer ? QString() : answer.error().detail));
    QCOMPARE(answer->recordName, user);
    // The right user alone would not prove enough: a write by the desktop that the server refused
    // would also be wrong, and it is counted here.
    QCOMPARE(accountWrites(gate), 0);
    // The claim is its taker's to take away.
    QVERIFY(QFileInfo(claim).isDir());
}

void WebDavServersTest::computersTakingOverOneStaleClaimWriteOneAccount_data()
{
    recordsTravelBothWays_data();
}

// Two computers waiting for the same stale claim judge it stale from the same listing; the
// second acts on it only after the first took it over and is writing the file.
void WebDavServersTest::computersTakingOverOneStaleClaimWriteOneAccount()
{
    QFETCH(WebDavServer::Kind, kind);
    START_SERVER(kind);
    QVERIFY(QDir().mkpath(containerOnDisk() + u"/account-claim"_s));
    QVERIFY(ageFolder(containerOnDisk() + u"/account-claim"_s, int(WebDavCloudContainer::staleClaimSeconds + 60)));
    // The hooks run while the gate serves several connections, so this mutex guards the two values
    // they share. Waiting on the condition releases it, which lets the other request get in.
    QMutex mutex;
    QWaitCondition changed;
    int listings = 0;
    bool writing = false;
    // Reports that the account file is being written as soon as the PUT reaches the gate, before
    // the server has it.
    const auto before = [&](const WebDavGate::Request &request) -> std::optional<WebDavGate::Answer> {
        if (request.method == "PUT" && request.path.endsWith("/account.json")) {
            QMutexLocker lock(&mutex);
            writing = true;
            changed.wakeAll();
        }
        return std::nullopt;
    };
    const auto after = [&](const WebDavGate::Request &request, WebDavGate::Answer &) {
        // Listings of a folder are the PROPFIND requests with depth 1; other requests pass without
        // being counted or held.
        if (request.method != "PROPFIND" || request.headers.value("depth") != "1")
            return;
        QMutexLocker lock(&mutex);
        const int listing = ++listings;
        changed.wakeAll();
        // One deadline for the whole wait. If the expected order does not come about, the answers
        // go out after 8 seconds and the test can fail instead of hanging.
        const QDeadlineTimer deadline(8000);
        // The first listing is held until the server has answered the second. Both computers then
        // have a listing from before either take-over.
        while (listing == 1 && listings < 2 && changed.wait(&mutex, deadline)) {
        }
        // The second listing is held until the first computer writes the account file, so its
        // reader acts on a claim that has been taken over since.
        while (listing == 2 && !writing && changed.wait(&mutex, deadline)) {
        }
    };
    WebDavGate gate(m_server->port(), before, after);
    QVERIFY(gate.isListening());
    Computer laptop(gate.baseUrl() + u"Talvor"_s);
    Computer desktop(gate.baseUrl() + u"Talvor"_s);
    QFuture<Result<CloudRecordID, CloudError>> laptopAsked =
        QtConcurrent::run([&laptop] { return laptop.container->userRecordID(); });
    const Result<CloudRecordID, CloudError> desktopUser = desktop.container->userRecordID();
    const Result<CloudRecordID, CloudError> laptopUser = laptopAsked.result();
    QVERIFY2(laptopUser, qPrintable(laptopUser ? QString() : laptopUser.error().detail));
    QVERIFY2(desktopUser, qPrintable(desktopUser ? QString() : desktopUser.error().detail));
    QCOMPARE(laptopUser->recordName, desktopUser->recordName);
    // With fewer listings the order above was not forced, and the result would prove nothing.
    QVERIFY(listings >= 2);
    // Equal users could also come from one write overwriting another. Counting the requests shows
    // that just one computer tried.
    QCOMPARE(accountWrites(gate), 1);
    QCOMPARE(Computer(folderURL()).container->userRecordID()->recordName, laptopUser->recordName);
    QVERIFY(!QFileInfo::exists(containerOnDisk() + u"/account-claim"_s));
}

void WebDavServersTest::aClaimRefusedWith403_data()
{
    QTest::addColumn<int>("refusals");
    // Apache's answer to the loser of two claims made at once, whose winner then went before
    // writing the file: the claim is free again.
    QTest::newRow("lost a race, the claim gone since") << 1;
    // The server refuses this user the folder: that is said once a second try shows it.
    QTest::newRow("no right to make folders") << 1000;
}

void WebDavServersTest::aClaimRefusedWith403()
{
    QFETCH(int, refusals);
    START_SERVER(WebDavServer::Kind::Apache);
    // Raised in the gate's hook and read by the test, hence atomic.
    std::atomic<int> refused = 0;
    WebDavGate gate(m_server->port(), [&](const WebDavGate::Request &request) -> std::optional<WebDavGate::Answer> {
        // The slash at the end matches the claim folder itself and not a take-over folder inside
        // it.
        if (request.method == "MKCOL" && request.path.endsWith("/account-claim/") && refused < refusals) {
            ++refused;
            // The gate answers in place of the server, so the claim folder is not made by a
            // refused request.
            return WebDavGate::Answer{403, {}};
        }
        return std::nullopt;
    });
    QVERIFY(gate.isListening());
    Computer desktop(gate.baseUrl() + u"Talvor"_s);
    const Result<CloudRecordID, CloudError> answer = desktop.container->userRecordID();
    if (refusals == 1) {
        // The second request reaches the server and makes the claim. From there the account is
        // made as usual, and the claim is gone at the end.
        QVERIFY2(answer, qPrintable(answer ? QString() : answer.error().detail));
        QCOMPARE(Computer(folderURL()).container->userRecordID()->recordName, answer->recordName);
        QVERIFY(!QFileInfo::exists(containerOnDisk() + u"/account-claim"_s));
    } else {
        QVERIFY(!answer);
        QCOMPARE(answer.error().code, CloudErrorCode::NotAuthenticated);
        QVERIFY2(answer.error().detail.contains(u"HTTP 403"_s), qPrintable(answer.error().detail));
        // Up to 1000 refusals were on offer. Two show that the computer tried once more and then
        // gave up, instead of asking on and on.
        QCOMPARE(refused.load(), 2);
        QCOMPARE(accountWrites(gate), 0);
    }
}

// A server that gives its folders no date: a claim left by a computer that stopped is taken
// over once this computer has seen it for as long as it would judge a dated one stale.
void WebDavServersTest::anUndatedClaimIsTakenOverOnceSeenLongEnough()
{
    START_SERVER(WebDavServer::Kind::Apache);
    QVERIFY(QDir().mkpath(containerOnDisk() + u"/account-claim"_s));
    // The first hook is left empty, so requests pass as they are; the second changes answers on
    // their way back.
    WebDavGate gate(m_server->port(), {}, [](const WebDavGate::Request &request, WebDavGate::Answer &answer) {
        // Matches the element with or without a namespace prefix, since servers choose prefixes
        // freely. It is static so that the pattern is compiled once and not for each answer.
        static const QRegularExpression date(u"<([A-Za-z0-9]+:)?getlastmodified[^>]*>[^<]*</([A-Za-z0-9]+:)?getlastmodified>"_s);
        if (request.method == "PROPFIND")
            answer.body = QString::fromUtf8(answer.body).remove(date).toUtf8();
    });
    QVERIFY(gate.isListening());
    // However far the wall clock is ahead, an undated claim is young when first seen.
    FakeClock wall(Date::fromDateTime(QDateTime::currentDateTimeUtc().addDays(1)));
    // A second clock, used for how long the claim has been in sight. Its starting value does not
    // matter, because only the time passed since the first look counts.
    FakeClock seen(Date(1000));
    Computer desktop(gate.baseUrl() + u"Talvor"_s, {}, &wall, std::nullopt, 10000, &seen);
    const Result<CloudRecordID, CloudError> waiting = desktop.container->userRecordID();
    QVERIFY(!waiting);
    QCOMPARE(waiting.error().code, CloudErrorCode::ServiceUnavailable);
    QVERIFY(QFileInfo(containerOnDisk() + u"/account-claim"_s).isDir());

    // One second more than the limit. The wall clock stays where it is, so the take-over can come
    // from nothing but this clock.
    seen.advance(double(WebDavCloudContainer::staleClaimSeconds) + 1);
    // It has to be the same computer that asks again: a new one would see the claim for the first
    // time and start counting from zero.
    const Result<CloudRecordID, CloudError> taken = desktop.container->userRecordID();
    QVERIFY2(taken, qPrintable(taken ? QString() : taken.error().detail));
    QCOMPARE(Computer(folderURL()).container->userRecordID()->recordName, taken->recordName);
    QVERIFY(!QFileInfo::exists(containerOnDisk() + u"/account-claim"_s));
    QCOMPARE(accountWrites(gate), 1);
}

void WebDavServersTest::serverIgnoringConditionalWritesGetsNothing()
{
    // This server answers create-only writes as if they had been honoured, so two computers could
    // overwrite each other's commits. The container has to find that out before it stores a zone.
    START_SERVER(WebDavServer::Kind::Rclone);
    Computer laptop(folderURL());
    Result<CloudRecordZone, CloudError> zone = laptop.database().saveZone({documents});
    QVERIFY(!zone);
    QCOMPARE(zone.error().code, CloudErrorCode::ServiceUnavailable);
    QVERIFY(zone.error().isRetryable());
    // The message must name the cause, because the error code alone would read like a server that
    // is briefly away.
    QVERIFY2(zone.error().detail.contains(u"conditional writes"_s), qPrintable(zone.error().detail));
    // Nothing but the probe's folder and the account was written.
    QVERIFY(filesUnder(m_server->documents()).filter(u"zone.json"_s).isEmpty());
}

void WebDavServersTest::certificateErrorsAreShownNotIgnored()
{
    // Does not use START_SERVER, which knows only the default transport.
    if (!startServer(WebDavServer::Kind::Apache, WebDavServer::Transport::Https))
        QSKIP("apache2 with mod_ssl is not installed or did not start");
    Computer untrusting(folderURL());
    Result<CloudRecordID, CloudError> refused = untrusting.container->userRecordID();
    QVERIFY(!refused);
    QCOMPARE(refused.error().code, CloudErrorCode::NetworkFailure);
    // The prefix tells a certificate problem from other network failures, which matters to the
    // person who reads the message.
    QVERIFY2(refused.error().detail.startsWith(u"TLS: "_s), qPrintable(refused.error().detail));

    // The same server and address, with a TLS configuration that accepts its certificate. This
    // shows that the refusal above came from the certificate alone.
    Computer trusting(folderURL(), {}, nullptr, LoopbackHttpServer::clientConfiguration());
    Result<CloudRecordID, CloudError> trusted = trusting.container->userRecordID();
    QVERIFY2(trusted, qPrintable(trusted ? QString() : trusted.error().detail));
}

void WebDavServersTest::recordNamesNeverBecomePaths()
{
    START_SERVER(WebDavServer::Kind::Apache);
    Computer laptop(folderURL());
    QVERIFY(laptop.database().saveZone({documents}));
    // Names that would do harm as paths: climbing out of the folder, adding a level, dots a server
    // might decode, and characters with a meaning in the layer's own escapes.
    const QStringList names{u"../../../escape"_s, u"a/b"_s, u"%2e%2e"_s, u"con ~ name"_s};
    QList<CloudRecord> records;
    for (const QString &name : names)
        records.append(note(name, name));
    QVERIFY(laptop.database().modifyRecords(records, {}, CloudSavePolicy::IfServerRecordUnchanged, true));
    Computer desktop(folderURL());
    QStringList sorted = names;
    // The pulled names come from a map and are therefore sorted, so the expected ones are sorted
    // as well.
    sorted.sort();
    QCOMPARE(pull(desktop.database(), std::nullopt).modified.keys(), sorted);
    // Only the layer's own names are on the server, all inside the account's folder.
    for (const QString &file : filesUnder(m_server->documents()))
        QVERIFY2(!file.contains(u"escape"_s) && !file.contains(u' '), qPrintable(file));
}

TALVOR_TEST_MAIN(WebDavServersTest)
#include "tst_webdavservers.moc"
