/*
 * Checks the view model that publishes stored links, together with canonicalLinks, the function
 * that gives them a fixed direction and order. The tests fill or damage a store file in a
 * temporary folder, reload, and compare the published links with the signals sent and with what is
 * on disk. Disk and view may differ on purpose: the file keeps links as they were handed in, while
 * the view shows them in canonical form. Nothing is published before the first reload, so tests
 * call it before they mutate or read.
 */
#include "links/model/CanonicalLinks.h"
#include "links/model/LinksViewModel.h"
#include "core/async/BlockingWait.h"
#include "tests/links/store/LinkFixtures.h"
#include "tests/support/TestMain.h"

#include <QCoro/QCoroTask>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using Type = LinkObjectType;
using Snapshot = LinkStore::Snapshot;
using Links = QList<ObjectLink>;

namespace {

// These two keys describe a note as the target of a link. They are dropped when canonicalLinks
// turns the link round, and stay when it already points to the note.
const QMap<QString, QString> noteMetadata{{u"title"_s, u"Agenda"_s}, {u"folderID"_s, u"folder-1"_s}};

// A view model over a store in a temporary folder, filled with `links` first.
struct Model {
    // Folder, path and view model depend on each other in this order, which is also the order of
    // their initialisation.
    QTemporaryDir root;
    QString path = root.filePath(u"object-links.json"_s);
    LinksViewModel links{std::make_unique<LinkStore>(path)};

    // The file is written after the view model has been built. That works because the view model
    // loads nothing until reload() is called.
    explicit Model(const Links &stored = {})
    {
        // Without links no file is made, so the model starts from a missing store rather than from
        // an empty document.
        if (stored.isEmpty())
            return;
        LinkStoreCore core(path);
        // The empty first snapshot is what the store is expected to hold, which is true for a file
        // that doesn't exist yet.
        QVERIFY(core.replaceIfUnchanged({}, 1, Snapshot{stored, {}}));
    }

    void reload() { QCoro::waitFor(links.reload()); }
    bool add(const ObjectLink &link) { return QCoro::waitFor(links.add(link)); }
    // Reads the file directly, past the view model and its store, so it shows the links as written
    // and not in canonical form. The file must exist and decode.
    Links onDisk() const { return LinksDocument::decode(bytesOf(path), Clock::system()).value().links; }
};

// Builds the query that applyPlanning gets, with a fixed answer. The flag is captured by value
// because the query may run after this function has returned.
LinkStore::CommittedEntriesQuery committed(bool any)
{
    return [any] { return Result<bool, QString>(any); };
}

} // namespace

Q_DECLARE_METATYPE(talvor::ObjectLink)

class LinksViewModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void canonicalLinks_data()
    {
        QTest::addColumn<Links>("stored");
        QTest::addColumn<Links>("expected");

        // Once the link is turned, the note is the target and title and folderID are dropped. The
        // unrelated key "kept" has to survive.
        const ObjectLink noteToTask = makeLink(u"A"_s, Type::Note, u"n"_s, Type::Reminder, u"t"_s,
                                               {{u"title"_s, u"x"_s}, {u"folderID"_s, u"f"_s}, {u"kept"_s, u"k"_s}});
        QTest::newRow("note to task turns and loses its target metadata")
            << Links{noteToTask} << Links{makeLink(u"A"_s, Type::Reminder, u"t"_s, Type::Note, u"n"_s, {{u"kept"_s, u"k"_s}})};

        // After turning A, both links run from event e to note n. The smaller id wins, so A
        // remains and B goes. The title and folder of B aren't carried over to A.
        const ObjectLink eventToNote = makeLink(u"B"_s, Type::Event, u"e"_s, Type::Note, u"n"_s, noteMetadata);
        const ObjectLink noteToEvent = makeLink(u"A"_s, Type::Note, u"n"_s, Type::Event, u"e"_s, noteMetadata);
        QTest::newRow("both directions keep the smaller id, turned")
            << Links{eventToNote, noteToEvent} << Links{makeLink(u"A"_s, Type::Event, u"e"_s, Type::Note, u"n"_s)};

        const ObjectLink contactToEvent = makeLink(u"C"_s, Type::Contact, u"c"_s, Type::Event, u"e"_s);
        const ObjectLink eventToTask = makeLink(u"D"_s, Type::Event, u"e"_s, Type::Reminder, u"t"_s,
                                                {{u"startDate"_s, u"2024-01-01T10:00:00Z"_s}});
        const ObjectLink contactToTask = makeLink(u"E"_s, Type::Contact, u"c"_s, Type::Reminder, u"t"_s,
                                                  {{u"name"_s, u"Ann"_s}, {u"email"_s, u"a@b"_s}});
        // Stored as E, D, C and expected as C, D, E, so the row also checks sorting by id. The
        // start date, name and email are dropped with the turn.
        QTest::newRow("every canonical direction")
            << Links{contactToTask, eventToTask, contactToEvent}
            << Links{makeLink(u"C"_s, Type::Event, u"e"_s, Type::Contact, u"c"_s),
                     makeLink(u"D"_s, Type::Reminder, u"t"_s, Type::Event, u"e"_s),
                     makeLink(u"E"_s, Type::Reminder, u"t"_s, Type::Contact, u"c"_s)};

        // A project and a list linked both ways are two separate links: this pair has no preferred
        // direction, so neither is turned or merged.
        const ObjectLink projectToList = makeLink(u"F"_s, Type::Project, u"p"_s, Type::ReminderList, u"l"_s);
        const ObjectLink listToProject = makeLink(u"G"_s, Type::ReminderList, u"l"_s, Type::Project, u"p"_s);
        // Already runs from task to note, so it isn't turned and keeps its title and folder.
        const ObjectLink taskToNote = makeLink(u"H"_s, Type::Reminder, u"t"_s, Type::Note, u"n"_s, noteMetadata);
        QTest::newRow("other directions stay") << Links{listToProject, taskToNote, projectToList}
                                               << Links{projectToList, listToProject, taskToNote};

        // Same id but different tasks: the id alone doesn't make two links duplicates, and the
        // sort must be stable to keep their order.
        const ObjectLink sameIDFirst = makeLink(u"S"_s, Type::Reminder, u"t1"_s, Type::Note, u"n"_s);
        const ObjectLink sameIDSecond = makeLink(u"S"_s, Type::Reminder, u"t2"_s, Type::Note, u"n"_s);
        QTest::newRow("equal ids keep their stored order") << Links{sameIDFirst, sameIDSecond}
                                                           << Links{sameIDFirst, sameIDSecond};
    }

    void canonicalLinks()
    {
        QFETCH(Links, stored);
        QFETCH(Links, expected);

        // The namespace is needed because the test slot of the same name hides the function inside
        // this class.
        QCOMPARE(talvor::canonicalLinks(stored), expected);
    }

    void reloadPublishesCanonicalLinks()
    {
        const ObjectLink noteToTask = makeLink(u"A"_s, Type::Note, u"note-1"_s, Type::Reminder, u"task-1"_s, noteMetadata);
        const ObjectLink taskToEvent = makeLink(u"B"_s, Type::Reminder, u"task-1"_s, Type::Event, u"event-1"_s);
        // Stored in the order B, A, with A pointing from note to task, so that the reload has to
        // sort as well as turn.
        Model model({taskToEvent, noteToTask});
        QVERIFY(!model.links.hasLoaded());
        QVERIFY(!model.links.linksUsable());
        QVERIFY(model.links.outgoingLinks(Type::Reminder, u"task-1"_s).isEmpty());
        // The spies are set up before the first reload, so their counts cover both reloads of this
        // test.
        QSignalSpy changed(&model.links, &LinksViewModel::linksChanged);
        QSignalSpy loaded(&model.links, &LinksViewModel::hasLoadedChanged);

        model.reload();

        const ObjectLink turned = makeLink(u"A"_s, Type::Reminder, u"task-1"_s, Type::Note, u"note-1"_s);
        QCOMPARE(model.links.links(), (Links{turned, taskToEvent}));
        QCOMPARE(model.links.outgoingLinks(Type::Reminder, u"task-1"_s), (Links{turned, taskToEvent}));
        QCOMPARE(model.links.incomingLinks(Type::Note, u"note-1"_s), Links{turned});
        // On disk the note points to the task. The lookup must use the turned link, which leaves
        // the task with no incoming ones.
        QVERIFY(model.links.incomingLinks(Type::Reminder, u"task-1"_s).isEmpty());
        QVERIFY(model.links.hasLoaded());
        QVERIFY(model.links.linksUsable());

        // An unchanged store notifies nobody.
        model.reload();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(loaded.size(), 1);
    }

    void reminderListOfProject()
    {
        const ObjectLink second = makeLink(u"B"_s, Type::Project, u"p"_s, Type::ReminderList, u"list-b"_s);
        const ObjectLink first = makeLink(u"A"_s, Type::Project, u"p"_s, Type::ReminderList, u"list-a"_s);
        // Has the smallest id of the three but points to a note, so a lookup that took the
        // project's first link without checking the target type would fail.
        const ObjectLink other = makeLink(u"0"_s, Type::Project, u"p"_s, Type::Note, u"n"_s);
        Model model({second, other, first});
        model.reload();

        // With two lists linked, the one whose link has the smaller id is chosen: A gives list-a,
        // although B was stored first.
        QCOMPARE(model.links.reminderListID(u"p"_s), std::optional(u"list-a"_s));
        QCOMPARE(model.links.reminderListLink(u"p"_s), std::optional(first));
        QVERIFY(!model.links.reminderListID(u"q"_s));
    }

    void mutationsReloadAndReportTheirResult()
    {
        Model model;
        model.reload();
        QSignalSpy changed(&model.links, &LinksViewModel::linksChanged);
        const ObjectLink noteOfTask = makeLink(u"A"_s, Type::Reminder, u"t"_s, Type::Note, u"n"_s, noteMetadata);

        QVERIFY(model.add(noteOfTask));
        QCOMPARE(model.links.outgoingLinks(Type::Reminder, u"t"_s), Links{noteOfTask});
        QCOMPARE(changed.size(), 1);

        // Transcript notes are kept beside the links. Adding one must not report changed links,
        // which the count of 1 further down confirms.
        QVERIFY(QCoro::waitFor(model.links.addTranscriptNoteID(u"n"_s)));
        QCOMPARE(model.links.transcriptNoteIDs(), QSet<QString>{u"n"_s});

        // Removing an id that doesn't exist succeeds and changes nothing.
        QVERIFY(QCoro::waitFor(model.links.removeLink(u"UNKNOWN"_s)));
        QVERIFY(model.links.lastMutationSucceeded());
        QCOMPARE(changed.size(), 1);

        // The note is the target of the link, so removal by object can't look at the source alone.
        QVERIFY(QCoro::waitFor(model.links.removeLinks(Type::Note, u"n"_s)));
        QVERIFY(model.links.links().isEmpty());
        QVERIFY(model.links.outgoingLinks(Type::Reminder, u"t"_s).isEmpty());
        QVERIFY(model.onDisk().isEmpty());
    }

    void refusedLoadBlocksEveryMutation()
    {
        Model model;
        // Written before the first reload, so the load itself meets a document that the store
        // refuses.
        QVERIFY(writeFileDurably(model.path, R"({"version":2})").hasValue());
        QSignalSpy failed(&model.links, &LinksViewModel::lastMutationSucceededChanged);
        QSignalSpy issue(&model.links, &LinksViewModel::storageIssueChanged);

        model.reload();

        // Loaded means that the attempt is over, not that it worked. Callers have to ask
        // linksUsable() before they rely on the links.
        QVERIFY(model.links.hasLoaded());
        QVERIFY(model.links.links().isEmpty());
        QVERIFY(model.links.storageIssue() && model.links.storageIssue()->blocksWrites);
        QVERIFY(!model.links.linksUsable());
        QCOMPARE(issue.size(), 1);

        QVERIFY(!model.add(makeLink(u"A"_s, Type::Reminder, u"t"_s, Type::Note, u"n"_s)));
        QVERIFY(!model.links.lastMutationSucceeded());
        QVERIFY(!QCoro::waitFor(model.links.removeLink(u"A"_s)));
        // Two mutations failed, but the signal follows the flag, which went from true to false
        // once.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(issue.size(), 1);
        // The refused document must stay byte for byte as it was; a write here would destroy data
        // that this code can't read.
        QCOMPARE(bytesOf(model.path), QByteArray(R"({"version":2})"));
    }

    void failedMutationPublishesTheStoreIssue()
    {
        Model model;
        model.reload();
        // This first write also leaves a backup file, which the next lines replace with an
        // obstacle.
        QVERIFY(model.add(makeLink(u"A"_s, Type::Reminder, u"t"_s, Type::Note, u"n"_s)));
        const QString backup = model.path + u".backup"_s;
        QVERIFY(QFile::remove(backup));
        // A directory with something in it can't be replaced by a file, so the next attempt to
        // update the backup fails.
        QVERIFY(QDir().mkpath(backup + u"/in-the-way"_s));

        QVERIFY(!model.add(makeLink(u"B"_s, Type::Reminder, u"t"_s, Type::Note, u"m"_s)));

        QVERIFY(!model.links.lastMutationSucceeded());
        QVERIFY(model.links.storageIssue()->message.startsWith(u"Cannot update the local backup: "_s));
        // In contrast to a refused load, this issue doesn't block writes, so the links stay usable
        // and a later attempt can succeed.
        QVERIFY(model.links.linksUsable());
        // The link whose backup failed must not show up in the view: still one link, not two.
        QCOMPARE(model.links.links().size(), 1);

        // With the obstacle gone, the very same link can be added, which shows that the failed
        // attempt left nothing behind.
        QDir(backup).removeRecursively();
        QVERIFY(model.add(makeLink(u"B"_s, Type::Reminder, u"t"_s, Type::Note, u"m"_s)));
        QVERIFY(model.links.lastMutationSucceeded());
        QCOMPARE(model.links.links().size(), 2);
    }

    // "applied" is the result reported to the caller, "written" tells whether the file was
    // replaced. They differ in the last row, where incoming links equal the stored ones: success
    // without a write.
    void applyPlanning_data()
    {
        QTest::addColumn<bool>("addedLocally");
        QTest::addColumn<bool>("committedEntries");
        QTest::addColumn<bool>("sameContent");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<bool>("written");

        QTest::newRow("store unchanged") << false << false << false << true << true;
        QTest::newRow("changed locally since the snapshot") << true << false << false << false << false;
        QTest::newRow("committed entries wait") << false << true << false << false << false;
        QTest::newRow("nothing new") << false << false << true << true << false;
    }

    void applyPlanning()
    {
        QFETCH(bool, addedLocally);
        QFETCH(bool, committedEntries);
        QFETCH(bool, sameContent);
        QFETCH(bool, applied);
        QFETCH(bool, written);

        const ObjectLink a = makeLink(u"A"_s, Type::Reminder, u"t"_s, Type::Note, u"n"_s);
        const ObjectLink b = makeLink(u"B"_s, Type::Reminder, u"t"_s, Type::Event, u"e"_s);
        // Runs from note to task, so after applying, the file and the view must show it in
        // opposite directions.
        const ObjectLink c = makeLink(u"C"_s, Type::Note, u"n2"_s, Type::Reminder, u"t"_s);
        Model model({a, b});
        model.reload();
        // The coordinator's snapshot, in another order than the store's.
        const Snapshot expected{{b, a}, {}};
        // The local link L makes the store differ from the expected snapshot, so the planning
        // result must be turned down instead of overwriting it.
        if (addedLocally)
            QVERIFY(model.add(makeLink(u"L"_s, Type::Reminder, u"t"_s, Type::Contact, u"c"_s)));
        const Snapshot incoming = sameContent ? Snapshot{{a, b}, {}} : Snapshot{{a, c}, {u"n2"_s}};
        // A replaced file gets another inode, which reveals a write even if the content were
        // equal. It is read after the local add, because that add writes the file too.
        const ino_t inode = inodeOf(model.path);
        const Links before = model.links.links();

        const auto result = waitForTask(model.links.applyPlanning(expected, 1, incoming, committed(committedEntries)));

        // Turning the change down isn't an error: the result then holds false.
        QVERIFY(result.hasValue());
        QCOMPARE(result.value(), applied);
        QCOMPARE(inodeOf(model.path) != inode, written);
        if (written) {
            QCOMPARE(model.onDisk(), incoming.links);
            // The view shows C turned from task to note, while the file just checked holds it from
            // note to task.
            QCOMPARE(model.links.links(), talvor::canonicalLinks(incoming.links));
            QCOMPARE(model.links.transcriptNoteIDs(), QSet<QString>{u"n2"_s});
        } else {
            // Covers both refused rows and the one with equal content: the published links stay as
            // they were before the call.
            QCOMPARE(model.links.links(), before);
        }
    }
};

TALVOR_TEST_MAIN(LinksViewModelTest)
#include "tst_linksviewmodel.moc"
