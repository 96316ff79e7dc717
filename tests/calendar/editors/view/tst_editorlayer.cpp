/*
 * Runs EventEditorLayer over an editor session and a calendar folder on disk, using the mouse and
 * keyboard as a user would. The session is the shared state: putting an EditTarget into it opens
 * the layer, clearing it closes the layer, and an invite outcome set on it brings up a message
 * box. Window builds all of this and records what the layer hands to its callbacks. Saves and
 * deletions finish through the event loop, so the cases wait with QTRY_VERIFY before they look at
 * the session, the widgets or the .ics files.
 */
#include "calendar/editors/view/EventEditorLayer.h"
#include "core/async/BlockingWait.h"
#include "invitations/InviteOutcomeAlert.h"
#include "localization/Localization.h"
#include "toolkit/GlassModal.h"
#include "toolkit/Motion.h"
#include "tests/calendar/editors/session/EditorFixture.h"
#include "tests/support/TestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace talvor;
using namespace talvor::test;

namespace {

using Conflict = CalendarViewModel::EditorConflict;

// The layer over a window-sized host, reduced motion so that it opens and closes at once.
struct Window {
    // Members are destroyed in reverse order. The host, given to the layer as its parent,
    // therefore goes before motion and fx, which the layer was built with.
    EditorFixture fx;
    Motion motion;
    QWidget host;
    // The layer asks for this through a callback, so a change has no effect until the layer looks
    // again, for example in refreshVisibility().
    bool panelShowsEditor = false;
    QStringList recordings;
    int settingsOpened = 0;
    QList<InviteMail> mails;
    // What the mail hand-off answers.
    QString mailRefusal;
    // A control of the window behind the editor, as the canvas's blocks are.
    QPushButton *behind = nullptr;
    EventEditorLayer *layer = nullptr;

    Window()
    {
        // This has to be set before the layer opens; with an animation running, the visibility
        // checks right after opening and closing could not be made at once.
        motion.setReduceMotion(true);
        host.resize(900, 700);
        behind = new QPushButton(u"Behind"_qs, &host);
        layer = new EventEditorLayer(
            fx.session, motion,
            {[this] { return panelShowsEditor; }, [this](const QString &title) { recordings.append(title); },
             [this] { ++settingsOpened; },
             [this](const InviteMail &mail) {
                 // The mail is recorded even when it is then refused. An empty answer means that
                 // the hand-off worked; other text is the reason shown to the user.
                 mails.append(mail);
                 return mailRefusal;
             }},
            &host);
        layer->resize(host.size());
        // A child widget counts as visible only while its window is shown, so without this the
        // isVisible() checks on the layer would fail.
        host.show();
    }

    // Looks the button up in the current inspector at each call, because the layer replaces the
    // inspector when another copy is loaded. The result is null if the button does not exist,
    // which the cases use to check that one is absent.
    QPushButton *button(const QString &name) const { return layer->inspector()->findChild<QPushButton *>(name); }
    // The application has no focus widget while none of its windows is active; that counts as
    // false here. Cases that use this wait for the host to become active first.
    bool focusOnModal() const
    {
        QWidget *focused = QApplication::focusWidget();
        return focused && (focused == layer->modal() || layer->modal()->isAncestorOf(focused));
    }
};

} // namespace

// InviteOutcome is used as a test data column, which needs a registered metatype. The macro has to
// stand at global scope and before the first use of the type in a QVariant.
Q_DECLARE_METATYPE(talvor::InviteOutcome)

class EditorLayerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // russianPlurals() switches the shared language, and the other cases compare English texts.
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
    void theInvitationsResultIsShownUntilAnswered_data();
    void theInvitationsResultIsShownUntilAnswered();
    void aServerWithoutInvitationsOffersAMail();
    void russianPlurals_data();
    void russianPlurals();
};

