#pragma once

#include <QProcess>
#include <QString>

namespace talvor::test {

// A WebDAV server of the tests on 127.0.0.1 at a free port, serving `folder` to one user with
// Basic authentication, stopped by its own process when this object goes: Apache httpd with
// mod_dav, lighttpd with mod_webdav, or rclone's WebDAV server. Stop and start again to play
// a server that goes away and comes back at the same address.
class WebDavServer {
public:
    enum class Kind { Apache, Lighttpd, Rclone };
    enum class Transport { Http, Https };

    WebDavServer(Kind kind, QString folder, QString user, QString password, Transport transport = Transport::Http);
    ~WebDavServer();
    WebDavServer(const WebDavServer &) = delete;
    WebDavServer &operator=(const WebDavServer &) = delete;

    static bool isInstalled(Kind kind);
    static QString name(Kind kind);

    // Starts the server and waits until it listens (the same port after a stop); false with
    // the reason in `output()`.
    bool start();
    void stop();
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/" (or https).
    QString baseUrl() const;
    // The folder the server serves, as files on this computer.
    QString documents() const { return m_folder + QStringLiteral("/documents"); }
    QByteArray output() const { return m_output; }

private:
    bool writeConfiguration();

    Kind m_kind;
    QString m_folder;
    QString m_user;
    QString m_password;
    Transport m_transport;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_output;
};

} // namespace talvor::test
