// The loopback HTTPS server as a process of its own: serves each file given on the command
// line at "/<file name>", writes its port and then the path of the certificate to trust as two
// lines, and runs until it is killed (by pid). For benchmarks and tests that want the server
// off their own threads.
#include "tests/support/LoopbackHttpServer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

using namespace talvor::test;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    LoopbackHttpServer server;
    if (!server.isListening())
        return 1;
    for (const QString &path : application.arguments().mid(1)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        server.serve('/' + QFileInfo(path).fileName().toUtf8(), LoopbackResponse{200, file.readAll()});
    }
    std::printf("%u\n%s\n", unsigned(server.port()), qPrintable(LoopbackHttpServer::certificatePath()));
    std::fflush(stdout);
    return application.exec();
}
