#include "calendar/editors/view/EventEditorLayer.h"
#include "core/async/BlockingWait.h"
#include "localization/Localization.h"
#include "shell/toolkit/GlassModal.h"
#include "shell/toolkit/Motion.h"
#include "tests/calendar/editors/session/EditorFixture.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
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
    // A control of the window behind the editor, as the canvas's blocks are.
    QPushButton *behind = nullptr;
    EventEditorLayer *layer = nullptr;

    Window()
    {
        motion.setReduceMotion(true);
        host.resize(900, 700);
        behind = new QPushButton(u"Behind"_qs, &host);
        layer = new EventEditorLayer(
            fx.session, motion,
            {[this] { return panelShowsEditor; }, [this](const QString &title) { recordings.append(title); }}, &host);
        layer->resize(host.size());
        host.show();
    }

    QPushButton *button(const QString &name) const { return layer->inspector()->findChild<QPushButton *>(name); }
    bool focusOnModal() const
    {
        QWidget *focused = QApplication::focusWidget();
        return focused && (focused == layer->modal() || layer->modal()->isAncestorOf(focused));
    }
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
    void focusStaysOnTheModal();
    void aNewEventTakesTypingInItsTitle();
    void guestsAreWritten_data();
    void guestsAreWritten();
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

void EditorLayerTest::focusStaysOnTheModal()
{
    Window window;
    EditorFixture &fx = window.fx;
    QVERIFY(QTest::qWaitForWindowActive(&window.host));
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    fx.open(u"Dentist"_qs, local(2025, 3, 5));
    QVERIFY(window.focusOnModal());

    // Tab goes round the card's fields, never to the window behind.
    for (int press = 0; press < 40; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(window.focusOnModal(), qPrintable(QString::number(press)));
    }

    // A save that meets a conflict disables the focused Save button while it runs.
    fx.rewriteBehind(u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs, u"Dentist at 10"_qs));
    QPushButton *save = window.button(u"inspector.save"_qs);
    save->setFocus();
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(!fx.session.eventEditorSaving());
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Changed));
    QVERIFY(window.focusOnModal());
    QVERIFY(!window.behind->hasFocus());

    // Escape still closes the editor.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!fx.session.eventEditor());
}

void EditorLayerTest::aNewEventTakesTypingInItsTitle()
{
    Window window;
    EditorFixture &fx = window.fx;
    QVERIFY(QTest::qWaitForWindowActive(&window.host));
    // As the canvas hands a drawn or double-clicked slot to the session, once while the editor
    // is closed and once while it shows another copy.
    for (const QString &title : {u"Standup"_qs, u"Retro"_qs}) {
        EditTarget fresh;
        fresh.start = local(2025, 3, 6, 9);
        fresh.end = local(2025, 3, 6, 10);
        fx.session.setEventEditor(fresh);
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), title);
        QCOMPARE(fx.session.eventEditor()->title, title);
    }
}

void EditorLayerTest::guestsAreWritten_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QStringList>("ownAddresses");
    QTest::addColumn<QByteArray>("organizer");
    QTest::newRow("new event, account with an address")
        << false << QStringList {u"me@example.org"_qs} << QByteArray("ORGANIZER:mailto:me@example.org");
    QTest::newRow("new event, local account") << false << QStringList() << QByteArray();
    QTest::newRow("existing event") << true << QStringList {u"me@example.org"_qs}
                                    << QByteArray("ORGANIZER:mailto:me@example.org");
}

void EditorLayerTest::guestsAreWritten()
{
    QFETCH(bool, existing);
    QFETCH(QStringList, ownAddresses);
    QFETCH(QByteArray, organizer);
    Window window;
    EditorFixture &fx = window.fx;
    fx.screen.tree.setOwnAddresses(ownAddresses);
    fx.screen.eventKit.store().refreshSources();
    const StoreCalendar calendar = fx.screen.tree.calendar();
    if (existing) {
        fx.screen.tree.put(calendar, u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
        fx.open(u"Dentist"_qs, local(2025, 3, 5));
    } else {
        EditTarget fresh;
        fresh.title = u"Kick-off"_qs;
        fresh.start = local(2025, 3, 7, 10);
        fresh.end = local(2025, 3, 7, 11);
        fx.session.setEventEditor(fresh);
    }
    EventInspector *inspector = window.layer->inspector();
    auto *field = inspector->findChild<QLineEdit *>(u"inspector.inviteField"_qs);
    QTest::keyClicks(field, u"ana@example.org"_qs);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, u"bo@example.org"_qs);
    QTest::mouseClick(window.button(u"inspector.invite"_qs), Qt::LeftButton);
    QTRY_VERIFY(!fx.session.eventEditor());

    QByteArray written;
    for (const QFileInfo &file : QDir(fx.screen.tree.folderOf(calendar)).entryInfoList({u"*.ics"_qs}, QDir::Files)) {
        QFile item(file.absoluteFilePath());
        QVERIFY(item.open(QIODevice::ReadOnly));
        written += item.readAll();
    }
    // Unfolded, so that a long property line reads as one.
    written.replace("\r\n ", "");
    QVERIFY2(written.contains("ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:ana@example.org"), written.constData());
    QVERIFY(written.contains("ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:bo@example.org"));
    QCOMPARE(written.count("ORGANIZER"), organizer.isEmpty() ? 0 : 1);
    if (!organizer.isEmpty())
        QVERIFY(written.contains(organizer));
    // Nothing was sent, and the toast says only that.
    QCOMPARE(fx.toasts.size(), 1);
    QVERIFY(fx.toasts.first().contains(u"doesn't send invitations"_qs));
}

TALVOR_TEST_MAIN(EditorLayerTest)
#include "tst_editorlayer.moc"
