#include "core/async/BlockingWait.h"
#include "notes/records/NoteTextIndex.h"
#include "notes/records/NotesSearchIndex.h"
#include "tests/notes/records/NotesSearchChecks.h"
#include "tests/support/TestMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>

using namespace talvor;
using namespace Qt::StringLiterals;

namespace {

constexpr int noteCount = 6000;

// Starts the child filling the index at `path`; false when it does not say it has begun.
bool startFill(QProcess &child, const QString &path)
{
    child.start(QStringLiteral(NOTES_INDEX_FILL_CHILD), {path, QString::number(noteCount)});
    if (!child.waitForStarted())
        return false;
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(30'000))
            return false;
    }
    return child.readLine().trimmed() == "begun";
}

} // namespace

// A first fill of the index stopped at any moment is made anew at the next start, never taken
// as whole: the index then holds every note or none, and finds what a scan of the texts finds.
class NotesSearchIndexKillTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QProcess child;
        QVERIFY(startFill(child, QDir(test::temporaryHome()).filePath(u"whole/notes-search.sqlite"_s)));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(child.waitForFinished(120'000));
        QCOMPARE(child.readAll().trimmed(), QByteArray("filled"));
        m_fillMilliseconds = int(timer.elapsed());
    }

    void aKilledFillIsMadeAnew_data()
    {
        QTest::addColumn<double>("share");
        for (const double share : {0.05, 0.2, 0.4, 0.6, 0.8, 0.95})
            QTest::addRow("killed at %d %% of a fill", int(share * 100)) << share;
    }

    void aKilledFillIsMadeAnew()
    {
        QFETCH(double, share);
        const QString path = QDir(test::temporaryHome()).filePath(u"killed%1/notes-search.sqlite"_s.arg(int(share * 100)));
        QProcess child;
        QVERIFY(startFill(child, path));
        QTest::qWait(int(share * m_fillMilliseconds));
        // QProcess sends SIGKILL only while the child runs: a raw kill() of an ended child's
        // process id 0 would kill this test's whole process group, the test runner with it.
        child.kill();
        child.waitForFinished();
        QCOMPARE(child.state(), QProcess::NotRunning);
        const bool filled = child.readAll().contains("filled");
        m_killedMidway += filled ? 0 : 1;

        qsizetype held = 0;
        {
            NoteTextIndex texts(path);
            held = texts.stored().size();
        }
        QVERIFY2(held == 0 || held == noteCount, qPrintable(u"%1 notes held"_s.arg(held)));
        if (filled)
            QCOMPARE(held, qsizetype(noteCount));
        // Filled again with the notes in another order, which gives them other rows: what the
        // stopped fill left of its rows would be found under other notes.
        QList<LocalNoteDocument> notes = test::fillNotes(noteCount);
        std::reverse(notes.begin(), notes.end());
        NotesSearchIndex index(path);
        waitForTask(index.rebuild(notes));
        for (const QString &query : {u"note4321"_s, u"ab0 bb1"_s, u", cc2"_s, u"zz"_s})
            QCOMPARE(test::hitIDs(index, query), test::scannedIDs(notes, query));
    }

    void cleanupTestCase()
    {
        // Else the test proved nothing: every fill had ended before its kill.
        QVERIFY(m_killedMidway > 0);
    }

private:
    int m_fillMilliseconds = 0;
    int m_killedMidway = 0;
};

TALVOR_TEST_MAIN(NotesSearchIndexKillTest)
#include "tst_notessearchindexkill.moc"
