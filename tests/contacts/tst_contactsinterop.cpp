/*
 * Takes contacts on a round trip between a Radicale server, vdirsyncer and ContactsService.
 * initTestCase() stores two cards on the server, starts it on a free local port, writes a
 * vdirsyncer configuration and syncs the cards into the local tree, and the test depends on all of
 * that. The test then edits and adds contacts through the service, syncs, and looks for them in
 * the server's storage. Last it changes a card on the server and waits for the service to notice.
 */
#include "contacts/ContactsService.h"
#include "core/async/BlockingWait.h"
#include "tests/contacts/ContactTreeFixture.h"
#include "tests/support/FolderText.h"
#include "tests/support/TemporaryHome.h"
#include "tests/support/TestMain.h"
#include "tests/support/Vdirsyncer.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

// The contacts of an address book on a CardDAV server (Radicale on 127.0.0.1), synced into the
// tree by vdirsyncer and back, as a user of both would have them.
class ContactsInteropTest : public QObject {
    Q_OBJECT

private:
    // Declared before m_server so that it is destroyed after it: the process is gone before its
    // storage folder is deleted.
    QTemporaryDir m_dir{temporaryHome() + u"/interop-XXXXXX"_s};
    QProcess m_server;
    quint16 m_port = 0;

    QString storage() const { return m_dir.path() + u"/radicale"_s; }
    QString serverBook() const { return storage() + u"/collection-root/ana/contacts"_s; }
    QString root() const { return m_dir.path() + u"/contacts"_s; }
    QString config() const { return m_dir.path() + u"/vdirsyncer.conf"_s; }

