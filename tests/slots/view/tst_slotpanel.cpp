/*
 * Drives the whole SlotProposalPanel through its widgets, found by object name, and checks the
 * results in the widgets and in the fixture's store. The panel builds the view of a tab when it is
 * chosen and drops the old one, so after a tab change or a click that redraws cards the tests call
 * settle() and look the widgets up again. The last test sets up both tabs and saves them as images
 * for each colour scheme.
 */
#include "toolkit/PillButton.h"
#include "slots/view/ComposeView.h"
#include "slots/view/PendingView.h"
#include "slots/view/SlotProposalPanel.h"
#include "tests/shell/support/Screens.h"
#include "tests/slots/model/PanelFixture.h"
#include "tests/support/MarkupShownLiterally.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

SlotProposal offer(const QString &title, const QString &name)
{
    SlotProposal made = SlotProposal::create(berlin(6, 1, 9));
    made.guestEmail = u"ana@example.test"_s;
    made.guestName = name;
    made.title = title;
    made.durationMinutes = 30;
    made.slots = {berlin(6, 3, 14), berlin(6, 4, 9, 30)};
    made.providerRaw = u"icloud"_s;
    return made;
}

// The panel in a window, as the palette layer shows it.
struct Shown {
    // Owns the panel through Qt's parent relation, so destroying the window destroys the panel,
    // which is why the panel pointer is a plain one.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    SlotProposalPanel *panel = nullptr;
    int closes = 0;

    // The close callback captures this, so a Shown must not be moved or copied while its panel
    // lives. The fixture has to be declared before it and so outlives it.
    explicit Shown(PanelFixture &fixture)
    {
        // Children inherit the locale, so texts and dates do not vary with the settings of the
        // machine.
        window->setLocale(QLocale(u"en_US"_s));
        window->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new SlotProposalPanel(fixture.services(), [this] { ++closes; }, window.get());
        layout->addWidget(panel);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("the panel was not shown");
    }

    // Gives null when no widget matches and one of them when several share the name, so repeated
    // widgets such as slot boxes are fetched with findChildren().
    template <typename T> T *find(const QString &name) const { return window->findChild<T *>(name); }
    void settle() const
    {
        // processEvents() does not carry out deferred deletions, so they are sent first. Otherwise
        // a replaced widget could still be found by its name.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        window->adjustSize();
    }
};

} // namespace

class SlotPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void composeTabSendsAndCounts()
    {
        PanelFixture fixture;
        fixture.signIn(InviteProvider::CalDAV, u"me@example.test"_s);
        // The two free times are what the search finds later, and they account for the two check
        // boxes.
        fixture.free = {berlin(6, 2, 11), berlin(6, 3, 14)};
        Shown shown(fixture);
        auto *pending = shown.find<PillButton>(u"slots.panel.pending"_s);
        QCOMPARE(pending->text(), u"Pending (0)"_s);
        auto *mail = shown.find<QPushButton>(u"slots.compose.byMail"_s);
        QVERIFY(!mail->isEnabled());
        QTest::keyClicks(shown.find<QLineEdit>(u"slots.compose.guest"_s), u"ana@example.test"_s);
        QTest::keyClicks(shown.find<QLineEdit>(u"slots.compose.title"_s), u"Sync"_s);
        shown.find<QPushButton>(u"slots.compose.find"_s)->click();
        QTRY_COMPARE(shown.window->findChildren<QCheckBox *>(u"slots.compose.slot"_s).size(), 2);
        // No box was clicked, so the found slots start out selected and the offer can be sent
        // right after the search.
        QVERIFY(mail->isEnabled());
        mail->click();
        QCOMPARE(fixture.store->proposals().size(), 1);
        // The button belongs to the panel and not to a tab, so the pointer taken at the start is
        // still good, and its count follows the store.
        QCOMPARE(pending->text(), u"Pending (1)"_s);
        QVERIFY(shown.find<QWidget>(u"slots.compose.status"_s)->isVisible());

        // The pending tab is made afresh, and so is the compose tab after it.
        pending->click();
        shown.settle();
        QVERIFY(qobject_cast<PendingView *>(shown.panel->tabView()));
        shown.find<PillButton>(u"slots.panel.compose"_s)->click();
        shown.settle();
        // An empty guest field shows that the compose view is new and did not keep the address
        // typed before.
        QVERIFY(shown.find<QLineEdit>(u"slots.compose.guest"_s)->text().isEmpty());
        qobject_cast<QAbstractButton *>(shown.find<QWidget>(u"slots.panel.close"_s))->click();
        QCOMPARE(shown.closes, 1);
    }

    void pendingTabBooksFromACard()
    {
        PanelFixture fixture;
        QVERIFY(fixture.store->add(offer(u"Sync"_s, u"Ana"_s)));
        Shown shown(fixture);
        shown.panel->showTab(SlotProposalPanel::Tab::Pending);
        shown.settle();
        QList<QPushButton *> books = shown.window->findChildren<QPushButton *>(u"slots.pending.book"_s);
        // One button for each of the offer's two slots, in the order of the slots.
        QCOMPARE(books.size(), 2);
        fixture.bookingGate.closed = true;
        books.at(1)->click();
        shown.settle();
        // Starting the booking may rebuild the cards, so the old pointers may not be used after
        // settle().
        books = shown.window->findChildren<QPushButton *>(u"slots.pending.book"_s);
        QCOMPARE(books.at(1)->text(), u"Booking…"_s);
        QCOMPARE(books.at(0)->text(), u"Book"_s);
        // The other slot keeps its label but is disabled, since one booking at a time may run.
        QVERIFY(!books.at(0)->isEnabled());
        fixture.bookingGate.open();
        QTRY_VERIFY(fixture.store->proposals().isEmpty());
        shown.settle();
        // With the last proposal gone only the empty line shows.
        QVERIFY(!shown.find<QWidget>(u"slots.pending.message"_s)->isVisible());
    }

    // A guest's name and a server's answer reach the pending tab from outside the program:
    // markup in them is shown as written, never drawn.
    void pendingTabShowsOutsideTextsAsWritten_data()
    {
        QTest::addColumn<QString>("guestName");
        QTest::addColumn<QString>("serverMessage");
        QTest::newRow("guest name") << markupTitle << QString();
        QTest::newRow("server answer") << u"Ana"_s << markupTitle;
    }

    // The two rows take different ways: a guest name is visible as soon as the card is, while a
    // server answer appears only after a booking has failed.
    void pendingTabShowsOutsideTextsAsWritten()
    {
        QFETCH(QString, guestName);
        QFETCH(QString, serverMessage);
        PanelFixture fixture;
        fixture.outcome = InviteOutcome::failed(serverMessage);
        QVERIFY(fixture.store->add(offer(u"Sync"_s, guestName)));
        Shown shown(fixture);
        shown.panel->showTab(SlotProposalPanel::Tab::Pending);
        shown.settle();
        if (!serverMessage.isEmpty()) {
            shown.window->findChildren<QPushButton *>(u"slots.pending.book"_s).at(0)->click();
            // A booking in fixture.booked shows that the request was made; the visible message
            // shows that its answer arrived and can be examined.
            QTRY_VERIFY(!fixture.booked.isEmpty() && shown.find<QWidget>(u"slots.pending.message"_s)->isVisible());
        }
        // An empty string means that nothing was found; otherwise the comparison prints what was
        // wrong.
        QCOMPARE(markupShownLiterally(*shown.window), QString());
    }

    void screens_data() { addSchemeRows(); }

    void screens()
    {
        QFETCH(Scheme, scheme);
        // Applied before any widget is made, so the whole panel is built in the scheme under test.
        applyScheme(scheme);
        PanelFixture fixture;
        fixture.signIn(InviteProvider::CalDAV, u"me@example.test"_s);
        fixture.free = {berlin(6, 2, 11), berlin(6, 3, 14), berlin(6, 4, 9, 30)};
        {
            Shown shown(fixture);
            // The cast is unchecked and relies on a new panel starting with the compose tab. The
            // reference belongs to that view and must not be used once the tab has changed.
            auto &compose = static_cast<ComposeView *>(shown.panel->tabView())->model();
            compose.setGuestEmail(u"ana@example.test"_s);
            compose.setGuestName(u"Ana Lind"_s);
            compose.setTitle(u"Quarterly planning"_s);
            compose.setLocation(u"Room 2"_s);
            compose.findSlots();
            QTRY_VERIFY(compose.searched());
            // Deselecting one of the three found slots puts both states of a check box into the
            // image, and the offer goes out with two slots.
            compose.setSlotSelected(berlin(6, 3, 14), false);
            compose.sendByMail();
            shown.settle();
            saveScreen(*shown.window, u"slots-compose"_s, scheme);
        }
        // The same fixture carries on, so the proposal sent from the compose tab is listed here as
        // well. This one has no guest name, which shows the card without it.
        QVERIFY(fixture.store->add(offer(u"Design review"_s, QString())));
        const SlotProposal sent = offer(u"Budget"_s, u"Ben"_s);
        QVERIFY(fixture.store->add(sent));
        // Marked as sent yet still in the store, the state left by a failed removal, so the image
        // also shows a card that can no longer be booked.
        fixture.store->markSent(sent.id);
        Shown shown(fixture);
        shown.panel->showTab(SlotProposalPanel::Tab::Pending);
        shown.settle();
        saveScreen(*shown.window, u"slots-pending"_s, scheme);
    }
};

TALVOR_TEST_MAIN(SlotPanelTest)
#include "tst_slotpanel.moc"
