/*
 * Checks how the context of an event or a task is put together from stored links, notes, contacts,
 * projects and people. Links are seeded on disk and read back through a view model, so the tests
 * see them as loaded data and not as the objects they built. The context objects are then asked
 * for rows, and these are mostly compared as lists of ids, which checks order as well as
 * membership. Metadata on a link matters throughout: it fills in when the linked thing itself is
 * not found. The test functions share no state beyond a constant occurrence id.
 */
#include "contacts/ContactsService.h"
#include "context/model/EventContext.h"
#include "context/model/LinkedNotes.h"
#include "context/model/TaskContext.h"
#include "core/async/BlockingWait.h"
#include "links/model/LinksViewModel.h"
#include "links/store/LinkStoreCore.h"
#include "people/graph/PeopleRecords.h"
#include "tests/contacts/ContactTreeFixture.h"
#include "tests/links/store/LinkFixtures.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using Type = LinkObjectType;

namespace {

// Links as the store holds them, read through a view model.
struct StoredLinks {
    // The order of these members matters: path is made from root, and links is built on path. On
    // destruction the model goes first and the directory last.
    QTemporaryDir root;
    QString path = root.filePath(u"object-links.json"_s);
    LinksViewModel links{std::make_unique<LinkStore>(path)};

    explicit StoredLinks(const QList<ObjectLink> &stored, const QStringList &transcripts = {})
    {
        // The seed is written by the store core, past the model. A refused write aborts the run,
        // since a test on missing links would fail for the wrong reason.
        LinkStoreCore core(path);
        if (!core.replaceIfUnchanged({}, 1, LinkStoreCore::Snapshot{stored, transcripts}))
            qFatal("cannot seed the links");
        // The model was constructed before the seed was written, so it has to read the file now.
        waitForTask(links.reload());
    }
};

// Makes an entry in memory, with no store behind it, for tests that pass their contacts in as a
// plain list.
ContactEntry contact(const QString &id, const QString &name, const QStringList &emails = {}, const QStringList &phones = {})
{
    ContactEntry entry;
    entry.id = id;
    entry.name = name;
    entry.emails = emails;
    entry.phones = phones;
    return entry;
}

// Keeps the order of the entries, so a comparison also checks sorting.
QStringList ids(const QList<ContactEntry> &entries)
{
    QStringList out;
    for (const ContactEntry &entry : entries)
        out.append(entry.id);
    return out;
}

QStringList linkIDs(const QList<ObjectLink> &links)
{
    QStringList out;
    for (const ObjectLink &link : links)
        out.append(link.id);
    return out;
}

// The event identity that links carry as their target or source. Links to another identity must
// not show up in its context.
const QString occurrence = u"tvevent1:occurrence-a"_s;

} // namespace

class ContextLinksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void transcriptTestLooksAtTheListFirst_data()
    {
        QTest::addColumn<QString>("noteID");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("expected");
        // In the list: its kind decides, whatever the title says.
        QTest::newRow("listed transcript") << u"t"_s << u"Plan"_s << true;
        QTest::newRow("listed note titled as transcript") << u"n"_s << u"Meeting transcript 3"_s << false;
        // Not listed: the transcript ids, else the title in any case.
        QTest::newRow("known transcript id") << u"x"_s << u"Plan"_s << true;
        QTest::newRow("capital title") << u"y"_s << u"MEETING TRANSCRIPT — Monday"_s << true;
        QTest::newRow("russian title") << u"y"_s << u"Транскрипция встречи 5"_s << true;
        // The same two words in another order do not make a transcript title, so the phrase is
        // matched and not the single word.
        QTest::newRow("plain") << u"y"_s << u"Transcript of meeting"_s << false;
    }

    void transcriptTestLooksAtTheListFirst()
    {
        QFETCH(QString, noteID);
        QFETCH(QString, title);
        QFETCH(bool, expected);
        // The kinds of t and n contradict their titles, so a right answer for them can come from
        // the list alone. The id x is passed as a known transcript, and y is neither listed nor
        // known, which leaves the title to decide.
        const QList<NoteItem> all{NoteItem(u"t"_s, u"Plan"_s, u"f"_s, 1, Date(1), Date(1), NoteKind::Transcript),
                                  NoteItem(u"n"_s, u"Meeting transcript 3"_s, u"f"_s, 1, Date(1), Date(1), NoteKind::Note)};
        QCOMPARE(ContextNoteText::isTranscript(noteID, title, all, {u"x"_s}), expected);
    }

    void linkedNotesFallBackOnTheLinkMetadata()
    {
        const QList<NoteItem> all{NoteItem(u"n1"_s, u"Listed"_s, u"folder-1"_s, 1, Date(1), Date(1), NoteKind::Note)};
        const QList<ObjectLink> links{
            makeLink(u"A"_s, Type::Event, occurrence, Type::Note, u"n1"_s, {{u"title"_s, u"Old"_s}, {u"folderID"_s, u"old"_s}}),
            makeLink(u"B"_s, Type::Event, occurrence, Type::Note, u"gone"_s, {{u"title"_s, u"Kept"_s}, {u"folderID"_s, u"f2"_s}}),
            makeLink(u"C"_s, Type::Event, occurrence, Type::Note, u"bare"_s)};
        const QList<LinkedNote> rows = linkedNotes(links, all, {});
        QCOMPARE(rows.at(0).title, u"Listed"_s);
        QCOMPARE(rows.at(0).folderID, std::optional<QString>(u"folder-1"_s));
        QCOMPARE(rows.at(1).title, u"Kept"_s);
        QCOMPARE(rows.at(1).folderID, std::optional<QString>(u"f2"_s));
        // Neither listed nor carrying a folder: it shows, untitled, and opens nothing.
        QCOMPARE(rows.at(2).title, QString());
        // An empty title gets a different placeholder in each place: Untitled in a row, Note in a
        // preview.
        QCOMPARE(ContextNoteText::rowTitle(rows.at(2).title), u"Untitled"_s);
        QCOMPARE(ContextNoteText::previewTitle(QString()), u"Note"_s);
        QVERIFY(!rows.at(2).folderID);
    }

    void eventNotesAreOfTheOccurrenceNewestFirst()
    {
        // C belongs to another occurrence and D links a contact. Both are newer than the two
        // matching notes, so either would come first if it slipped through the filter.
        StoredLinks stored({makeLink(u"A"_s, Type::Event, occurrence, Type::Note, u"older"_s, {}, Date(100)),
                            makeLink(u"B"_s, Type::Event, occurrence, Type::Note, u"newer"_s, {}, Date(200)),
                            makeLink(u"C"_s, Type::Event, u"tvevent1:occurrence-b"_s, Type::Note, u"other"_s, {}, Date(300)),
                            makeLink(u"D"_s, Type::Event, occurrence, Type::Contact, u"someone"_s, {}, Date(400))});
        const QList<ContactEntry> none;
        QCOMPARE(linkIDs(EventContext({stored.links, none}, occurrence).linkedNoteLinks()), (QStringList{u"B"_s, u"A"_s}));
        // No identity matches nothing, not the links of an empty source.
        QVERIFY(EventContext({stored.links, none}, QString()).linkedNoteLinks().isEmpty());
    }

    // Follows both ways from an event to people: event to task to contact, and event to task to
    // list to project to member to contact.
    void eventPeopleComeFromTasksAndTheirLists()
    {
        const QList<ContactEntry> contacts{contact(u"c1"_s, u"Ana Berg"_s), contact(u"c2"_s, u"Ben Okafor"_s),
                                           contact(u"c3"_s, u"Carla Lind"_s), contact(u"c4"_s, u"Dmitri Volkov"_s)};
        // Task-1 leads straight to c3 and task-2 to an id that no contact has. List-1 belongs to
        // both p1 and p2, so its members are reached twice.
        StoredLinks stored({makeLink(u"L1"_s, Type::Reminder, u"task-1"_s, Type::Event, occurrence),
                            makeLink(u"L2"_s, Type::Reminder, u"task-2"_s, Type::Event, occurrence),
                            makeLink(u"L3"_s, Type::Reminder, u"task-1"_s, Type::Contact, u"c3"_s),
                            makeLink(u"L4"_s, Type::Reminder, u"task-2"_s, Type::Contact, u"unknown"_s),
                            makeLink(u"L5"_s, Type::Project, u"p1"_s, Type::ReminderList, u"list-1"_s),
                            makeLink(u"L6"_s, Type::Project, u"p2"_s, Type::ReminderList, u"list-1"_s)});
        PeopleProject first;
        first.id = u"p1"_s;
        first.members = {u"person-a"_s, u"person-b"_s};
        PeopleProject second;
        second.id = u"p2"_s;
        second.members = {u"person-a"_s};
        const QList<PeopleProject> projects{first, second};
        PersonNode a;
        a.id = u"person-a"_s;
        a.contactID = u"c1"_s;
        PersonNode b;
        // This person has no contact id, so membership in p1 adds nothing to the result.
        b.id = u"person-b"_s;
        const QList<PersonNode> people{a, b};
        // Just task-2 has a list. Task-1 returns nullopt and so contributes its direct contact and
        // nothing from a project.
        const auto listOf = [](const QString &task) -> std::optional<QString> {
            return task == u"task-2"_s ? std::optional<QString>(u"list-1"_s) : std::nullopt;
        };
        const EventContext context({stored.links, contacts, &projects, &people, listOf}, occurrence);
        // The links run from task to event, so the event finds its tasks from the target side.
        QCOMPARE(context.linkedTaskIDs(), (QStringList{u"task-1"_s, u"task-2"_s}));
        // The person of two projects once; a member without a contact adds nobody.
        QCOMPARE(context.peopleContactIDs(), (QSet<QString>{u"c3"_s, u"unknown"_s, u"c1"_s}));
        // The unknown id is gathered but has no entry to show, so it drops out here. The rest come
        // in the order of the contacts list, c1 before c3.
        QCOMPARE(ids(context.eventPeople()), (QStringList{u"c1"_s, u"c3"_s}));
        QVERIFY(context.narrowsPeople());

        // None of the gathered contacts is known: every contact, and no hint.
        StoredLinks strangers({makeLink(u"L1"_s, Type::Reminder, u"task-1"_s, Type::Event, occurrence),
                               makeLink(u"L2"_s, Type::Reminder, u"task-1"_s, Type::Contact, u"unknown"_s)});
        // Projects, people and the list lookup are left out, so the tasks' direct contacts are the
        // one source of people.
        const EventContext unknown({strangers.links, contacts}, occurrence);
        QCOMPARE(ids(unknown.eventPeople()), ids(contacts));
        QVERIFY(!unknown.narrowsPeople());
    }

    void peopleSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // The letter k occurs in Okafor and in no other name or address here.
        QTest::newRow("one letter narrows") << u"k"_s << QStringList{u"c2"_s};
        // Trimming leaves an empty query, which filters nothing.
        QTest::newRow("only spaces: all") << u"  \t "_s << QStringList{u"c1"_s, u"c2"_s, u"c3"_s};
        QTest::newRow("e-mail fragment") << u"@NORTH"_s << QStringList{u"c3"_s};
        // Ben's number contains 170, so the empty result shows that phones are left out of the
        // search.
        QTest::newRow("phone is not searched") << u"170"_s << QStringList{};
        QTest::newRow("trimmed, any case") << u" ANA "_s << QStringList{u"c1"_s};
    }

    void peopleSearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        const QList<ContactEntry> people{contact(u"c1"_s, u"Ana Berg"_s, {u"ana@example.org"_s}),
                                         contact(u"c2"_s, u"Ben Okafor"_s, {}, {u"+49 170 1"_s}),
                                         contact(u"c3"_s, u"Carla Lind"_s, {u"carla@northwind.example"_s})};
        // The filter is static and works on the list it is given, without links or an event.
        QCOMPARE(ids(EventContext::filtered(people, query)), expected);
    }

    // Events split at the clock's time. Upcoming ones run from the nearest start onwards, past
    // ones from the latest start backwards.
    void taskEventsSplitAroundNow()
    {
        const Date now(1'000'000);
        // Starts are stored as ISO text with whole seconds. The values here have no fraction, so
        // E2 reads back as exactly now.
        const auto at = [](double seconds) { return Date(seconds).toDateTime().toString(Qt::ISODate); };
        StoredLinks stored({
            makeLink(u"E1"_s, Type::Reminder, u"task"_s, Type::Event, u"ev-later"_s, {{u"startDate"_s, at(1'000'500)}}, Date(10)),
            makeLink(u"E2"_s, Type::Reminder, u"task"_s, Type::Event, u"ev-now"_s, {{u"startDate"_s, at(1'000'000)}}, Date(20)),
            makeLink(u"E3"_s, Type::Reminder, u"task"_s, Type::Event, u"ev-none"_s, {{u"title"_s, u"Lost"_s}}, Date(30)),
            makeLink(u"E4"_s, Type::Reminder, u"task"_s, Type::Event, u"ev-past"_s, {{u"startDate"_s, at(999'000)}}, Date(40)),
            makeLink(u"E5"_s, Type::Reminder, u"task"_s, Type::Event, u"ev-recent"_s, {{u"startDate"_s, at(999'900)}}, Date(50)),
            // Same start as E1, linked later: listed before it.
            makeLink(u"E6"_s, Type::Reminder, u"task"_s, Type::Event, u"ev-later-2"_s, {{u"startDate"_s, at(1'000'500)}}, Date(60)),
        });
        QTemporaryDir contactsRoot;
        ContactStoreOptions options;
        options.rootPath = contactsRoot.filePath(u"contacts"_s);
        options.accessFilePath = contactsRoot.filePath(u"access.json"_s);
        // This service is not loaded and has no authorizer; the context needs one to be built, but
        // the event rows do not depend on its contacts.
        const ContactsService contacts(options);
        const QList<NoteItem> notes;
        // Every event is gone from the store: the metadata carries the rows.
        const test::FakeClock clock(now);
        const TaskContext context({stored.links, notes, contacts, clock, [](const QString &) { return EventPtr(); }},
                                  u"task"_s);
        const TaskContext::EventSections sections = context.events();
        QStringList upcoming;
        for (const auto &row : sections.upcoming)
            upcoming.append(row.link.id);
        QStringList past;
        for (const auto &row : sections.past)
            past.append(row.link.id);
        // Exactly now is upcoming; without a start, last of the past.
        QCOMPARE(upcoming, (QStringList{u"E2"_s, u"E6"_s, u"E1"_s}));
        // E5 is 100 seconds back and E4 1,000 back, so E5 comes first.
        QCOMPARE(past, (QStringList{u"E5"_s, u"E4"_s, u"E3"_s}));
        QCOMPARE(sections.past.last().title, u"Lost"_s);
        QVERIFY(sections.past.last().missing());
        // E2 has a start but no title in its metadata, so the row falls back on a general word.
        QCOMPARE(sections.upcoming.first().title, u"Event"_s);
    }

    void taskContactsResolveThroughTheService()
    {
        QTemporaryDir root;
        FixtureBook book(root.filePath(u"contacts"_s), u"local"_s, u"default"_s);
        book.add({u"ana"_s, u"Ana"_s, u"Berg"_s, {u"ana@example.org"_s}, {}, u"Northwind"_s, {}, {}, {}});
        ContactStoreOptions options;
        options.rootPath = root.filePath(u"contacts"_s);
        options.accessFilePath = root.filePath(u"access.json"_s);
        options.authorizer = []() -> QCoro::Task<ContactAuthorizationStatus> { co_return ContactAuthorizationStatus::FullAccess; };
        ContactsService contacts(options);
        // The contact is on disk before the load and the load is awaited, so the context can look
        // it up at once.
        waitForTask(contacts.load());
        // The rows come newest link first: K3 at 30, K2 at 20, K1 at 10.
        StoredLinks stored({makeLink(u"K1"_s, Type::Reminder, u"task"_s, Type::Contact, book.contactID(u"ana"_s), {}, Date(10)),
                            makeLink(u"K2"_s, Type::Reminder, u"task"_s, Type::Contact, u"gone"_s, {{u"name"_s, u"Old Name"_s}}, Date(20)),
                            makeLink(u"K3"_s, Type::Reminder, u"task"_s, Type::Contact, u"../etc/passwd"_s, {}, Date(30)),
                            // The other direction counts too, without metadata.
                            makeLink(u"K0"_s, Type::Note, u"n"_s, Type::Reminder, u"task"_s, {}, Date(5))});
        const QList<NoteItem> notes;
        // The last member, the event lookup, is left empty; this test asks for contacts and notes
        // and does not touch events.
        const TaskContext context({stored.links, notes, contacts, Clock::system(), {}}, u"task"_s);
        const QList<TaskContext::ContactRow> rows = context.contacts();
        QCOMPARE(rows.size(), 3);
        // The name is chosen in steps: the contact's own name as for Ana, else the name in the
        // metadata as for K2, else a general word as here.
        QCOMPARE(rows.at(0).name, u"Contact"_s);
        QVERIFY(!rows.at(0).contact);
        QCOMPARE(rows.at(1).name, u"Old Name"_s);
        QVERIFY(rows.at(2).contact);
        QCOMPARE(rows.at(2).name, u"Ana Berg"_s);
        QCOMPARE(context.notes().size(), 1);
        // The note is the source of K0 as stored, yet it is read here as the target: the row's
        // link is turned round, so targetID names the other side and not the task.
        QCOMPARE(context.notes().first().link.targetID, u"n"_s);
    }
};

TALVOR_TEST_MAIN(ContextLinksTest)
#include "tst_contextlinks.moc"
