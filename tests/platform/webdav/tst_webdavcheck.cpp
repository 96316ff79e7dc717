/*
 * Checks that the account check names the right problem for each kind of server, and that a
 * container follows changes to its account while it lives. The first test is driven by a table: a
 * row names a server and an expected outcome, and the test starts that server, fills in its
 * address and runs checkWebDavServer() once. The second test uses a real Apache and changes the
 * endpoint variable that the container reads through a callback.
 */
#include "platform/cloud/LocalCloudContainer.h"
#include "platform/webdav/AccountCloudContainer.h"
#include "platform/webdav/WebDavAccountCheck.h"
#include "tests/platform/webdav/WebDavFixtures.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestMain.h"
#include "tests/support/WebDavServers.h"

#include <QHostAddress>
#include <QTcpServer>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(talvor::WebDavCheckOutcome)

namespace {

// None means that the row brings its own address; for the other values the test starts something
// on this computer and works the address out.
enum class Server { None, Refusing, WebPage, ReadOnly, Stalling, SelfSigned, Rclone, Apache };

WebDavEndpoint endpointFor(const QString &url)
{
    WebDavEndpoint endpoint;
    endpoint.folderURL = QUrl(url);
    endpoint.user = userName;
    endpoint.password = password;
    // Shorter than the fixture's default of 10000, which limits how long the row without an answer
    // takes.
    endpoint.timeoutMilliseconds = 1500;
    return endpoint;
}

} // namespace

// The macro specializes a Qt template, so it has to stand at global scope, after the enum and
// before its use as a test column.
Q_DECLARE_METATYPE(Server)

class WebDavCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checkSaysWhatIsWrong_data();
    void checkSaysWhatIsWrong();
    void containerFollowsTheAccount();
};

void WebDavCheckTest::checkSaysWhatIsWrong_data()
{
    QTest::addColumn<Server>("server");
    QTest::addColumn<QString>("address");
    QTest::addColumn<WebDavCheckOutcome>("outcome");
    QTest::newRow("usable") << Server::Apache << QString() << WebDavCheckOutcome::Usable;
    QTest::newRow("not an address") << Server::None << u"dav.example.com/files"_s << WebDavCheckOutcome::InvalidAddress;
    // Plain http is refused here because the host is another computer; rows served from this
    // computer over http are expected to get past this point to their own outcomes.
    QTest::newRow("http to another computer") << Server::None << u"http://192.0.2.1/dav"_s
                                              << WebDavCheckOutcome::InsecureUnconfirmed;
    QTest::newRow("nothing listening") << Server::Refusing << QString() << WebDavCheckOutcome::ConnectionRefused;
    QTest::newRow("no answer in time") << Server::Stalling << QString() << WebDavCheckOutcome::Unreachable;
    QTest::newRow("certificate not trusted") << Server::SelfSigned << QString() << WebDavCheckOutcome::TlsFailed;
    QTest::newRow("a web site") << Server::WebPage << QString() << WebDavCheckOutcome::NotWebDav;
    QTest::newRow("read-only folder") << Server::ReadOnly << QString() << WebDavCheckOutcome::NoWriteAccess;
    QTest::newRow("create-only writes ignored") << Server::Rclone << QString()
                                                << WebDavCheckOutcome::IgnoresConditionalWrites;
}

