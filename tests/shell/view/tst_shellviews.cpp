/*
 * Checks the shell's floating widgets (toasts, palettes, tour cards, prompts, the menu bar panel)
 * by driving them as a user would and reading back both widget and state. Most tests change a host
 * or model object from the fixture, let the view react, then click or type and check that the
 * state behind the view changed in turn. Time moves only where a test advances the fixture's clock
 * or passes the tour's pause, so expiry and step changes are exact. Where a view reacts through
 * the event loop or a coroutine, the test waits with the QTRY macros or waitForTask, while plain
 * checks demand that the effect is immediate.
 */
#include "core/async/BlockingWait.h"
#include "shell/chrome/WorkspaceShortcutMonitor.h"
#include "shell/menubar/MenuBarModel.h"
#include "toolkit/GlassModal.h"
#include "platform/symbols/SymbolIcon.h"
#include "toolkit/Popover.h"
#include "toolkit/SymbolView.h"
#include "toolkit/ToolBarButton.h"
#include "shell/view/LiveOnboardingCard.h"
#include "shell/view/MenuBarView.h"
#include "shell/view/NewFolderSheet.h"
#include "shell/view/OnboardingPresenter.h"
#include "shell/view/PalettesLayer.h"
#include "shell/view/PromptPresenter.h"
#include "shell/view/ToastLayer.h"
#include "store/gateway/StoreGateway.h"
#include "tests/shell/view/ViewsFixture.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/TestMain.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

using Palette = ShellHost::Palette;

