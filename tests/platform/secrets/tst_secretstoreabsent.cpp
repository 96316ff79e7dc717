/*
 * Runs SecretStore on a session bus that offers no secret service and checks that it reports
 * failure and does not fall back to a file. A write and then a read must both fail, and afterwards
 * the home folder is searched for the plain secret.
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

// A session without a secret service: nothing is stored anywhere else in its place.
class SecretStoreAbsentTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::PrivateKeyring> m_bus;

private Q_SLOTS:
    void initTestCase() { m_bus = std::make_unique<test::PrivateKeyring>(test::PrivateKeyring::Service::Absent); }

    void everyCallFailsAndNothingIsKept()
    {
        const SecretStore store(u"com.example.talvor-test"_s);
        // Kept in a variable because waitForTask is given a named task, which must live until the
        // wait ends.
        QCoro::Task<SecretResult> writing = store.write(u"icloud"_s, "a-password-to-look-for");
        const SecretResult written = waitForTask(writing);
        QVERIFY(!written.ok());
        QCoro::Task<SecretResult> reading = store.read(u"icloud"_s);
        const SecretResult read = waitForTask(reading);
        QVERIFY(!read.ok());
        // A failed read must not carry data, even though a write of the same key was tried just
        // before.
        QVERIFY(read.data.isEmpty());

        QDirIterator files(QDir::homePath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                QVERIFY2(!file.readAll().contains("a-password-to-look-for"), qPrintable(file.fileName()));
        }
    }
};

TALVOR_TEST_MAIN(SecretStoreAbsentTest)
#include "tst_secretstoreabsent.moc"
