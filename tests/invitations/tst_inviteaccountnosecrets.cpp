/*
 * Runs InviteAccount with no secret service to talk to and follows one account through a save, a
 * sign-out and a load. The order matters: the failed sign-out sets the pending mark that the last
 * step runs under.
 */
#include "core/async/BlockingWait.h"
#include "invitations/InviteAccount.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace talvor;

// A session without a secret service: a password cannot be saved, and a sign-out that cannot
// delete stays pending, so no stale item is ever used.
class InviteAccountNoSecretsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateKeyring> m_bus;

private Q_SLOTS:
    // Made before the test creates its SecretStore, and kept in a member so that it outlasts the
    // test.
    void initTestCase() { m_bus = std::make_unique<test::PrivateKeyring>(test::PrivateKeyring::Service::Absent); }

    void savingFailsAndSigningOutStaysPending()
    {
        QTemporaryDir folder;
        UserDefaults defaults(folder.filePath(u"defaults.json"_s));
        const SecretStore secrets(InviteAccount::secretService);
        InviteAccount account(defaults, secrets);
        InviteCredential credential;
        credential.email = u"ana@example.test"_s;
        credential.password = u"secret"_s;
        QCoro::Task<bool> saving = account.saveCredential(InviteProvider::CalDAV, credential);
        // The failure arrives as false from the task.
        QVERIFY(!waitForTask(saving));

        QCoro::Task<bool> signingOut = account.signOut(InviteProvider::CalDAV);
        QVERIFY(!waitForTask(signingOut));
        // The mark is kept in the settings and not in the keyring, so it can be recorded even when
        // the keyring can't be reached.
        QVERIFY(defaults.boolean(u"invite.icloud.signOutPending"_s));
        QCOMPARE(account.status(InviteProvider::CalDAV),
                 InviteAccountStatus::failed(u"The password couldn't be deleted from the keyring. Unlock the keyring "
                                             u"and try signing out again."_s));
        QCoro::Task<std::optional<InviteCredential>> loading = account.loadCredential(InviteProvider::CalDAV);
        // Loading gives no credential instead of an error.
        QCOMPARE(waitForTask(loading), std::nullopt);
    }
};

TALVOR_TEST_MAIN(InviteAccountNoSecretsTest)
#include "tst_inviteaccountnosecrets.moc"
