/*
 * Runs a radicale process set up through command-line arguments, and makes calendars by writing
 * straight into its storage folder. start() chooses the port that baseUrl() reports, so the URL is
 * of use only after it.
 */
#include "tests/support/RadicaleServer.h"

#include "tests/support/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>

namespace talvor::test {

RadicaleServer::RadicaleServer(QString storage, QMap<QString, QString> users, Transport transport)
    : m_storage(std::move(storage)), m_users(std::move(users)), m_transport(transport)
{
}

RadicaleServer::~RadicaleServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(10'000))
            m_process.kill();
        m_process.waitForFinished();
    }
}

bool RadicaleServer::isInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty();
}

bool RadicaleServer::start()
{
    QDir().mkpath(m_storage);
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return false;
    // Listening on port 0 made the system pick a free port. The probe must close before radicale
    // can bind that port itself.
    m_port = probe.serverPort();
    probe.close();
    QStringList arguments{QStringLiteral("--server-hosts"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                          QStringLiteral("--storage-filesystem-folder"), m_storage, QStringLiteral("--config"),
                          QString(), QStringLiteral("--logging-level"), QStringLiteral("info")};
    if (m_users.isEmpty()) {
        arguments << QStringLiteral("--auth-type") << QStringLiteral("none");
    } else {
        // The file lies beside the storage folder: for storage "/tmp/t/dav" it is
        // "/tmp/t/radicale-users". The ".." resolves because the storage folder was made above.
        const QString passwords = m_storage + QStringLiteral("/../radicale-users");
        QFile file(passwords);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // One "name:password" line for each user, in the plain form that the encryption argument
        // below announces.
        for (auto user = m_users.cbegin(); user != m_users.cend(); ++user)
            file.write((user.key() + u':' + user.value() + u'\n').toUtf8());
        file.close();
        arguments << QStringLiteral("--auth-type") << QStringLiteral("htpasswd") << QStringLiteral("--auth-htpasswd-filename")
                  << passwords << QStringLiteral("--auth-htpasswd-encryption") << QStringLiteral("plain")
                  << QStringLiteral("--rights-type") << QStringLiteral("owner_only");
    }
    if (m_transport == Transport::Https)
        arguments << QStringLiteral("--server-ssl") << QStringLiteral("--server-certificate")
                  << LoopbackHttpServer::certificatePath() << QStringLiteral("--server-key") << LoopbackHttpServer::keyPath();
    // Radicale logs to standard error; merging the channels brings those lines to readAll() below.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral("radicale"), arguments);
    if (!m_process.waitForStarted())
        return false;
    // The output is gathered because the word may arrive split over two reads. The 10 seconds
    // apply to each wait for more output, not to the whole start, and the loop also ends when the
    // process does.
    while (!m_output.contains("Listening") && m_process.waitForReadyRead(10'000))
        m_output += m_process.readAll();
    return m_output.contains("Listening");
}

QString RadicaleServer::baseUrl() const
{
    return QStringLiteral("%1://127.0.0.1:%2/")
        .arg(m_transport == Transport::Https ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

QString RadicaleServer::collectionFolder(const QString &user, const QString &collection) const
{
    // Storage "/tmp/t/dav", user "ann" and collection "work" give
    // "/tmp/t/dav/collection-root/ann/work".
    return m_storage + QStringLiteral("/collection-root/") + user + u'/' + collection;
}

// Sends no request: the folder and its properties file make the collection, so this needs no
// running server.
bool RadicaleServer::makeCalendar(const QString &user, const QString &collection, const QString &displayName,
                                  const QStringList &components) const
{
    const QString folder = collectionFolder(user, collection);
    if (!QDir().mkpath(folder))
        return false;
    QFile props(folder + QStringLiteral("/.Radicale.props"));
    if (!props.open(QIODevice::WriteOnly))
        return false;
    // The components become one string, such as "VEVENT,VTODO".
    const QString json = QStringLiteral("{\"tag\": \"VCALENDAR\", \"D:displayname\": \"%1\", "
                                        "\"C:supported-calendar-component-set\": \"%2\"}")
                             .arg(displayName, components.join(u','));
    return props.write(json.toUtf8()) > 0;
}

} // namespace talvor::test