void WebDavCheckTest::checkSaysWhatIsWrong()
{
    QFETCH(Server, server);
    QFETCH(QString, address);
    QFETCH(WebDavCheckOutcome, outcome);
    // Declared before the server, so the server is destroyed before its folder is removed.
    QTemporaryDir folder;
    std::unique_ptr<LoopbackHttpServer> loopback;
    std::unique_ptr<WebDavServer> dav;
    // Returns false both when the server isn't installed and when it fails to start; the callers
    // then skip the row instead of failing it.
    const auto startDav = [&](WebDavServer::Kind kind) {
        if (!WebDavServer::isInstalled(kind))
            return false;
        dav = std::make_unique<WebDavServer>(kind, folder.path(), userName, password);
        return dav->start();
    };
    QTcpServer closed;
    switch (server) {
    case Server::None:
        break;
    case Server::Refusing:
        // Port 0 lets the system choose a free port. The number has to be read before close(),
        // after which nothing listens there and a connection is refused.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        address = u"http://127.0.0.1:%1/dav"_s.arg(closed.serverPort());
        closed.close();
        break;
    case Server::WebPage:
    case Server::ReadOnly:
    case Server::Stalling:
    case Server::SelfSigned: {
        // The self-signed case gets no rule below: its expected outcome is a TLS failure, which
        // comes before any HTTP request.
        loopback = std::make_unique<LoopbackHttpServer>(server == Server::SelfSigned ? LoopbackHttpServer::Transport::Https
                                                                                    : LoopbackHttpServer::Transport::Http);
        LoopbackResponse stall(200, "x");
        stall.cutAfter = 0;
        stall.cut = LoopbackResponse::Cut::Stall;
        if (server == Server::WebPage)
            loopback->serve("/*", {200, "<html><body>Welcome</body></html>"});
        if (server == Server::ReadOnly) {
            // The folder answers PROPFIND as WebDAV does but refuses every PUT, so only an attempt
            // to write can tell it from a usable one.
            loopback->serve("PROPFIND", "/dav/", {207, "<D:multistatus xmlns:D=\"DAV:\"/>"});
            loopback->serve("PUT", "/*", {403});
        }
        if (server == Server::Stalling)
            loopback->serve("/*", stall);
        address = loopback->baseUrl() + u"dav"_s;
        break;
    }
    case Server::Rclone:
        if (!startDav(WebDavServer::Kind::Rclone))
            QSKIP("rclone is not installed or did not start");
        address = dav->baseUrl() + u"Talvor"_s;
        break;
    case Server::Apache:
        if (!startDav(WebDavServer::Kind::Apache))
            QSKIP("apache2 is not installed or did not start");
        address = dav->baseUrl() + u"Talvor"_s;
        break;
    }
    const WebDavCheckResult result = checkWebDavServer(endpointFor(address));
    QCOMPARE(result.outcome, outcome);
    // Holds for every outcome, Usable included: there is a text to show, and the technical detail
    // never repeats the password.
    QVERIFY(!result.description().isEmpty());
    QVERIFY(!result.detail.contains(password));
}

void WebDavCheckTest::containerFollowsTheAccount()
{
    QTemporaryDir folder;
    WebDavServer dav(WebDavServer::Kind::Apache, folder.path(), userName, password);
    if (!WebDavServer::isInstalled(WebDavServer::Kind::Apache) || !dav.start())
        QSKIP("apache2 is not installed or did not start");
    LocalCloudContainerOptions localOptions;
    localOptions.identifier = containerIdentifier;
    localOptions.dataFolder = folder.filePath(u"local"_s);
    localOptions.assetFolder = folder.filePath(u"assets"_s);
    std::unique_ptr<LocalCloudContainer> local = std::move(LocalCloudContainer::open(localOptions)).value();
    // Signed out, the local container offers no account either, so the first status below has to
    // be NoAccount.
    QVERIFY(local->signOut());

    std::optional<WebDavEndpoint> account;
    WebDavCloudContainerOptions options;
    options.identifier = containerIdentifier;
    options.assetFolder = folder.filePath(u"assets"_s);
    // The callback captures the variable by reference, so assigning to it later changes the
    // account without a new container. The variable is declared first because it must outlive the
    // container.
    AccountCloudContainer container([&account] { return account; }, options, std::move(local));

    // Without an account: no account, and the database refuses every call.
    QCOMPARE(*container.accountStatus(), CloudAccountStatus::NoAccount);
    QCOMPARE(container.privateCloudDatabase().saveZone({documents}).error().code, CloudErrorCode::NotAuthenticated);

    // From here the same container object must work against the server, without being reopened.
    account = endpointFor(dav.baseUrl() + u"Talvor"_s);
    QCOMPARE(*container.accountStatus(), CloudAccountStatus::Available);
    QVERIFY(container.privateCloudDatabase().saveZone({documents}));
    // The database must name the outer container as its own, not one that the outer container uses
    // inside.
    QCOMPARE(&container.privateCloudDatabase().container(), &container);

    // Another password is another container, which the server refuses.
    account->password = u"wrong"_s;
    // A refused password is an error, whereas having no account, as after the reset below, is a
    // successful status with its own value.
    QCOMPARE(container.accountStatus().error().code, CloudErrorCode::NotAuthenticated);
    account.reset();
    QCOMPARE(*container.accountStatus(), CloudAccountStatus::NoAccount);
}

TALVOR_TEST_MAIN(WebDavCheckTest)
#include "tst_webdavcheck.moc"
