/*
 * Checks that the state writer brings the newest notification state to disk, whole, and reports
 * how each write ended. Tests load a state file, give states to a writer on top of it, then read
 * the file back from its path and decode it, so they judge what is stored and not what is in
 * memory. Results arrive through the written() signal, which needs the event loop; destroying the
 * writer is the other way to get the last state out.
 */
#include "core/DurableFile.h"
#include "platform/notifications/NotificationStateWriter.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cerrno>
#include <memory>

using namespace Qt::StringLiterals;
using talvor::Date;
using talvor::FileError;
using talvor::NotificationAuthorizationStatus;
using talvor::NotificationRequest;
using talvor::NotificationSchedule;
using talvor::NotificationState;
using talvor::NotificationStateFile;
using talvor::NotificationStateWriter;
using talvor::NotificationTrigger;
using talvor::Result;

namespace {

// A fixed instant keeps two calls of stateOf() with the same arguments equal, which the
// comparisons with the stored state rely on.
const Date writtenAt(760'000'000);

// `count` pending requests, told apart from those of other states by `tag`.
NotificationState stateOf(const QString &tag, int count)
{
    NotificationState result{NotificationAuthorizationStatus::Authorized, writtenAt, {}};
    for (int i = 0; i < count; ++i) {
        // Identifiers join tag and index, as in "third.2". The payload, the interval and the fire
        // date change with the index too, so entries mixed up or lost in storage break the
        // comparison.
        NotificationRequest request{u"%1.%2"_s.arg(tag).arg(i), u"Pay the rent"_s, u"Reminder · %1"_s.arg(tag),
                                    true, QJsonObject{{u"item"_s, i}}, NotificationTrigger::timeInterval(60 + i)};
        result.pending.append({std::move(request), writtenAt.addingSeconds(60 + i)});
    }
    return result;
}

// What the file holds now, decoded.
std::optional<NotificationState> storedState(const QString &path)
{
    // An unreadable file and one that can't be decoded both give an empty optional, which never
    // equals an expected state.
    const Result<QByteArray, FileError> bytes = talvor::readWholeFile(path);
    if (!bytes)
        return std::nullopt;
    auto decoded = NotificationStateFile::decode(*bytes);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded).value();
}

} // namespace

class TestNotificationStateWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newestStateWinsWhenWritesOverlap()
    {
        QTemporaryDir folder;
        NotificationStateFile file(folder.filePath(u"state.json"_s));
        file.load();
        NotificationStateWriter writer(file);
        QSignalSpy written(&writer, &NotificationStateWriter::written);
        // The first is under way while the others are given: the newest of them takes the
        // place of the one before it, and only it follows.
        writer.write(stateOf(u"first"_s, 200));
        writer.write(stateOf(u"second"_s, 200));
        writer.write(stateOf(u"third"_s, 3));
        // Three states but two outcomes: the second was replaced before its turn, so it is neither
        // written nor reported.
        QTRY_COMPARE(written.count(), 2);
        QCOMPARE(storedState(file.path()), stateOf(u"third"_s, 3));
        for (const QList<QVariant> &outcome : written)
            QVERIFY((outcome.first().value<Result<void, FileError>>()));

        // Given once the writer is idle again, to show that a finished round does not keep later
        // states from being written.
        writer.write(stateOf(u"fourth"_s, 1));
        QTRY_COMPARE(written.count(), 3);
        QCOMPARE(storedState(file.path()), stateOf(u"fourth"_s, 1));
    }

    void quittingMidWriteLeavesTheNewestWholeFile()
    {
        QTemporaryDir folder;
        NotificationStateFile file(folder.filePath(u"state.json"_s));
        file.load();
        {
            // The inner scope destroys the writer right after both calls, with no event loop run
            // in between. The file is read directly afterwards, so the destructor must not return
            // before the newest state is stored.
            NotificationStateWriter writer(file);
            writer.write(stateOf(u"older"_s, 1024));
            writer.write(stateOf(u"newer"_s, 1024));
        }
        QCOMPARE(storedState(file.path()), stateOf(u"newer"_s, 1024));
        // No temporary file of an unfinished write is left beside it.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"state.json"_s});
    }

    void failedWriteIsReported_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("code");
        // The parent of this path is a regular file, so the system's own ENOTDIR has to come
        // through.
        QTest::newRow("folder is a file") << u"blocker/state.json"_s << QByteArray() << ENOTDIR;
        // A file of another version is refused with EPERM, and its content must survive untouched.
        QTest::newRow("another version") << u"state.json"_s << QByteArray(R"({"version":2})") << EPERM;
    }

    void failedWriteIsReported()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, before);
        QFETCH(int, code);
        QTemporaryDir folder;
        QFile blocker(folder.filePath(u"blocker"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        NotificationStateFile file(folder.filePath(fileName));
        // The earlier content has to be in place before load(), which is where the state file gets
        // to see it.
        if (!before.isEmpty())
            QVERIFY(talvor::writeFileDurably(file.path(), before));
        file.load();
        NotificationStateWriter writer(file);
        QSignalSpy written(&writer, &NotificationStateWriter::written);
        writer.write(stateOf(u"refused"_s, 1));
        QVERIFY(written.wait(5000));
        // The signal's one argument carries the result: the outer first() picks the emission, the
        // inner one the argument.
        const auto outcome = written.first().first().value<Result<void, FileError>>();
        QVERIFY(!outcome);
        QCOMPARE(outcome.error().code, code);
        if (!before.isEmpty())
            QCOMPARE(talvor::readWholeFile(file.path()).value(), before);
    }
};

TALVOR_TEST_MAIN(TestNotificationStateWriter)

#include "tst_notificationstatewriter.moc"
