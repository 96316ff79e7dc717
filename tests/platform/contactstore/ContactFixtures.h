#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

namespace talvor::test {

// The bytes of a file under fixtures/ beside the tests.
inline QByteArray contactFixture(const QString &name)
{
    QFile file(QFINDTESTDATA(QStringLiteral("fixtures/") + name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s is missing", qPrintable(name));
    return file.readAll();
}

} // namespace talvor::test
