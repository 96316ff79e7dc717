#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

namespace talvor::test {

// Runs vdirsyncer with the configuration file `config`, as a user syncs; fails the test with
// what it said when it fails.
inline void runVdirsyncer(const QString &config, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("vdirsyncer"), QStringList{QStringLiteral("-c"), config} + arguments);
    QVERIFY(process.waitForFinished(60'000));
    QVERIFY2(process.exitCode() == 0, process.readAll().constData());
}

} // namespace talvor::test