namespace {

// Compares the whole label exactly, so a reworded button makes this return null. Callers click the
// result without checking it, so a label changed in a prompt has to be changed in its test too.
QPushButton *buttonTitled(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

// The directory is static and lasts until the program ends, while the store lives only for this
// call. The returned event therefore outlives the store that made it, and callers use it only as
// data for a prompt.
EventPtr eventTitled(const QString &title)
{
    static QTemporaryDir tree;
    EventStore store(EventStore::Options{tree.path(), nullptr, nullptr, 150});
    EventPtr event = store.newEvent();
    event->setTitle(title);
    return event;
}

// A window over the whole size with the given widget filling it.
struct Host {
    // The window owns the content once it is reparented, so callers pass a widget made with new
    // and don't delete it. Declare a Host after the fixture: locals are destroyed in reverse
    // order, so the layer goes before the toasts or host it refers to.
    QWidget window;
    explicit Host(QWidget *content)
    {
        content->setParent(&window);
        window.resize(900, 640);
        // There is no layout, so this size is set once. Resizing the window later would leave the
        // content at 900 by 640.
        content->setGeometry(window.rect());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// test of the same name. The class has no fields, so a test depends on nothing an earlier one left
// in it.
class ShellViewsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void toastLayerShowsTheCurrentToastUntilItsTime()
    {
        ShellFixture f;
        auto *layer = new ToastLayer(f.toasts, f.motion);
        Host host(layer);
        // With no toast to show, the layer covers the whole window and must let clicks through to
        // what lies beneath.
        QVERIFY(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(layer->shownToastID(), std::nullopt);

        f.toasts.show(u"Note linked to the task"_s, false);
        const QUuid first = f.toasts.current()->id;
        QCOMPARE(layer->shownToastID(), first);
        // QRect::bottom() is top + height - 1, the last row inside the rectangle, which explains
        // the extra 1. In this 640 high layer the pill's last row is 639 minus the padding.
        QCOMPARE(layer->pillRect().bottom(), layer->height() - ToastLayer::bottomPadding - 1);
        QCOMPARE(layer->pillRect().center().x(), layer->width() / 2);

        // A second toast a second later replaces the first and gets its own time.
        f.clock.advance(1);
        f.toasts.show(u"Couldn't save the link"_s, true);
        QVERIFY(layer->shownToastID() != first);
        // The second toast is now 2.2 seconds old, though 3.2 have passed since the first
        // appeared. Had it inherited the first one's start, it could expire early. A further 1.3
        // seconds makes it 3.5 old, and then it must be gone.
        f.clock.advance(2.2);
        // Advancing the clock alone removes nothing here; hideExpired compares the toast's age
        // with the clock and drops it.
        f.toasts.hideExpired();
        QVERIFY(layer->shownToastID());
        f.clock.advance(1.3);
        f.toasts.hideExpired();
        QCOMPARE(layer->shownToastID(), std::nullopt);
    }

    void aToastWithActionsTakesClicksOnlyOnItsChoices()
    {
        ShellFixture f;
        auto *layer = new ToastLayer(f.toasts, f.motion);
        Host host(layer);
        // Starts at -1 so that a click that runs no action can't be mistaken for the first choice,
        // which sets 0.
        int chosen = -1;
        f.toasts.show(u"Is it back?"_s, true,
                      {ToastCenter::Action {u"It's back"_s, [&chosen] { chosen = 0; }},
                       ToastCenter::Action {u"Try again"_s, [&chosen] { chosen = 1; }}});
        // The layer has to accept the mouse while choices are shown, so the attribute is switched
        // off for this toast and must return once it is gone.
        QVERIFY(!layer->testAttribute(Qt::WA_TransparentForMouseEvents));
        const QList<QRect> actions = layer->actionRects();
        QCOMPARE(actions.size(), 2);
        QVERIFY(layer->pillRect().contains(actions.first()) && layer->pillRect().contains(actions.last()));
        QVERIFY(actions.first().right() < actions.last().left());
        // The mask cuts the layer down to less than its full area. Without it, a layer that
        // accepts the mouse would swallow clicks across the whole window, not just on the pill.
        QVERIFY(!layer->mask().contains(layer->rect().topLeft()));

        // Still there after an error's usual time, chosen by a click.
        f.clock.advance(ToastCenter::errorSeconds + 1);
        f.toasts.hideExpired();
        QVERIFY(layer->shownToastID());
        QTest::mouseClick(layer, Qt::LeftButton, {}, actions.last().center());
        QCOMPARE(chosen, 1);
        QCOMPARE(layer->shownToastID(), std::nullopt);
        QVERIFY(layer->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void longToastsKeepTwoLines()
    {
        ShellFixture f;
        auto *layer = new ToastLayer(f.toasts, f.motion);
        Host host(layer);
        f.toasts.show(u"This item changed or was deleted in another app. Talvor didn't overwrite the newer version. "
                      u"Close the editor, reopen the item, and apply your changes again."_s,
                      true);
        // The message is far too long for two lines, so the second must end in an ellipsis. The
        // size check comes first because it leaves the test on failure, before at(1) could read
        // past the end.
        const QStringList lines = layer->shownLines();
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines.at(1).endsWith(u"…"_s));
        QVERIFY(layer->pillRect().width() <= ToastLayer::maximumTextWidth + 60);
    }

    void palettesStackInTheirOrder()
    {
        ShellFixture f;
        auto *layer = new PalettesLayer(f.host, f.motion);
        Host host(layer);
        QVERIFY(!layer->isVisible());

        // Opened in the reverse of the expected stacking: NoteAI first, NewReminder second. The
        // reminder must still come earlier among the children, so the layer's own order decides,
        // not the order of opening.
        f.host.setPaletteShown(Palette::NoteAI, true);
        f.host.setPaletteShown(Palette::NewReminder, true);
        QVERIFY(layer->isVisible());
        GlassModal *reminder = layer->modal(Palette::NewReminder);
        GlassModal *noteAI = layer->modal(Palette::NoteAI);
        QVERIFY(reminder && noteAI);
        // Qt paints later siblings on top, so a higher index in the child list means nearer the
        // user.
        const QObjectList order = layer->children();
        QVERIFY(order.indexOf(reminder) < order.indexOf(noteAI));

        // The backdrop's click clears the flag; the palette then goes.
        QTest::mouseClick(noteAI, Qt::LeftButton, {}, QPoint(4, 4));
        QVERIFY(!f.host.palettes.value(Palette::NoteAI));
        QVERIFY(!layer->modal(Palette::NoteAI));
        // A palette without its view shows a stand-in whose Close clears the flag.
        auto *close = reminder->content()->findChild<QPushButton *>();
        close->click();
        QVERIFY(!f.host.palettes.value(Palette::NewReminder));
        QVERIFY(!layer->isVisible());
    }

    void everyOpeningBuildsThePaletteAfresh()
    {
        ShellFixture f;
        auto *layer = new PalettesLayer(f.host, f.motion);
        int built = 0;
        // The factory receives a close function and returns the content widget, here a bare
        // button. Using the button as the connection's context ends the connection when the button
        // is destroyed.
        layer->setContentFactory(Palette::QuickAdd, [&](std::function<void()> close) {
            ++built;
            auto *button = new QPushButton(u"Done"_s);
            QObject::connect(button, &QPushButton::clicked, button, close);
            return button;
        });
        Host host(layer);
        f.host.setPaletteShown(Palette::QuickAdd, true);
        qobject_cast<QPushButton *>(layer->modal(Palette::QuickAdd)->content())->click();
        // The content clears the palette's flag only through the close function it was given.
        // Opening it again must call the factory a second time, so nothing typed or selected in
        // the earlier view carries over.
        QVERIFY(!f.host.palettes.value(Palette::QuickAdd));
        f.host.setPaletteShown(Palette::QuickAdd, true);
        QCOMPARE(built, 2);
    }

    void folderSheetStaysOpenWithTheErrorOnFailure()
    {
        ShellFixture f;
        auto *layer = new PalettesLayer(f.host, f.motion);
        QStringList asked;
        std::optional<QString> answer = u"The notes store is unavailable."_s;
        // The creator answers with an error message on failure and with nullopt on success. It
        // refers to asked and answer by reference, and both are declared before the Host, so they
        // outlive the layer that holds it. The name is taken by value so that it lives in the
        // coroutine's own frame.
        layer->setFolderCreator([&](QString name) -> QCoro::Task<std::optional<QString>> {
            asked.append(name);
            co_return answer;
        });
        Host host(layer);
        f.host.setPaletteShown(Palette::NewFolder, true);
        auto *sheet = qobject_cast<NewFolderSheet *>(layer->modal(Palette::NewFolder)->content());
        QVERIFY(sheet);
        // A new sheet has an empty name, and the button stays disabled until there is one, so the
        // text must be set before the click.
        QVERIFY(!sheet->createButton()->isEnabled());
        sheet->nameField()->setText(u"Trips"_s);

        sheet->createButton()->click();
        QTRY_COMPARE(sheet->errorText(), u"The notes store is unavailable."_s);
        // On failure the flag stays set and the typed name is kept, so the user can try again
        // without retyping.
        QVERIFY(f.host.palettes.value(Palette::NewFolder));
        QCOMPARE(sheet->nameField()->text(), u"Trips"_s);

        // An empty answer now means success. Return in the field must submit just as the button
        // did, and this time the palette closes.
        answer.reset();
        QTest::keyClick(sheet->nameField(), Qt::Key_Return);
        QTRY_VERIFY(!f.host.palettes.value(Palette::NewFolder));
        // Two entries show that each submission reached the creator exactly once, the failed one
        // included.
        QCOMPARE(asked, (QStringList{u"Trips"_s, u"Trips"_s}));
    }

    void shortcutKeysReachTheApplication()
    {
        ShellFixture f;
        auto *layer = new PalettesLayer(f.host, f.motion);
        Host host(layer);
        host.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host.window));
        // Every press carries the same Qt::Key, so only the scan code and the modifiers can tell
        // the shortcuts apart. This stands for a keyboard layout whose letters don't match the
        // shortcuts: they must follow the physical key.
        const auto press = [&](quint32 evdev, Qt::KeyboardModifiers modifiers) {
            // Native scan codes on X11 and Wayland are the evdev code plus 8, so K with evdev 37
            // is sent as 45. The event goes to the QWindow, not to a widget, so that it enters
            // where real key input does.
            QKeyEvent event(QEvent::KeyPress, Qt::Key(0x0442), modifiers, evdev + 8, 0, 0);
            QCoreApplication::sendEvent(host.window.windowHandle(), &event);
        };
        press(37, Qt::ControlModifier);                       // K
        press(32, Qt::ShiftModifier | Qt::ControlModifier);   // D
        press(51, Qt::ControlModifier);                       // comma
        press(26, Qt::ControlModifier);                       // [
        press(27, Qt::ControlModifier);                       // ]
        // The same physical key twice: with Shift it shows today's reminders, without it today. A
        // match that ignored the extra modifier would confuse the two.
        press(20, Qt::ShiftModifier | Qt::ControlModifier);   // T
        press(20, Qt::ControlModifier);                       // T
        press(44, Qt::ControlModifier);                       // Z
        // The whole list is compared, so a missing, repeated or reordered call fails. Ctrl+N comes
        // after this check because its effect is read from a palette flag instead.
        QCOMPARE(f.host.calls,
                 (QStringList{u"focusSearch"_s, u"startDictation"_s, u"openSettings"_s, u"setAllListsCollapsed true"_s,
                              u"setAllListsCollapsed false"_s, u"showTodaysReminders"_s, u"showToday"_s,
                              u"restoreLastDeleted"_s}));
        press(49, Qt::ControlModifier);                       // N
        QVERIFY(f.host.palettes.value(Palette::NewReminder));
    }

    // Covers both ends of the tour and a step between them: the first card has no way back, and
    // the last one finishes.
    void tourCardButtons_data()
    {
        QTest::addColumn<LiveOnboardingStep>("step");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("next");
        QTest::newRow("first") << LiveOnboardingStep::TaskLists << false << u"Next"_s;
        QTest::newRow("middle") << LiveOnboardingStep::AddInOwnWords << true << u"Next"_s;
        QTest::newRow("last") << LiveOnboardingStep::MainSections << true << u"Finish"_s;
    }

    void tourCardButtons()
    {
        QFETCH(LiveOnboardingStep, step);
        QFETCH(bool, back);
        QFETCH(QString, next);
        ShellFixture f;
        LiveOnboardingCard card(f.onboarding, step);
        // On the first step the button doesn't exist at all, rather than being hidden or disabled,
        // so code using backButton() must allow for null.
        QCOMPARE(card.backButton() != nullptr, back);
        QCOMPARE(card.nextButton()->text(), next);
        QVERIFY(card.accessibleName().startsWith(LiveOnboardingSteps::stepLine(step) + u". "_s));
    }

    void returnOnACardGoesOn()
    {
        ShellFixture f;
        f.onboarding.startLiveOnboarding(false, QUuid::createUuid());
        LiveOnboardingCard card(f.onboarding, LiveOnboardingStep::TaskLists);
        QTest::keyClick(&card, Qt::Key_Return);
        // Going on doesn't reach the next step at once. The tour has a pause between cards, during
        // which it has no current step, and passPause brings it to the end.
        f.passPause();
        QCOMPARE(f.onboarding.step(), LiveOnboardingStep::Timeline);
        card.skipButton()->click();
        QCOMPARE(f.settings.onboardingStatus(), AppSettings::OnboardingStatus::Skipped);
    }

    void staleCardDismissalKeepsTheTour()
    {
        ShellFixture f;
        QWidget window;
        auto *anchor = new QWidget(&window);
        anchor->setGeometry(100, 100, 40, 30);
        auto *popover = new Popover(&window);
        popover->setGeometry(0, 0, 800, 600);
        window.resize(800, 600);
        window.show();
        const QUuid id = QUuid::createUuid();
        // The presenter gets the same id that starts the tour below, which ties the tour to this
        // window.
        OnboardingPresenter presenter(f.onboarding, id, *popover);
        // The anchors are a list in order of preference. Two steps share one widget here, so the
        // step change can't be put down to a different anchor.
        presenter.setAnchor(LiveOnboardingStep::TaskLists, {anchor}, Qt::BottomEdge);
        presenter.setAnchor(LiveOnboardingStep::Timeline, {anchor}, Qt::BottomEdge);

        f.onboarding.startLiveOnboarding(false, id);
        QCOMPARE(presenter.shownStep(), LiveOnboardingStep::TaskLists);
        QVERIFY(popover->isVisible());
        // The card closes for the change of step; that close does not pause the tour.
        f.onboarding.nextStep();
        // The popover is already closed but the tour is still active, as the next step waits for
        // the pause. If this close counted as the user's dismissal, the tour would stop here and
        // Timeline would never appear.
        QVERIFY(!popover->isVisible());
        QVERIFY(f.onboarding.presentationActive());
        f.passPause();
        QCOMPARE(presenter.shownStep(), LiveOnboardingStep::Timeline);
        // A step without an anchor in this window still shows its card, in the middle.
        f.onboarding.nextStep();
        f.passPause();
        QCOMPARE(presenter.shownStep(), LiveOnboardingStep::AddInOwnWords);
        QVERIFY(popover->isVisible());
        QVERIFY(popover->isCentred());
    }

    // A layout that hides a step's anchor (the compact canvas header) shows the card at the
    // next anchor on screen, else in the middle; Return still goes on.
    void aHiddenAnchorFallsBackToTheNextOrTheMiddle()
    {
        ShellFixture f;
        QWidget window;
        auto *full = new QWidget(&window);
        full->setGeometry(300, 100, 40, 30);
        auto *compact = new QWidget(&window);
        compact->setGeometry(500, 100, 40, 30);
        auto *popover = new Popover(&window);
        popover->setGeometry(0, 0, 800, 600);
        window.resize(800, 600);
        window.show();
        QApplication::setActiveWindow(&window);
        // The Return key is sent to the focus widget below, and an application has one only while
        // a window is active.
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const QUuid id = QUuid::createUuid();
        OnboardingPresenter presenter(f.onboarding, id, *popover);
        presenter.setAnchor(LiveOnboardingStep::TaskLists, {full, compact}, Qt::BottomEdge);
        // Hidden before the tour starts, so the first card has to pass over the preferred anchor
        // and take the second.
        full->hide();

        f.onboarding.startLiveOnboarding(false, id);
        QVERIFY(popover->isVisible());
        QCOMPARE(popover->anchor(), compact);
        compact->hide();
        // The card moves some time after the anchor is hidden, so the test waits. Visibility is
        // part of the condition because losing the last anchor must not close the card.
        QTRY_VERIFY(popover->isCentred() && popover->isVisible());
        // For the 800 by 600 popover the inset area runs from 8 to 791 across and from 8 to 591
        // down. Its centre in whole pixels is (399, 299).
        QCOMPARE(popover->cardGeometry().center(), popover->rect().adjusted(8, 8, -8, -8).center());
        // Being first in the list, this anchor wins again as soon as it is on screen, even though
        // the card already has a place.
        full->show();
        QTRY_COMPARE(popover->anchor(), full);
        QVERIFY(popover->isVisible());

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Between cards there is no current step. Return has been accepted, but Timeline starts
        // only after the pause.
        QCOMPARE(f.onboarding.step(), std::nullopt);
        f.passPause();
        QCOMPARE(f.onboarding.step(), LiveOnboardingStep::Timeline);
    }

    void addressChoiceLeadsToAConfirmedInvitation()
    {
        ShellFixture f;
        QWidget window;
        window.show();
        PromptPresenter prompts(f.host, window);
        const EventPtr event = eventTitled(u"Planning"_s);
        f.host.setContactEventChoice(ContactEventChoice{
            QUuid::createUuid(), u"Anna"_s, {u"a@home.example"_s, u"anna@work.example"_s, u"a3@x.example"_s}, event});

        QMessageBox *choice = prompts.addressChoice();
        QVERIFY(choice);
        // Three addresses and Cancel make four buttons.
        QCOMPARE(choice->buttons().size(), 4);
        buttonTitled(choice, u"anna@work.example"_s)->click();
        // Picking an address moves the host from one state to the next: the choice is cleared and
        // an invitation with that address is set. No invitation is sent until the second prompt is
        // confirmed.
        QCOMPARE(f.host.choice, std::nullopt);
        QCOMPARE(f.host.invite->email, u"anna@work.example"_s);

        QMessageBox *confirmation = prompts.inviteConfirmation();
        QVERIFY(confirmation);
        QCOMPARE(confirmation->text(), u"Invite Anna?"_s);
        QVERIFY(confirmation->informativeText().contains(u"anna@work.example"_s));
        // Return confirms through the default button. The invitation is then cleared from the
        // host, and the recorded call carries both the address and the name.
        QTest::keyClick(confirmation, Qt::Key_Return);
        QCOMPARE(f.host.invite, std::nullopt);
        QVERIFY(f.host.calls.contains(u"inviteAttendee anna@work.example Anna"_s));
    }

    void cancelledChoiceLeavesNoInvitation()
    {
        ShellFixture f;
        QWidget window;
        window.show();
        PromptPresenter prompts(f.host, window);
        f.host.setContactEventChoice(
            ContactEventChoice{QUuid::createUuid(), u"Bo"_s, {u"b@x.example"_s, u"bo@y.example"_s}, eventTitled(u"X"_s)});
        buttonTitled(prompts.addressChoice(), u"Cancel"_s)->click();
        QCOMPARE(f.host.choice, std::nullopt);
        QCOMPARE(f.host.invite, std::nullopt);
        // The host's state is cleared within the click, but the box itself may go later, so only
        // this check waits.
        QTRY_VERIFY(!prompts.addressChoice());
    }

    void modelPromptOpensTheModelSettings()
    {
        ShellFixture f;
        QWidget window;
        window.show();
        PromptPresenter prompts(f.host, window);
        f.host.setRequiredModel(RequiredModel::Speech);
        QVERIFY(prompts.modelPrompt()->informativeText().contains(u"Whisper"_s));
        buttonTitled(prompts.modelPrompt(), u"Open AI Models"_s)->click();
        // Both buttons must clear the requirement. Otherwise the host would still ask for a model
        // after the user had answered.
        QCOMPARE(f.host.model, std::nullopt);
        QVERIFY(f.host.calls.contains(u"openModelSettings"_s));
        QVERIFY(f.host.shownSettings);

        f.host.setRequiredModel(RequiredModel::Language);
        QTRY_VERIFY(prompts.modelPrompt());
        QVERIFY(prompts.modelPrompt()->informativeText().contains(u"Gemma"_s));
        buttonTitled(prompts.modelPrompt(), u"Not Now"_s)->click();
        QCOMPARE(f.host.model, std::nullopt);
    }

    void accessAlertAnswersWhetherToAskAgain_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("again");
        QTest::newRow("ask again") << u"Ask Again"_s << true;
        QTest::newRow("not now") << u"Not Now"_s << false;
    }

    void accessAlertAnswersWhetherToAskAgain()
    {
        QFETCH(QString, button);
        QFETCH(bool, again);
        ShellFixture f;
        QWidget window;
        window.show();
        PromptPresenter prompts(f.host, window);
        // QCoro tasks start running at once, so the alert exists by the next line. The task then
        // stays suspended until a button is clicked, and its result tells whether to ask again.
        QCoro::Task<bool> alert = prompts.showAccessAlert();
        QVERIFY(prompts.accessAlert());
        // It says where access is given on this desktop.
        QVERIFY(prompts.accessAlert()->informativeText().contains(u"Set up access and tour"_s));
        QVERIFY(!alert.isReady());
        buttonTitled(prompts.accessAlert(), button)->click();
        QCOMPARE(waitForTask(alert), again);
    }

    // The settings window is 820 by 640 in each row. Centred over the first source, x is 100 +
    // (1200 - 820) / 2 = 290 and y is 100 + (800 - 640) / 2 = 180.
    void settingsWindowPlacement_data()
    {
        QTest::addColumn<QRect>("source");
        QTest::addColumn<std::optional<QRect>>("screen");
        QTest::addColumn<QPoint>("origin");

        const QRect screen(0, 0, 1920, 1080);
        QTest::newRow("centred over the window") << QRect(100, 100, 1200, 800) << std::optional(screen)
                                                 << QPoint(290, 180);
        // Centring gives x = 1500 - 210 = 1290, which is pulled back to 1920 - 820 = 1100 to fit.
        // y = 100 - 170 = -70 is raised to 0.
        QTest::newRow("near the right edge") << QRect(1500, 100, 400, 300) << std::optional(screen)
                                             << QPoint(1100, 0);
        // The window can't fit, and the furthest fitting position would be 700 - 820 = -120. The
        // screen's top left corner wins, so the title and upper edge stay reachable.
        QTest::newRow("a screen smaller than the window") << QRect(0, 0, 600, 400)
                                                          << std::optional(QRect(0, 0, 700, 500)) << QPoint(0, 0);
        // Without a screen there is nothing to fit into, so the centred position is kept as it is:
        // -3000 - 210 = -3210 and 100 - 170 = -70.
        QTest::newRow("no screen") << QRect(-3000, 100, 400, 300) << std::optional<QRect>() << QPoint(-3210, -70);
    }

    void settingsWindowPlacement()
    {
        QFETCH(QRect, source);
        QFETCH(std::optional<QRect>, screen);
        QFETCH(QPoint, origin);
        QCOMPARE(SettingsWindowController::placement(source, QSize(820, 640), screen), origin);
    }

    // Gathers symbol names from constants, from lookup functions and from widgets that are really
    // built, then looks each one up. A symbol used in a new widget is covered only if that widget
    // hangs below one of the roots in shown.
    void everySymbolTheShellDrawsResolves()
    {
        ShellFixture f;
        QStringList used{ToastCenter::errorIcon, ToastCenter::confirmationIcon};
        for (Workspace workspace : {Workspace::Calendar, Workspace::CalendarAlternate, Workspace::Notes,
                                    Workspace::Meetings, Workspace::People, Workspace::Board})
            used.append(workspaceSymbol(workspace));
        QList<QWidget *> shown;
        auto main = f.window(QSize(1180, 770), false);
        shown.append(main.window.get());
        // Has to be set before the second window is built, so that this one comes up with the
        // welcome card while the first does not.
        f.settings.setWelcomeShown(false);
        auto welcome = f.window(QSize(1180, 770), false);
        shown.append(welcome.window.get());
        for (LiveOnboardingStep step : LiveOnboardingSteps::all()) {
            used.append(LiveOnboardingSteps::symbol(step));
            // The main window is the parent and deletes the cards. It is also a root itself, so
            // their symbols are found twice, which the later removal of duplicates settles.
            shown.append(new LiveOnboardingCard(f.onboarding, step, main.window.get()));
        }
        // Palette content is built when the palette opens, so the flags must be set before the
        // widget search below.
        for (Palette palette : {Palette::QuickPanel, Palette::QuickAdd, Palette::SlotProposal, Palette::NewReminder,
                                Palette::NoteAI, Palette::NewFolder})
            f.host.setPaletteShown(palette, true);

        GatewayFixture tree;
        RecordingDiagnostics diagnostics;
        StoreGateway service(diagnostics, tree.options());
        // The model gets stub callbacks: no planned items, completion that succeeds, and an action
        // that does nothing. Gateway, model and view are declared in this order because each uses
        // the one before and must be destroyed first.
        MenuBarModel model({service, [](Date) -> QCoro::Task<QList<PlannedItem>> { co_return {}; },
                            [](ReminderPtr) -> QCoro::Task<bool> { co_return true; },
                            []() -> QCoro::Task<> { co_return; }},
                           tree.clock());
        MenuBarView tray(model);
        tray.setRecording(12);
        shown.append(&tray);
        for (const bool completing : {false, true}) {
            for (const bool completed : {false, true}) {
                // With no items the panel has no rows to search, so the marks are made here, one
                // for each of the four pairs of completing and completed.
                MenuBarItemMark mark(true, Qt::red);
                mark.setState(completing, completed);
                used.append(mark.symbol());
            }
        }

        // findChildren goes through all descendants, hidden ones included, so buttons that aren't
        // on screen now are checked as well. It doesn't return the root itself.
        for (QWidget *root : std::as_const(shown)) {
            for (const auto *button : root->findChildren<ToolBarButton *>())
                used.append(button->symbol());
            for (const auto *symbol : root->findChildren<SymbolView *>())
                used.append(symbol->symbol());
        }
        // The names expected below guard the search itself: if it found no widgets, the final
        // lookup would still pass on the constants alone.
        used.removeDuplicates();
        // The toolbar, the tray panel's marks and the welcome card are among them.
        for (const QString &expected : {u"plus.circle"_s, u"person.badge.clock"_s, u"clock"_s, u"record.circle.fill"_s,
                                        u"sparkles.rectangle.stack"_s, u"calendar.badge.exclamationmark"_s})
            QVERIFY2(used.contains(expected), qPrintable(expected));
        for (const QString &name : std::as_const(used))
            QVERIFY2(SymbolIcon::has(name), qPrintable(name));
        // Buttons drawn with a symbol's icon got one.
        for (const auto *button : tray.findChildren<QToolButton *>())
            QVERIFY2(!button->icon().isNull(), qPrintable(button->toolTip()));
    }

    void trayPanelMonthSlot()
    {
        GatewayFixture tree;
        RecordingDiagnostics diagnostics;
        StoreGateway service(diagnostics, tree.options());
        MenuBarModel model({service, [](Date) -> QCoro::Task<QList<PlannedItem>> { co_return {}; },
                            [](ReminderPtr) -> QCoro::Task<bool> { co_return true; },
                            []() -> QCoro::Task<> { co_return; }},
                           tree.clock());
        MenuBarView view(model);
        view.show();
        QVERIFY(!view.findChild<QWidget *>(u"shell.menuBar.month"_s)->isVisible());
        // The grid the program gives stands under the day's title, inset like it.
        auto *grid = new QWidget;
        // A fixed height gives the grid a known size, since an empty widget has none of its own to
        // lay out by.
        grid->setFixedHeight(150);
        view.setMonthGrid(grid);
        QCOMPARE(view.monthGrid(), grid);
        const QWidget *title = view.findChild<QWidget *>(u"shell.menuBar.day"_s);
        // The grid sits inside the slot, so its position is mapped to the panel before it is
        // compared.
        const QRect placed(grid->mapTo(&view, QPoint(0, 0)), grid->size());
        QCOMPARE(placed.top(), title->geometry().bottom() + 1);
        QCOMPARE(placed.left(), 14);
        // The inset of 14 applies on both sides, hence 28 off the panel's width. The slot then
        // runs 10 pixels on below the grid.
        QCOMPARE(placed.width(), MenuBarView::panelWidth - 28);
        QCOMPARE(view.findChild<QWidget *>(u"shell.menuBar.month"_s)->geometry().bottom(), placed.bottom() + 10);
        // A new grid replaces it; none removes the slot.
        const QPointer<QWidget> old(grid);
        view.setMonthGrid(new QWidget);
        // The view owns the grid it is given and deletes the old one during the call, so callers
        // must not keep a plain pointer to it.
        QVERIFY(!old);
        view.setMonthGrid(nullptr);
        QVERIFY(!view.monthGrid());
        QVERIFY(!view.findChild<QWidget *>(u"shell.menuBar.month"_s)->isVisible());
    }

    void trayPanelListHeightAndEmptyNote()
    {
        GatewayFixture tree;
        RecordingDiagnostics diagnostics;
        StoreGateway service(diagnostics, tree.options());
        QList<PlannedItem> items;
        MenuBarModel model({service,
                            [&](Date) -> QCoro::Task<QList<PlannedItem>> {
                                // Reads items through the reference at each load, so a test
                                // changes what the next reload sees by assigning to it.
                                QList<PlannedItem> listed = items;
                                co_return listed;
                            },
                            [](ReminderPtr) -> QCoro::Task<bool> { co_return true; },
                            []() -> QCoro::Task<> { co_return; }},
                           tree.clock());
        MenuBarView view(model);
        // Before the first load: an empty list of one row's height.
        QVERIFY(!view.list()->isHidden());
        QCOMPARE(view.list()->height(), 44);

        view.show();
        // No reload is called here: the model loads on its own, and the wait lets that finish.
        // Only after a load with no items does the note take the list's place.
        QTRY_VERIFY(model.hasLoaded());
        QVERIFY(view.list()->isHidden());
        QCOMPARE(view.emptyNote()->text(), u"Nothing for today"_s);

        const ReminderPtr task =
            service.createReminder(u"Water plants"_s, std::nullopt, std::nullopt, QString(), std::nullopt, std::nullopt)
                .value();
        // This changes only what the loader will return. The panel shows the task once reload has
        // run to its end.
        items = {PlannedItem::reminder(task, tree.clock().now(), 900)};
        waitForTask(model.reload());
        // One item gives the same 44 as the unloaded list, so the panel doesn't jump when a single
        // task arrives.
        QCOMPARE(view.list()->height(), 44);
        QWidget *row = view.row(items.first().id());
        QVERIFY(row);
        QSignalSpy opened(&view, &MenuBarView::openItemRequested);
        // Relies on the title being the last button created in the row. A button added after it
        // would be clicked instead.
        auto *title = row->findChildren<QAbstractButton *>().last();
        title->click();
        QCOMPARE(opened.size(), 1);
        auto *mark = row->findChild<MenuBarItemMark *>();
        QCOMPARE(mark->symbol(), u"circle"_s);
        QCOMPARE(mark->accessibleName(), u"Complete task"_s);
    }
};

// The test class is declared in this source file, so its generated meta-object code has to be
// included here as well; without it the Q_OBJECT class would not link.
TALVOR_TEST_MAIN(ShellViewsTest)
#include "tst_shellviews.moc"