void EditorLayerTest::showsTheOpenCopy()
{
    Window window;
    QVERIFY(!window.layer->isVisible());
    // The file has to be in the calendar's folder before open(), which looks for the event by its
    // title and day.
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
    // Replaces the open copy while the layer is already showing. The new copy has no item, so
    // there is nothing on disk that could be deleted.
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
    // A QPointer turns null when its object is deleted. That is how the case can tell later that
    // the inspector was really replaced and not just refilled.
    QPointer<EventInspector> stale = window.layer->inspector();
    QTest::keyClicks(stale->findChild<QLineEdit *>(u"inspector.title"_qs), u" (mine)"_qs);
    // The edit reached the open copy without a new inspector.
    QCOMPARE(fx.session.eventEditor()->title, u"Dentist (mine)"_qs);
    // Typing changes the session's copy, but the layer must not answer its own edit by building a
    // new inspector: the field would be destroyed under the user's cursor.
    QCOMPARE(window.layer->inspector(), stale.data());

    // Changes the file while the editor still holds the copy it loaded earlier, so the next save
    // finds a newer version than the one it started from.
    fx.rewriteBehind(u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs, u"Dentist at 10"_qs));
    QTest::mouseClick(window.button(u"inspector.save"_qs), Qt::LeftButton);
    QTRY_VERIFY(!fx.session.eventEditorSaving());
    QVERIFY(window.layer->inspector()->findChild<QWidget *>(u"inspector.conflict"_qs)->isVisible());

    QTest::mouseClick(window.button(u"inspector.loadNewer"_qs), Qt::LeftButton);
    // The old inspector goes away through the event loop, not within the click, hence the wait.
    QTRY_VERIFY(!stale);
    EventInspector *fresh = window.layer->inspector();
    // Loading the newer version gives up the local edit: the title comes from the file, and the
    // typed " (mine)" is gone.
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
    // The click only starts the save. The conflict is known once the session is no longer saving,
    // and the editor stays open with it.
    QTRY_VERIFY(!fx.session.eventEditorSaving());
    QCOMPARE(fx.session.conflict(), std::optional(Conflict::Changed));

    // Edits made after the conflict was shown are written too.
    QTest::keyClicks(window.layer->inspector()->findChild<QLineEdit *>(u"inspector.location"_qs), u"Praxis Roth"_qs);
    QTest::mouseClick(window.button(u"inspector.keepMine"_qs), Qt::LeftButton);
    QTRY_VERIFY(!fx.session.eventEditor());
    // Reads the file itself, since a closed editor alone does not prove that the late edit was
    // written.
    QVERIFY(fx.screen.eventFile(u"dentist"_qs).contains("LOCATION:Praxis Roth"));
}

void EditorLayerTest::dismissalWaitsForAWrite()
{
    Window window;
    EditorFixture &fx = window.fx;
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    // Kept as a copy of its own, because the session drops its target when the deletion is done
    // and the last part of the case opens it again.
    const EditTarget target = fx.open(u"Dentist"_qs, local(2025, 3, 5));
    // The deletion stays pending while this object has no name. Naming it "go" below lets it
    // finish, so the case decides how long the write lasts.
    QObject gate;
    fx.deletionGate = &gate;
    QTest::mouseClick(window.button(u"inspector.delete"_qs), Qt::LeftButton);
    QVERIFY(fx.session.eventEditorSaving());
    // Escape and a click near the modal's corner are both ways to dismiss the editor. While the
    // deletion runs they must do nothing, or the editor would be gone before its result is known.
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
    // Set before the event is opened, so the layer stays hidden from the start although the
    // session does have an open copy.
    window.panelShowsEditor = true;
    fx.open(u"Dentist"_qs, local(2025, 3, 5));
    QVERIFY(!window.layer->isVisible());
    window.panelShowsEditor = false;
    // The flag is a plain bool that sends no signal, so the layer has to be told to ask again. The
    // open copy is still there and now appears in the layer.
    window.layer->refreshVisibility();
    QVERIFY(window.layer->isVisible());

    // Recording passes on the event's title and also closes the editor.
    QTest::mouseClick(window.button(u"inspector.record"_qs), Qt::LeftButton);
    QCOMPARE(window.recordings, QStringList {u"Dentist"_qs});
    QVERIFY(!fx.session.eventEditor());
}

void EditorLayerTest::focusStaysOnTheModal()
{
    Window window;
    EditorFixture &fx = window.fx;
    // Keyboard focus exists only in an active window; without the wait, focusWidget() could be
    // null and the key clicks below would have no target.
    QVERIFY(QTest::qWaitForWindowActive(&window.host));
    fx.screen.tree.put(fx.screen.tree.calendar(), u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs));
    fx.open(u"Dentist"_qs, local(2025, 3, 5));
    QVERIFY(window.focusOnModal());

    // Tab goes round the card's fields, never to the window behind.
    for (int press = 0; press < 40; ++press) {
        // The key goes to whichever widget has the focus at that moment, so the presses walk
        // through the card. A failure reports the number of the press at which the focus got out.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(window.focusOnModal(), qPrintable(QString::number(press)));
    }

    // A save that meets a conflict disables the focused Save button while it runs.
    fx.rewriteBehind(u"dentist.ics"_qs, GatewayFixture::singleEvent(u"dentist"_qs, u"Dentist at 10"_qs));
    QPushButton *save = window.button(u"inspector.save"_qs);
    // Qt moves the focus on when the focused widget is disabled. The button behind is in the same
    // window and could receive it, which is what the checks after the save rule out.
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
        // Guards the next line, which needs a widget to type into.
        QVERIFY(QApplication::focusWidget());
        QTest::keyClicks(QApplication::focusWidget(), title);
        // Nothing was clicked, so the text arrives only if the title field took the focus by
        // itself. In the second round the title must be "Retro" alone, with nothing left of
        // "Standup".
        QCOMPARE(fx.session.eventEditor()->title, title);
    }
}

