#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <optional>

class QLocalServer;
class QLocalSocket;

namespace talvor {

// One running program per user. The first start becomes the primary: it listens on a local
// socket, private to the user, and reports the URLs of its own command line and those that
// later starts forward. A later start forwards its URLs to the primary and is told to exit
// once the primary answers that it took them; without that answer in time (a primary that is
// dying or stopped still takes the bytes) the later start becomes the primary in its place.
// Only URLs under the program's scheme are passed on; what arrives on the socket is checked
// (one well-formed message of at most 64 KiB from a process of the same user, sent within a
// few seconds), since any local process can connect.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role { Primary, Secondary };

    // `socketPath` empty: no forwarding at all, every start is a primary on its own.
    explicit SingleInstance(QString urlScheme, QString socketPath = defaultSocketPath(), QObject *parent = nullptr);
    ~SingleInstance() override;

    // "<runtime folder>/talvor-<uid>.socket"; the runtime folder is XDG_RUNTIME_DIR, or Qt's
    // private fallback for it. Empty when there is no usable runtime folder.
    static QString defaultSocketPath();

    // The URL of `text` when it is one the program accepts: well formed, under its scheme,
    // at most 8 KiB long.
    std::optional<QUrl> acceptedUrl(const QString &text) const;

    // Elects this process. `arguments` is the command line without the program name; its
    // accepted URLs are reported through `urlReceived` from the event loop (primary) or
    // forwarded to the running primary (secondary, which should then exit).
    Role start(const QStringList &arguments);

    // Whether this primary listens for later starts.
    bool isListening() const;

Q_SIGNALS:
    void urlReceived(const QUrl &url);
    // A later start asked the program to come forward, with or without URLs.
    void activationRequested();

private:
    QList<QUrl> acceptedUrls(const QStringList &texts) const;
    bool forward(const QList<QUrl> &urls) const;
    bool listen();
    void acceptConnections();
    void readFrom(QLocalSocket *socket);
    void drop(QLocalSocket *socket);
    void deliver(const QList<QUrl> &urls);

    QString m_urlScheme;
    QString m_socketPath;
    QLocalServer *m_server = nullptr;
    QHash<QLocalSocket *, QByteArray> m_received;
};

} // namespace talvor
