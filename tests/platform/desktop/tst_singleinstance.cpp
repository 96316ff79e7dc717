/*
 * Exercises the election that makes one start of the program the primary and has later starts
 * forward their URLs to it over a local socket. Later starts run on a thread, or the primary runs
 * in a child process, while the test's event loop lets a primary in this process answer. The file
 * also checks the lock that allows one election at a time, which arguments count as URLs, and how
 * a primary treats malformed bytes written straight to its socket. The tests share one temporary
 * folder and one socket path.
 */
#include "platform/desktop/ElectionLock.h"
#include "platform/desktop/InstanceMessage.h"
#include "platform/desktop/SingleInstance.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <optional>
#include <thread>

#include <csignal>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using talvor::ElectionLock;
using talvor::InstanceMessage;
using talvor::SingleInstance;
using Role = SingleInstance::Role;

namespace {

QByteArray frame(const QByteArray &magic, quint32 length, const QByteArray &payload)
{
    const quint32 bigEndian = qToBigEndian(length);
    return magic + QByteArray(reinterpret_cast<const char *>(&bigEndian), sizeof bigEndian) + payload;
}

QByteArray frame(const QByteArray &payload)
{
    return frame("TLV1", static_cast<quint32>(payload.size()), payload);
}

// A socket file left by a program that ended: bound, never listened on.
bool leaveStaleSocket(const QString &path)
{
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    // The structure starts zeroed, which gives the shorter path copied into it its terminating
    // null.
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::copy(encoded.begin(), encoded.end(), address.sun_path);
    const bool bound = ::bind(descriptor, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(descriptor);
    // bind() made the file, and closing the descriptor does not remove it. With nobody listening,
    // a connection to it is refused.
    return bound && QFile::exists(path);
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT

private:
    QString socketPath() const { return m_folder.filePath(QStringLiteral("instance.socket")); }

    // Elects a later start on a thread of its own, as another process would, while this
    // thread's event loop lets a primary here answer.
    static Role startLater(const QString &socket, const QStringList &arguments)
    {
        // Only the flag is atomic. The role is written before the flag is set and read after
        // join(), so the two threads never touch it at the same time.
        std::atomic<bool> done = false;
        Role role = Role::Primary;
        std::thread later([&] {
            SingleInstance instance(QStringLiteral("talvor"), socket);
            role = instance.start(arguments);
            done = true;
        });
        // Waiting has to run this thread's event loop: a plain join() would block the primary that
        // lives here, and the later start would get no answer from it.
        const bool inTime = QTest::qWaitFor([&] { return done.load(); }, 10000);
        // Joined even when the time has run out, because the thread uses locals of this function
        // by reference.
        later.join();
        // A start that took too long counts as Primary, so a caller that expects Secondary fails.
        return inTime ? role : Role::Primary;
    }

    // Has a later start forward `url` and waits until the primary reports it.
    static bool forwardAndWait(SingleInstance &primary, const QString &socket, const QString &url)
    {
        // The spy comes before the start, since the URL may already arrive while startLater() runs
        // the event loop. For the same reason it is checked for an entry before waiting for one.
        // Any URL satisfies it; callers that care which one compare it themselves.
        QSignalSpy received(&primary, &SingleInstance::urlReceived);
        return startLater(socket, {url}) == Role::Secondary && (!received.isEmpty() || received.wait(5000));
    }

    QTemporaryDir m_folder;

private Q_SLOTS:
    void laterStartForwardsItsUrls()
    {
        SingleInstance first(QStringLiteral("talvor"), socketPath());
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        QCOMPARE(first.start({}), Role::Primary);
        QVERIFY(first.isListening());

        // Two of the four arguments are forwarded. The option and the https address are passed
        // over, while the scheme in capitals is accepted and comes out in lower case, as QUrl
        // normalizes it.
        const QStringList arguments{QStringLiteral("--verbose"), QStringLiteral("talvor://open?item=A1"),
                                    QStringLiteral("https://example.com/"), QStringLiteral("TALVOR://today")};
        QCOMPARE(startLater(socketPath(), arguments), Role::Secondary);

        // Activation is reported after the URLs of the same message, so once it is here both URLs
        // can be counted without a further wait.
        QVERIFY(!activations.isEmpty() || activations.wait(5000));
        QCOMPARE(received.count(), 2);
        QCOMPARE(received.at(0).at(0).toUrl(), QUrl(QStringLiteral("talvor://open?item=A1")));
        QCOMPARE(received.at(1).at(0).toUrl(), QUrl(QStringLiteral("talvor://today")));
    }

    void laterStartWithoutUrlsAsksForActivation()
    {
        SingleInstance first(QStringLiteral("talvor"), socketPath());
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        QCOMPARE(first.start({}), Role::Primary);
        QCOMPARE(startLater(socketPath(), {}), Role::Secondary);
        QVERIFY(!activations.isEmpty() || activations.wait(5000));
        QCOMPARE(received.count(), 0);
    }

    void primaryReportsItsOwnUrlsFromTheEventLoop()
    {
        SingleInstance first(QStringLiteral("talvor"), socketPath());
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        QCOMPARE(first.start({QStringLiteral("talvor://new-task"), QStringLiteral("/home/someone/file.txt")}),
                 Role::Primary);
        // start() has returned and nothing is reported yet, so whatever connects to the signal
        // after start() still gets the URL.
        QCOMPARE(received.count(), 0);
        QVERIFY(received.wait(5000));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toUrl(), QUrl(QStringLiteral("talvor://new-task")));
    }

    void staleSocketIsReplaced()
    {
        // A file at the path does not by itself mean that a primary runs; the start has to find
        // out that nobody listens and take the path over.
        QVERIFY(leaveStaleSocket(socketPath()));
        SingleInstance first(QStringLiteral("talvor"), socketPath());
        QCOMPARE(first.start({}), Role::Primary);
        QVERIFY(first.isListening());
        QVERIFY(forwardAndWait(first, socketPath(), QStringLiteral("talvor://today")));
    }

    // A primary in another process that took the bytes but cannot answer (killed outright a
    // moment ago, or stopped) does not keep a later start from running: it becomes the primary.
    void aPrimaryThatCannotAnswerIsReplaced_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("kill -9") << false;
        QTest::newRow("kill -STOP") << true;
    }

