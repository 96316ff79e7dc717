/*
 * Exercises SecretStore against a keyring daemon started just for this test: a secret is written,
 * read back, replaced and removed, and the home folder is searched for its plain text. The keyring
 * is started once before the tests and shared by them, so they use different keys. SecretStore
 * calls are coroutines, and the wait helper turns each into a plain result.
 */
#include "core/async/BlockingWait.h"
#include "platform/secrets/SecretStore.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/TestMain.h"

#include <QDirIterator>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace talvor;

namespace {

// Takes the task by value so that a call's temporary can be passed straight in and stays alive
// until waitForTask has its result.
SecretResult wait(QCoro::Task<SecretResult> task)
{
    return waitForTask(task);
}

} // namespace

// Items of the secret service, against a gnome-keyring of the test's own.
class SecretStoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateKeyring> m_keyring;

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, so the tests below can count on a running
        // keyring.
        if (!test::PrivateKeyring::isInstalled())
            QSKIP("gnome-keyring-daemon is not installed");
        m_keyring = std::make_unique<test::PrivateKeyring>();
        QVERIFY(m_keyring->isRunning());
    }

    void cleanupTestCase() { m_keyring.reset(); }

    void writesReadsReplacesAndRemovesAnItem()
    {
        const SecretStore store(u"com.example.talvor-test"_s);
        QCOMPARE(wait(store.read(u"icloud"_s)).error, SecretError::NotFound);

        // The control byte shows that secrets travel as raw bytes and not as printable text.
        QVERIFY(wait(store.write(u"icloud"_s, "first \x01 bytes")).ok());
        SecretResult read = wait(store.read(u"icloud"_s));
        QVERIFY2(read.ok(), qPrintable(read.detail));
        QCOMPARE(read.data, QByteArray("first \x01 bytes"));

        QVERIFY(wait(store.write(u"icloud"_s, "second")).ok());
        QCOMPARE(wait(store.read(u"icloud"_s)).data, QByteArray("second"));

        // Another key and another service are other items.
        QCOMPARE(wait(store.read(u"exchange"_s)).error, SecretError::NotFound);
        QCOMPARE(wait(SecretStore(u"com.example.other"_s).read(u"icloud"_s)).error, SecretError::NotFound);

        QVERIFY(wait(store.remove(u"icloud"_s)).ok());
        QCOMPARE(wait(store.read(u"icloud"_s)).error, SecretError::NotFound);
        // Removing what is gone succeeds.
        QVERIFY(wait(store.remove(u"icloud"_s)).ok());
    }

    void neverWritesTheSecretIntoAPlainFile()
    {
        const SecretStore store(u"com.example.talvor-test"_s);
        QVERIFY(wait(store.write(u"plain-check"_s, "a-password-to-look-for")).ok());
        // Hidden entries are included because data folders such as .local start with a dot and
        // would otherwise be passed over.
        QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains("a-password-to-look-for"), qPrintable(file.fileName()));
        }
    }
};

TALVOR_TEST_MAIN(SecretStoreTest)
#include "tst_secretstore.moc"
