// Installs the chat model of a catalogue into a models root, writing the model's completed
// bytes as a line whenever they change: the process that a test kills mid-download.
// Arguments: <models root> <catalogue file> <certificate to trust>. TALVOR_KILL_AT in the
// environment kills it at a chosen file call (see FileCallFaults).
#include "ai/models/ModelAssets.h"
#include "diagnostics/DiagnosticsCenter.h"
#include "tests/support/FileCallFaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>

#include <cstdio>

using namespace talvor;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 4)
        return 2;
    QFile catalogue(arguments[2]);
    if (!catalogue.open(QIODevice::ReadOnly))
        return 2;
    DiagnosticsCenter diagnostics;
    ModelAssetsOptions options;
    options.manifestText = QString::fromUtf8(catalogue.readAll());
    options.rootOverride = arguments[1];
    options.bundle = BundleInfo(QJsonObject{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")}});
    options.systemVersion = QStringLiteral("6.1");
    options.diagnostics = &diagnostics;
    options.freeSpace = [](const QString &) -> std::optional<qint64> { return qint64(1) << 40; };
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates(QSslCertificate::fromPath(arguments[3]));
    options.sessionConfiguration.ssl = ssl;
    ModelAssets assets(options);
    QObject::connect(&assets, &ModelAssets::statesChanged, &assets, [&assets] {
        std::printf("%lld\n", static_cast<long long>(assets.state(ModelID::GemmaModel).completedBytes));
        std::fflush(stdout);
    });
    QObject::connect(&assets, &ModelAssets::taskEnded, &application, &QCoreApplication::quit);
    assets.download(ModelID::GemmaModel);
    return application.exec();
}