    void aPrimaryThatCannotAnswerIsReplaced()
    {
        QFETCH(bool, stopped);
        QProcess primary;
        // The build defines the macro as the path of a helper program. The helper prints "ready"
        // and then the URL it receives, and the test reads that line by line.
        primary.start(QStringLiteral(SINGLE_INSTANCE_PRIMARY), {socketPath()});
        QVERIFY(primary.waitForStarted(5000));
        QVERIFY(primary.waitForReadyRead(5000));
        QCOMPARE(primary.readLine().trimmed(), QByteArray("ready"));
        // Shows that the helper really is the primary before it is put out of action; otherwise
        // the start below would win for the wrong reason.
        QCOMPARE(startLater(socketPath(), {QStringLiteral("talvor://today")}), Role::Secondary);
        QVERIFY(primary.canReadLine() || primary.waitForReadyRead(5000));
        QCOMPARE(primary.readLine().trimmed(), QByteArray("talvor://today"));

        // QProcess signals only a child that runs: a raw kill() of an ended child's process
        // id 0 would reach this test's whole process group.
        if (stopped)
            QCOMPARE(::kill(static_cast<pid_t>(primary.processId()), SIGSTOP), 0);
        else
            primary.kill();
        // A killed primary had no chance to remove its socket file. A stopped one still has its
        // listening socket, so the system accepts connections for it and only the answer never
        // comes. In both cases the new start has to give up on it within 4 seconds.
        QElapsedTimer waited;
        waited.start();
        SingleInstance next(QStringLiteral("talvor"), socketPath());
        QCOMPARE(next.start({}), Role::Primary);
        QVERIFY(waited.elapsed() < 4000);
        QVERIFY(next.isListening());
        // A URL not used before, so that the last check can tell whether the old primary received
        // it.
        QVERIFY(forwardAndWait(next, socketPath(), QStringLiteral("talvor://tomorrow")));

        // SIGKILL also ends a stopped process, whereas SIGTERM would stay pending until the
        // process continued.
        if (stopped)
            primary.kill();
        // The state is checked first because waitForFinished() returns false for a process that
        // has already ended.
        QVERIFY(primary.state() == QProcess::NotRunning || primary.waitForFinished(5000));
        QVERIFY(!primary.readAllStandardOutput().contains("tomorrow"));
    }