    void vdirsyncer(const QStringList &arguments) { runVdirsyncer(config(), arguments); }

private Q_SLOTS:
    void initTestCase()
    {
        // A skip in initTestCase() skips the tests of the class as well, so nothing below runs
        // without both programs.
        if (QStandardPaths::findExecutable(u"radicale"_s).isEmpty()
            || QStandardPaths::findExecutable(u"vdirsyncer"_s).isEmpty())
            QSKIP("radicale and vdirsyncer are not installed");

        // The server's address book, with two cards a phone put there.
        QDir().mkpath(serverBook());
        // The VADDRESSBOOK tag is what makes Radicale treat this plain folder as an address book.
        // The display name is what metasync later carries over.
        FixtureBook::write(serverBook() + u"/.Radicale.props"_s,
                           "{\"tag\": \"VADDRESSBOOK\", \"D:displayname\": \"Ana\u2019s contacts\"}");
        FixtureBook::write(serverBook() + u"/ben.vcf"_s,
                           vcard({u"ben"_s, u"Ben"_s, u"Okafor"_s, {u"ben@okafor.example"_s}, {u"+234 803 555 0142"_s},
                                  {}, {}, {}, {}}));
        FixtureBook::write(serverBook() + u"/carla.vcf"_s,
                           vcard({u"carla"_s, u"Carla"_s, u"Mendes"_s, {u"carla@example.org"_s}, {}, u"Mendes Lda"_s,
                                  {}, {}, {}}));

        // Port 0 lets the system choose a free port. The probe has to close before the server
        // starts, or the port would still be taken.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        m_port = probe.serverPort();
        probe.close();
        // With the channels merged, readAll() below also returns what the server writes to
        // standard error.
        m_server.setProcessChannelMode(QProcess::MergedChannels);
        m_server.start(u"radicale"_s, {u"--server-hosts"_s, u"127.0.0.1:%1"_s.arg(m_port), u"--auth-type"_s, u"none"_s,
                                      u"--rights-type"_s, u"owner_only"_s, u"--storage-filesystem-folder"_s, storage(),
                                      u"--config"_s, u""_s, u"--logging-level"_s, u"info"_s});
        QVERIFY(m_server.waitForStarted());
        // The server says when it listens.
        QByteArray said;
        // The ten seconds apply to each wait for output, not to the whole loop. If the server
        // exits or falls silent the loop ends, and the check after it prints what was said.
        while (!said.contains("Listening") && m_server.waitForReadyRead(10'000))
            said += m_server.readAll();
        QVERIFY2(said.contains("Listening"), said.constData());

        // The folder has the same name as the server's collection, "contacts", so the two sides
        // pair up under that name.
        QDir().mkpath(root() + u"/ana/contacts"_s);
        // "from b" takes the list of collections from the server. The local path stops at ana/,
        // because each collection is a subfolder of it.
        const QStringList lines{
            u"[general]"_s,
            u"status_path = \"%1/status/\""_s.arg(m_dir.path()),
            u"[pair contacts]"_s,
            u"a = \"local\""_s,
            u"b = \"server\""_s,
            u"collections = [\"from b\"]"_s,
            u"metadata = [\"displayname\"]"_s,
            u"[storage local]"_s,
            u"type = \"filesystem\""_s,
            u"path = \"%1/ana/\""_s.arg(root()),
            u"fileext = \".vcf\""_s,
            u"[storage server]"_s,
            u"type = \"carddav\""_s,
            u"url = \"http://127.0.0.1:%1/ana/\""_s.arg(m_port),
            u"username = \"ana\""_s,
            u"password = \"not-a-secret\""_s,
        };
        FixtureBook::write(config(), lines.join(u'\n').toUtf8());
        // The order matters: vdirsyncer has to discover the collections before it can sync them,
        // and metasync then copies the display name.
        vdirsyncer({u"discover"_s});
        vdirsyncer({u"sync"_s});
        vdirsyncer({u"metasync"_s});
    }

    void cleanupTestCase()
    {
        // The server may never have started or may have ended already. Otherwise it is asked to
        // stop and killed only if it has not done so within ten seconds.
        if (m_server.state() == QProcess::Running) {
            m_server.terminate();
            if (!m_server.waitForFinished(10'000))
                m_server.kill();
        }
    }

    void readsEditsAndAddsToASyncedAddressBook()
    {
        ContactStoreOptions options;
        options.rootPath = root();
        options.accessFilePath = m_dir.path() + u"/access.json"_s;
        options.authorizer = []() -> QCoro::Task<ContactAuthorizationStatus> {
            co_return ContactAuthorizationStatus::FullAccess;
        };
        ContactsService service(options);
        waitForTask(service.load());
        QCOMPARE(service.contacts().size(), 2);
        const QList<ContactEntry> ben = service.search(u"okafor"_s, 6);
        QCOMPARE(ben.size(), 1);
        QCOMPARE(ben.first().emails, QStringList{u"ben@okafor.example"_s});
        QCOMPARE(service.search(u"mendes"_s, 6).first().organization, u"Mendes Lda"_s);

        // An edit and a new contact go back to the server with the next sync.
        Contact read = *waitForTask(service.readContact(ben.first().id));
        // Taken before the job title is set, because the revision has to describe the card as it
        // was read, not as edited.
        const auto revision = ContactsService::contactRevision(read);
        read.jobTitle = u"Carpenter"_s;
        const auto saved = waitForTask(service.saveContact(read, revision));
        QVERIFY2(saved, qPrintable(saved ? QString() : saved.error().description()));
        const auto created = waitForTask(service.createContact(u"Dmitri Volkov"_s, std::nullopt, u"dmitri@example.org"_s));
        QVERIFY2(created, qPrintable(created ? QString() : created.error().description()));
        vdirsyncer({u"sync"_s});
        // This reads the server's own files and not the local tree, so finding the texts shows
        // that the sync carried them over.
        const QByteArray onServer = joinedFileTexts(serverBook(), {}, QDirIterator::Subdirectories);
        QVERIFY(onServer.contains("TITLE:Carpenter"));
        QVERIFY(onServer.contains("dmitri@example.org"));

        // A change made on the server arrives after the next sync.
        QByteArray carla = vcard({u"carla"_s, u"Carla"_s, u"Mendes-Lind"_s, {u"carla@example.org"_s}, {}, u"Mendes Lda"_s,
                                  {}, {}, {}});
        // The card keeps its file name and its uid "carla", so this is an edit of a known contact
        // and not a new one.
        QFile::remove(serverBook() + u"/carla.vcf"_s);
        FixtureBook::write(serverBook() + u"/carla.vcf"_s, carla);
        vdirsyncer({u"sync"_s});
        // Nobody reloads the service here. It has to notice the changed file by itself, which
        // takes a moment, hence the repeated check.
        QTRY_VERIFY_WITH_TIMEOUT(!service.search(u"mendes-lind"_s, 6).isEmpty(), 10'000);
    }
};

TALVOR_TEST_MAIN(ContactsInteropTest)
#include "tst_contactsinterop.moc"
