/*
 * Tests summaries and task lists for notes, from the request to the model down to the fallback
 * rules, and the store that keeps analyses per note. A fixture supplies a scripted model, a job
 * queue and recorded diagnostics; a test sets the answers first, runs the coroutine to its end
 * with waitForTask, then looks at the result and at what the fixture recorded. The expected
 * fallback is computed with the same rule functions the program uses, so these tests check which
 * road was taken and not the wording of the rules.
 */
#include "ai/analysis/ActionItems.h"
#include "ai/analysis/NoteAnalysis.h"
#include "ai/analysis/TranscriptProcessing.h"
#include "ai/engine/SystemModel.h"
#include "ai/jobs/MLJobQueue.h"
#include "core/async/BlockingWait.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/ai/analysis/AnalysisFixture.h"
#include "tests/support/TestMain.h"

#include <QCoroSignal>
#include <QPointer>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The engine name chooses the road: the default lets the scripted model answer, "rules" keeps it
// out. The services are pointers into this object, so a fixture must outlive every task started
// with them.
struct Fixture : ModelServices {
    explicit Fixture(const QString &engine = u"gemma"_s)
        : ModelServices(engine)
    {
    }
    AnalysisServices services() { return analysis(); }
};

// One round adds 53 characters, so the loop ends after 170 rounds with 9010, which the tests below
// rely on being cut into two pieces. Each call returns the same text, so a test may call it again
// for the expected value.
QString longNote()
{
    QString text;
    while (text.size() < 9000)
        text += u"We must send the report. The weather was nice today. "_s;
    return text;
}

} // namespace

