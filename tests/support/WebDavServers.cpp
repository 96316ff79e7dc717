/*
 * Runs a real Apache, lighttpd or rclone as a child process that serves WebDAV on the loopback
 * address. start() picks a port once, writes the server's configuration for that port, launches
 * the program and polls until a connection succeeds. stop() ends the process and gathers its
 * output. The port outlives a stop, so the next start() rewrites the same configuration and the
 * base URL stays the same. The files, including the password file and the logs, lie in the
 * server's folder, and the served documents in a subfolder of it.
 */
#include "tests/support/WebDavServers.h"

#include "tests/support/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QCryptographicHash>

namespace talvor::test {
namespace {

QString program(WebDavServer::Kind kind)
{
    switch (kind) {
    case WebDavServer::Kind::Apache:
        return QStringLiteral("apache2");
    case WebDavServer::Kind::Lighttpd:
        return QStringLiteral("lighttpd");
    case WebDavServer::Kind::Rclone:
        return QStringLiteral("rclone");
    }
    return {};
}

// Looks in the two system folders given here and not in PATH, which may lack /usr/sbin for an
// ordinary user. The result is empty when the program is not there.
QString executable(WebDavServer::Kind kind)
{
    return QStandardPaths::findExecutable(program(kind), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

// Replaces the whole file. A write that takes fewer bytes than given counts as a failure, as does
// a file that can't be opened.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

WebDavServer::WebDavServer(Kind kind, QString folder, QString user, QString password, Transport transport)
    : m_kind(kind), m_folder(std::move(folder)), m_user(std::move(user)), m_password(std::move(password)),
      m_transport(transport)
{
}

// Stops the server before the members go, so the process gets the chance to end in order that
// destroying a running QProcess would not give it.
WebDavServer::~WebDavServer()
{
    stop();
}

// Apache and lighttpd load WebDAV from a module that may be missing although the server itself is
// there, so its file is checked too. rclone has its WebDAV server built in and needs the program
// alone.
bool WebDavServer::isInstalled(Kind kind)
{
    if (executable(kind).isEmpty())
        return false;
    if (kind == Kind::Apache)
        return QFile::exists(QStringLiteral("/usr/lib/apache2/modules/mod_dav_fs.so"));
    if (kind == Kind::Lighttpd)
        return QFile::exists(QStringLiteral("/usr/lib/lighttpd/mod_webdav.so"));
    return true;
}

QString WebDavServer::name(Kind kind)
{
    return program(kind);
}

// The port is 0 until the first start(), so the address is of use only after that.
QString WebDavServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/")
        .arg(m_transport == Transport::Https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

// Needs m_port to be set, because the port is written into the files. rclone gets everything on
// its command line, so nothing is written for it and the result is true.
bool WebDavServer::writeConfiguration()
{
    const QByteArray folder = m_folder.toUtf8();
    const QByteArray port = QByteArray::number(m_port);
    if (m_kind == Kind::Apache) {
        // The password file in the form htpasswd writes ({SHA} of the password).
        const QByteArray sha = QCryptographicHash::hash(m_password.toUtf8(), QCryptographicHash::Sha1).toBase64();
        if (!writeFile(m_folder + QStringLiteral("/htpasswd"), m_user.toUtf8() + ":{SHA}" + sha + '\n'))
            return false;
        // Stays empty for plain HTTP, so the same configuration text serves both transports.
        // LoadModule comes before SSLEngine because Apache knows a module's directives only once
        // the module is loaded.
        QByteArray ssl;
        if (m_transport == Transport::Https)
            ssl = "LoadModule socache_shmcb_module modules/mod_socache_shmcb.so\n"
                  "LoadModule ssl_module modules/mod_ssl.so\n"
                  "SSLEngine on\nSSLCertificateFile " + LoopbackHttpServer::certificatePath().toUtf8() +
                  "\nSSLCertificateKeyFile " + LoopbackHttpServer::keyPath().toUtf8() + "\n";
        const QByteArray configuration =
            "ServerRoot /usr/lib/apache2\n"
            "LoadModule mpm_event_module modules/mod_mpm_event.so\n"
            "LoadModule authz_core_module modules/mod_authz_core.so\n"
            "LoadModule authn_core_module modules/mod_authn_core.so\n"
            "LoadModule authn_file_module modules/mod_authn_file.so\n"
            "LoadModule authz_user_module modules/mod_authz_user.so\n"
            "LoadModule auth_basic_module modules/mod_auth_basic.so\n"
            "LoadModule dav_module modules/mod_dav.so\n"
            "LoadModule dav_fs_module modules/mod_dav_fs.so\n" +
            ssl + "Listen 127.0.0.1:" + port + "\nServerName 127.0.0.1\nPidFile " + folder +
            "/httpd.pid\nErrorLog " + folder + "/error.log\nDavLockDB " + folder + "/DavLock\nDocumentRoot " + folder +
            "/documents\n<Directory " + folder +
            "/documents>\n  Dav On\n  AuthType Basic\n  AuthName dav\n  AuthUserFile " + folder +
            "/htpasswd\n  Require valid-user\n</Directory>\n";
        return writeFile(m_folder + QStringLiteral("/httpd.conf"), configuration);
    }
    if (m_kind == Kind::Lighttpd) {
        // The plain backend of lighttpd reads "user:password" lines, so the password is stored
        // here as it is, not as a hash.
        if (!writeFile(m_folder + QStringLiteral("/users"), m_user.toUtf8() + ':' + m_password.toUtf8() + '\n'))
            return false;
        QByteArray ssl;
        // Uses += and must therefore follow the server.modules assignment in the text below, which
        // would otherwise replace the list and drop mod_openssl.
        if (m_transport == Transport::Https)
            ssl = "server.modules += (\"mod_openssl\")\nssl.engine = \"enable\"\nssl.pemfile = \"" +
                  LoopbackHttpServer::certificatePath().toUtf8() + "\"\nssl.privkey = \"" +
                  LoopbackHttpServer::keyPath().toUtf8() + "\"\n";
        const QByteArray configuration =
            "server.document-root = \"" + folder + "/documents\"\nserver.bind = \"127.0.0.1\"\nserver.port = " + port +
            "\nserver.errorlog = \"" + folder +
            "/error.log\"\nserver.modules = (\"mod_webdav\", \"mod_auth\", \"mod_authn_file\")\n" + ssl +
            "webdav.activate = \"enable\"\nwebdav.is-readonly = \"disable\"\nwebdav.sqlite-db-name = \"" + folder +
            "/webdav.db\"\nauth.backend = \"plain\"\nauth.backend.plain.userfile = \"" + folder +
            "/users\"\nauth.require = ( \"/\" => ( \"method\" => \"basic\", \"realm\" => \"dav\", \"require\" => "
            "\"valid-user\" ) )\n";
        return writeFile(m_folder + QStringLiteral("/lighttpd.conf"), configuration);
    }
    return true;
}

bool WebDavServer::start()
{
    QDir().mkpath(documents());
    // Port 0 asks the system for a free one. The probe closes at the end of this block, which
    // releases the port for the server process. A later start() skips the block and keeps the
    // port.
    if (m_port == 0) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        m_port = probe.serverPort();
    }
    if (!writeConfiguration())
        return false;
    QStringList arguments;
    // -DFOREGROUND for Apache and -D for lighttpd keep the server in the foreground. Otherwise it
    // would detach, and m_process would no longer stand for the server that stop() has to end.
    switch (m_kind) {
    case Kind::Apache:
        arguments << QStringLiteral("-f") << m_folder + QStringLiteral("/httpd.conf") << QStringLiteral("-DFOREGROUND");
        break;
    case Kind::Lighttpd:
        arguments << QStringLiteral("-D") << QStringLiteral("-f") << m_folder + QStringLiteral("/lighttpd.conf")
                  << QStringLiteral("-m") << QStringLiteral("/usr/lib/lighttpd");
        break;
    case Kind::Rclone:
        // The empty configuration from /dev/null keeps rclone from reading one of the user's.
        arguments << QStringLiteral("serve") << QStringLiteral("webdav") << documents() << QStringLiteral("--addr")
                  << QStringLiteral("127.0.0.1:%1").arg(m_port) << QStringLiteral("--user") << m_user
                  << QStringLiteral("--pass") << m_password << QStringLiteral("--config") << QStringLiteral("/dev/null");
        if (m_transport == Transport::Https)
            arguments << QStringLiteral("--cert") << LoopbackHttpServer::certificatePath() << QStringLiteral("--key")
                      << LoopbackHttpServer::keyPath();
        break;
    }
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(executable(m_kind), arguments);
    if (!m_process.waitForStarted())
        return false;
    // A started process does not listen yet, so connections are tried until one succeeds. Refused
    // at once, 200 attempts with pauses of 50 ms take about 10 seconds; if each also waits its
    // full 100 ms, about 30.
    for (int attempt = 0; attempt < 200; ++attempt) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_port);
        if (socket.waitForConnected(100))
            return true;
        // A server that has exited, for example over a bad configuration, will not begin to
        // listen, so the wait ends early and its messages are collected.
        if (m_process.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    m_output += m_process.readAll();
    return false;
}

// Does nothing when no process runs, so the destructor may follow an explicit stop(). A server
// that ignores the request to terminate for 10 seconds is killed.
void WebDavServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(10'000))
        m_process.kill();
    // Waits for the end after a kill and returns at once if the process has already finished. The
    // output is read after that, so it includes the last messages, and it is appended to that of
    // earlier runs.
    m_process.waitForFinished();
    m_output += m_process.readAll();
}

} // namespace talvor::test
