/*
 * Sets state on the account, the model or the deliveries box and then checks the labels and
 * buttons that follow. Widgets are looked up by object name, so a renamed widget fails here.
 * Account, check, model and pane are built in that order, each on the ones before it, and are
 * destroyed in reverse. The defaults and the calendar tree are made once and shared by the tests,
 * while each test that needs an account or a pane builds its own.
 */
#include "invitations/view/InviteAccountsPane.h"
#include "toolkit/LatinPasswordField.h"
#include "platform/defaults/UserDefaults.h"
#include "toolkit/ShellLabel.h"
#include "tests/shell/support/Screens.h"
#include "tests/store/gateway/GatewayFixture.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace talvor;

namespace {

// Fills only what a delivery row shows or is found by; the other fields keep their defaults.
InviteOutboxRecord record(const QString &id, const QString &subject, InviteOutboxRecord::State state, int guests,
                          InviteProvider provider = InviteProvider::CalDAV)
{
    InviteOutboxRecord made;
    made.id = id;
    made.state = state;
    made.payload.subject = subject;
    made.payload.provider = provider;
    for (int i = 0; i < guests; ++i)
        made.payload.attendeeEmails.append(u"guest%1@example.org"_s.arg(i));
    return made;
}

} // namespace

// The invitation accounts pane and its box of unfinished deliveries, driven through their
// model and drawn in light and dark.
class InvitationViewsTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    test::GatewayFixture m_tree;
    std::unique_ptr<UserDefaults> m_defaults;
    SecretStore m_secrets{u"com.example.talvor-views"_s};

    // Returns a function that reads the store at each call, so the model gets the calendars of
    // that moment. It holds `this` and must not outlive the test object.
    InviteAccountsPaneModel::WritableCalendars writable()
    {
        return [this] { return m_tree.store().calendars(EntityType::Event); };
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_tree.addCalendar(u"Work"_s);
        m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(u"defaults.json"_s));
    }

    void listsUnfinishedDeliveries()
    {
        UnfinishedDeliveriesBox box;
        // isHidden() and not isVisible(): the box is never shown in this test, so isVisible()
        // would be false either way.
        QVERIFY(box.isHidden());
        const QString marked = u"<b>Budget</b> <img src=\"file:///tmp/x.png\">"_s;
        // Together these cover an empty subject, no guests, the other provider and a title full of
        // markup.
        box.setRecords({record(u"a"_s, QString(), InviteOutboxRecord::State::Sending, 2),
                        record(u"b"_s, u"Review"_s, InviteOutboxRecord::State::Failed, 0),
                        record(u"c"_s, u"Vendor call"_s, InviteOutboxRecord::State::Uncertain, 1, InviteProvider::Exchange),
                        record(u"d"_s, marked, InviteOutboxRecord::State::Failed, 1)});
        box.setInFlight({u"b"_s});
        QVERIFY(!box.isHidden());
        // Each row is named after its record's id, while the labels inside have the same names in
        // every row, so the row has to be found first.
        const auto text = [&box](const QString &id, const QString &name) {
            return box.findChild<QWidget *>(u"invitations.delivery."_s + id)->findChild<ShellLabel *>(name)->text();
        };
        QCOMPARE(text(u"a"_s, u"title"_s), u"Untitled"_s);
        QCOMPARE(text(u"a"_s, u"details"_s), u"send interrupted · CalDAV · 2 guests"_s);
        QCOMPARE(text(u"b"_s, u"details"_s), u"server rejected · CalDAV · 0 guests"_s);
        QCOMPARE(text(u"c"_s, u"details"_s), u"status unconfirmed · Exchange · 1 guests"_s);
        // A title is shown as the user wrote it, never read as markup.
        QCOMPARE(text(u"d"_s, u"title"_s), marked);
        // text() returns the same string for a label that draws it as markup, so the format is
        // checked too.
        QCOMPARE(box.findChild<QWidget *>(u"invitations.delivery.d"_s)->findChild<ShellLabel *>(u"title"_s)->textFormat(),
                 Qt::PlainText);
        // While its check is running, a row cannot start another one.
        auto *running = box.findChild<QWidget *>(u"invitations.delivery.b"_s)->findChild<QPushButton *>(u"check"_s);
        QCOMPARE(running->text(), u"Checking…"_s);
        QVERIFY(!running->isEnabled());
        auto *idle = box.findChild<QWidget *>(u"invitations.delivery.c"_s)->findChild<QPushButton *>(u"check"_s);
        QVERIFY(idle->isEnabled());
        QSignalSpy asked(&box, &UnfinishedDeliveriesBox::checkRequested);
        idle->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().value<InviteOutboxRecord>().id, u"c"_s);

        // An empty list hides the box again, although b is still marked as in flight.
        box.setRecords({});
        QVERIFY(box.isHidden());
    }

    void thePaneFollowsTheAccount()
    {
        InviteAccount account(*m_defaults, m_secrets);
        CalDAVAccountCheck check(account, Clock::system());
        InviteAccountsPaneModel model(account, writable(), check);
        InviteAccountsPane pane(model);
        auto *save = pane.findChild<QPushButton *>(u"invitations.caldav.save"_s);
        // Nothing has been entered yet, so neither provider can be saved, and there is no sign-in
        // to leave.
        QVERIFY(!save->isEnabled());
        QVERIFY(!pane.findChild<QPushButton *>(u"invitations.exchange.save"_s)->isEnabled());
        QVERIFY(pane.findChild<QPushButton *>(u"invitations.caldav.signOut"_s)->isHidden());
        auto *picker = pane.findChild<QComboBox *>(u"invitations.caldav.source"_s);
        // The "Not selected" entry and Work.
        QCOMPARE(picker->count(), 2);
        QCOMPARE(picker->itemText(0), u"Not selected — sending is blocked"_s);
        QCOMPARE(pane.findChild<QComboBox *>(u"invitations.exchange.source"_s)->count(), 1);

        account.setCalDAVEmail(u"ana@example.test"_s);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the test emits it by hand.
        picker->setCurrentIndex(1);
        Q_EMIT picker->activated(1);
        QCOMPARE(account.calDAVSourceIdentifier(), picker->itemData(1).toString());
        model.setPassword(InviteProvider::CalDAV, u"typed"_s);
        QVERIFY(save->isEnabled());
        // Changes on the account reach the label without a call to the pane.
        account.setStatus(InviteProvider::CalDAV, InviteAccountStatus::verified());
        account.setCalDAVCalendarCount(3);
        QCOMPARE(pane.findChild<ShellLabel *>(u"invitations.caldav.status"_s)->text(), u"Signed in · 3 cal."_s);
        // A server that sends no invitations is named so at its sign-in.
        account.setCalDAVSchedules(false);
        QCOMPARE(pane.findChild<ShellLabel *>(u"invitations.caldav.status"_s)->text(),
                 u"Signed in · 3 cal.\nThis server does not send invitations: Talvor offers to send them by mail."_s);
        account.setCalDAVSchedules(true);
        QCOMPARE(pane.findChild<ShellLabel *>(u"invitations.caldav.status"_s)->text(), u"Signed in · 3 cal."_s);

        // A check sent on to a host outside the server's site offers to trust that host.
        auto *trust = pane.findChild<QPushButton *>(u"invitations.caldav.trustHost"_s);
        QVERIFY(trust->isHidden());
        // The button names this host, so it is set before the failed status that brings the button
        // up.
        account.setCalDAVRefusedHost(u"p07.calendar.example.net"_s);
        account.setStatus(InviteProvider::CalDAV, InviteAccountStatus::failed(u"untrusted"_s));
        QVERIFY(!trust->isHidden());
        QCOMPARE(trust->text(), u"Trust p07.calendar.example.net for this account"_s);
        trust->click();
        // One click both stores the host as confirmed and takes the button away.
        QCOMPARE(account.calDAVConfirmedHosts(), QStringList{u"p07.calendar.example.net"_s});
        QVERIFY(trust->isHidden());
        QVERIFY(!pane.findChild<QPushButton *>(u"invitations.exchange.trustHost"_s));
    }

    // A password typed in another script is flagged, since the keyboard layout cannot be
    // switched for the user; every keystroke reaches the model.
    void aPasswordOutsideTheLatinScriptIsFlagged_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("latin with digits and signs") << u"Tr0ub4dor&3!"_s << false;
        // Letters beyond ASCII pass as long as they are Latin: the rule goes by script.
        QTest::newRow("latin accents") << u"Čeština-ß"_s << false;
        QTest::newRow("cyrillic") << u"пароль123"_s << true;
        // U+043E looks just like a Latin o, so a single such letter must be enough.
        QTest::newRow("one cyrillic letter") << u"passw\u043Erd"_s << true;
        QTest::newRow("greek") << u"λ"_s << true;
        QTest::newRow("empty") << QString() << false;
    }
    void aPasswordOutsideTheLatinScriptIsFlagged()
    {
        QFETCH(QString, typed);
        QFETCH(bool, flagged);
        InviteAccount account(*m_defaults, m_secrets);
        CalDAVAccountCheck check(account, Clock::system());
        InviteAccountsPaneModel model(account, writable(), check);
        InviteAccountsPane pane(model);
        // Needed for the checks below: isVisible() is true only inside a window that is shown.
        pane.show();
        auto *field = pane.findChild<QLineEdit *>(u"invitations.caldav.password"_s);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // Typed one character at a time, as a layout that writes any script would.
        for (const QChar character : typed) {
            // The line edit inserts the event's text whatever the key, so no keyboard layout is
            // needed to write Cyrillic or Greek. The empty row sends no event at all.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(field, &press);
        }
        QCOMPARE(model.password(InviteProvider::CalDAV), typed);
        // Searched from the field's parent, so a warning of the same name elsewhere in the pane is
        // not taken for this one.
        const QWidget *warning = field->parentWidget()->findChild<QWidget *>(u"passwordField.nonLatin"_s);
        QCOMPARE(warning->isVisible(), flagged);
        // Emptied by the owner, the field and its warning follow.
        model.setPassword(InviteProvider::CalDAV, QString());
        // The model's change flows back into the field, and the warning goes with the text that
        // caused it.
        QVERIFY(field->text().isEmpty());
        QVERIFY(!warning->isVisible());
        // Signs outside every script, typed as a pair of code units, are no letters.
        QVERIFY(!LatinPasswordField::hasNonLatinLetters(u"pass\U0001F642"_s));
    }

    void drawsInLightAndDark_data() { test::addSchemeRows(); }

    void drawsInLightAndDark()
    {
        QFETCH(test::Scheme, scheme);
        // Set before the pane is built, so the widgets are created under the scheme they are drawn
        // in.
        test::applyScheme(scheme);
        InviteAccount account(*m_defaults, m_secrets);
        account.setCalDAVEmail(u"ana@example.test"_s);
        account.setExchangeEmail(u"ana@corp.example"_s);
        account.setStatus(InviteProvider::Exchange, InviteAccountStatus::failed(u"Exchange connectivity is disabled in this version"_s));
        account.setStatus(InviteProvider::CalDAV, InviteAccountStatus::verified());
        account.setCalDAVCalendarCount(2);
        CalDAVAccountCheck check(account, Clock::system());
        InviteAccountsPaneModel model(account, writable(), check);
        InviteAccountsPane pane(model);
        // The long subject strains the width; the second record gives the untitled row, which is
        // then marked as in flight.
        pane.deliveries().setRecords(
            {record(u"a"_s, u"Quarterly planning with the design and research teams, second round"_s,
                    InviteOutboxRecord::State::Uncertain, 3),
             record(u"b"_s, QString(), InviteOutboxRecord::State::Sending, 1)});
        pane.deliveries().setInFlight({u"b"_s});
        pane.resize(560, 900);
        pane.show();
        // The picture and the widths checked below need a window that is laid out and on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const QString path = test::saveScreen(pane, u"invitations-pane"_s, scheme);
        QVERIFY(QFile::exists(path));
        QVERIFY(pane.deliveries().isVisible());
        // Every box fits the pane's width.
        for (QWidget *box : pane.findChildren<InviteBox *>())
            QVERIFY2(box->geometry().right() <= pane.width(), qPrintable(box->objectName()));
    }
};

TALVOR_TEST_MAIN(InvitationViewsTest)
#include "tst_invitationviews.moc"