// An empty "organizer" means that no ORGANIZER line may be written, as for an account that has no
// address to name.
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
    // The addresses were changed behind the store, so it has to read its sources again before the
    // calendar is fetched and the editor opened.
    fx.screen.storeGateway.store().refreshSources();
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
    // The first guest was added with Return; the second is still in the field. The invite button
    // has to take it along, so both addresses must end up in the file.
    QTest::mouseClick(window.button(u"inspector.invite"_qs), Qt::LeftButton);
    QTRY_VERIFY(!fx.session.eventEditor());

    // A new event's file name is not known here, so all .ics files of the calendar are read into
    // one buffer.
    QByteArray written;
    for (const QFileInfo &file : QDir(fx.screen.tree.folderOf(calendar)).entryInfoList({u"*.ics"_qs}, QDir::Files)) {
        QFile item(file.absoluteFilePath());
        QVERIFY(item.open(QIODevice::ReadOnly));
        written += item.readAll();
    }
    // Unfolded, so that a long property line reads as one.
    written.replace("\r\n ", "");
    // Both guests are written as not having answered, which is the pending status a typed guest
    // starts with.
    QVERIFY2(written.contains("ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:ana@example.org"), written.constData());
    QVERIFY(written.contains("ATTENDEE;PARTSTAT=NEEDS-ACTION:mailto:bo@example.org"));
    // Counted, because contains() would not notice a second ORGANIZER line.
    QCOMPARE(written.count("ORGANIZER"), organizer.isEmpty() ? 0 : 1);
    if (!organizer.isEmpty())
        QVERIFY(written.contains(organizer));
    // Without an invitation account nothing was sent, and the alert says so and leads to the
    // settings.
    QVERIFY(fx.toasts.isEmpty());
    QMessageBox *box = window.layer->outcomeBox();
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    QCOMPARE(box->text(), u"No account set up for invitations"_qs);
    QVERIFY(box->informativeText().startsWith(u"The event was saved locally."_qs));
    QCOMPARE(box->defaultButton()->text(), u"Open Settings"_qs);
    // Answering the box does two things: it opens the settings and clears the outcome in the
    // session.
    box->defaultButton()->click();
    QCOMPARE(window.settingsOpened, 1);
    QVERIFY(!fx.session.inviteOutcome());
    // The box itself is removed later by the event loop, so its absence has to be waited for.
    QTRY_VERIFY(!window.layer->outcomeBox());
}

// The button text shows how settled a result is: "OK" after success, "Close" after a failure, and
// a request to check again where delivery or storage is in doubt.
void EditorLayerTest::theInvitationsResultIsShownUntilAnswered_data()
{
    QTest::addColumn<InviteOutcome>("outcome");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("button");
    QTest::newRow("one guest") << InviteOutcome::sent(1, u"CalDAV"_qs) << u"Invitations sent"_qs
                               << u"CalDAV will invite 1 guest. The event will appear in the calendar after sync."_qs
                               << u"OK"_qs;
    QTest::newRow("three guests") << InviteOutcome::sent(3, u"CalDAV"_qs) << u"Invitations sent"_qs
                                  << u"CalDAV will invite 3 guests. The event will appear in the calendar after sync."_qs
                                  << u"OK"_qs;
    QTest::newRow("failed") << InviteOutcome::failed(u"The calendar server rejected the sign-in"_qs)
                            << u"Couldn't send invitations"_qs << u"The calendar server rejected the sign-in"_qs
                            << u"Close"_qs;
    QTest::newRow("uncertain") << InviteOutcome::uncertain(u"No answer"_qs) << u"Delivery status is unconfirmed"_qs
                               << u"No answer"_qs << u"Return and check again"_qs;
    QTest::newRow("partly") << InviteOutcome::partialSuccess(u"Sent, not kept"_qs) << u"Invitations sent"_qs
                            << u"Sent, not kept"_qs << u"Return and check again"_qs;
    // A server's text is shown as it came, not as markup.
    QTest::newRow("markup from a server") << InviteOutcome::failed(u"<b>Denied</b> <img src=x>"_qs)
                                          << u"Couldn't send invitations"_qs << u"<b>Denied</b> <img src=x>"_qs
                                          << u"Close"_qs;
}

