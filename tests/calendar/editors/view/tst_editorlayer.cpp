#include "app/language/Localization.h"
#include "calendar/editors/view/EventEditorLayer.h"
#include "core/async/BlockingWait.h"
#include "shell/toolkit/GlassModal.h"
#include "shell/toolkit/Motion.h"
#include "tests/calendar/editors/session/EditorFixture.h"
#include "tests/support/TestMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

using Conflict = CalendarViewModel::EditorConflict;

// The layer over a window-sized host, reduced motion so that it opens and closes at once.
struct Window {
    EditorFixture fx;
    Motion motion;
    QWidget host;
    bool panelShowsEditor = false;
    QStringList recordings;
    EventEditorLayer *layer = nullptr;

    Window()
    {
        motion.setReduceMotion(true);
        host.resize(900, 700);
        layer = new EventEditorLayer(
            fx.session, motion,
            {[this] { return panelShowsEditor; }, [this](const QString &title) { recordings.append(title); }}, &host);
        layer->resize(host.size());
        host.show();
    }

    QPushButton *button(const QString &name) const { return layer->inspector()->findChild<QPushButton *>(name); }
};

} // namespace

class EditorLayerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void showsTheOpenCopy();
    void loadNewerRebuildsTheInspector();
    void overwriteWritesTheFieldsOnScreen();
    void dismissalWaitsForAWrite();
    void recordAndHostedElsewhere();
};

void EditorLayerTest::showsTheOpenCopy()
{
    Window window;
    QVERIFY(!window.layer->isVisible());
    window.fx.screen.tree.put(window.fx.screen.tree.calendar(), u"dentist.ics"_qs,
                              GatewayFixture::singleEvent(u"dentist"_qs));
    window.fx.open(u"Dentist"_qs, local(2025, 3, 5));
    QVERIFY(window.layer->isVisible());
    QVERIFY(window.layer->modal()->isVisible());
    QCOMPARE(window.layer->inspector()->target().title, u"Dentist"_qs);
    QVERIFY(window.button(u"inspector.delete"_qs));

    // A new event gets no delete button.
    EditTarget fresh;
    fresh.title = u"New"_qs;
    window.fx.session.setEventEditor(fresh);
    QVERIFY(!window.button(u"inspector.delete"_qs));

    QTest::mouseClick(window.button(u"inspector.cancel"_qs), Qt::LeftButton);
    QVERIFY(!window.fx.session.eventEditor());
    QVERIFY(!window.layer->isVisible());
}

void EditorLayerTest::loadNewerRebuildsTheInspector()
{
    Window window;
    EditorFixture &fx = window.fx;
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    fx.open(u"Dentist"_qs, local(2025, 3, 5));
    QPointer<EventInspector> stale = window.layer->inspector();
    QTest::keyClicks(stale->findChild<QLineEdit *>(u"inspector.title"_qs), u" (mine)"_qs);
    // The edit reached the open copy without a new inspector.
    QCOMPARE(fx.session.eventEditor()->title, u"Dentist (mine)"_qs);
    QCOMPARE(window.layer->inspector(), stale.data());

    fx.rewriteBehind(u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs, u"Dentist at 10"_qs));
    QTest::mouseClick(window.button(u"inspector.save"_qs), Qt::LeftButton);
    QTRY_VERIFY(!fx.session.eventEditorSaving());
    QVERIFY(window.layer->inspector()->findChild<QWidget *>(u"inspector.conflict"_qs)->isVisible());

    QTest::mouseClick(window.button(u"inspector.loadNewer"_qs), Qt::LeftButton);
    QTRY_VERIFY(!stale);
    EventInspector *fresh = window.layer->inspector();
    QCOMPARE(fresh->findChild<QLineEdit *>(u"inspector.title"_qs)->text(), u"Dentist at 10"_qs);
    QVERIFY(!fresh->findChild<QWidget *>(u"inspector.conflict"_qs)->isVisible());
}

void EditorLayerTest::overwriteWritesTheFieldsOnScreen()
{
    Window window;
    EditorFixture &fx = window.fx;
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    fx.open(u"Dentist"_qs, local(2025, 3, 5));
    fx.rewriteBehind(u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs, u"Dentist at 10"_qs));
    QTest::mouseClick(window.button(u"inspector.save"_qs), Qt::LeftButton);
    QTRY_VERIFY(!fx.session.eventEditorSaving());
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Changed));

    // Edits made after the conflict was shown are written too.
    QTest::keyClicks(window.layer->inspector()->findChild<QLineEdit *>(u"inspector.location"_qs), u"Praxis Roth"_qs);
    QTest::mouseClick(window.button(u"inspector.keepMine"_qs), Qt::LeftButton);
    QTRY_VERIFY(!fx.session.eventEditor());
    QVERIFY(fx.screen.eventFile(u"dentist"_qs).contains("LOCATION:Praxis Roth"));
}

void EditorLayerTest::dismissalWaitsForAWrite()
{
    Window window;
    EditorFixture &fx = window.fx;
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    const EditTarget target = fx.open(u"Dentist"_qs, local(2025, 3, 5));
    QObject gate;
    fx.deletionGate = &gate;
    QTest::mouseClick(window.button(u"inspector.delete"_qs), Qt::LeftButton);
    QVERIFY(fx.session.eventEditorSaving());
    QTest::keyClick(window.layer->modal(), Qt::Key_Escape);
    QTest::mouseClick(window.layer->modal(), Qt::LeftButton, {}, QPoint(4, 4));
    QVERIFY(fx.session.eventEditor());
    QVERIFY(window.layer->modal()->isVisible());
    gate.setObjectName(u"go"_qs);
    QTRY_VERIFY(!fx.session.eventEditor());

    // Once nothing runs, Escape closes the editor.
    fx.session.setEventEditor(target);
    QTest::keyClick(window.layer->modal(), Qt::Key_Escape);
    QVERIFY(!fx.session.eventEditor());
}

void EditorLayerTest::recordAndHostedElsewhere()
{
    Window window;
    EditorFixture &fx = window.fx;
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    window.panelShowsEditor = true;
    fx.open(u"Dentist"_qs, local(2025, 3, 5));
    QVERIFY(!window.layer->isVisible());
    window.panelShowsEditor = false;
    window.layer->refreshVisibility();
    QVERIFY(window.layer->isVisible());

    QTest::mouseClick(window.button(u"inspector.record"_qs), Qt::LeftButton);
    QCOMPARE(window.recordings, QStringList {u"Dentist"_qs});
    QVERIFY(!fx.session.eventEditor());
}

TALVOR_TEST_MAIN(EditorLayerTest)
#include "tst_editorlayer.moc"