    void socketGoesWithThePrimary()
    {
        {
            SingleInstance first(QStringLiteral("talvor"), socketPath());
            QCOMPARE(first.start({}), Role::Primary);
            QVERIFY(QFile::exists(socketPath()));
        }
        QVERIFY(!QFile::exists(socketPath()));
        SingleInstance next(QStringLiteral("talvor"), socketPath());
        QCOMPARE(next.start({}), Role::Primary);
    }

    void withoutSocketEveryStartIsPrimary()
    {
        // An empty socket path turns the election off: the start is primary without listening, and
        // its own URLs are still reported.
        SingleInstance alone(QStringLiteral("talvor"), QString());
        QSignalSpy received(&alone, &SingleInstance::urlReceived);
        QCOMPARE(alone.start({QStringLiteral("talvor://today")}), Role::Primary);
        QVERIFY(!alone.isListening());
        QVERIFY(received.wait(5000));
    }

    void defaultSocketIsPrivateToTheUser()
    {
        // With a runtime folder of /run/user/1000 and user id 1000 this is
        // /run/user/1000/talvor-1000.socket.
        const QString path = SingleInstance::defaultSocketPath();
        QCOMPARE(path, qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/talvor-")
                           + QString::number(::getuid()) + QStringLiteral(".socket"));
    }

    // One holder at a time; a later one waits for the lock up to its bound and has it once
    // the holder lets go, also from another thread mid-wait.
    void anElectionHasOneHolderAtATime()
    {
        const QString path = m_folder.filePath(QStringLiteral("election.lock"));
        QElapsedTimer waited;
        {
            // A bound of 0 tries for the lock without waiting.
            const ElectionLock first(path, 0);
            QVERIFY(first.isHeld());
            struct stat status {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
            QCOMPARE(status.st_mode & 0777, 0600u);
            waited.start();
            const ElectionLock second(path, 60);
            QVERIFY(!second.isHeld());
            // The second lock may not give up early; 55 instead of 60 leaves 5 ms of slack for
            // timing.
            QVERIFY(waited.elapsed() >= 55);
        }
        QVERIFY(!QFile::exists(path));
        // This lock is a temporary that lets go at the end of the statement, so the next one can
        // be taken with a bound of 0.
        QVERIFY(ElectionLock(path, 0).isHeld());

        auto held = std::make_unique<ElectionLock>(path, 0);
        QVERIFY(held->isHeld());
        std::thread release([&held] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            held.reset();
        });
        waited.start();
        const ElectionLock later(path, 5000);
        // Joined before the checks: a failing QVERIFY returns from the function, and destroying a
        // thread that is still joinable ends the whole program.
        release.join();
        QVERIFY(later.isHeld());
        QVERIFY(waited.elapsed() < 5000);
    }

    // A later holder waiting on the file of a holder that lets go takes the lock on the file
    // that is there then, so that it cannot hold one while a newer start holds another.
    void anElectionFollowsItsFile()
    {
        const QString path = m_folder.filePath(QStringLiteral("followed.lock"));
        auto first = std::make_unique<ElectionLock>(path, 0);
        QVERIFY(first->isHeld());
        // Filled in on the other thread but owned here, so the lock outlives the thread that took
        // it.
        std::optional<ElectionLock> second;
        std::thread waiting([&] { second.emplace(path, 5000); });
        // Gives the thread time to open the first holder's file and wait on it before that file
        // goes away.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        first.reset();
        waiting.join();
        QVERIFY(second->isHeld());
        QVERIFY(QFile::exists(path));
        // A lock kept on the removed file would leave the path free, and this third attempt would
        // succeed.
        QVERIFY(!ElectionLock(path, 0).isHeld());
    }

    void anElectionWithoutItsFolderIsNotHeld()
    {
        // The folder is missing, so no lock file can be made there, and the result is a lock not
        // held rather than one that seems to be.
        QVERIFY(!ElectionLock(m_folder.filePath(QStringLiteral("gone/election.lock")), 0).isHeld());
    }

