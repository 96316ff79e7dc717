#pragma once

#include <QMap>
#include <QProcess>
#include <QString>

namespace talvor::test {

// A Radicale CalDAV and CardDAV server of the test on 127.0.0.1 at a free port, keeping its
// collections in `storage`, stopped (by its own process) when this object goes. With users it
// asks for Basic authentication against them and lets each reach only its own collections;
// with HTTPS it presents the loopback server's test certificate.
class RadicaleServer {
public:
    enum class Transport { Https, Http };

    RadicaleServer(QString storage, QMap<QString, QString> users, Transport transport = Transport::Https);
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer &) = delete;
    RadicaleServer &operator=(const RadicaleServer &) = delete;

    static bool isInstalled();

    // Starts the server and waits until it listens; false with the reason in `output()`.
    bool start();
    quint16 port() const { return m_port; }
    // "https://127.0.0.1:<port>/" (or http).
    QString baseUrl() const;
    QString storage() const { return m_storage; }
    // The folder of a user's collection as the server keeps it.
    QString collectionFolder(const QString &user, const QString &collection) const;
    // Makes a calendar collection taking the given components ("VEVENT", "VTODO").
    bool makeCalendar(const QString &user, const QString &collection, const QString &displayName,
                      const QStringList &components = {QStringLiteral("VEVENT")}) const;
    QByteArray output() const { return m_output; }

private:
    QString m_storage;
    QMap<QString, QString> m_users;
    Transport m_transport;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_output;
};

} // namespace talvor::test
