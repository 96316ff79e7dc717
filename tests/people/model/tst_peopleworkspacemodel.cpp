/*
 * Tests the workspace around the map: the row for a new project, the banner about a project's
 * reminder list, the question before a deletion, and the selection. The model reaches the outside
 * through callbacks, and the fixture answers them from its own fields or records them as text. Its
 * coroutines return without suspending, so effects can be checked right after a call. A reset
 * drops the state of the interface but keeps the selected project.
 */
#include "people/model/PeopleWorkspaceModel.h"
#include "core/async/BlockingWait.h"
#include "tests/people/PeopleFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(talvor::ProjectListState)

namespace {

// The workspace over a fixture, with the project operations recorded.
struct Workspace {
    PeopleFixture f{teamGraph()};
    // A project without an entry here has the state None.
    QMap<QString, ProjectListState> lists;
    std::optional<ProjectListSummary> summary;
    QStringList calls;
    // Declared last because its callbacks use the members above: it is built after them and
    // destroyed before them. The callbacks hold this object's address, so a Workspace must stay
    // where it was created.
    PeopleWorkspaceModel model{
        f.people,
        {[this](const QString &id) { return lists.value(id, ProjectListState::None); },
         [this](QString) -> QCoro::Task<std::optional<ProjectListSummary>> { co_return summary; },
         [this](QString name) -> QCoro::Task<> {
             calls.append(u"save "_s + name);
             // The project is really made in the graph and not just recorded, because the model is
             // expected to select it after the save.
             f.people.createProject(name, u"#0A84FF"_s);
             co_return;
         },
         [this](QString id, QString name, QString color) -> QCoro::Task<> {
             calls.append(u"list %1 %2 %3"_s.arg(id, name, color));
             co_return;
         },
         [this](QString id, bool withList) -> QCoro::Task<> {
             // The flag is written as a number, so a deletion together with the list reads "delete
             // p1 1".
             calls.append(u"delete %1 %2"_s.arg(id).arg(withList));
             co_return;
         }}};
};

} // namespace

class PeopleWorkspaceModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theNewProjectRowCommitsTheTrimmedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("plain") << u"Garden"_s << QStringList{u"save Garden"_s} << false;
        QTest::newRow("spaces and tabs") << u" \tGarden  "_s << QStringList{u"save Garden"_s} << false;
        QTest::newRow("blank") << u" \t "_s << QStringList() << true;
        // Line breaks are not trimmed.
        QTest::newRow("line break") << u"Garden\n"_s << QStringList{u"save Garden\n"_s} << false;
    }

    void theNewProjectRowCommitsTheTrimmedName()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, calls);
        QFETCH(bool, stillOpen);
        Workspace w;
        w.model.openNewProject();
        w.model.setNewProjectName(typed);
        QCOMPARE(w.model.canCommitNewProject(), !stillOpen);
        // Called even when canCommitNewProject() is false, as the model has to refuse a blank name
        // by itself.
        w.model.commitNewProject();
        QCOMPARE(w.calls, calls);
        QCOMPARE(w.model.creatingProject(), stillOpen);
        // A commit empties the field for the next project; a refused name stays as it was typed.
        QCOMPARE(w.model.newProjectName(), stillOpen ? typed : QString());
        if (!stillOpen) {
            QCOMPARE(w.model.selectedProject()->name, w.f.people.projects().last().name);
        }
    }

    void theBannerRule_data()
    {
        QTest::addColumn<ProjectListState>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offersCreation");
        QTest::newRow("no list") << ProjectListState::None << u"This project has no reminder list."_s << true;
        QTest::newRow("missing") << ProjectListState::Missing
                                 << u"The project's reminder list was deleted in your reminders app."_s << true;
        // Without access nothing was deleted, and a new list would drop the link to the old one.
        QTest::newRow("no access") << ProjectListState::NoAccess
                                   << u"No access to reminders — the project's list can't be shown."_s << false;
    }

    void theBannerRule()
    {
        QFETCH(ProjectListState, state);
        QFETCH(QString, text);
        QFETCH(bool, offersCreation);
        Workspace w;
        w.f.people.createProject(u"Other"_s, u"#0A84FF"_s);
        const QString other = w.f.people.projects().last().id;
        w.lists.insert(u"p1"_s, state);
        // Both projects get the same state, so that dismissing the banner of one can be seen not
        // to hide the other's.
        w.lists.insert(other, state);
        QCOMPARE(w.model.listBanner(u"p1"_s), state);
        QCOMPARE(PeopleWorkspaceModel::bannerText(state), text);
        QCOMPARE(PeopleWorkspaceModel::bannerOffersCreation(state), offersCreation);
        // With no access the request is dropped in the model, even though it was called directly.
        // In the other rows the list is asked for with the project's own name and colour.
        w.model.createList(u"p1"_s);
        QCOMPARE(w.calls, offersCreation ? QStringList{u"list p1 Garden #0A84FF"_s} : QStringList());

        // A dismissed banner stays hidden for that project only, until the workspace is shown anew.
        w.model.dismissBanner(u"p1"_s);
        QVERIFY(!w.model.listBanner(u"p1"_s));
        QCOMPARE(w.model.listBanner(other), state);
        w.model.reset();
        QCOMPARE(w.model.listBanner(u"p1"_s), state);

        // A list that is present needs no banner, dismissed or not.
        w.lists.insert(u"p1"_s, ProjectListState::Present);
        QVERIFY(!w.model.listBanner(u"p1"_s));
    }

    void theDeletionQuestionNamesWhatTheListHolds()
    {
        Workspace w;
        ProjectDeletionQuestion question = waitForTask(w.model.deletionQuestion(u"p1"_s));
        QCOMPARE(question.title, u"Delete project “Garden”?"_s);
        // Without a list there is nothing more to delete, so the question has neither the second
        // choice nor a note.
        QVERIFY(!question.deleteWithList);
        QVERIFY(question.listNote.isEmpty());

        // The numbers are the reminders in all and those still open. With none open the note
        // promises Undo; with two open it warns that the list will not be deleted.
        w.summary = ProjectListSummary{u"Garden tasks"_s, 5, 0};
        question = waitForTask(w.model.deletionQuestion(u"p1"_s));
        QCOMPARE(question.deleteWithList, u"Delete with the “Garden tasks” list"_s);
        QCOMPARE(question.listNote, u"The “Garden tasks” list holds 5 reminders. They can be brought back with Undo."_s);

        w.summary = ProjectListSummary{u"Garden tasks"_s, 5, 2};
        question = waitForTask(w.model.deletionQuestion(u"p1"_s));
        QCOMPARE(question.listNote,
                 u"The “Garden tasks” list holds 5 reminders, 2 of them open. A list with open reminders isn't deleted."_s);

        // The summary still counts two open reminders, yet the request goes out with its flag
        // unchanged: the model warns but does not hold the deletion back.
        w.model.deleteProject(u"p1"_s, true);
        QCOMPARE(w.calls, QStringList{u"delete p1 1"_s});
    }

    void theSelectionOutlivesTheInterfaceState()
    {
        Workspace w;
        w.model.selectProject(u"p1"_s);
        w.model.setSidebarMode(PeopleWorkspaceModel::SidebarMode::Contacts);
        w.model.setSelectedContactID(u"contact"_s);
        w.model.openNewProject();
        // Sets the sidebar back to the projects, drops the selected contact and closes the row for
        // a new project.
        w.model.reset();
        QCOMPARE(w.model.sidebarMode(), PeopleWorkspaceModel::SidebarMode::Projects);
        QVERIFY(!w.model.selectedContactID());
        QVERIFY(!w.model.creatingProject());
        QCOMPARE(w.model.selectedProject()->id, u"p1"_s);
        // A selected id that names no project shows no map.
        w.f.people.deleteProject(u"p1"_s);
        // The project was deleted through the store, not through the model, and the selection
        // comes back empty without a further call.
        QVERIFY(!w.model.selectedProject());
    }
};

TALVOR_TEST_MAIN(PeopleWorkspaceModelTest)
#include "tst_peopleworkspacemodel.moc"