class TestNoteAnalysis : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theSummaryJoinsThePiecesAnswers()
    {
        Fixture fixture;
        fixture.model.answers = {u"- first "_s, u"- second"_s};
        const std::optional<QString> summary = waitForTask(summarizeNoteText(longNote(), fixture.services()));
        // The space after "- first" survives: the answers are joined with an empty line between
        // them but are not trimmed.
        QCOMPARE(summary, u"- first \n\n- second"_s);
        QCOMPARE(fixture.model.requests.size(), 2);
        const ScriptedModel::Request &request = fixture.model.requests.first();
        QVERIFY(request.system.startsWith(u"Summarize the whole text in its original language"_s));
        QCOMPARE(request.maxTokens, 640 + 260);
        QCOMPARE(request.timeout, 60.0);
        // Every piece showed as one job of language-model work.
        QCOMPARE(fixture.jobs.jobs().size(), 2);
        QCOMPARE(fixture.jobs.jobs().first().title, u"AI processing"_s);
        QCOMPARE(fixture.diagnostics.calls.first(), u"feature local_ai/ai_request/success timed"_s);
    }

    // A blank or missing answer for any piece gives the model-free summary of the whole text.
    void aPieceWithoutAnAnswerFallsBackForTheWholeText_data()
    {
        QTest::addColumn<std::optional<QString>>("second");
        QTest::addColumn<bool>("failureRecorded");
        // White space is an answer from the model, though a useless one, so the fallback happens
        // without a recorded failure. Only the missing answer below counts as a failed request.
        QTest::newRow("only white space") << std::optional<QString>(u" \n "_s) << false;
        QTest::newRow("no answer") << std::optional<QString>() << true;
    }
    void aPieceWithoutAnAnswerFallsBackForTheWholeText()
    {
        QFETCH(std::optional<QString>, second);
        QFETCH(bool, failureRecorded);
        Fixture fixture;
        // The first piece gets a good answer, which must not appear in the result: a summary half
        // from the model and half from the rules is not allowed.
        fixture.model.answers = {u"- first"_s, second};
        const QString note = longNote();
        QCOMPARE(waitForTask(summarizeNoteText(note, fixture.services())), TranscriptProcessing::condense(note));
        QCOMPARE(fixture.diagnostics.calls.contains(
                     u"failure local_ai/ai_request/AI_REQUEST_FAILURE/unavailable/GemmaModel"_s),
                 failureRecorded);
    }

    void tasksAreMergedOverPiecesIgnoringCase()
    {
        Fixture fixture;
        // The text before the first array is skipped. In the second, "send the report " equals the
        // first task once trimmed and compared without case, so four entries become three and the
        // first spelling stays.
        fixture.model.answers = {u"Sure: [\"Send the report\", \"Call Anna\"]"_s, u"[\"send the report \", \"Book a room\"]"_s};
        QCOMPARE(waitForTask(extractNoteTasks(longNote(), fixture.services())),
                 (QStringList{u"Send the report"_s, u"Call Anna"_s, u"Book a room"_s}));
        QCOMPARE(fixture.model.requests.first().maxTokens, 800 + 400);
        QCOMPARE(fixture.model.requests.first().timeout, 70.0);
    }

    void anUnreadableTaskListFallsBackToTheActionItems_data()
    {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("fallback");
        // An empty array means that the model found no tasks. That is a result of its own and must
        // not be replaced by the rules' items.
        QTest::newRow("empty array is an answer") << std::optional<QString>(u"[]"_s) << false;
        QTest::newRow("] before [") << std::optional<QString>(u"] no ["_s) << true;
        QTest::newRow("a number") << std::optional<QString>(u"[1]"_s) << true;
        QTest::newRow("no answer") << std::optional<QString>() << true;
    }
    void anUnreadableTaskListFallsBackToTheActionItems()
    {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, fallback);
        Fixture fixture;
        fixture.model.answers = {answer};
        const QString note = u"We must send the report. Nice weather."_s;
        QCOMPARE(waitForTask(extractNoteTasks(note, fixture.services())),
                 fallback ? fallbackActionItems(note) : QStringList());
    }

    void withoutAModelTheRulesAnswerAndNoJobAppears()
    {
        Fixture fixture(u"rules"_s);
        const QString note = u"We must send the report. Nice weather."_s;
        QCOMPARE(waitForTask(summarizeNoteText(note, fixture.services())), TranscriptProcessing::condense(note));
        QCOMPARE(waitForTask(extractNoteTasks(note, fixture.services())), fallbackActionItems(note));
        // The scripted model records its requests, so an empty list proves that it was not asked
        // at all.
        QVERIFY(fixture.model.requests.isEmpty());
        QVERIFY(fixture.jobs.jobs().isEmpty());
        // An empty note under rules has an empty summary, not none.
        QCOMPARE(waitForTask(summarizeNoteText(QString(), fixture.services())), QString());
    }

    // Condensing a long transcript is work for a worker: the call returns to the window's
    // event loop before the summary is there, whichever road leads to the rules.
    void condensingLeavesTheCallersThreadFree()
    {
        Fixture rules(u"rules"_s);
        // Every thread of the pool held: a condensation on the caller's thread would be done
        // before the call returns, one on a worker cannot start.
        QThreadPool &pool = *QThreadPool::globalInstance();
        const int threads = pool.maxThreadCount();
        QSemaphore holding, release;
        for (int i = 0; i < threads; ++i)
            pool.start([&holding, &release] {
                holding.release();
                release.acquire();
            });
        // Waits until every blocker has reported that it runs. Without this the call below could
        // find a free thread, and its summary might be ready for the wrong reason.
        holding.acquire(threads);
        QCoro::Task<std::optional<QString>> condensing = summarizeNoteText(longNote(), rules.services());
        // Readiness is read while the pool is still held; after the release a worker could finish
        // at any moment and the value would prove nothing.
        const bool readyAtOnce = condensing.isReady();
        // The threads are let go before the check, because a failing QVERIFY returns from the test
        // at once and would leave the blockers waiting on semaphores that no longer exist.
        release.release(threads);
        QVERIFY(!readyAtOnce);
        QCOMPARE(waitForTask(std::move(condensing)), TranscriptProcessing::condense(longNote()));
        // The other road to the rules: the model is chosen but gives no answer, so the
        // condensation follows a failed request.
        Fixture unanswered;
        unanswered.model.answers = {std::optional<QString>()};
        QCoro::Task<std::optional<QString>> fallingBack = summarizeNoteText(longNote(), unanswered.services());
        QCOMPARE(waitForTask(std::move(fallingBack)), TranscriptProcessing::condense(longNote()));
    }

    void aCancelledCallerGetsNothing()
    {
        Fixture fixture;
        fixture.model.answers = {u"- a"_s, u"- b"_s};
        auto cancel = std::make_shared<CancelFlag>();
        cancel->cancel();
        // Cancelling is not a failed answer, so the rules do not step in. A summary then is none,
        // and a task list is empty.
        QCOMPARE(waitForTask(summarizeNoteText(longNote(), fixture.services(), cancel)), std::nullopt);
        QCOMPARE(waitForTask(extractNoteTasks(longNote(), fixture.services(), cancel)), QStringList());
        QVERIFY(fixture.model.requests.isEmpty());
    }

    // The analysis says what failed instead of blaming the model for everything.
    void anAnalysisWithoutSummaryShowsWhatFailed()
    {
        Fixture fixture;
        // Both functions hold the fixture by reference, so it is declared before the store and
        // destroyed after it.
        NoteAnalysisStore store([&fixture](QString text) { return summarizeNoteText(text, fixture.services()); },
                                [&fixture](QString text) { return extractNoteTasks(text, fixture.services()); });
        NoteAnalysis *empty = store.analysis(u"n1"_s, QString());
        empty->startSummary();
        // The work is a coroutine that needs the event loop; QTRY_VERIFY keeps the loop running
        // while it waits.
        QTRY_VERIFY(!empty->summarizing());
        QCOMPARE(empty->summary(), u"Couldn't get a summary: the note is empty."_s);
        empty->startFindingTasks();
        QTRY_VERIFY(!empty->findingTasks());
        QVERIFY(empty->tasks().isEmpty());
    }

    void theStoreKeepsAnalysesByTextAndEvictsTheOldestIdle()
    {
        auto never = std::make_shared<CancelFlag>();
        // A summary that runs until the flag is set.
        auto slow = [never](QString) -> QCoro::Task<std::optional<QString>> {
            // Looks at the flag every five milliseconds. Each co_await returns to the event loop,
            // so the analysis stays busy without blocking the test's thread.
            while (!never->isCancelled()) {
                QTimer timer;
                timer.start(5ms);
                co_await qCoro(&timer, &QTimer::timeout);
            }
            co_return u"done"_s;
        };
        NoteAnalysisStore store(slow, [](QString) -> QCoro::Task<QStringList> { co_return QStringList(); });
        NoteAnalysis *first = store.analysis(u"1"_s, u"e\u0301"_s);
        // The two texts are the same letter, once as "e" with a combining accent and once as a
        // single code point. The store must treat them as equal text and return the same analysis.
        QCOMPARE(store.analysis(u"1"_s, u"\u00e9"_s), first);
        first->startSummary();
        // Seven more analyses beside "1" make eight, which fills the store.
        for (int i = 2; i <= 8; ++i)
            store.analysis(QString::number(i), u"text"_s);
        QCOMPARE(store.count(), 8);
        // The ninth evicts the oldest idle one: "2", since "1" is busy.
        QPointer<NoteAnalysis> second = store.analysis(u"2"_s, u"text"_s);
        QPointer<NoteAnalysis> third = store.analysis(u"3"_s, u"text"_s);
        store.analysis(u"9"_s, u"text"_s);
        QCOMPARE(store.count(), 8);
        // A QPointer becomes null when its object is destroyed, and the retry allows for a
        // deletion that waits for the event loop. "3" must survive, as one new analysis evicts
        // just one.
        QTRY_VERIFY(!second);
        QVERIFY(third);
        QCOMPARE(store.analysis(u"1"_s, u"\u00e9"_s), first);
        // A changed text makes a new, idle analysis; the busy one still finishes.
        QPointer<NoteAnalysis> replaced = first;
        NoteAnalysis *fresh = store.analysis(u"1"_s, u"new text"_s);
        QVERIFY(fresh != first);
        QVERIFY(!fresh->summarizing());
        // The store no longer returns the old analysis for this note, but its summary is still
        // running, so the object must stay alive until that ends.
        QVERIFY(replaced);
        // Setting the flag ends the slow summary at its next look, and the replaced analysis may
        // then be deleted. Waiting for that also makes sure that no summary is still running when
        // the store is destroyed.
        never->cancel();
        QTRY_VERIFY(!replaced);
    }
};

TALVOR_TEST_MAIN(TestNoteAnalysis)
#include "tst_noteanalysis.moc"
