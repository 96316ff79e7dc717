#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace talvor::test {

// A Cyrus IMAP server of the test whose CalDAV service schedules (RFC 6638): HTTPS on
// 127.0.0.1 at a free port with the loopback server's test certificate, its files in a
// temporary folder of its own, stopped by its master process when this object goes. Each user
// signs in with an e-mail address, which is also the user's calendar address; an invitation
// among them is delivered by the server to the guest's schedule inbox and calendar, and an
// invitation to anybody else goes nowhere (the server's mail command does nothing).
class CyrusServer {
public:
    explicit CyrusServer(QMap<QString, QString> users);
    ~CyrusServer();
    CyrusServer(const CyrusServer &) = delete;
    CyrusServer &operator=(const CyrusServer &) = delete;

    static bool isInstalled();

    // Starts the server and makes every user's calendars, false with the reason in `output()`.
    bool start();
    // "https://127.0.0.1:<port>/".
    QString baseUrl() const;
    // A collection of a user's calendar home: "Default" is the calendar the server made,
    // "Inbox" the schedule inbox.
    QString calendarUrl(const QString &user, const QString &collection) const;
    // Makes a calendar collection for events.
    bool makeCalendar(const QString &user, const QString &collection, const QString &displayName);
    // The texts of the scheduling messages in a user's schedule inbox, in no order.
    QList<QByteArray> inbox(const QString &user);
    QByteArray output() const { return m_output; }

private:
    struct Answer {
        int status = 0;
        QByteArray body;
    };
    Answer ask(const QByteArray &method, const QString &url, const QString &user, const QByteArray &body = {},
               int depth = 0);
    bool writeConfiguration(const QString &cyrusUser);
    bool signInByImap(const QString &user);

    QTemporaryDir m_folder;
    QMap<QString, QString> m_users;
    QProcess m_process;
    quint16 m_port = 0;
    quint16 m_imapPort = 0;
    QByteArray m_output;
};

} // namespace talvor::test
