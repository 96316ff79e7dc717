/*
 * Runs the link store against real files in a temporary folder and checks its return values, its
 * snapshot, its reported issue and what is on disk. A fixture bundles folder, clock and store, and
 * a recording journal stands between a change and its write, so tests can follow a change from
 * journal entry through backup and file to commit or abort. Inode comparisons tell a skipped write
 * from one that stored the same content again. The last test drives the asynchronous wrapper,
 * while the others call the core directly.
 */
#include "core/UuidText.h"
#include "links/storage/RecoverableJSONFile.h"
#include "links/store/LinkStore.h"
#include "links/store/LinkStoreCore.h"
#include "tests/links/store/LinkFixtures.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QCoro/QCoroTask>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using Type = LinkObjectType;
using Snapshot = LinkStoreCore::Snapshot;

namespace {

// This is only a prefix, and the rows that expect it append the detail. The unreadable message
// below is compared whole.
const QString newer = u"The local file uses a newer unsupported format and was left untouched: "_s;
const QString unreadable = u"The local file is unreadable. A quarantine copy was created; no empty replacement was written."_s;

// A store over a file in a temporary folder, with a clock of the test's own.
struct Files {
    QTemporaryDir root;
    // Members initialise in declaration order: the path needs the folder, the backup path needs
    // the path, and the store needs both path and clock. Reordering them would hand the store
    // unconstructed values.
    QString path = root.filePath(u"object-links.json"_s);
    QString backup = RecoverableJSONFile::backupPath(path);
    FakeClock clock{Date(760'000'000)};
    LinkStoreCore store{path, clock};

    // Writes past the store, so no backup appears and a store that has already loaded learns
    // nothing of it.
    void place(const QByteArray &bytes) { QVERIFY(writeFileDurably(path, bytes).hasValue()); }
    // Reads the file afresh instead of asking the store, so a change held only in memory cannot
    // pass. The file must decode, since the result is unwrapped without a check. The clock is
    // passed because a link without a creation time takes the current one.
    LinksData onDisk() const { return LinksDocument::decode(bytesOf(path), clock).value(); }
    QStringList entries() const
    {
        // Hidden entries are listed too, so a leftover temporary file would show up in a
        // comparison. Sorting by name keeps the expected list stable.
        return QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
};

// A journal hook that records its calls and the fate of its tickets.
struct RecordingJournal {
    QList<std::pair<LinksData, LinksData>> calls;
    int commits = 0;
    int aborts = 0;
    // While set, the hook hands out no ticket, so neither commits nor aborts can move.
    std::optional<LinkStoreCore::JournalRefusal> refusal;
    std::function<void()> onCommit;

    LinkStoreCore::PlanningJournal hook()
    {
        // The lambda holds a pointer to this recorder, which therefore has to outlive any change
        // made through the store it is installed in.
        return [this](const LinksData &before, const LinksData &after)
                   -> Result<JournalTicket, LinkStoreCore::JournalRefusal> {
            // Recorded before the refusal check, so a refused change still counts as a call. Tests
            // use the count to tell a refusal by the journal from one that happened before the
            // journal was asked.
            calls.append({before, after});
            if (refusal)
                return Failure{*refusal};
            return JournalTicket{[this] {
                                     ++commits;
                                     if (onCommit)
                                         onCommit();
                                 },
                                 [this] { ++aborts; }};
        };
    }
};

const ObjectLink noteOfTask = makeLink(u"B-LINK"_s, Type::Reminder, u"task-1"_s, Type::Note, u"note-1"_s,
                                       {{u"title"_s, u"Agenda"_s}, {u"folderID"_s, u"folder-1"_s}});
// Joins the same two objects as the link above, but with source and target swapped and an id of
// its own. Merging must keep the two apart, while removal takes them together.
const ObjectLink taskOfNote = makeLink(u"A-LINK"_s, Type::Note, u"note-1"_s, Type::Reminder, u"task-1"_s);
const ObjectLink eventOfTask = makeLink(u"C-LINK"_s, Type::Reminder, u"task-1"_s, Type::Event, u"tvevent1:e30="_s,
                                        {{u"title"_s, u"Review"_s}});
const ObjectLink listOfProject = makeLink(u"D-LINK"_s, Type::Project, u"project-1"_s, Type::ReminderList, u"list-1"_s);

// The result has a version and one link but no transcript list, so tests using it also cover a
// document in which that member is absent.
QByteArray documentWith(const QJsonObject &link)
{
    return QJsonDocument(QJsonObject{{u"version"_s, 1}, {u"links"_s, QJsonArray{link}}}).toJson(QJsonDocument::Compact);
}

QJsonObject plainLink()
{
    return LinksDocument::toJson(noteOfTask);
}

// An undefined value removes the key, which lets a data row express a missing field as well as a
// wrong one. The object is taken by value, so the caller's link stays intact for the next row.
QJsonObject with(QJsonObject object, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

} // namespace

// The refusing-journal test carries this type in a data column, and column values travel through
// Qt's meta-type system.
Q_DECLARE_METATYPE(std::optional<talvor::LocalStoreIssue>)

class LinkStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstAddCreatesDocumentAndBackup()
    {
        Files files;
        QVERIFY(files.store.loadIfNeeded());
        QVERIFY(!files.store.storageIssue());
        // Loading a missing file is allowed, raises no issue and creates nothing. The file appears
        // with the first change.
        QVERIFY(files.entries().isEmpty());

