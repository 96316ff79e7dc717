#pragma once

#include "ai/models/ModelAssets.h"
#include "core/Date.h"
#include "tests/ai/models/CatalogueFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>

namespace talvor::test {

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The options of a model owner over `root` reading `catalogue`, on a system and application
// recent enough for the fixture's models, with plenty of free space.
inline ModelAssetsOptions optionsFor(const QString &root, const QString &catalogue)
{
    ModelAssetsOptions options;
    options.manifestText = catalogue;
    options.rootOverride = root;
    options.bundle = BundleInfo(QJsonObject{{QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")}});
    options.resourceFolders = {};
    options.systemVersion = QStringLiteral("6.1.0-18-amd64");
    options.freeSpace = [](const QString &) -> std::optional<qint64> { return qint64(1) << 40; };
    return options;
}

inline QString receiptText(const Descriptor &descriptor, Date installedAt)
{
    return QString::fromUtf8(
        ModelReceipt{modelIDRawValue(descriptor.id), descriptor.version, descriptor.manifestFingerprint, installedAt}.encoded());
}

// Puts the fixture's files and a receipt into the model's installed folder, as an installation
// would leave them; the receipt is dated a minute after the files.
inline QString installByHand(const QString &root, const Descriptor &descriptor, const FixtureModel &model)
{
    const QString folder = ModelFolders::installedFolder(root, descriptor.id);
    for (const FixtureFile &file : model.files)
        writeBytes(folder + u'/' + file.path, file.bytes);
    writeBytes(folder + u'/' + ModelReceipt::fileName(),
               receiptText(descriptor, Date::fromDateTime(QDateTime::currentDateTimeUtc()).addingSeconds(60)).toUtf8());
    return folder;
}

// Waits until the model's installation task has ended; false when it runs on for 20 s.
inline bool waitForTaskEnd(ModelAssets &assets, ModelID id)
{
    if (!assets.hasRunningTask(id))
        return true;
    QSignalSpy ended(&assets, &ModelAssets::taskEnded);
    while (assets.hasRunningTask(id)) {
        if (!ended.wait(20000))
            return false;
    }
    return true;
}

// Sets a file's modification time.
inline void touch(const QString &path, const QDateTime &time)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
}

// The rows of a runner test over a hand-installed copy whose file times moved: with bytes
// unchanged, or with other bytes of the same size (so that only the digest tells).
inline void movedTimesRows()
{
    QTest::addColumn<bool>("bytesChanged");
    QTest::newRow("only the times moved") << false;
    QTest::newRow("the bytes changed too") << true;
}

// Installs the model by hand with its first file's time moved 10 minutes ahead, past its receipt,
// as a copy that did not keep the times or a touch leaves it; with `bytesChanged` that file's
// last byte differs too. The file's path.
inline QString installWithMovedTimes(const QString &root, const Descriptor &descriptor, const FixtureModel &model,
                                     bool bytesChanged)
{
    const QString path = installByHand(root, descriptor, model) + u'/' + model.files.first().path;
    if (bytesChanged) {
        QByteArray bytes = model.files.first().bytes;
        bytes.back() = char(bytes.back() ^ 1);
        writeBytes(path, bytes);
    }
    touch(path, QDateTime::currentDateTimeUtc().addSecs(600));
    return path;
}

// The permission bits of what is at the path (a link itself, not followed).
inline int modeOf(const QString &path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 0777);
}

} // namespace talvor::test
