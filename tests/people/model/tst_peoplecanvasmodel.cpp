/*
 * Feeds the canvas model button presses, node clicks, drags and searches, then reads back its
 * mode, its picks, the layout and the stored project. The mode decides what input means: in Select
 * a click inspects a person and a drag moves a node, in Link clicks pick the two ends, in Group a
 * drag draws a frame. Lasting changes go through the people store, and the model's project follows
 * them. Picks, frames, searches and pulses are passing state of the model.
 */
#include "people/model/PeopleCanvasModel.h"
#include "tests/people/PeopleFixture.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

using Mode = PeopleCanvasModel::Mode;
// QTest keeps its data columns by meta type, so both types used as columns below are declared to
// Qt.
Q_DECLARE_METATYPE(Mode)
Q_DECLARE_METATYPE(talvor::FamiliarityFilter)

class PeopleCanvasModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modeButtons_data()
    {
        // Each letter is one press: L for the link button, G for the group button, any other for
        // Escape. "LG" therefore turns Link on and then replaces it with Group.
        QTest::addColumn<QString>("presses");
        QTest::addColumn<Mode>("mode");
        QTest::newRow("link") << u"L"_s << Mode::Link;
        QTest::newRow("link twice") << u"LL"_s << Mode::Select;
        QTest::newRow("group after link") << u"LG"_s << Mode::Group;
        QTest::newRow("link after group") << u"GL"_s << Mode::Link;
        QTest::newRow("group twice") << u"GG"_s << Mode::Select;
        QTest::newRow("escape") << u"GE"_s << Mode::Select;
    }

    void modeButtons()
    {
        QFETCH(QString, presses);
        QFETCH(Mode, mode);
        PeopleFixture f(teamGraph());
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        model.pressLink();
        model.clickNode(u"ann"_s);
        // The reset must also return to Select. If Link were still on, the single press of the row
        // "L" would switch it off and the row would fail.
        model.resetTransientState();
        for (QChar press : presses) {
            if (press == u'L')
                model.pressLink();
            else if (press == u'G')
                model.pressGroup();
            else
                model.escape();
        }
        QCOMPARE(model.mode(), mode);
        // Every press drops the people picked before.
        QVERIFY(!model.linkFromID());
    }

    void linkModePicksTwoPeopleAndStaysForTheNextLink()
    {
        PeopleFixture f(teamGraph());
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        model.pressLink();
        QCOMPARE(model.modeHint(), u"Click the first node"_s);
        model.clickNode(u"ann"_s);
        // A second click on the same person takes the pick back, so nobody can be linked to
        // themselves.
        model.clickNode(u"ann"_s);
        QVERIFY(!model.linkFromID());
        model.clickNode(u"ann"_s);
        QCOMPARE(model.modeHint(), u"Click the second node"_s);
        model.clickNode(u"cid"_s);
        QCOMPARE(model.linkToID(), u"cid"_s);
        // Closing the form's modal keeps the first pick.
        model.closeLinkForm();
        QCOMPARE(model.linkFromID(), u"ann"_s);
        QVERIFY(!model.linkToID());
        model.clickNode(u"dan"_s);

        // The link runs from the first pick to the second, here Ann to Dan. Cid was dropped when
        // the form was closed.
        model.createLink(LinkKind::Custom, u"mentor"_s);

        // Both picks are cleared but the mode stays, ready for the next pair.
        QCOMPARE(model.mode(), Mode::Link);
        QVERIFY(!model.linkFromID() && !model.linkToID());
        const PersonLink &made = model.project().links.last();
        QCOMPARE(made.a, u"ann"_s);
        QCOMPARE(made.b, u"dan"_s);
        QCOMPARE(made.label, u"mentor"_s);
        QCOMPARE(made.kind, LinkKind::Custom);
        // In Link mode the clicks only chose ends; none of them opened the inspector.
        QVERIFY(!model.inspectedPersonID());
    }

    void clicksBySelectAndGroupMode()
    {
        PeopleFixture f(teamGraph());
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        model.clickNode(u"ben"_s);
        QCOMPARE(model.inspectedPersonID(), u"ben"_s);
        // Cleared by hand, so that an inspected person after the next click could only come from
        // that click.
        model.setInspectedPersonID(std::nullopt);
        model.pressGroup();
        model.clickNode(u"ben"_s);
        QVERIFY(!model.inspectedPersonID());
        QVERIFY(!model.linkFromID());
    }

    void aDropIsStoredExactlyAndAClickStoresNothing()
    {
        PeopleFixture f(teamGraph());
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        model.nodeDragChanged(u"ann"_s, QPointF(10, 0));
        QCOMPARE(model.liftedPersonID(), u"ann"_s);
        model.nodeDragChanged(u"ann"_s, QPointF(36.5, -12.25));
        model.nodeDragEnded(u"ann"_s, QPointF(36.5, -12.25));
        // Ann is stored at (400, 300), and the translation (36.5, -12.25) is added without
        // rounding or snapping to a grid.
        QCOMPARE(model.project().positions.value(u"ann"_s), QPointF(436.5, 287.75));
        QCOMPARE(model.layout().positions.value(u"ann"_s), QPointF(436.5, 287.75));
        // The save is already finished when nodeDragEnded() returns, so no pending drop is left
        // and the layout draws the node from the stored position.
        QVERIFY(model.drag().pending().isEmpty());
        QVERIFY(!model.liftedPersonID());

        // A member placed on the spiral is stored from where it is drawn.
        const QPointF spiral = model.layout().positions.value(u"cid"_s);
        // This is below the distance that counts as a move. Storing it would pin Cid to a fixed
        // place because of a mere click.
        model.nodeDragChanged(u"cid"_s, QPointF(0.5, 0.4));
        model.nodeDragEnded(u"cid"_s, QPointF(0.5, 0.4));
        QVERIFY(!model.project().positions.contains(u"cid"_s));
        model.nodeDragChanged(u"cid"_s, QPointF(3, -2));
        model.nodeDragEnded(u"cid"_s, QPointF(3, -2));
        // Cid had no stored position, so the drag is added to the place on the spiral that was
        // read before it began.
        QCOMPARE(model.project().positions.value(u"cid"_s), spiral + QPointF(3, -2));
    }

    void nodesStayPutWhereTheyCannotBeDragged_data()
    {
        QTest::addColumn<bool>("layoutTree");
        QTest::addColumn<Mode>("mode");
        QTest::newRow("org tree") << true << Mode::Select;
        QTest::newRow("link mode") << false << Mode::Link;
        QTest::newRow("group mode") << false << Mode::Group;
    }

    void nodesStayPutWhereTheyCannotBeDragged()
    {
        QFETCH(bool, layoutTree);
        QFETCH(Mode, mode);
        PeopleFixture f(teamGraph(layoutTree));
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        if (mode == Mode::Link)
            model.pressLink();
        if (mode == Mode::Group)
            model.pressGroup();
        // The drag calls are made in every row; the model has to ignore them by itself when the
        // tree is shown or another mode is on.
        model.nodeDragChanged(u"ann"_s, QPointF(50, 50));
        model.nodeDragEnded(u"ann"_s, QPointF(50, 50));
        QVERIFY(!model.drag().draggingID());
        QCOMPARE(model.project().positions.value(u"ann"_s), QPointF(400, 300));
    }

    void aDrawnFrameBecomesAGroupOfTheMembersInside()
    {
        PeopleFixture f(teamGraph());
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        model.pressGroup();
        // While the pointer moves, the frame spans from the start to the current point: 300 to 344
        // across and 100 to 300 down, so 44 by 200.
        model.frameDragChanged(QPointF(300, 100), QPointF(344, 300));
        QCOMPARE(model.drawnFrame(), QRectF(300, 100, 44, 200));
        // Releasing this narrow frame leaves nothing pending, so there is no group to name, and
        // the mode is still Group for the next attempt.
        model.frameDragEnded(QPointF(344, 300));
        QVERIFY(!model.pendingFrame());
        QVERIFY(!model.drawnFrame());

        // Drawn from the bottom-right to the top-left around Ann only.
        model.frameDragChanged(QPointF(450, 350), QPointF(350, 250));
        model.frameDragEnded(QPointF(350, 250));
        // The corners are put in order whichever way the frame was drawn: (450, 350) to (350, 250)
        // becomes a rectangle at (350, 250), 100 on each side, around Ann at (400, 300).
        QCOMPARE(model.pendingFrame(), QRectF(350, 250, 100, 100));
        model.createClusterFromFrame(u"Leads"_s, u"#FF9500"_s);

        // Unlike Link, which stays on after a link is made, Group ends once its group exists.
        QCOMPARE(model.mode(), Mode::Select);
        QVERIFY(!model.pendingFrame());
        const Cluster &made = model.project().clusters.last();
        QCOMPARE(made.name, u"Leads"_s);
        QCOMPARE(made.memberIDs, QStringList{u"ann"_s});
        QCOMPARE(made.frame, QRectF(350, 250, 100, 100));
    }

    void theGroupEditorRenamesAndDeletes()
    {
        PeopleFixture f(teamGraph());
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        model.editCluster(model.project().clusters.first());
        model.saveEditedCluster(u"Inner"_s, u"#0A84FF"_s);
        QVERIFY(!model.editingCluster());
        QCOMPARE(model.project().clusters.first().name, u"Inner"_s);
        // Saving closed the editor, so the group must be opened again before it can be deleted.
        model.editCluster(model.project().clusters.first());
        model.deleteEditedCluster();
        QVERIFY(model.project().clusters.isEmpty());
    }

    void fadedMembersByFilterAndSearch_data()
    {
        QTest::addColumn<FamiliarityFilter>("filter");
        QTest::addColumn<QString>("search");
        // The ids are listed in sorted order, because the test sorts the faded ids before
        // comparing.
        QTest::addColumn<QStringList>("dimmed");
        QTest::newRow("nothing") << FamiliarityFilter::all() << QString() << QStringList();
        // Dan is a friend too, but his category takes him out of every built-in tab.
        QTest::newRow("friends") << FamiliarityFilter::familiarity(Familiarity::Friend) << QString()
                                 << QStringList{u"cid"_s, u"dan"_s};
        QTest::newRow("category") << FamiliarityFilter::tag(u"partners"_s) << QString()
                                  << QStringList{u"ann"_s, u"ben"_s, u"cid"_s};
        QTest::newRow("blank search") << FamiliarityFilter::all() << u"  \t"_s << QStringList();
        // The search ignores case and the spaces around it: "an" is in Ann and Dan, so Ben and Cid
        // fade.
        QTest::newRow("search by name") << FamiliarityFilter::all() << u" AN "_s << QStringList{u"ben"_s, u"cid"_s};
        QTest::newRow("search by role") << FamiliarityFilter::all() << u"lead"_s
                                        << QStringList{u"ben"_s, u"cid"_s, u"dan"_s};
        // A search hit stays faded by the filter.
        QTest::newRow("both") << FamiliarityFilter::familiarity(Familiarity::Friend) << u"dan"_s
                              << QStringList{u"ann"_s, u"ben"_s, u"cid"_s, u"dan"_s};
    }

    void fadedMembersByFilterAndSearch()
    {
        QFETCH(FamiliarityFilter, filter);
        QFETCH(QString, search);
        QFETCH(QStringList, dimmed);
        PeopleFixture f(teamGraph());
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        // The filter and the search each add to the faded people. In the row "both", Friend fades
        // Cid and Dan, the search for Dan fades Ann, Ben and Cid, and together that is everyone.
        model.selectFilter(filter);
        model.openSearch();
        model.setSearchText(search);
        QStringList faded = model.dimmedIDs().values();
        // The ids come from a set without a fixed order, so they are sorted to make the comparison
        // stable.
        faded.sort();
        QCOMPARE(faded, dimmed);
        // Escape closes the search and its fading, and only that.
        model.pressGroup();
        // Group is switched on first to give Escape something else it could end; with the search
        // open it must leave the mode alone.
        model.escape();
        QVERIFY(!model.isSearching());
        QCOMPARE(model.mode(), Mode::Group);
    }

    void aJumpCentresThePersonAndOnlyItsOwnTimerEndsThePulse()
    {
        PeopleFixture f(teamGraph());
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        // Centring needs the size of the canvas: the middle of this frame is (500, 300).
        model.viewport().setCanvasFrame(QRectF(0, 0, 1000, 600));
        model.viewport().applyZoom(2, QPointF());
        model.openSearch();
        model.setSearchText(u"ben"_s);
        model.submitSearch();
        // The pan is the middle of the canvas minus the position times the zoom. Ben at (600, 300)
        // under zoom 2 lies at (1200, 600), which gives (-700, -300).
        QCOMPARE(model.viewport().pan(), QPointF(500 - 1200, 300 - 600));
        QCOMPARE(f.people.selectedPersonID(), u"ben"_s);
        QCOMPARE(model.pulsingPersonID(), u"ben"_s);
        QVERIFY(!model.inspectedPersonID());

        // submitSearch() made the first jump of this model, whose pulse has the number 1. The
        // check below makes sure that the second jump got another number.
        const std::optional<int> first = 1;
        const std::optional<int> second = model.jumpToPerson(u"ann"_s);
        QVERIFY(second && *second != *first);
        // The first jump's timer may fire after the second jump. Its old number must not end the
        // pulse that now belongs to Ann.
        model.finishPulse(*first);
        QCOMPARE(model.pulsingPersonID(), u"ann"_s);
        model.finishPulse(*second);
        QVERIFY(!model.pulsingPersonID());
        QVERIFY(!model.jumpToPerson(u"nobody"_s));
    }

    void theLayoutSwitchGoesThroughTheStore()
    {
        PeopleFixture f(teamGraph());
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        model.setLayoutTree(true);
        QVERIFY(model.project().layoutTree);
        // Ann manages Ben and Cid: she stands over them, Dan in the row below.
        QCOMPARE(model.layout().positions.value(u"ann"_s), QPointF(165, 96));
        QCOMPARE(model.layout().positions.value(u"dan"_s), QPointF(390, 376));
        // The tree only changes where people are drawn. The stored position is kept, so switching
        // back finds the map as it was.
        QCOMPARE(f.project(u"p1"_s).positions.value(u"ann"_s), QPointF(400, 300));
    }

    void categoriesAreMadeRenamedAndDeleted()
    {
        PeopleFixture f(teamGraph());
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        model.newCategory();
        QVERIFY(model.editingTag());
        QVERIFY(model.editingTag()->name.isEmpty());
        QCOMPARE(model.editingTag()->emoji, GraphFile::labelEmoji);
        // A blank name is refused and the editor stays open, so the entry can be corrected.
        QVERIFY(!model.saveCategory(u" \t "_s, QString()));
        QVERIFY(model.editingTag());
        // The name is trimmed, and a blank emoji is replaced by the default one.
        QVERIFY(model.saveCategory(u"  Family "_s, u" "_s));
        QVERIFY(!model.editingTag());
        const FamiliarityTag made = f.people.familiarityTags().last();
        QCOMPARE(made.name, u"Family"_s);
        QCOMPARE(made.emoji, GraphFile::labelEmoji);

        // The filter is set to the very category that is deleted next. If it stayed, nobody could
        // match it and every member would be faded.
        model.selectFilter(FamiliarityFilter::tag(u"partners"_s));
        model.deleteCategory(u"partners"_s);
        QCOMPARE(f.people.famFilter(), FamiliarityFilter::all());
        QVERIFY(!f.people.person(u"dan"_s)->customFamiliarityID);
        QVERIFY(model.dimmedIDs().isEmpty());
    }

    void anotherProjectsChangeKeepsTheScreen()
    {
        PeopleFixture f(teamGraph());
        PeopleCanvasModel model(f.people, f.project(u"p1"_s));
        QSignalSpy content(&model, &PeopleCanvasModel::contentChanged);
        f.people.createProject(u"Other"_s, u"#0A84FF"_s);
        QCOMPARE(model.project().name, u"Garden"_s);
        // A deleted project keeps the last value it had.
        f.people.deleteProject(u"p1"_s);
        QCOMPARE(model.project().id, u"p1"_s);
        // Asks for at least one signal and does not say which of the two changes sent it.
        QVERIFY(!content.isEmpty());
    }
};

TALVOR_TEST_MAIN(PeopleCanvasModelTest)
#include "tst_peoplecanvasmodel.moc"