        QVERIFY(files.store.add(noteOfTask));

        QCOMPARE(files.entries(), (QStringList{u"object-links.json"_s, u"object-links.json.backup"_s}));
        QCOMPARE(files.onDisk(), (LinksData{1, {noteOfTask}, {}}));
        // The very first write already leaves a backup equal to the new file, not to some earlier
        // state.
        QCOMPARE(bytesOf(files.backup), bytesOf(files.path));
        QCOMPARE(modeOf(files.path), mode_t(0600));
        // Every field is written, empty ones too.
        const QJsonObject stored = QJsonDocument::fromJson(bytesOf(files.path)).object();
        QCOMPARE(stored.value(u"transcriptNoteIDs"_s), QJsonValue(QJsonArray()));
        const QJsonObject link = stored.value(u"links"_s).toArray().first().toObject();
        // A JSON object returns its keys in sorted order, so the expected names are alphabetical
        // and not in the order of the struct's fields.
        QCOMPARE(link.keys(), (QStringList{u"createdAt"_s, u"id"_s, u"metadata"_s, u"sourceID"_s, u"sourceType"_s,
                                            u"targetID"_s, u"targetType"_s}));
    }

    // An empty message marks a document that must load. Otherwise the row names the exact issue
    // text, and the expected link count is 0 because nothing of a refused document reaches the
    // snapshot.
    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("links");

        const QJsonObject link = plainLink();
        // Leaves the version out and accepts any JSON value, so a row can also put something other
        // than a list under the links key.
        const auto links = [](const QJsonValue &value) {
            return QJsonDocument(QJsonObject{{u"links"_s, value}}).toJson(QJsonDocument::Compact);
        };
        const QString unknown = newer + u"unknown link object type"_s;

