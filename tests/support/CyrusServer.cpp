/*
 * Runs a private Cyrus server for tests, with CalDAV over HTTPS and IMAP, both on free loopback
 * ports. start() picks the ports, writes the configuration and the password database, hands the
 * folder to the server's account, launches the master process and then signs each user in, which
 * creates their mailboxes and calendars. After that, makeCalendar() and inbox() talk to the server
 * through ask(), which blocks until the answer is in. Settings, passwords, keys and mail lie in
 * one temporary folder, which outlives the server process.
 */
#include "tests/support/CyrusServer.h"

#include "tests/support/LoopbackHttpServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>

#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace talvor::test {

namespace {

// File names are appended directly, so the trailing slash is needed.
const QString programs = QStringLiteral("/usr/lib/cyrus/bin/");

// The name goes into imapd.conf, the two numbers into chown().
struct ServerAccount {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// The account the server's processes run as: as root the system's "cyrus" account, since Cyrus
// refuses to serve as root, else the user running the test.
std::optional<ServerAccount> serverAccount()
{
    const passwd *entry = ::geteuid() == 0 ? ::getpwnam("cyrus") : ::getpwuid(::geteuid());
    // The lookup gives null both for an unknown account and for an error; start() reports either
    // as a missing account.
    if (!entry)
        return std::nullopt;
    // The entry lies in storage that the next lookup may overwrite, so its values are copied out
    // here.
    return ServerAccount{QString::fromLocal8Bit(entry->pw_name), entry->pw_uid, entry->pw_gid};
}

// As root, gives the server's folder and everything in it to the account the server runs as.
bool handOver(const QString &folder, const ServerAccount &account)
{
    if (::geteuid() != 0)
        return true;
    // The iterator below yields only what is inside the folder, so the folder itself is changed
    // separately.
    bool handed = ::chown(QFile::encodeName(folder).constData(), account.uid, account.gid) == 0;
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // chown() stands before `&& handed` in the loop, so the remaining entries are still handed
    // over after one has failed, while the failure stays in the result.
    while (entries.hasNext())
        handed = ::chown(QFile::encodeName(entries.next()).constData(), account.uid, account.gid) == 0 && handed;
    return handed;
}

// Backslashes are doubled first; the other way round, those put before the quotes would be doubled
// as well. The text a"b\c becomes "a\"b\\c", with the outer quotes included.
QByteArray imapQuoted(const QString &text)
{
    QByteArray quoted = text.toUtf8();
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return '"' + quoted + '"';
}

// Reads the lines of an IMAP answer up to the one tagged `tag`, which it returns.
QByteArray taggedLine(QTcpSocket &socket, const QByteArray &tag)
{
    const QDeadlineTimer deadline(10'000);
    while (!deadline.hasExpired()) {
        // Takes all the complete lines that have already arrived before waiting again, since
        // waitForReadyRead() only returns for new data.
        while (socket.canReadLine()) {
            const QByteArray line = socket.readLine();
            // The space belongs to the comparison, so that the tag `a` does not match a longer
            // word. Untagged lines start with `*` and are dropped.
            if (line.startsWith(tag + ' '))
                return line.trimmed();
        }
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    // Nothing came in time. The empty answer fails the caller's check for `a OK`.
    return {};
}

// Port 0 lets the system choose. The port stays taken as long as the caller keeps `probe`, and 0
// as the result means that listening failed.
quint16 freePort(QTcpServer &probe)
{
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

} // namespace

CyrusServer::CyrusServer(QMap<QString, QString> users)
    : m_folder(QDir::tempPath() + QStringLiteral("/talvor-cyrus-XXXXXX")), m_users(std::move(users))
{
}

// Waits for the server to end before the members are destroyed, and with them the folder that the
// server writes to.
CyrusServer::~CyrusServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        // The master process ends its services on SIGTERM.
        m_process.terminate();
        if (!m_process.waitForFinished(10'000))
            m_process.kill();
        // Collects the process after a kill; if it has ended by itself this returns at once.
        m_process.waitForFinished();
    }
}

// The server's programs are looked for in their fixed folder, but saslpasswd2 in PATH, from where
// start() also runs it.
bool CyrusServer::isInstalled()
{
    for (const char *program : {"master", "httpd", "imapd"}) {
        if (!QFile::exists(programs + QLatin1String(program)))
            return false;
    }
    return !QStandardPaths::findExecutable(QStringLiteral("saslpasswd2")).isEmpty();
}

// Needs both ports, which go into cyrus.conf, so start() chooses them first. `cyrusUser` is the
// account that the processes run as.
bool CyrusServer::writeConfiguration(const QString &cyrusUser)
{
    const QString folder = m_folder.path();
    QStringList domains;
    for (const QString &user : m_users.keys()) {
        const QString domain = user.section(u'@', 1);
        if (domain.isEmpty()) {
            m_output = "every user of the server needs an e-mail address: " + user.toUtf8();
            return false;
        }
        // Several users may share a domain, which is listed once.
        if (!domains.contains(domain))
            domains.append(domain);
    }
    // The certificate and key are copied into the folder so that handOver() reaches them and the
    // server's account can read them. QFile::copy does not overwrite, so start() can get past this
    // point only once for an object.
    if (!QFile::copy(LoopbackHttpServer::certificatePath(), folder + QStringLiteral("/certificate.pem"))
        || !QFile::copy(LoopbackHttpServer::keyPath(), folder + QStringLiteral("/key.pem"))
        || !QDir(folder).mkpath(QStringLiteral("conf/socket")) || !QDir(folder).mkpath(QStringLiteral("spool")))
        return false;
    // Users sign in with their addresses ("virtdomains: userid"), and the server is responsible
    // for the calendar addresses of their domains, so that it delivers invitations among them
    // itself; an invitation to anybody else would be mailed, by a command that does nothing.
    const QString settings = QStringLiteral("configdirectory: %1/conf\n"
                                            "partition-default: %1/spool\n"
                                            "servername: 127.0.0.1\n"
                                            "cyrus_user: %2\n"
                                            "virtdomains: userid\n"
                                            "unixhierarchysep: yes\n"
                                            "sasl_pwcheck_method: auxprop\n"
                                            "sasl_auxprop_plugin: sasldb\n"
                                            "sasl_sasldb_path: %1/sasldb2\n"
                                            "sasl_mech_list: PLAIN\n"
                                            "allowplaintext: yes\n"
                                            "autocreate_quota: 0\n"
                                            "httpmodules: caldav\n"
                                            "caldav_allowscheduling: on\n"
                                            "calendar_user_address_set: %3\n"
                                            "sendmail: /bin/true\n"
                                            "tls_server_cert: %1/certificate.pem\n"
                                            "tls_server_key: %1/key.pem\n")
                                 .arg(folder, cyrusUser, domains.join(u' '));
    // Both services listen on the loopback address only. Each arg() fills the lowest number still
    // open: the folder, the HTTPS port, then the IMAP port.
    const QString services = QStringLiteral("SERVICES {\n"
                                            "  https cmd=\"httpd -s -C %1/imapd.conf\" listen=\"127.0.0.1:%2\"\n"
                                            "  imap cmd=\"imapd -C %1/imapd.conf\" listen=\"127.0.0.1:%3\"\n"
                                            "}\n")
                                 .arg(folder)
                                 .arg(m_port)
                                 .arg(m_imapPort);
    QFile settingsFile(folder + QStringLiteral("/imapd.conf"));
    QFile servicesFile(folder + QStringLiteral("/cyrus.conf"));
    return settingsFile.open(QIODevice::WriteOnly) && settingsFile.write(settings.toUtf8()) > 0
           && servicesFile.open(QIODevice::WriteOnly) && servicesFile.write(services.toUtf8()) > 0;
}

// The steps depend on each other: the ports come before the configuration, the password database
// before the hand-over, and the hand-over before the launch. On failure the reason is added to
// m_output where there is one to tell.
bool CyrusServer::start()
{
    if (!m_folder.isValid())
        return false;
    const std::optional<ServerAccount> account = serverAccount();
    if (!account) {
        m_output = "no account for the server's processes";
        return false;
    }
    {
        // Both probes stay open until both ports are known, or the system could give the same one
        // twice. The end of the block frees the ports for the server.
        QTcpServer first;
        QTcpServer second;
        m_port = freePort(first);
        m_imapPort = freePort(second);
    }
    if (!m_port || !m_imapPort || !writeConfiguration(account->name))
        return false;
    for (auto user = m_users.cbegin(); user != m_users.cend(); ++user) {
        QProcess passwords;
        passwords.start(QStringLiteral("saslpasswd2"),
                        {QStringLiteral("-p"), QStringLiteral("-c"), QStringLiteral("-f"),
                         m_folder.filePath(QStringLiteral("sasldb2")), QStringLiteral("-u"),
                         user.key().section(u'@', 1), user.key().section(u'@', 0, 0)});
        passwords.write(user.value().toUtf8());
        // The end of the input tells saslpasswd2 that the password is complete.
        passwords.closeWriteChannel();
        if (!passwords.waitForFinished(10'000) || passwords.exitCode() != 0) {
            m_output = "saslpasswd2 failed: " + passwords.readAllStandardError();
            return false;
        }
    }
    // Has to come after saslpasswd2, which makes its database as the user of the test; a file
    // added later would stay with root.
    if (!handOver(m_folder.path(), *account)) {
        m_output = "the server's folder could not be handed to " + account->name.toUtf8();
        return false;
    }

    // Without these two variables the account comes from imapd.conf alone, whatever the
    // environment of the test says.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("CYRUS_USER"));
    environment.remove(QStringLiteral("CYRUS_GROUP"));
    m_process.setProcessEnvironment(environment);
    // The master process ends by signalling its whole process group, which must not hold the test.
    m_process.setChildProcessModifier([] { ::setsid(); });
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(programs + QStringLiteral("master"),
                    {QStringLiteral("-C"), m_folder.filePath(QStringLiteral("imapd.conf")), QStringLiteral("-M"),
                     m_folder.filePath(QStringLiteral("cyrus.conf")), QStringLiteral("-p"),
                     m_folder.filePath(QStringLiteral("master.pid")), QStringLiteral("-D")});
    if (!m_process.waitForStarted())
        return false;
    const QDeadlineTimer deadline(10'000);
    bool listening = false;
    // Gives up early when the master process has ended, and does not sit out the ten seconds then.
    while (!listening && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        listening = probe.waitForConnected(200);
        // A refused connection returns at once, so without this pause the loop would spin.
        if (!listening)
            QThread::msleep(50);
    }
    // Keeps what the server has printed so far, since it usually tells why nothing is listening.
    m_output += m_process.readAll();
    if (!listening) {
        m_output += "\nthe server did not listen";
        return false;
    }
    // A user's mailbox is made at the first IMAP sign-in, and the calendars (with the schedule
    // inbox) at the first CalDAV request.
    for (const QString &user : m_users.keys()) {
        if (!signInByImap(user))
            return false;
        // The empty collection addresses the user's calendar home.
        const Answer home = ask("PROPFIND", calendarUrl(user, QString()), user,
                                "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\"><d:prop><d:resourcetype/>"
                                "</d:prop></d:propfind>");
        // 207 is the Multi-Status answer that a successful PROPFIND gives.
        if (home.status != 207) {
            m_output += "\nthe calendars of " + user.toUtf8() + " were not made: " + QByteArray::number(home.status);
            return false;
        }
    }
    return true;
}

// Besides checking the password this makes the user's mailbox, so start() calls it before the
// first CalDAV request.
bool CyrusServer::signInByImap(const QString &user)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_imapPort);
    if (!socket.waitForConnected(5000)) {
        m_output += "\nno IMAP service";
        return false;
    }
    socket.write("a LOGIN " + imapQuoted(user) + ' ' + imapQuoted(m_users.value(user)) + "\r\n");
    const QByteArray answer = taggedLine(socket, "a");
    socket.write("b LOGOUT\r\n");
    // Waits for the answer to the logout, so that the connection is not cut while the server is
    // still working on the session.
    taggedLine(socket, "b");
    if (!answer.startsWith("a OK")) {
        m_output += "\nIMAP sign-in of " + user.toUtf8() + ": " + answer;
        return false;
    }
    return true;
}

QString CyrusServer::baseUrl() const
{
    return QStringLiteral("https://127.0.0.1:%1/").arg(m_port);
}

QString CyrusServer::calendarUrl(const QString &user, const QString &collection) const
{
    return baseUrl() + QStringLiteral("dav/calendars/user/") + user + u'/'
           + (collection.isEmpty() ? QString() : collection + u'/');
}

// Sends one request and waits for its answer in an event loop of its own, so other events of this
// thread are handled meanwhile. A fresh network manager for each call keeps connections and
// cookies from carrying over between users.
CyrusServer::Answer CyrusServer::ask(const QByteArray &method, const QString &url, const QString &user,
                                     const QByteArray &body, int depth)
{
    QNetworkAccessManager network;
    QNetworkRequest request{QUrl(url)};
    request.setSslConfiguration(LoopbackHttpServer::clientConfiguration());
    // The credentials are sent along at once, without waiting for a 401 answer.
    request.setRawHeader("Authorization", "Basic " + (user + u':' + m_users.value(user)).toUtf8().toBase64());
    if (!body.isEmpty())
        request.setRawHeader("Content-Type", "application/xml; charset=utf-8");
    // Depth 0 asks about the address itself, 1 also about what lies directly in it.
    if (method == "PROPFIND")
        request.setRawHeader("Depth", QByteArray::number(depth));
    QNetworkReply *reply = network.sendCustomRequest(request, method, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ends the wait after ten seconds. The loop is the timer's context, so a timer still running
    // when this function returns does nothing.
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    // Without an answer there is no status attribute and toInt() gives 0, which none of the
    // callers here takes for success.
    Answer answer{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
    reply->deleteLater();
    return answer;
}

// The name is escaped because it stands inside XML: `R&D` is sent as `R&amp;D`. The calendar takes
// events only, and any status but 201 counts as failure, such as that for a collection that
// already exists.
bool CyrusServer::makeCalendar(const QString &user, const QString &collection, const QString &displayName)
{
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                            "<c:mkcalendar xmlns:d=\"DAV:\" xmlns:c=\"urn:ietf:params:xml:ns:caldav\"><d:set><d:prop>"
                            "<d:displayname>"
                            + displayName.toHtmlEscaped().toUtf8()
                            + "</d:displayname><c:supported-calendar-component-set><c:comp name=\"VEVENT\"/>"
                              "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>";
    return ask("MKCALENDAR", calendarUrl(user, collection), user, body).status == 201;
}

// Lists the schedule inbox with depth 1 and then fetches each item by itself. The bodies come in
// the order of the listing; if the listing fails or is not XML, the result is empty or ends at the
// error.
QList<QByteArray> CyrusServer::inbox(const QString &user)
{
    const QString inboxUrl = calendarUrl(user, QStringLiteral("Inbox"));
    const Answer listing = ask("PROPFIND", inboxUrl, user,
                               "<?xml version=\"1.0\"?><d:propfind xmlns:d=\"DAV:\"><d:prop><d:getetag/></d:prop>"
                               "</d:propfind>",
                               1);
    QList<QByteArray> messages;
    QXmlStreamReader xml(listing.body);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"href" || xml.namespaceUri() != u"DAV:")
            continue;
        // An href may be only a path; resolving it against the inbox adds the scheme, host and
        // port.
        const QUrl item = QUrl(inboxUrl).resolved(QUrl(xml.readElementText().trimmed()));
        // A listing of depth 1 also names the inbox itself, which is not a message.
        if (item.path() == QUrl(inboxUrl).path())
            continue;
        const Answer message = ask("GET", item.toString(), user);
        // An item that cannot be fetched is left out and does not end the listing.
        if (message.status == 200)
            messages.append(message.body);
    }
    return messages;
}

} // namespace talvor::test
