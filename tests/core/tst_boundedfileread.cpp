/*
 * Checks which files readFileOfAtMost reads and with which errno value it refuses the others. A
 * table row brings a Setup function that makes the file, folder, pipe or link at a path in a fresh
 * folder, together with the link policy and the expected outcome. The test runs the setup, reads
 * with the common limit and compares either the size or the error. A second test reads from the
 * proc file system, where the size a file reports cannot be relied on.
 */
#include "core/BoundedFileRead.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <sys/stat.h>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

// Inclusive: 4096 bytes are read and 4097 are refused.
constexpr qint64 limit = 4096;

// Makes the thing to read at `path` inside `folder`.
using Setup = std::function<void(const QString &folder, const QString &path)>;

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file of `size` bytes that takes no room on the disk but its first byte.
void writeSparse(const QString &path, qint64 size)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    QVERIFY(file.resize(size));
}

} // namespace

class BoundedFileReadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsOnlyRegularFilesWithinTheLimit_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<LinkPolicy>("links");
        QTest::addColumn<qint64>("expectedSize"); // -1: refused
        QTest::addColumn<int>("expectedCode");

        // `size` is captured by value because the function runs later, in the test, when this call
        // is long over.
        const auto ofSize = [](qint64 size) {
            return Setup([size](const QString &, const QString &path) { writeBytes(path, QByteArray(size, 'a')); });
        };
        const auto linkTo = [](const QString &target) {
            return Setup([target](const QString &folder, const QString &path) {
                QVERIFY(QFile::link(target.startsWith(u'/') ? target : folder + u'/' + target, path));
            });
        };
        QTest::newRow("empty") << ofSize(0) << LinkPolicy::Refuse << qint64(0) << 0;
        QTest::newRow("exactly the limit") << ofSize(limit) << LinkPolicy::Refuse << limit << 0;
        QTest::newRow("a byte over") << ofSize(limit + 1) << LinkPolicy::Refuse << qint64(-1) << EFBIG;
        // Here 1 << 30 is 1073741824 bytes, far past the limit, with almost no disk space used.
        QTest::newRow("a gigabyte over") << Setup([](const QString &, const QString &path) {
            writeSparse(path, qint64(1) << 30);
        }) << LinkPolicy::Refuse << qint64(-1) << EFBIG;
        // Makes nothing, so the path does not exist.
        QTest::newRow("missing") << Setup([](const QString &, const QString &) {}) << LinkPolicy::Refuse << qint64(-1)
                                 << ENOENT;
        // Links may be followed in this row and the next two, so the refusal comes from the kind
        // of thing found and not from the link policy.
        QTest::newRow("folder") << Setup([](const QString &, const QString &path) { QVERIFY(QDir().mkdir(path)); })
                                << LinkPolicy::Follow << qint64(-1) << EINVAL;
        // An ordinary open for reading waits until a writer appears, so a reader that did so would
        // hang here instead of answering EINVAL.
        QTest::newRow("pipe without a writer") << Setup([](const QString &, const QString &path) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        }) << LinkPolicy::Follow << qint64(-1) << EINVAL;
        QTest::newRow("endless device through a link") << linkTo(u"/dev/zero"_s) << LinkPolicy::Follow << qint64(-1)
                                                       << EINVAL;
        // The target is a fine regular file of 7 bytes. The link alone is the reason to refuse,
        // with the ELOOP that open() gives under O_NOFOLLOW.
        QTest::newRow("link refused") << Setup([](const QString &folder, const QString &path) {
            writeBytes(folder + u"/target"_s, "content");
            QVERIFY(QFile::link(folder + u"/target"_s, path));
        }) << LinkPolicy::Refuse << qint64(-1) << ELOOP;
        QTest::newRow("link followed") << Setup([](const QString &folder, const QString &path) {
            writeBytes(folder + u"/target"_s, "content");
            QVERIFY(QFile::link(folder + u"/target"_s, path));
        }) << LinkPolicy::Follow << qint64(7) << 0;
    }

    void readsOnlyRegularFilesWithinTheLimit()
    {
        QFETCH(Setup, setup);
        QFETCH(LinkPolicy, links);
        QFETCH(qint64, expectedSize);
        QFETCH(int, expectedCode);
        QTemporaryDir folder;
        const QString path = folder.filePath(u"file"_s);
        setup(folder.path(), path);

        const auto bytes = readFileOfAtMost(path, limit, links);
        // 0 is a real size, that of the empty file, so only a negative number marks a refusal.
        if (expectedSize >= 0) {
            QVERIFY2(bytes.hasValue(), bytes.hasValue() ? "" : qPrintable(bytes.error().description));
            QCOMPARE(bytes->size(), expectedSize);
            return;
        }
        QVERIFY(!bytes.hasValue());
        QCOMPARE(bytes.error().code, expectedCode);
        // The message must name the file that was asked for.
        QVERIFY2(bytes.error().description.contains(path), qPrintable(bytes.error().description));
    }

    void readsFilesLongerThanTheyClaim()
    {
        // Files of the proc file system tell a size of 0 and hold more.
        const auto whole = readFileOfAtMost(u"/proc/self/status"_s, 1024 * 1024);
        QVERIFY(whole.hasValue());
        QVERIFY(whole->contains("Name:"));
        // The reported size of 0 is within any limit, so this refusal can only come from counting
        // the bytes as they are read.
        const auto capped = readFileOfAtMost(u"/proc/self/status"_s, 16);
        QVERIFY(!capped.hasValue());
        QCOMPARE(capped.error().code, EFBIG);
    }
};

TALVOR_TEST_MAIN(BoundedFileReadTest)
#include "tst_boundedfileread.moc"
