#include "app/BackgroundRead.h"
#include "tests/support/TestMain.h"

#include <QElapsedTimer>
#include <QSemaphore>

#include <atomic>

using namespace talvor;
using namespace std::chrono_literals;

class BackgroundReadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A wait ends with the read, not before it and not at its bound; a read still running at
    // the bound is not taken for ended, and a wait after its end answers at once, every time.
    void aWaitEndsWithTheRead()
    {
        QSemaphore go;
        std::atomic<bool> done = false;
        BackgroundRead read([&] {
            go.acquire();
            done = true;
        });
        QVERIFY(!read.waitFor(30ms));
        QVERIFY(!read.future().isFinished());

        QElapsedTimer waited;
        waited.start();
        go.release();
        QVERIFY(read.waitFor(10s));
        QVERIFY(done);
        QVERIFY(waited.elapsed() < 10'000);
        QVERIFY(read.waitFor(0ms));
        QVERIFY(read.waitFor(0ms));
        read.waitForFinished();
        QVERIFY(read.future().isFinished());
    }

    void noReadHasEnded()
    {
        BackgroundRead none;
        QVERIFY(none.waitFor(0ms));
        none.waitForFinished();
    }
};

TALVOR_TEST_MAIN(BackgroundReadTest)
#include "tst_backgroundread.moc"
