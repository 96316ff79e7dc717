/*
 * Runs ProjectReminderLists over an in-memory set of projects and the operations fixture, checking
 * that a project, its reminder list and the link between them stay in step. A run goes through the
 * lists object, which calls back into the project map and works on the fixture's store and links.
 * Results are then read back from the link, the store, the undo journal and the toasts. takeToasts
 * is compared with the exact texts, so an unexpected message fails a test too.
 */
#include "app/operations/ProjectReminderLists.h"
#include "core/DurableFile.h"
#include "tests/app/operations/OperationsFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The project side of the people model, in memory.
struct Projects {
    // Declared before `lists`, which is initialized from its members; members are built in
    // declaration order and destroyed in reverse.
    OperationsFixture f;
    QMap<QString, QString> colors;
    // While false, the delete callback stops at the && and answers false without touching
    // `colors`.
    bool deletes = true;
    // The callbacks create, look up and delete a project. They capture `this`, so a copied or
    // moved Projects would still call into the first one. Creating "Garden" yields the ID
    // "project-Garden", which is why the tests can spell IDs out. Deleting an ID that is not in
    // the map answers false, since remove then returns 0.
    ProjectReminderLists lists {
        {f.storeGateway, f.links, f.reminders, f.calendar, *f.journal, *f.undoCopies, f.toastCenter, f.tree.clock(),
         [this](QString name, QString color) -> QCoro::Task<std::optional<QString>> {
             const QString id = u"project-"_s + name;
             colors.insert(id, color);
             co_return id;
         },
         [this](const QString &id) { return colors.contains(id) ? std::optional(colors.value(id)) : std::nullopt; },
         [this](QString id) -> QCoro::Task<bool> { co_return deletes &&colors.remove(id) > 0; }}};

    // Goes through the link, so an empty result means either that the project has no link or that
    // its link names a list the gateway doesn't find.
    std::optional<StoreCalendar> listOf(const QString &projectID)
    {
        f.freshen();
        const std::optional<QString> id = f.links.reminderListID(projectID);
        return id ? f.storeGateway.reminderList(*id) : std::nullopt;
    }
};

} // namespace

class ProjectReminderListsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aNewProjectGetsItsListAndLink()
    {
        Projects p;
        waitForTask(p.lists.saveProject(u"Garden"_s));

        const std::optional<StoreCalendar> list = p.listOf(u"project-Garden"_s);
        QVERIFY(list);
        QCOMPARE(list->title, u"Garden"_s);
        // No color was passed to saveProject, so this is the default one.
        QCOMPARE(list->color, CalendarColor{0x0A84FF});
        QCOMPARE(p.f.links.reminderListLink(u"project-Garden"_s)->metadata.value(u"title"_s), u"Garden"_s);
        QCOMPARE(p.f.takeToasts(), QStringList());

        // Asked again, the list that exists is the answer.
        const auto again = waitForTask(p.lists.createProjectList(u"project-Garden"_s, u"Garden"_s, std::nullopt));
        // The same identifier shows that the second request made no second list.
        QCOMPARE(again->identifier, list->identifier);
    }

    void aBrokenLinkIsReplaced()
    {
        Projects p;
        waitForTask(p.lists.saveProject(u"Garden"_s));
        const StoreCalendar old = *p.listOf(u"project-Garden"_s);
        // Removed directly in the store, behind the back of `lists`, so the link stays and points
        // at nothing.
        QVERIFY(p.f.tree.store().removeCalendar(old));
        p.f.freshen();

        // The unreadable color must not keep the list from being made.
        const auto made = waitForTask(p.lists.createProjectList(u"project-Garden"_s, u"Garden"_s, u"nonsense"_s));

        QVERIFY(made);
        QVERIFY(made->identifier != old.identifier);
        // One link, not two: the stale one is replaced rather than joined by the new one.
        QCOMPARE(p.f.links.outgoingLinks(LinkObjectType::Project, u"project-Garden"_s).size(), 1);
        QCOMPARE(p.f.links.reminderListID(u"project-Garden"_s), made->identifier);
    }

    void renamingSavesOnlyAChange()
    {
        Projects p;
        waitForTask(p.lists.saveProject(u"Garden"_s));
        // Same title and same color as the list got when it was created, so there is nothing to
        // change and no toast may appear.
        waitForTask(p.lists.updateProjectList(u"project-Garden"_s, u"Garden"_s, u"#0A84FF"_s));
        QCOMPARE(p.f.takeToasts(), QStringList());

        waitForTask(p.lists.updateProjectList(u"project-Garden"_s, u"Backyard"_s, u"#FF0000"_s));
        const StoreCalendar list = *p.listOf(u"project-Garden"_s);
        QCOMPARE(list.title, u"Backyard"_s);
        QCOMPARE(list.color, CalendarColor{0xFF0000});
        QCOMPARE(p.f.links.reminderListLink(u"project-Garden"_s)->metadata.value(u"title"_s), u"Backyard"_s);
    }

    void aListWithOpenRemindersIsNotDeleted()
    {
        Projects p;
        waitForTask(p.lists.saveProject(u"Garden"_s));
        const StoreCalendar list = *p.listOf(u"project-Garden"_s);
        p.f.putReminder(u"Water"_s, std::nullopt, {}, list);
        p.f.putReminder(u"Sow"_s, std::nullopt, {}, list);
        p.f.putReminder(u"Dig"_s, std::nullopt, u"STATUS:COMPLETED\nCOMPLETED:20250301T120000Z\n"_s, list);
        // Given no list, this one lands outside Garden. Of the four reminders, the summary
        // therefore counts three, and two of them as open, because Dig is completed.
        p.f.putReminder(u"Elsewhere"_s, std::nullopt, {});
        p.f.freshen();

        // The deletion question names what the list holds.
        const auto summary = waitForTask(p.lists.listSummary(u"project-Garden"_s));
        QVERIFY(summary);
        QCOMPARE(summary->title, u"Garden"_s);
        QCOMPARE(summary->reminders, 3);
        QCOMPARE(summary->open, 2);
        QVERIFY(!waitForTask(p.lists.listSummary(u"project-None"_s)));

        // The second argument asks for the list to be deleted along with the project.
        waitForTask(p.lists.deleteProject(u"project-Garden"_s, true));

        QCOMPARE(p.f.takeToasts(),
                 QStringList {u"Couldn't delete the list “Garden”: it still holds 2 open reminders. "
                              u"Move or complete them first."_s});
        // The refusal comes before anything is changed: list and project both remain, and not even
        // the completed reminder has been copied to the journal.
        QVERIFY(p.listOf(u"project-Garden"_s));
        QVERIFY(p.colors.contains(u"project-Garden"_s));
        QVERIFY(p.f.journal->items().isEmpty());
    }

    void aListOfCompletedRemindersGoesWithItsProjectAndKeepsCopies()
    {
        Projects p;
        waitForTask(p.lists.saveProject(u"Garden"_s));
        const StoreCalendar list = *p.listOf(u"project-Garden"_s);
        p.f.putReminder(u"Dig"_s, std::nullopt, u"STATUS:COMPLETED\nCOMPLETED:20250301T120000Z\n"_s, list);
        p.f.freshen();

        waitForTask(p.lists.deleteProject(u"project-Garden"_s, true));

        QCOMPARE(p.f.takeToasts(), QStringList());
        QVERIFY(!p.colors.contains(u"project-Garden"_s));
        QVERIFY(p.f.links.outgoingLinks(LinkObjectType::Project, u"project-Garden"_s).isEmpty());
        p.f.freshen();
        // Looked up by the identifier kept from before. listOf goes through the link, which is
        // gone by now, and would come back empty even if the list were still there.
        QVERIFY(!p.f.storeGateway.reminderList(list.identifier));
        // The completed reminder didn't block the deletion, but it must remain recoverable from
        // the journal.
        QCOMPARE(p.f.journal->items().size(), 1);
        QCOMPARE(p.f.journal->items().first().title, u"Dig"_s);
    }

    void deletingOnlyTheProjectKeepsTheList()
    {
        Projects p;
        waitForTask(p.lists.saveProject(u"Garden"_s));
        const StoreCalendar list = *p.listOf(u"project-Garden"_s);
        waitForTask(p.lists.deleteProject(u"project-Garden"_s, false));
        QVERIFY(p.f.links.outgoingLinks(LinkObjectType::Project, u"project-Garden"_s).isEmpty());
        p.f.freshen();
        QVERIFY(p.f.storeGateway.reminderList(list.identifier));

        // This project has no list and no link, so the outcome rests on the callback, whose false
        // becomes the toast.
        p.deletes = false;
        waitForTask(p.lists.deleteProject(u"project-Other"_s, true));
        QCOMPARE(p.f.takeToasts(), QStringList {u"Couldn't delete the project"_s});
    }

    void aListWhoseLinkCannotBeStoredIsRemovedAgain()
    {
        Projects p;
        const QString path = p.f.folder + u"/blocked-links.json"_s;
        // With this content in place the link store can't save a link, while creating the list
        // itself still works.
        QVERIFY(writeFileDurably(path, R"({"version":2})").hasValue());
        LinksViewModel blocked(std::make_unique<LinkStore>(path, p.f.tree.clock()));
        waitForTask(blocked.reload());
        // Shares the fixture's store and toasts but uses the blocked links. The three project
        // callbacks are empty because createProjectList is handed the ID and name directly.
        ProjectReminderLists lists {{p.f.storeGateway,
                                     blocked,
                                     p.f.reminders,
                                     p.f.calendar,
                                     *p.f.journal,
                                     *p.f.undoCopies,
                                     p.f.toastCenter,
                                     p.f.tree.clock(),
                                     {},
                                     {},
                                     {}}};
        const qsizetype before = p.f.storeGateway.writableReminderLists().size();

        QVERIFY(!waitForTask(lists.createProjectList(u"project-Garden"_s, u"Garden"_s, std::nullopt)));

        QCOMPARE(p.f.takeToasts(), QStringList {u"The list was created, but its project link couldn't be saved"_s});
        p.f.freshen();
        // An unchanged count shows that the list made in between was taken back, so no list
        // without a project is left behind.
        QCOMPARE(p.f.storeGateway.writableReminderLists().size(), before);
    }

    void noListWithoutReminderAccess()
    {
        Projects p;
        p.f.tree.grant(AuthorizationStatus::Denied);
        // The gateway has to take up the new status before the save, or it would go on with the
        // access it had.
        p.f.storeGateway.refreshAccess();
        waitForTask(p.lists.saveProject(u"Garden"_s));
        QCOMPARE(p.f.takeToasts(), QStringList {u"No access to Reminders — the project list wasn't created"_s});
        QVERIFY(p.f.links.links().isEmpty());
    }
};

TALVOR_TEST_MAIN(ProjectReminderListsTest)
#include "tst_projectreminderlists.moc"