        QTest::newRow("version 1") << documentWith(link) << QString() << 1;
        QTest::newRow("no version") << links(QJsonArray{link}) << QString() << 1;
        QTest::newRow("version 1.0") << QByteArray(R"({"version":1.0})") << QString() << 0;
        QTest::newRow("empty object") << QByteArray("{}") << QString() << 0;
        // Null counts as missing for the version, the ids, the metadata, the time and the
        // transcript list. The two types are given real values because a link without a type is
        // refused, as a row below shows.
        QTest::newRow("null members read as absent")
            << QByteArray(R"({"version":null,"links":[{"id":null,"sourceType":"note","targetType":"reminder",)"
                          R"("sourceID":null,"metadata":null,"createdAt":null}],"transcriptNoteIDs":null})")
            << QString() << 1;
        QTest::newRow("version 2") << QByteArray(R"({"version":2,"links":[]})")
                                   << newer + u"unsupported object-links format version 2"_s << 0;
        // Any whole version other than 1 tried here gets the unsupported-format message, even one
        // lower than 1. A version that is not a whole number makes the document unreadable
        // instead.
        QTest::newRow("version 0") << QByteArray(R"({"version":0})")
                                   << newer + u"unsupported object-links format version 0"_s << 0;
        QTest::newRow("unknown source type") << documentWith(with(link, u"sourceType"_s, u"calendar"_s)) << unknown << 0;
        QTest::newRow("source type in another case") << documentWith(with(link, u"sourceType"_s, u"Note"_s)) << unknown
                                                     << 0;
        QTest::newRow("missing target type") << documentWith(with(link, u"targetType"_s, QJsonValue::Undefined))
                                             << unknown << 0;
        // A type of the wrong JSON kind is reported as an unknown type, unlike a numeric
        // identifier, which makes the document unreadable.
        QTest::newRow("numeric source type") << documentWith(with(link, u"sourceType"_s, 3)) << unknown << 0;
        QTest::newRow("fractional version") << QByteArray(R"({"version":1.5})") << unreadable << 0;
        QTest::newRow("version as text") << QByteArray(R"({"version":"1"})") << unreadable << 0;
        QTest::newRow("numeric identifier") << documentWith(with(link, u"sourceID"_s, 5)) << unreadable << 0;
        QTest::newRow("numeric metadata value")
            << documentWith(with(link, u"metadata"_s, QJsonObject{{u"title"_s, 1}})) << unreadable << 0;
        QTest::newRow("creation time as text") << documentWith(with(link, u"createdAt"_s, u"yesterday"_s)) << unreadable
                                               << 0;
        QTest::newRow("links not a list") << links(link) << unreadable << 0;
        QTest::newRow("link not an object") << links(QJsonArray{u"link"_s}) << unreadable << 0;
        QTest::newRow("numeric transcript identifier") << QByteArray(R"({"transcriptNoteIDs":[7]})") << unreadable << 0;
        QTest::newRow("list at the top") << QByteArray("[]") << unreadable << 0;
        // Compact output ends in "version":1} because keys are sorted, so dropping three bytes
        // removes :1} and leaves an object that is never closed.
        QTest::newRow("truncated") << documentWith(link).chopped(3) << unreadable << 0;
    }

    void readingRules()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        QFETCH(int, links);

        Files files;
        files.place(document);

        const bool allowed = files.store.loadIfNeeded();

        // Checked before the early return, so both accepted and refused documents have their link
        // count verified.
        QCOMPARE(files.store.snapshot().links.size(), links);
        QCOMPARE(allowed, message.isEmpty());
        QCOMPARE(files.store.storageIssue().has_value(), !message.isEmpty());
        if (message.isEmpty())
            return;
        QCOMPARE(files.store.storageIssue()->message, message);
        QVERIFY(files.store.storageIssue()->blocksWrites);

