#pragma once

#include <QDateTime>
#include <QFile>
#include <QTest>

namespace talvor::test {

// Leaves `path` as an interrupted atomic write leaves its temporary file, last changed
// `ageSeconds` ago.
inline void leaveTemporaryFile(const QString &path, double ageSeconds = 120)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("partial");
    QVERIFY(file.flush());
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addMSecs(qint64(-ageSeconds * 1000)),
                             QFileDevice::FileModificationTime));
}

} // namespace talvor::test