void EditorLayerTest::theInvitationsResultIsShownUntilAnswered()
{
    QFETCH(InviteOutcome, outcome);
    QFETCH(QString, title);
    QFETCH(QString, message);
    QFETCH(QString, button);
    Window window;
    // Sets the outcome directly, with no editor open and no save before it, so the box depends on
    // the session's outcome alone.
    window.fx.session.setInviteOutcome(outcome);
    QMessageBox *box = window.layer->outcomeBox();
    QVERIFY(box);
    QCOMPARE(box->text(), title);
    QCOMPARE(box->informativeText(), message);
    bool shownPlain = false;
    // informativeText() returns the same string however it is drawn, so the label itself is
    // checked. With Qt's default text format, "<b>Denied</b>" could be taken for rich text and
    // lose its tags.
    for (const QLabel *label : box->findChildren<QLabel *>())
        shownPlain = shownPlain || (label->text() == message && label->textFormat() == Qt::PlainText);
    QVERIFY(shownPlain);
    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->defaultButton()->text(), button);
    box->defaultButton()->click();
    QVERIFY(!window.fx.session.inviteOutcome());
    // These results lead nowhere else; the settings belong to the missing account.
    QCOMPARE(window.settingsOpened, 0);

    // An outcome another window's alert answered closes this one as well.
    window.fx.session.setInviteOutcome(outcome);
    QPointer<QMessageBox> again = window.layer->outcomeBox();
    // Clears the outcome without touching this window's box, which must then disappear by itself.
    window.fx.session.setInviteOutcome(std::nullopt);
    QTRY_VERIFY(!again);
}

// A meeting saved on a server that sends no invitations is never called sent: the alert says
// so and offers the mail, which goes to the hand-off once; a hand-off that finds no mail
// program says why.
void EditorLayerTest::aServerWithoutInvitationsOffersAMail()
{
    const InviteMail mail{{u"ben@example.org"_qs}, u"Planning"_qs, "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\n"};
    for (const QString &refusal : {QString(), u"No mail program is set up"_qs}) {
        // A new window for each answer, so the list of mails starts empty and a box from the first
        // round can't be found in the second.
        Window window;
        window.mailRefusal = refusal;
        window.fx.session.setInviteOutcome(InviteOutcome::savedWithoutInvitations(mail));
        QMessageBox *box = window.layer->outcomeBox();
        QVERIFY(box);
        QCOMPARE(box->text(), u"Saved with guests"_qs);
        QVERIFY(box->informativeText().startsWith(u"This server does not send invitations"_qs));
        QCOMPARE(box->icon(), QMessageBox::Warning);
        QCOMPARE(box->buttons().size(), 2);
        QCOMPARE(box->defaultButton()->objectName(), u"editorLayer.inviteOutcome.mail"_qs);
        QCOMPARE(box->defaultButton()->text(), u"Write a mail…"_qs);
        box->defaultButton()->click();
        QCOMPARE(window.mails, QList{mail});
        // The outcome is cleared in both rounds; a refused hand-off does not bring the first box
        // back, its reason comes in a box of its own.
        QVERIFY(!window.fx.session.inviteOutcome());
        // The box is looked up by name under the host. The result is null in the first round,
        // where the hand-off gave no reason to show.
        QMessageBox *refused = window.host.findChild<QMessageBox *>(u"editorLayer.inviteMailRefusal"_qs);
        QCOMPARE(refused != nullptr, !refusal.isEmpty());
        if (refused)
            QCOMPARE(refused->text(), refusal);
    }
}

// Russian picks the noun's form by the number's ending: 1 and 21 take the singular, 2 the plural.
// 11 ends in 1 and still takes the plural, so a check of the last digit alone would fail here.
void EditorLayerTest::russianPlurals_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    const QString tail = u". Событие появится в календаре после синхронизации."_qs;
    QTest::newRow("1") << 1 << u"CalDAV разошлёт приглашение 1 участнику"_qs + tail;
    QTest::newRow("2") << 2 << u"CalDAV разошлёт приглашение 2 участникам"_qs + tail;
    QTest::newRow("11") << 11 << u"CalDAV разошлёт приглашение 11 участникам"_qs + tail;
    QTest::newRow("21") << 21 << u"CalDAV разошлёт приглашение 21 участнику"_qs + tail;
}

void EditorLayerTest::russianPlurals()
{
    QFETCH(int, count);
    QFETCH(QString, message);
    Localization::shared().setLanguage(Localization::Language::Russian);
    // The text is built directly from the outcome, so no window or session is needed.
    QCOMPARE(InviteOutcomeAlert::of(InviteOutcome::sent(count, u"CalDAV"_qs)).message, message);
}

// The moc output follows the class it belongs to, because the class is defined in this source file
// and not in a header.
TALVOR_TEST_MAIN(EditorLayerTest)
#include "tst_editorlayer.moc"
