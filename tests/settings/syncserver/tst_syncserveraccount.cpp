/*
 * Signs in to a real Apache WebDAV server with the password kept in a private keyring, and follows
 * the account through refusal, success, restart and sign-out. signIn checks the server first and
 * keeps the entry only when it is usable: the address goes to the defaults store, the password to
 * the keyring. Three account objects share one store and one keyring, so the later ones show what
 * survives a restart and what a sign-out leaves.
 */
#include "core/async/BlockingWait.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/syncserver/SyncServerAccount.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/TestMain.h"
#include "tests/support/WebDavServers.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

const QString user = u"anna"_s;
const QString password = u"keyring-only-Secret"_s;

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class SyncServerAccountTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateKeyring> m_keyring;
    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the cases of the class as well, so they can count on
        // m_keyring being set.
        if (!test::PrivateKeyring::isInstalled())
            QSKIP("gnome-keyring-daemon is not installed");
        m_keyring = std::make_unique<test::PrivateKeyring>();
        QVERIFY(m_keyring->isRunning());
    }

    void onlyAUsableServerIsKeptAndThePasswordOnlyInTheKeyring()
    {
        QTemporaryDir serverFolder;
        test::WebDavServer server(test::WebDavServer::Kind::Apache, serverFolder.path(), user, password);
        // The installation is checked first, so start is not tried where the program is missing.
        if (!test::WebDavServer::isInstalled(test::WebDavServer::Kind::Apache) || !server.start())
            QSKIP("apache2 is not installed or did not start");
        const QString defaultsPath = m_folder.filePath(u"defaults.json"_s);
        UserDefaults defaults(defaultsPath);
        SecretStore secrets(SyncServerAccount::secretService);
        SyncServerAccount account(defaults, secrets);
        QSignalSpy changed(&account, &SyncServerAccount::accountChanged);

        SyncServerEntry entry{server.baseUrl(), user, u"wrong"_s, u"Talvor"_s, false};
        const SyncServerSignIn refused = waitForTask(account.signIn(entry));
        QCOMPARE(refused.check.outcome, WebDavCheckOutcome::CredentialsRefused);
        QVERIFY(!refused.kept);
        QVERIFY(!account.isSignedIn());
        // A refused sign-in leaves no trace: no address stored, and no accountChanged sent.
        QVERIFY(!defaults.contains(u"SyncServerAddress"_s));
        QCOMPARE(changed.count(), 0);

        // Only the password changes, so the different outcome can come from nothing else.
        entry.password = password;
        const SyncServerSignIn kept = waitForTask(account.signIn(entry));
        QCOMPARE(kept.check.outcome, WebDavCheckOutcome::Usable);
        QVERIFY(kept.kept);
        QVERIFY(account.isSignedIn());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(account.endpoint()->folderURL, QUrl(server.baseUrl() + u"Talvor"_s));
        // Asks the keyring itself and not the account, which could answer from memory.
        QVERIFY(m_keyring->holdsNow(SyncServerAccount::secretService, u"webdav"_s));
        QVERIFY(!fileBytes(defaultsPath).contains(password.toUtf8()));
        // Checks again without an entry, from what the account has kept.
        QCOMPARE(waitForTask(account.check()).outcome, WebDavCheckOutcome::Usable);

        // The next start reads the password back from the keyring.
        SyncServerAccount restarted(defaults, secrets);
        // Construction alone does not sign in: the password has to be fetched by load, which is a
        // task to be awaited.
        QVERIFY(!restarted.isSignedIn());
        waitForTask(restarted.load());
        QVERIFY(restarted.isSignedIn());
        QCOMPARE(restarted.endpoint()->password, password);

        QVERIFY(waitForTask(restarted.signOut()));
        QVERIFY(!restarted.isSignedIn());
        // Both halves must go, the password here and the address below.
        QVERIFY(!m_keyring->holdsNow(SyncServerAccount::secretService, u"webdav"_s));
        QVERIFY(!defaults.contains(u"SyncServerAddress"_s));
        SyncServerAccount afterSignOut(defaults, secrets);
        // Loading with nothing stored ends normally and leaves the account signed out.
        waitForTask(afterSignOut.load());
        QVERIFY(!afterSignOut.isSignedIn());
    }
};

TALVOR_TEST_MAIN(SyncServerAccountTest)
#include "tst_syncserveraccount.moc"