    void acceptedUrls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("deep link") << QStringLiteral("talvor://open?item=A1&date=2024-05-01") << true;
        QTest::newRow("scheme in capitals") << QStringLiteral("Talvor://today") << true;
        QTest::newRow("other scheme") << QStringLiteral("https://example.com/") << false;
        // The scheme has to open the text; finding it further on is not enough.
        QTest::newRow("file path") << QStringLiteral("/tmp/talvor://x") << false;
        QTest::newRow("option") << QStringLiteral("--talvor") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("control character") << QStringLiteral("talvor://open\x01x") << false;
        QTest::newRow("space") << QStringLiteral("talvor://open item") << false;
        QTest::newRow("8 KiB") << QStringLiteral("talvor://a?") + QString(8192 - 11, u'x') << true;
        QTest::newRow("over 8 KiB") << QStringLiteral("talvor://a?") + QString(8193 - 11, u'x') << false;
    }

    void acceptedUrls()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // Judging a text needs neither a socket nor a call to start().
        const SingleInstance instance(QStringLiteral("talvor"), QString());
        QCOMPARE(instance.acceptedUrl(text).has_value(), accepted);
    }

    void badInputIsDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("serverCloses");

        // The payload has 14 bytes where the length says 15, so the message is not even complete;
        // the magic alone makes the primary hang up.
        QTest::newRow("wrong magic") << frame("HTTP", 15, "talvor://today") << true;
        // Only 1000 bytes follow, far fewer than announced, so the refusal has to come from the
        // length in the header and not from counting what arrives.
        QTest::newRow("length over the limit")
            << frame("TLV1", InstanceMessage::maximumPayloadSize + 1, QByteArray(1000, 'x')) << true;
        QTest::newRow("bytes after the message") << frame("talvor://today") + "talvor://today" << true;
        QTest::newRow("not UTF-8") << frame("talvor://today\xff\xfe") << true;
        QTest::newRow("other scheme only") << frame("https://example.com/\nfile:///etc/passwd") << true;
        // 14 of 40 announced bytes: the primary cannot tell this from a slow sender, so here the
        // test hangs up.
        QTest::newRow("cut short") << frame("TLV1", 40, "talvor://today") << false;
        // The size is given because the text contains a null byte. These 5 bytes are the magic and
        // the first of the four length bytes.
        QTest::newRow("header cut short") << QByteArray("TLV1\0", 5) << false;
    }

    void badInputIsDropped()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, serverCloses);

        SingleInstance first(QStringLiteral("talvor"), socketPath());
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        QCOMPARE(first.start({}), Role::Primary);

        QLocalSocket intruder;
        intruder.connectToServer(socketPath());
        QVERIFY(intruder.waitForConnected(5000));
        intruder.write(bytes);
        // flush() also returns false when it had nothing left to write, so an empty buffer counts
        // as sent.
        QVERIFY(intruder.flush() || intruder.bytesToWrite() == 0);
        if (serverCloses) {
            // The socket learns of the hang-up in the event loop, which runs inside wait(), so a
            // spy made after the write is early enough.
            QSignalSpy closed(&intruder, &QLocalSocket::disconnected);
            QVERIFY(closed.wait(5000));
        } else {
            intruder.disconnectFromServer();
        }

        // The primary still works, and reports only the good message.
        QVERIFY(forwardAndWait(first, socketPath(), QStringLiteral("talvor://today")));
        // The spy has been recording since before the bad bytes, so a count of 1 also says that
        // they produced no URL.
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toUrl(), QUrl(QStringLiteral("talvor://today")));
    }

    void goodUrlsOfAMixedMessageArrive()
    {
        SingleInstance first(QStringLiteral("talvor"), socketPath());
        QSignalSpy received(&first, &SingleInstance::urlReceived);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);
        QCOMPARE(first.start({}), Role::Primary);

        QLocalSocket sender;
        sender.connectToServer(socketPath());
        QVERIFY(sender.waitForConnected(5000));
        // Four lines, of which one counts: the first has another scheme, the third is empty and
        // the last contains a space. A bad line is skipped without giving up the rest.
        sender.write(frame("https://example.com/\ntalvor://today\n\ntalvor://bad url"));
        QVERIFY(activations.wait(5000));
        QCOMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toUrl(), QUrl(QStringLiteral("talvor://today")));
    }
};

TALVOR_TEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