        // A refused file is never touched again in this run.
        const ino_t inode = inodeOf(files.path);
        QVERIFY(!files.store.add(eventOfTask));
        QVERIFY(!files.store.removeLink(noteOfTask.id));
        QVERIFY(!files.store.removeLinks(Type::Reminder, u"task-1"_s));
        QVERIFY(!files.store.addTranscriptNoteID(u"note-9"_s));
        // The expected content is empty, just like the snapshot of a refused file. The call
        // therefore fails because writes are blocked and not because the content differs.
        QVERIFY(!files.store.replaceIfUnchanged({}, 1, Snapshot{{eventOfTask}, {}}));
        QCOMPARE(bytesOf(files.path), document);
        // Equal bytes alone would not reveal a rewrite with the same content, so the inode is
        // compared as well.
        QCOMPARE(inodeOf(files.path), inode);
        QVERIFY(!QFileInfo::exists(files.backup));
    }

    void documentWithoutVersionIsWrittenBackAsVersionOne()
    {
        Files files;
        files.place(R"({"links":[],"transcriptNoteIDs":["note-1","note-1"]})");

        // Asking for the snapshot is enough to load the file, with no earlier loadIfNeeded call.
        // The repeated id is reduced to one, and the later write stores the reduced list.
        QCOMPARE(files.store.snapshot().transcriptNoteIDs, QStringList{u"note-1"_s});
        QVERIFY(files.store.add(noteOfTask));

        const QJsonObject stored = QJsonDocument::fromJson(bytesOf(files.path)).object();
        QCOMPARE(stored.value(u"version"_s), QJsonValue(1));
        QCOMPARE(stored.value(u"transcriptNoteIDs"_s), QJsonValue(QJsonArray{u"note-1"_s}));
    }

    void missingFieldsTakeDefaults()
    {
        Files files;
        files.place(R"({"links":[{"sourceType":"reminder","targetType":"note"}]})");

        const ObjectLink first = files.store.snapshot().links.value(0);
        // The generated id is random, so only its form can be checked. The missing time is
        // predictable because it comes from the test clock.
        QVERIFY(isUuidText(first.id));
        QCOMPARE(first.sourceID, u""_s);
        QCOMPARE(first.targetID, u""_s);
        QCOMPARE(first.createdAt, files.clock.now());
        QVERIFY(first.metadata.isEmpty());

        // The defaults are written back at the load: a later load reads the same link, and a
        // journal entry of a change interrupted by a kill still matches what the next run reads.
        QCOMPARE(files.onDisk().links, QList<ObjectLink>{first});
        RecordingJournal journal;
        files.store.setPlanningJournal(journal.hook());
        journal.onCommit = [] {};
        // Moving the clock makes a second defaulting visible: had the load not stored its
        // defaults, the new store would give the link another id and a time one hour later.
        files.clock.advance(3600);
        LinkStoreCore again(files.path, files.clock);
        QCOMPARE(again.snapshot().links, QList<ObjectLink>{first});
        QVERIFY(files.store.add(noteOfTask));
        // The before state passed to the journal has to equal what a freshly started store reads
        // from the same file.
        QCOMPARE(journal.calls.first().first.links, again.snapshot().links);
    }

    // A load writes only when it had link fields to fill in. This document lacks its transcript
    // list, and that alone does not cause a rewrite.
    void linksAsWrittenAreNotRewrittenAtLoad()
    {
        Files files;
        files.place(documentWith(plainLink()));
        const ino_t inode = inodeOf(files.path);
        QVERIFY(files.store.loadIfNeeded());
        QCOMPARE(inodeOf(files.path), inode);
        QVERIFY(!QFileInfo::exists(files.backup));
    }

    // Two links match when the types and ids of both ends agree, whatever their own ids. The
    // existing link keeps its id, creation time and place in the list, and takes only metadata
    // from the new one. An empty incoming value does not erase a stored one: title becomes "Agenda
    // v2", extra is added, and folderID stays "folder-1" although "" was passed.
    void addMergesMetadataIntoLinkWithSameEnds()
    {
        Files files;
        QVERIFY(files.store.add(noteOfTask));
        QVERIFY(files.store.add(eventOfTask));
        ObjectLink again = makeLink(u"NEW-ID"_s, Type::Reminder, u"task-1"_s, Type::Note, u"note-1"_s,
                                    {{u"title"_s, u"Agenda v2"_s}, {u"folderID"_s, u""_s}, {u"extra"_s, u"x"_s}},
                                    Date(800'000'000));

        const ino_t inode = inodeOf(files.path);
        QVERIFY(files.store.add(again));

        ObjectLink merged = noteOfTask;
        merged.metadata = {{u"title"_s, u"Agenda v2"_s}, {u"folderID"_s, u"folder-1"_s}, {u"extra"_s, u"x"_s}};
        QCOMPARE(files.store.snapshot().links, (QList<ObjectLink>{merged, eventOfTask}));
        QCOMPARE(files.onDisk().links, (QList<ObjectLink>{merged, eventOfTask}));
        QVERIFY(inodeOf(files.path) != inode);

        // Nothing new to merge still writes.
        const ino_t mergedInode = inodeOf(files.path);
        // The call succeeds with a new inode and still two links: an add always goes to disk,
        // unlike a transcript id that is already known.
        QVERIFY(files.store.add(merged));
        QVERIFY(inodeOf(files.path) != mergedInode);
        QCOMPARE(files.store.snapshot().links.size(), 2);
    }

    // Direction is part of a link's identity when adding, so the reversed pair becomes a second
    // entry instead of merging.
    void addInOppositeDirectionAppends()
    {
        Files files;
        QVERIFY(files.store.add(noteOfTask));
        QVERIFY(files.store.add(taskOfNote));
        QCOMPARE(files.onDisk().links, (QList<ObjectLink>{noteOfTask, taskOfNote}));
    }

    // The id only selects the pair of ends. Removing A-LINK therefore also takes B-LINK, which
    // joins the same ends the other way round, while C-LINK stays because it shares only the task.
    void removeLinkRemovesBothDirections()
    {
        Files files;
        for (const ObjectLink &link : {noteOfTask, eventOfTask, taskOfNote})
            QVERIFY(files.store.add(link));

        QVERIFY(files.store.removeLink(taskOfNote.id));
        QCOMPARE(files.onDisk().links, QList<ObjectLink>{eventOfTask});

        RecordingJournal journal;
        files.store.setPlanningJournal(journal.hook());
        const ino_t inode = inodeOf(files.path);
        // An unknown id counts as success but stops before the journal and the file. Removal by
        // object, tested next, behaves differently.
        QVERIFY(files.store.removeLink(u"UNKNOWN"_s));
        QCOMPARE(inodeOf(files.path), inode);
        QVERIFY(journal.calls.isEmpty());
    }

    // An object matches at either end: D-LINK has the project as its source and E-LINK as its
    // target, so one call removes both. The repeated call finds nothing, yet still passes through
    // the journal and writes, which gives two calls and two commits.
    void removeLinksTouchingWritesEvenWithoutMatch()
    {
        Files files;
        const ObjectLink projectOfList = makeLink(u"E-LINK"_s, Type::ReminderList, u"list-1"_s, Type::Project,
                                                  u"project-1"_s);
        for (const ObjectLink &link : {listOfProject, noteOfTask, projectOfList})
            QVERIFY(files.store.add(link));
        RecordingJournal journal;
        files.store.setPlanningJournal(journal.hook());

        QVERIFY(files.store.removeLinks(Type::Project, u"project-1"_s));
        QCOMPARE(files.onDisk().links, QList<ObjectLink>{noteOfTask});

        const ino_t inode = inodeOf(files.path);
        QVERIFY(files.store.removeLinks(Type::Project, u"project-1"_s));
        QVERIFY(inodeOf(files.path) != inode);
        QCOMPARE(journal.calls.size(), 2);
        QCOMPARE(journal.commits, 2);
    }

    // Both cases return true, since the wanted state already holds, and leave the file as it was.
    void addTranscriptNoteIDSkipsEmptyAndKnown()
    {
        Files files;
        QVERIFY(files.store.addTranscriptNoteID(u"note-1"_s));
        QCOMPARE(files.onDisk().transcriptNoteIDs, QStringList{u"note-1"_s});

        const ino_t inode = inodeOf(files.path);
        QVERIFY(files.store.addTranscriptNoteID(u""_s));
        QVERIFY(files.store.addTranscriptNoteID(u"note-1"_s));
        QCOMPARE(inodeOf(files.path), inode);
    }

    void journalSeesChangeBeforeItsWriteAndCommitsAfter()
    {
        Files files;
        QVERIFY(files.store.addTranscriptNoteID(u"note-b"_s));
        QVERIFY(files.store.addTranscriptNoteID(u"note-a"_s));
        RecordingJournal journal;
        // The callback compares both disk and memory, so a commit that ran before either was
        // updated would fail here. Were it never called, its checks would be skipped silently,
        // which is why the commit count is verified further down.
        journal.onCommit = [&] {
            // The commit runs once the change is on disk and in memory.
            QCOMPARE(files.onDisk().links, QList<ObjectLink>{noteOfTask});
            QCOMPARE(files.store.snapshot().links, QList<ObjectLink>{noteOfTask});
        };
        files.store.setPlanningJournal(journal.hook());

        QVERIFY(files.store.add(noteOfTask));

        QCOMPARE(journal.calls.size(), 1);
        const auto &[before, after] = journal.calls.first();
        QCOMPARE(before, (LinksData{1, {}, {u"note-a"_s, u"note-b"_s}}));
        QCOMPARE(after.links, QList<ObjectLink>{noteOfTask});
        // Compared as a set, so the order of the ids after the change does not matter to this
        // test.
        QCOMPARE(QSet<QString>(after.transcriptNoteIDs.begin(), after.transcriptNoteIDs.end()),
                 (QSet<QString>{u"note-a"_s, u"note-b"_s}));
        QCOMPARE(journal.commits, 1);
        QCOMPARE(journal.aborts, 0);
    }

    // A refusal with text alone becomes a non-blocking issue with a prefix and no path. A refusal
    // that brings its own issue has that issue passed on unchanged, including its path and its
    // blocking flag.
    void refusingJournalStopsTheChange_data()
    {
        QTest::addColumn<std::optional<LocalStoreIssue>>("journalIssue");
        QTest::addColumn<LocalStoreIssue>("expected");

        QTest::newRow("plain refusal") << std::optional<LocalStoreIssue>()
                                       << LocalStoreIssue{u"Cannot save object links: journal busy"_s, std::nullopt, false};
        const LocalStoreIssue blocking{u"The local file changed or became unreadable before saving. It was not overwritten."_s,
                                       u"/journal"_s, true};
        QTest::newRow("journal file refused") << std::optional(blocking) << blocking;
    }

    void refusingJournalStopsTheChange()
    {
        QFETCH(std::optional<LocalStoreIssue>, journalIssue);
        QFETCH(LocalStoreIssue, expected);

        Files files;
        QVERIFY(files.store.add(noteOfTask));
        const QByteArray before = bytesOf(files.path);
        RecordingJournal journal;
        journal.refusal = LinkStoreCore::JournalRefusal{u"journal busy"_s, journalIssue};
        files.store.setPlanningJournal(journal.hook());

        QVERIFY(!files.store.add(eventOfTask));

        QCOMPARE(files.store.storageIssue(), std::optional(expected));
        QCOMPARE(bytesOf(files.path), before);
        QCOMPARE(files.store.snapshot().links, QList<ObjectLink>{noteOfTask});

        journal.refusal.reset();
        QCOMPARE(files.store.add(eventOfTask), !expected.blocksWrites);
        // After the plain refusal the retry reaches the journal again, making two calls. After the
        // blocking one the store refuses before asking the journal, so the count stays at 1.
        QCOMPARE(journal.calls.size(), expected.blocksWrites ? 1 : 2);
    }

    // The two rows fail at different points: a failed backup leaves the store open for a retry,
    // while a file changed by someone else blocks further writes.
    void failedWriteAbortsJournalEntry_data()
    {
        QTest::addColumn<bool>("changedOnDisk");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("blocksWrites");

        QTest::newRow("backup cannot be written") << false << u"Cannot update the local backup: "_s << false;
        QTest::newRow("file changed on disk")
            << true << u"The local file changed or became unreadable before saving. It was not overwritten."_s << true;
    }

    void failedWriteAbortsJournalEntry()
    {
        QFETCH(bool, changedOnDisk);
        QFETCH(QString, message);
        QFETCH(bool, blocksWrites);

        Files files;
        QVERIFY(files.store.add(noteOfTask));
        RecordingJournal journal;
        files.store.setPlanningJournal(journal.hook());
        if (changedOnDisk) {
            // Replaces the file behind the loaded store with incomplete JSON, so the content no
            // longer matches what the store last wrote.
            files.place("{\"links\":");
        } else {
            // A folder with a child takes the backup's place, and a file cannot be written over
            // it.
            QVERIFY(QFile::remove(files.backup));
            QVERIFY(QDir().mkpath(files.backup + u"/in-the-way"_s));
        }
        // Taken after the disturbance, so in the changed-file row the later comparison proves that
        // the foreign bytes were kept.
        const QByteArray before = bytesOf(files.path);

        QVERIFY(!files.store.add(eventOfTask));

        QCOMPARE(journal.calls.size(), 1);
        // The journal entry is opened before the write is tried, so a failed write has to close it
        // with exactly one abort and no commit.
        QCOMPARE(journal.aborts, 1);
        QCOMPARE(journal.commits, 0);
        QVERIFY2(files.store.storageIssue()->message.startsWith(message), qPrintable(files.store.storageIssue()->message));
        QCOMPARE(files.store.storageIssue()->blocksWrites, blocksWrites);
        QCOMPARE(bytesOf(files.path), before);
        QCOMPARE(files.store.snapshot().links, QList<ObjectLink>{noteOfTask});

        // A backup that can be written again lets the next change through.
        QDir(files.backup).removeRecursively();
        QCOMPARE(files.store.add(eventOfTask), !blocksWrites);
        QCOMPARE(journal.commits, blocksWrites ? 0 : 1);
    }

    // The first argument is the content the caller believes is stored, the last is its
    // replacement. Content is compared as sets, so order and repeats do not count: the list with
    // the event twice equals the two stored links.
    void replaceIfUnchanged()
    {
        Files files;
        QVERIFY(files.store.add(noteOfTask));
        QVERIFY(files.store.add(eventOfTask));
        QVERIFY(files.store.addTranscriptNoteID(u"note-1"_s));
        RecordingJournal journal;
        files.store.setPlanningJournal(journal.hook());
        const Snapshot taken = files.store.snapshot();
        const Snapshot reordered{{eventOfTask, noteOfTask, eventOfTask}, {u"note-1"_s}};

        // Equal content, as sets: nothing to write.
        ino_t inode = inodeOf(files.path);
        QVERIFY(files.store.replaceIfUnchanged(reordered, 1, taken));
        QCOMPARE(inodeOf(files.path), inode);

        // The expected content in another order is still the store's content.
        const Snapshot next{{listOfProject}, {}};
        QVERIFY(files.store.replaceIfUnchanged(reordered, 1, next));
        // The replacement is complete: the old links go, and so does the transcript id, because
        // the new content has none.
        QCOMPARE(files.onDisk(), (LinksData{1, {listOfProject}, {}}));
        // Replacements bypass the planning journal, whether they write or find nothing to do. Only
        // the ordinary changes elsewhere in these tests reach the hook.
        QVERIFY(journal.calls.isEmpty());

        // A change since the snapshot refuses the replacement.
        const Snapshot before = files.store.snapshot();
        // This add makes the snapshot taken just before it outdated, so the replacement must fail
        // without touching the file.
        QVERIFY(files.store.add(noteOfTask));
        inode = inodeOf(files.path);
        QVERIFY(!files.store.replaceIfUnchanged(before, 1, taken));
        QCOMPARE(inodeOf(files.path), inode);
    }

    // The callback reports whether journal entries are still waiting. True gives a successful
    // result holding false, with nothing written. A failure becomes an error of the journal kind
    // with the same text. False lets the replacement go ahead, which then ends in true or in a
    // write error.
    void applyPlanningWaitsForCommittedEntries()
    {
        Files files;
        QVERIFY(files.store.add(noteOfTask));
        const Snapshot taken = files.store.snapshot();
        const Snapshot incoming{{noteOfTask, eventOfTask}, {}};
        const ino_t inode = inodeOf(files.path);

        const auto waiting = files.store.applyPlanning([] { return Result<bool, QString>(true); }, taken, 1, incoming);
        // The first half checks that the call did not fail, the second that it applied nothing. A
        // caller has to tell these two apart.
        QVERIFY(waiting && !waiting.value());
        const auto unreadable = files.store.applyPlanning(
            [] { return Result<bool, QString>(Failure{u"journal unreadable"_s}); }, taken, 1, incoming);
        QVERIFY(!unreadable);
        QCOMPARE(unreadable.error(), (PlanningApplyError{PlanningApplyError::Kind::Journal, u"journal unreadable"_s}));
        QCOMPARE(unreadable.error().description(), u"journal unreadable"_s);
        QCOMPARE(inodeOf(files.path), inode);

        // Blocks the backup with a non-empty folder, so the replacement passes the journal check
        // and then fails in the write.
        QVERIFY(QFile::remove(files.backup));
        QVERIFY(QDir().mkpath(files.backup + u"/in-the-way"_s));
        const auto failed = files.store.applyPlanning([] { return Result<bool, QString>(false); }, taken, 1, incoming);
        QVERIFY(!failed);
        QCOMPARE(failed.error().kind, PlanningApplyError::Kind::WriteFailed);

        QDir(files.backup).removeRecursively();
        // The same arguments succeed once the obstacle is gone, so the failed attempt changed
        // neither the stored content nor the store's readiness to write.
        const auto applied = files.store.applyPlanning([] { return Result<bool, QString>(false); }, taken, 1, incoming);
        QVERIFY(applied && applied.value());
        QCOMPARE(files.onDisk().links, incoming.links);
    }

    void unavailableDataFolderBlocksTheStore()
    {
        const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QDir(dataFolder).removeRecursively();
        // A plain file where the folder belongs prevents the default store from preparing its
        // storage.
        QVERIFY(writeFileDurably(dataFolder, "not a folder").hasValue());
        LinkStoreCore store;

        const bool allowed = store.loadIfNeeded();
        // Removed before the checks because a failing check leaves the function at once, and the
        // file would then break the next test too.
        QFile::remove(dataFolder);

        QVERIFY(!allowed);
        QVERIFY(store.storageIssue()->message.startsWith(u"Cannot open object links storage: Cannot prepare local storage: "_s));
        QVERIFY(!store.storageIssue()->path);
        QVERIFY(store.storageIssue()->blocksWrites);
        // The folder could be created again by now, but the store keeps its blocking issue and
        // goes on refusing changes.
        QVERIFY(!store.add(noteOfTask));
        QVERIFY(!store.removeLinks(Type::Note, u"note-1"_s));
        QVERIFY(!QFileInfo::exists(dataFolder + u"/object-links.json"_s));
    }

    void storeInDataFolder()
    {
        LinkStoreCore store;
        QVERIFY(store.add(noteOfTask));
        const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // A second store sees the link, so it came from disk. Expecting exactly one link relies on
        // an empty data folder, which the previous test leaves behind because test slots run in
        // declaration order.
        QCOMPARE(LinkStoreCore().snapshot().links, QList<ObjectLink>{noteOfTask});
        QVERIFY(QFileInfo::exists(dataFolder + u"/object-links.json.backup"_s));
    }

    // Uses ids that look like paths, contain a null character or equal the document's own name,
    // and shows that they act as plain keys and never choose a file.
    void identifiersAreOnlyKeys()
    {
        Files files;
        const QList<QString> hostile{u"../escape"_s, u"/etc/passwd"_s, u"a\0b"_s, u".."_s, u"..\\..\\x"_s,
                                     u"object-links.json"_s};
        QList<ObjectLink> links;
        for (qsizetype i = 0; i < hostile.size(); ++i) {
            // Each target is the next id in the list, and the last wraps round to the first. No
            // two links share both ends, so none are merged.
            links.append(makeLink(hostile[i], Type::Reminder, hostile[i], Type::Note, hostile[(i + 1) % hostile.size()],
                                  {{hostile[i], hostile[i]}}));
            QVERIFY(files.store.add(links.last()));
            QVERIFY(files.store.addTranscriptNoteID(hostile[i]));
        }

        QCOMPARE(LinkStoreCore(files.path, files.clock).snapshot().links, links);
        // Only the first link goes. The last one also names "../escape", but as a note, and the
        // type has to match along with the id.
        QVERIFY(files.store.removeLinks(Type::Reminder, u"../escape"_s));
        QVERIFY(files.store.removeLink(u"a\0b"_s));
        // One link went by its object and one by its id, which leaves 4 of 6.
        QCOMPARE(files.onDisk().links.size(), hostile.size() - 2);
        QCOMPARE(files.entries(), (QStringList{u"object-links.json"_s, u"object-links.json.backup"_s}));
        // Used as a path, "../escape" would have landed in the parent of the temporary folder.
        QVERIFY(QDir(QFileInfo(files.root.path()).absolutePath()).entryList({u"escape"_s}).isEmpty());
    }

    // All twenty adds are started before the first is awaited, so the final list shows whether the
    // store keeps the order of the calls. The sources differ although the target is shared, so
    // every add appends a link.
    void serialStoreRunsCallsInOrder()
    {
        QTemporaryDir root;
        LinkStore store(root.filePath(u"object-links.json"_s));
        std::vector<QCoro::Task<bool>> adds;
        QList<ObjectLink> links;
        for (int i = 0; i < 20; ++i) {
            links.append(makeLink(u"LINK-%1"_s.arg(i, 2, 10, QLatin1Char('0')), Type::Reminder, u"task-%1"_s.arg(i),
                                  Type::Note, u"note"_s));
            adds.push_back(store.add(links.last()));
        }
        for (QCoro::Task<bool> &add : adds)
            QVERIFY(QCoro::waitFor(add));

        const LinkStore::State state = QCoro::waitFor(store.state());
        QCOMPARE(state.snapshot.links, links);
        QVERIFY(!state.storageIssue);
        // The state just read serves as the expected content. The replacement succeeds only if no
        // add was still outstanding when that state was taken.
        QVERIFY(QCoro::waitFor(store.replaceIfUnchanged(state.snapshot, 1, {})));
        QVERIFY(QCoro::waitFor(store.snapshot()).links.isEmpty());
    }
};

TALVOR_TEST_MAIN(LinkStoreTest)
#include "tst_linkstore.moc"
