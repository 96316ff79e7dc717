/*
 * Follows one sign-in that fails, on a pane whose account starts out empty. The fields are filled
 * step by step to see when the button becomes available, then the account refuses the address and
 * the pane has to show why, while neither the account nor the preferences keep anything.
 */
#include "platform/defaults/UserDefaults.h"
#include "settings/syncserver/SyncServerAccount.h"
#include "settings/view/SyncServerPane.h"
#include "toolkit/ShellLabel.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace talvor;
using namespace Qt::StringLiterals;

class SyncServerPaneTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without an account the pane says so; signing in waits for an address, a user and a
    // password, and a check that fails says why in words.
    void thePaneSaysWhatStandsInTheWay()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(u"defaults.json"_s));
        SecretStore secrets(SyncServerAccount::secretService);
        SyncServerAccount account(defaults, secrets);
        SyncServerPane pane(account);
        pane.resize(560, 560);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        QCOMPARE(pane.findChild<ShellLabel *>(u"syncServer.state"_s)->text(),
                 u"No sync server is set up. Notes, links and schedules stay on this computer."_s);
        auto *signIn = pane.findChild<QPushButton *>(u"syncServer.signIn"_s);
        // All three actions are off at the start: there is no account to check or sign out of, and
        // the fields are still empty.
        QVERIFY(!signIn->isEnabled());
        QVERIFY(!pane.findChild<QPushButton *>(u"syncServer.signOut"_s)->isEnabled());
        QVERIFY(!pane.findChild<QPushButton *>(u"syncServer.check"_s)->isEnabled());

        pane.findChild<QLineEdit *>(u"syncServer.address"_s)->setText(u"http://192.0.2.1/dav"_s);
        pane.findChild<QLineEdit *>(u"syncServer.user"_s)->setText(u"anna"_s);
        // Address and user are not enough; the button waits for the password typed next.
        QVERIFY(!signIn->isEnabled());
        pane.findChild<QLineEdit *>(u"syncServer.password"_s)->setText(u"secret"_s);
        pane.findChild<QLineEdit *>(u"syncServer.folder"_s)->setText(u"Talvor"_s);
        QVERIFY(signIn->isEnabled());
        signIn->click();
        auto *message = pane.findChild<ShellLabel *>(u"syncServer.message"_s);
        // The answer need not be there when the click returns, so the message is waited for.
        QTRY_VERIFY(message->text().startsWith(u"The address begins with http://"_s));
        // As plain text, nothing in the message can be read as markup.
        QCOMPARE(message->textFormat(), Qt::PlainText);
        QVERIFY(!account.isSignedIn());
        // The password stays typed for another try; nothing was kept.
        QCOMPARE(pane.findChild<QLineEdit *>(u"syncServer.password"_s)->text(), u"secret"_s);
        QVERIFY(!defaults.contains(u"SyncServerAddress"_s));

        // The pictures are taken last, so they show the pane with its error message.
        for (test::Scheme scheme : {test::Scheme::Light, test::Scheme::Dark}) {
            test::applyScheme(scheme);
            QCoreApplication::processEvents();
            QVERIFY(QFile::exists(test::saveScreen(pane, u"settings-sync-server"_s, scheme)));
        }
    }
};

TALVOR_TEST_MAIN(SyncServerPaneTest)
#include "tst_syncserverpane.moc"
