#include "contacts/ContactsService.h"
#include "core/async/BlockingWait.h"
#include "localization/Localization.h"
#include "people/model/GroupFrames.h"
#include "people/model/MapGeometry.h"
#include "people/model/PeopleCanvasModel.h"
#include "people/view/ColorPresetPicker.h"
#include "people/view/FamiliarityTabBar.h"
#include "people/view/FamiliarityTagForm.h"
#include "people/view/MapForms.h"
#include "people/view/MapSearchResults.h"
#include "people/view/PeopleCanvasView.h"
#include "people/view/PeopleMapView.h"
#include "people/view/PeopleWorkspace.h"
#include "people/view/ProjectsSidebar.h"
#include "people/model/PeopleWorkspaceModel.h"
#include "toolkit/CapsuleButton.h"
#include "toolkit/Motion.h"
#include "toolkit/ShellLabel.h"
#include "tests/contacts/ContactTreeFixture.h"
#include "tests/people/PeopleFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

void send(QWidget *widget, QEvent::Type type, QPointF at, Qt::MouseButtons buttons,
          Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A press, moves in steps and a release, as the pointer drags.
void drag(QWidget *widget, QPointF from, QPointF to)
{
    send(widget, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 4; ++step)
        send(widget, QEvent::MouseMove, from + (to - from) * step / 4, Qt::LeftButton, Qt::NoButton);
    send(widget, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

void click(QWidget *widget, QPointF at)
{
    send(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}

void wheel(QWidget *widget, QPointF at, QPoint angle, QPoint pixels = {})
{
    QWheelEvent event(at, widget->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(widget, &event);
}

// The largest difference of one colour channel between two pictures of one size.
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    const QImage left = a.convertToFormat(QImage::Format_ARGB32);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// The graph of the screenshots: the team project with a second, empty one.
GraphData screenGraph()
{
    GraphData graph = teamGraph();
    graph.people.append(personNamed(u"eva"_s, u"Evangelina Castellanos-Whitfield"_s, Familiarity::Acquainted,
                                    u"Head of regional partnerships and procurement"_s));
    graph.projects[0].members.append(u"eva"_s);
    graph.projects[0].positions.insert(u"cid"_s, QPointF(520, 470));
    graph.projects[0].positions.insert(u"dan"_s, QPointF(780, 430));
    graph.projects[0].positions.insert(u"eva"_s, QPointF(260, 470));
    graph.projects[0].statuses.insert(u"eva"_s, AgreeStatus::Hostile);
    graph.projects[0].statuses.insert(u"cid"_s, AgreeStatus::Neutral);
    graph.projects[0].links.append(linkBetween(u"l4"_s, u"ann"_s, u"eva"_s, LinkKind::Reports));
    PeopleProject empty;
    empty.id = u"p2"_s;
    empty.name = u"<b>Launch</b> & plan"_s;
    empty.colorHex = u"nonsense"_s;
    graph.projects.append(empty);
    return graph;
}

} // namespace

class PeopleViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ContactsService> m_contacts;
    Motion m_motion;
    QMap<QString, ProjectListState> m_lists;
    QStringList m_calls;

    PeopleWorkspaceServices services(PeopleViewModel &people)
    {
        return {[this](const QString &id) { return m_lists.value(id, ProjectListState::None); },
                [](QString) -> QCoro::Task<std::optional<ProjectListSummary>> { co_return std::nullopt; },
                [this, &people](QString name) -> QCoro::Task<> {
                    m_calls.append(u"save "_s + name);
                    people.createProject(name, u"#0A84FF"_s);
                    co_return;
                },
                [this](QString id, QString, QString) -> QCoro::Task<> {
                    m_calls.append(u"list "_s + id);
                    co_return;
                },
                [this](QString id, bool) -> QCoro::Task<> {
                    m_calls.append(u"delete "_s + id);
                    co_return;
                }};
    }

    QPointF nodeOnScreen(PeopleCanvasModel &model, const QString &id)
    {
        const QPointF centre = model.layout().positions.value(id);
        return model.viewport().toViewport(avatarGroupRect(centre, true).center());
    }

private Q_SLOTS:
    void init()
    {
        Localization::shared().setLanguage(Localization::Language::English);
        m_motion.setReduceMotion(true);
        m_dir = std::make_unique<QTemporaryDir>(temporaryHome() + u"/tree-XXXXXX"_s);
        const QString root = m_dir->path() + u"/contacts"_s;
        FixtureBook(root, u"local"_s, u"default"_s).add({u"1"_s, u"Ana"_s, u"Kowalski"_s, {u"ana@example.org"_s}, {}, {}, {}, {}, {}});
        ContactStoreOptions options;
        options.rootPath = root;
        options.accessFilePath = m_dir->path() + u"/access.json"_s;
        options.authorizer = []() -> QCoro::Task<ContactAuthorizationStatus> { co_return ContactAuthorizationStatus::FullAccess; };
        m_contacts = std::make_unique<ContactsService>(options);
        m_lists.clear();
        m_calls.clear();
    }

    void cleanup() { m_contacts.reset(); }

    void workspaceScreens_data()
    {
        QTest::addColumn<Scheme>("scheme");
        QTest::addColumn<QSize>("size");
        for (const Scheme scheme : {Scheme::Light, Scheme::Dark})
            for (const QSize size : {QSize(900, 600), QSize(1180, 770)})
                QTest::newRow(qPrintable(u"%1-%2"_s.arg(schemeName(scheme)).arg(size.width())))
                    << scheme << size;
    }

    void workspaceScreens()
    {
        QFETCH(Scheme, scheme);
        QFETCH(QSize, size);
        applyScheme(scheme);
        PeopleFixture f(screenGraph());
        f.people.setSelectedProjectID(u"p1"_s);
        f.people.setFamFilter(FamiliarityFilter::familiarity(Familiarity::Friend));
        QList<Workspace> shown;
        PeopleWorkspace workspace(f.people, *m_contacts, m_motion, services(f.people), {},
                                  {[&shown](Workspace w) { shown.append(w); }, {}, {}});
        workspace.resize(size);
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        QCoreApplication::processEvents();

        PeopleCanvasView *canvas = workspace.canvas();
        QVERIFY(canvas);
        QCOMPARE(canvas->findChild<ShellLabel *>(u"people.canvas.name"_s)->text(), u"Garden"_s);
        QVERIFY(workspace.banner()->isVisible());
        QCOMPARE(workspace.banner()->findChild<ShellLabel *>(u"people.banner.text"_s)->text(),
                 u"This project has no reminder list."_s);
        // Every member answers at its place on the map, and the toolbar keeps every tool.
        PeopleCanvasModel &model = canvas->model();
        for (const QString &id : model.project().members)
            QCOMPARE(canvas->map()->nodeAt(nodeOnScreen(model, id)), id);
        // The toolbar fits the header, with titles or symbols only.
        const QWidget *toolbar = canvas->findChild<QWidget *>(u"people.canvas.toolbar"_s);
        QVERIFY(toolbar->geometry().right() <= canvas->width() - 16);
        for (CapsuleButton *tool : canvas->findChildren<CapsuleButton *>())
            QVERIFY(!tool->toolTip().isEmpty());
        QVERIFY(canvas->findChild<FamiliarityTabBar *>()->tab(FamiliarityFilter::familiarity(Familiarity::Friend))->isSelected());
        QCOMPARE(workspace.projectsSidebar()->rows().size(), 2);
        saveScreen(workspace, u"people-workspace-%1"_s.arg(size.width()), scheme);

        // The search fades who it does not find and lists who it does.
        canvas->findChild<CapsuleButton *>(u"people.canvas.search.open"_s)->click();
        QTest::keyClicks(canvas->findChild<QLineEdit *>(u"people.canvas.search.field"_s), u"e"_s);
        auto *results = canvas->findChild<MapSearchResults *>();
        QVERIFY(results->isVisible());
        QCOMPARE(results->rows().size(), 3);
        workspace.findChild<QToolButton *>(u"people.banner.dismiss"_s)->click();
        QVERIFY(!workspace.banner()->isVisible());
        saveScreen(workspace, u"people-search-%1"_s.arg(size.width()), scheme);

        qobject_cast<QAbstractButton *>(workspace.findChild<QWidget *>(u"people.toolbar.calendar"_s))->click();
        QCOMPARE(shown, QList<Workspace>{Workspace::Calendar});
    }

    void emptyScreens_data() { addSchemeRows(); }

    void emptyScreens()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        PeopleFixture f;
        PeopleWorkspace workspace(f.people, *m_contacts, m_motion, services(f.people), {}, {});
        workspace.resize(900, 600);
        workspace.show();
        QVERIFY(QTest::qWaitForWindowExposed(&workspace));
        QVERIFY(workspace.findChild<QWidget *>(u"people.noProject"_s)->isVisible());
        QVERIFY(workspace.findChild<QWidget *>(u"people.projects.empty"_s)->isVisible());
        saveScreen(workspace, u"people-empty"_s, scheme);

        // The empty state's button opens the row; Return creates and selects the project.
        workspace.findChild<QPushButton *>(u"people.noProject.create"_s)->click();
        QVERIFY(!workspace.findChild<QWidget *>(u"people.projects.empty"_s)->isVisible());
        QLineEdit *name = workspace.projectsSidebar()->nameField();
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClicks(name, u"  Garden "_s);
        QTest::keyClick(name, Qt::Key_Return);
        QCOMPARE(m_calls, QStringList{u"save Garden"_s});
        QVERIFY(!name->isVisible());
        QVERIFY(workspace.canvas());
        QVERIFY(workspace.canvas()->findChild<QWidget *>(u"people.canvas.empty"_s)->isVisible());
        saveScreen(workspace, u"people-new-project"_s, scheme);
    }

    void mapGestures()
    {
        applyScheme(Scheme::Light);
        PeopleFixture f(screenGraph());
        PeopleCanvasView canvas(f.people, f.project(u"p1"_s), m_contacts.get(), m_motion, {});
        canvas.resize(1000, 700);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        PeopleCanvasModel &model = canvas.model();
        PeopleMapView *map = canvas.map();

        // A node follows the pointer one to one at zoom 1 and is stored where it falls.
        const QPointF ann = nodeOnScreen(model, u"ann"_s);
        drag(map, ann, ann + QPointF(40, -20));
        QCOMPARE(f.project(u"p1"_s).positions.value(u"ann"_s), QPointF(440, 280));

        // A wheel notch zooms about the pointer; a trackpad scroll passes on.
        wheel(map, QPointF(200, 100), QPoint(0, 120));
        QCOMPARE(model.viewport().zoom(), 1.06);
        QCOMPARE(model.viewport().pan(), QPointF(-12, -6));
        wheel(map, QPointF(200, 100), QPoint(0, 120), QPoint(0, 30));
        QCOMPARE(model.viewport().zoom(), 1.06);

        // Empty space pans in select mode; a double click goes back to the start view.
        drag(map, QPointF(50, 600), QPointF(100, 580));
        QCOMPARE(model.viewport().pan(), QPointF(38, -26));
        QTest::mouseDClick(map, Qt::LeftButton, {}, QPoint(50, 600));
        QCOMPARE(model.viewport().zoom(), 1.0);
        QCOMPARE(model.viewport().pan(), QPointF());

        // Link mode: two clicks pick the people, and empty space does not pan.
        canvas.findChild<CapsuleButton *>(u"people.canvas.link"_s)->click();
        QVERIFY(canvas.findChild<CapsuleButton *>(u"people.canvas.link"_s)->isSelected());
        click(map, nodeOnScreen(model, u"ben"_s));
        click(map, nodeOnScreen(model, u"cid"_s));
        QCOMPARE(model.linkFromID(), u"ben"_s);
        QCOMPARE(model.linkToID(), u"cid"_s);
        drag(map, QPointF(50, 600), QPointF(100, 580));
        QCOMPARE(model.viewport().pan(), QPointF());
        // The link form opens on the org link; a free link takes its trimmed label.
        auto *linkForm = canvas.findChild<LinkForm *>();
        QVERIFY(linkForm);
        QVERIFY(!linkForm->labelField()->isVisible());
        linkForm->findChild<QPushButton *>(u"people.linkForm.custom"_s)->click();
        QTest::keyClicks(linkForm->labelField(), u"  peers "_s);
        QTest::keyClick(linkForm->labelField(), Qt::Key_Return);
        QCOMPARE(f.project(u"p1"_s).links.size(), 5);
        QCOMPARE(f.project(u"p1"_s).links.last().label, u"peers"_s);
        QCOMPARE(model.mode(), PeopleCanvasModel::Mode::Link);
        QTRY_VERIFY(!canvas.findChild<LinkForm *>());

        // Group mode: a frame drawn over empty space around Ben waits for its form.
        canvas.findChild<CapsuleButton *>(u"people.canvas.group"_s)->click();
        const QPointF ben = nodeOnScreen(model, u"ben"_s);
        drag(map, ben + QPointF(-80, -80), ben + QPointF(80, 80));
        QVERIFY(model.pendingFrame());
        QVERIFY(model.pendingFrame()->contains(model.layout().positions.value(u"ben"_s)));
        auto *groupForm = canvas.findChild<GroupForm *>(u"people.groupForm"_s);
        QVERIFY(groupForm);
        QVERIFY(!groupForm->saveButton()->isEnabled());
        groupForm->colors()->swatch(u"#FF9500"_s)->click();
        QTest::keyClicks(groupForm->nameField(), u" Builders "_s);
        QTest::keyClick(groupForm->nameField(), Qt::Key_Return);
        QCOMPARE(f.project(u"p1"_s).clusters.last().name, u"Builders"_s);
        QCOMPARE(f.project(u"p1"_s).clusters.last().colorHex, u"#FF9500"_s);
        QCOMPARE(f.project(u"p1"_s).clusters.last().memberIDs, QStringList{u"ben"_s});
        QCOMPARE(model.mode(), PeopleCanvasModel::Mode::Select);
        // Escape leaves a tool mode.
        canvas.findChild<CapsuleButton *>(u"people.canvas.group"_s)->click();
        QTest::keyClick(&canvas, Qt::Key_Escape);
        QCOMPARE(model.mode(), PeopleCanvasModel::Mode::Select);

        // A click on a group's chip opens its editor.
        const QRectF frame = *liveFrame(model.project().clusters.first().memberIDs, model.layout().positions, model.drag().positions());
        click(map, model.viewport().toViewport(frame.topLeft() + QPointF(14, 12)));
        QCOMPARE(model.editingCluster()->id, u"c1"_s);
        auto *editForm = canvas.findChild<GroupForm *>(u"people.groupEditForm"_s);
        QVERIFY(editForm);
        QCOMPARE(editForm->findChild<ShellLabel *>(u"people.groupForm.members"_s)->text(), u"Members: 2"_s);
        editForm->nameField()->clear();
        editForm->saveButton()->click();
        QCOMPARE(f.project(u"p1"_s).clusters.first().name, u"Core"_s);
        QVERIFY(!model.editingCluster());

        // The layout switch stores the flag; in the org tree nodes do not move.
        canvas.findChild<CapsuleButton *>(u"people.canvas.layout.tree"_s)->click();
        QVERIFY(f.project(u"p1"_s).layoutTree);
        const QPointF treeBen = nodeOnScreen(model, u"ben"_s);
        drag(map, treeBen, treeBen + QPointF(60, 60));
        QCOMPARE(f.project(u"p1"_s).positions.value(u"ben"_s), QPointF(600, 300));
    }

    // While the map pans it shows its picture moved by whole pixels, and that picture is the
    // one the map paints at rest; once still it paints itself again, as a map that never moved.
    // A map painted again and again at rest, faster than its moment of stillness (a pulse, a
    // hover, the paints of what lies over it), still draws its picture and comes to rest.
    void aMapPaintedOftenAtRestComesToRest()
    {
        PeopleFixture f(screenGraph());
        PeopleCanvasView canvas(f.people, f.project(u"p1"_s), m_contacts.get(), m_motion, {});
        canvas.resize(1000, 700);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        PeopleMapView *map = canvas.map();
        QImage frame(map->size(), QImage::Format_ARGB32_Premultiplied);
        QElapsedTimer clock;
        clock.start();
        while (!(map->showsStillPicture() && map->isReadyToMove()) && clock.elapsed() < 10'000) {
            map->render(&frame);
            QTest::qWait(20);
        }
        QVERIFY(map->showsStillPicture());
        QVERIFY(map->isReadyToMove());
        QVERIFY(!map->isMoving());
    }

    void movingMapShowsTheStillPicture_data() { addSchemeRows(); }

    void movingMapShowsTheStillPicture()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        PeopleFixture f(screenGraph());
        PeopleCanvasView canvas(f.people, f.project(u"p1"_s), m_contacts.get(), m_motion, {});
        canvas.resize(1000, 700);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        PeopleMapView *map = canvas.map();
        const auto picture = [](QWidget &widget) { return widget.grab().toImage(); };
        // A map as the screen shows it: over what the canvas paints under it.
        const auto onCanvas = [&](QWidget &view) {
            QImage image(map->size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            canvas.render(&image, QPoint(), QRegion(QRect(map->mapTo(&canvas, QPoint()), map->size())),
                          QWidget::DrawWindowBackground);
            view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image;
        };
        // How a map that never moved looks at `pan`, in a window of its own like the one on screen.
        const auto stillAt = [&](QPointF pan, const std::function<QImage(QWidget &)> &look) {
            PeopleCanvasModel &model = canvas.model();
            const QPointF kept = model.viewport().pan();
            model.viewport().setPan(pan);
            QWidget host;
            auto *still = new PeopleMapView(model, m_contacts.get(), m_motion, &host);
            still->resize(map->size());
            const QImage image = look(*still);
            model.viewport().setPan(kept);
            return image;
        };
        QVERIFY(!map->isMoving());
        // The map stays in motion until the test lets it rest, however long its pictures take.
        auto *settle = map->findChild<QTimer *>(u"people.map.settle"_s);
        QVERIFY(settle);
        const auto holdMotion = [settle](bool hold) {
            settle->setInterval(hold ? 3'600'000 : PeopleMapView::settleMilliseconds);
            if (settle->isActive())
                settle->start();
        };
        holdMotion(true);

        // A drag over empty space: the map moves and shows its picture, drawn where it is.
        drag(map, QPointF(50, 600), QPointF(90, 580));
        QVERIFY(map->isMoving());
        const QPointF pan = canvas.model().viewport().pan();
        QCOMPARE(pan, QPointF(40, -20));
        QTRY_VERIFY(map->pictureCoversView());
        const QImage moving = picture(*map);
        // The picture lies over the background as one layer: the colours may round apart by a
        // few levels, a picture out of place or scale differs by far more.
        QCOMPARE_LE(largestDifference(moving, stillAt(pan, picture)), 4);
        // Moved again, the same picture moves with the map.
        drag(map, QPointF(50, 600), QPointF(-70, 650));
        QVERIFY(map->isMoving());
        QCOMPARE(canvas.model().viewport().pan(), QPointF(-80, 30));
        const QImage moved = picture(*map);
        QCOMPARE_LE(largestDifference(moved, stillAt(QPointF(-80, 30), picture)), 4);
        saveScreen(*map, u"people-map-moving"_s, scheme);
        QVERIFY(map->showsPicture());
        // A change on the map while it moves is painted at once, as at rest, until the map
        // has been still.
        canvas.model().nodeDragChanged(u"ann"_s, QPointF(60, 0));
        QVERIFY(picture(*map) != moved);
        canvas.model().nodeDragEnded(u"ann"_s, QPointF(60, 0));
        QVERIFY(map->isMoving());
        QVERIFY(!map->showsPicture());
        QCOMPARE(picture(*map), stillAt(QPointF(-80, 30), picture));

        holdMotion(false);
        QTRY_VERIFY(!map->isMoving());
        // At rest it shows, once drawn, the picture of exactly its view over what lies under it:
        // on the canvas, what painting the map there gives.
        QTRY_VERIFY(map->showsStillPicture());
        QCOMPARE(onCanvas(*map), stillAt(QPointF(-80, 30), onCanvas));
        saveScreen(*map, u"people-map-still"_s, scheme);
        // After it, a picture with room around the view is drawn, and the next move starts
        // with it: the view is covered from the first frame on.
        QTRY_VERIFY(map->isReadyToMove());
        holdMotion(true);
        drag(map, QPointF(50, 600), QPointF(60, 600));
        QVERIFY(map->showsPicture());
        const QImage first = picture(*map);
        QVERIFY(map->pictureCoversView());
        QCOMPARE_LE(largestDifference(first, stillAt(QPointF(-70, 30), picture)), 4);

        // While it zooms it shows its pictures scaled, the later ones drawn coarser, and once
        // at rest the exact picture again.
        for (int step = 1; step <= 8; ++step) {
            canvas.model().viewport().applyZoom(std::pow(1.04, step), QPointF(400, 350));
            picture(*map);
        }
        QVERIFY(map->showsPicture());
        QTRY_VERIFY((picture(*map), map->pictureCoversView()));
        saveScreen(*map, u"people-map-zooming"_s, scheme);
        holdMotion(false);
        QTRY_VERIFY(!map->isMoving());
        QTRY_VERIFY(map->showsStillPicture());
        const QPointF zoomedPan = canvas.model().viewport().pan();
        QCOMPARE(onCanvas(*map), stillAt(zoomedPan, onCanvas));
    }

    void linkLabels_data()
    {
        QTest::addColumn<LinkKind>("kind");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::newRow("org link drops the label") << LinkKind::Reports << u"boss"_s << std::optional<QString>();
        QTest::newRow("trimmed") << LinkKind::Custom << u" \told friends "_s << std::optional(u"old friends"_s);
        QTest::newRow("blank") << LinkKind::Custom << u" \t"_s << std::optional<QString>();
    }

    void linkLabels()
    {
        QFETCH(LinkKind, kind);
        QFETCH(QString, typed);
        QFETCH(std::optional<QString>, label);
        QCOMPARE(LinkForm::labelFor(kind, typed), label);
    }

    void categoryForm_data() { addSchemeRows(); }

    void categoryForm()
    {
        QFETCH(Scheme, scheme);
        applyScheme(scheme);
        PeopleFixture f(screenGraph());
        QStringList asked;
        PeopleCanvasHooks hooks;
        hooks.confirm = [&asked](const QString &title, const QString &) {
            asked.append(title);
            return true;
        };
        PeopleCanvasView canvas(f.people, f.project(u"p1"_s), m_contacts.get(), m_motion, hooks);
        canvas.resize(1000, 700);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        canvas.findChild<QToolButton *>(u"people.filter.new"_s)->click();
        auto *form = canvas.findChild<FamiliarityTagForm *>();
        QVERIFY(form);
        QVERIFY(!form->saveButton()->isEnabled());
        QTRY_VERIFY(form->nameField()->hasFocus());
        form->emojiField()->setText(u"🌱🌿🍀"_s);
        QCOMPARE(form->emojiField()->text(), u"🌿🍀"_s);
        QTest::keyClicks(form->nameField(), u"Neighbours"_s);
        saveScreen(canvas, u"people-category-form"_s, scheme);
        QTest::keyClick(form->nameField(), Qt::Key_Return);
        QCOMPARE(f.people.familiarityTags().last().name, u"Neighbours"_s);
        QTRY_VERIFY(!canvas.findChild<FamiliarityTagForm *>());
        QCOMPARE(canvas.findChild<FilterTab *>(u"people.filter.tag."_s + f.people.familiarityTags().last().id)->accessibleName(),
                 u"Neighbours"_s);
    }
};

TALVOR_TEST_MAIN(PeopleViewsTest)
#include "tst_peopleviews.moc"
