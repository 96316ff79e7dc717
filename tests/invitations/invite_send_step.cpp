// Sends one meeting, or continues one saved operation, and kills itself at a chosen write of
// the outbox, as a crash there would: the tests then check what the next start can do.
//
// invite_send_step <send|recover> <outbox> <server> <calendar> <operation> <certificate>
//                  <write number> <before|after>   (write 0: no kill)

#include "core/Clock.h"
#include "core/async/BlockingWait.h"
#include "invitations/InviteSender.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <csignal>

using namespace talvor;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() != 9)
        return 2;
    const bool recover = arguments[1] == QLatin1String("recover");
    const int killAt = arguments[7].toInt();
    const bool before = arguments[8] == QLatin1String("before");

    int writes = 0;
    InviteOutboxStore outbox(arguments[2], [&](const QByteArray &bytes, const QString &path) -> Result<void, FileError> {
        ++writes;
        if (writes == killAt && before)
            std::raise(SIGKILL);
        Result<void, FileError> written = RecoverableJSONFile::writeDurably(bytes, path);
        if (writes == killAt && !before)
            std::raise(SIGKILL);
        return written;
    });
    CalDAVClient::Options options;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(arguments[6]));
    options.ssl = ssl;
    InviteSender sender(outbox, Clock::system(), options);
    const InviteChannel channel{QUrl(arguments[3]), QStringLiteral("ana@example.test"), QStringLiteral("app-pass-1234"),
                                QUrl(arguments[4])};
    if (recover) {
        QCoro::Task<InviteRecovery> recovering = sender.recoverOperation(arguments[5], channel);
        return waitForTask(recovering).kind == InviteRecovery::Kind::Confirmed ? 0 : 1;
    }
    const InviteMeeting meeting{QStringLiteral("Planning"), {}, QStringLiteral("Agenda"), Date(800000000),
                                Date(800003600), QStringLiteral("ana@example.test"),
                                {QStringLiteral("ben@example.org"), QStringLiteral("carla@example.org")}};
    QCoro::Task<InviteOutcome> sending = sender.send(meeting, channel, arguments[5], QStringLiteral("event:planning"));
    return waitForTask(sending).kind == InviteOutcome::Kind::Sent ? 0 : 1;
}
