// Runs a primary on the socket given as the first argument until it is killed: prints "ready"
// once it listens, then each URL a later start hands it, one a line.
#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    talvor::SingleInstance instance(QStringLiteral("talvor"), QString::fromLocal8Bit(argv[1]));
    QObject::connect(&instance, &talvor::SingleInstance::urlReceived, [](const QUrl &url) {
        std::printf("%s\n", url.toEncoded().constData());
        std::fflush(stdout);
    });
    if (instance.start({}) != talvor::SingleInstance::Role::Primary || !instance.isListening())
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
