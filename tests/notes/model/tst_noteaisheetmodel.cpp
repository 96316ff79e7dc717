/*
 * Drives the note AI sheet model against a scripted analysis and against sends that stay suspended
 * until the test emits an answer. It checks when each action is allowed, that a task is not sent
 * again while its send runs, and that a send outlives the model. The analysis and the HeldSends
 * object are declared before the model, so they are destroyed after it and the pointers it was
 * given stay valid.
 */
#include "notes/model/NoteAISheetModel.h"
#include "tests/notes/model/ScriptedNoteAnalysis.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QTest>

#include <QCoro/QCoroSignal>

using namespace talvor;
using namespace Qt::StringLiterals;
using Destination = NoteAISheetModel::Destination;

namespace {

using ScriptedAnalysis = test::ScriptedNoteAnalysis;

// Sends that wait until the test answers them.
class HeldSends : public QObject {
    Q_OBJECT

public:
    // Each call of the returned function suspends until `answer` is emitted, and one emission
    // resumes all the sends waiting at that moment. The captured `this` lives in the closure, not
    // in the coroutine frame, so nothing after the co_await uses it.
    std::function<QCoro::Task<bool>(QString)> sender()
    {
        return [this](QString task) -> QCoro::Task<bool> {
            // Recorded before the first suspension, so a test can read `started` right after
            // asking the model to send.
            started.append(task);
            auto answered = qCoro(this, &HeldSends::answer);
            const bool made = co_await answered;
            co_return made;
        };
    }
    QStringList started;

Q_SIGNALS:
    void answer(bool made);
};

} // namespace

class NoteAISheetModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The gate opens at ten characters. The first row has 13 code units but only nine letters once
    // trimmed, and nine emoji take 36 UTF-16 units yet still count as nine. White space alone is
    // too little text but keeps the label; only the empty text hides it.
    void theTextGateCountsUserPerceivedCharacters_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("tooLittle");
        QTest::addColumn<bool>("labelShown");
        QTest::newRow("nine letters") << u"  abcdefghi \n"_s << true << true;
        QTest::newRow("ten letters") << u"abcdefghij"_s << false << true;
        QTest::newRow("nine emoji") << u"👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽"_s << true << true;
        QTest::newRow("ten emoji") << u"👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽👍🏽"_s << false << true;
        QTest::newRow("white space only") << u" \n\t \n"_s << true << true;
        QTest::newRow("empty") << QString() << true << false;
    }
    void theTextGateCountsUserPerceivedCharacters()
    {
        QFETCH(QString, text);
        QFETCH(bool, tooLittle);
        QFETCH(bool, labelShown);
        ScriptedAnalysis analysis;
        NoteAISheetModel model(QString(), text, &analysis, services());
        QCOMPARE(model.tooLittleText(), tooLittle);
        QCOMPARE(model.canSummarize(), !tooLittle);
        QCOMPARE(model.canFindTasks(), !tooLittle);
        QCOMPARE(model.engineLabel().has_value(), labelShown);
        QCOMPARE(model.heading(), u"Note"_s);
        // Called even when canSummarize() is false: the model itself has to refuse, not just the
        // button.
        model.summarize();
        QCOMPARE(analysis.summaries, tooLittle ? 0 : 1);
    }

    void aRunningSummaryDisablesOnlyItself()
    {
        ScriptedAnalysis analysis;
        analysis.busySummary = true;
        NoteAISheetModel model(u"Plans"_s, u"Enough text to analyse"_s, &analysis, services());
        QVERIFY(!model.canSummarize());
        QVERIFY(model.canFindTasks());
        model.summarize();
        model.findTasks();
        QCOMPARE(analysis.summaries, 0);
        QCOMPARE(analysis.taskSearches, 1);
    }

    void aTaskIsSentOnceWhileItsSendRunsAndMarkedOnlyWhenMade()
    {
        ScriptedAnalysis analysis;
        analysis.found = {u"Call Anna"_s, u"Buy milk"_s};
        HeldSends reminders;
        NoteAISheetModel model(u"Plans"_s, u"Enough text to analyse"_s, &analysis,
                               {nullptr, reminders.sender(), reminders.sender()});
        model.send(u"Call Anna"_s, Destination::Reminders);
        model.send(u"Call Anna"_s, Destination::Reminders);
        // Another destination doesn't help: the running send blocks the task itself, so three
        // calls give one start.
        model.send(u"Call Anna"_s, Destination::Calendar);
        QCOMPARE(reminders.started, QStringList{u"Call Anna"_s});
        QVERIFY(model.isSending(u"Call Anna"_s));

        // A failed send leaves the task open for another try.
        Q_EMIT reminders.answer(false);
        QTRY_VERIFY(!model.isSending(u"Call Anna"_s));
        QVERIFY(!model.isSent(u"Call Anna"_s));
        model.send(u"Call Anna"_s, Destination::Reminders);
        Q_EMIT reminders.answer(true);
        QTRY_VERIFY(model.isSent(u"Call Anna"_s));

        // All: only what is not sent yet, each on its own.
        reminders.started.clear();
        // "Call Anna" is already marked as added, so of the two found tasks only "Buy milk"
        // starts.
        model.sendAll(Destination::Calendar);
        QCOMPARE(reminders.started, QStringList{u"Buy milk"_s});
    }

    void aSendFinishesAndMarksItsTaskAfterTheSheetClosed()
    {
        ScriptedAnalysis analysis;
        analysis.found = {u"Call Anna"_s};
        HeldSends sends;
        auto model = std::make_unique<NoteAISheetModel>(u"Plans"_s, u"Enough text to analyse"_s, &analysis,
                                                        NoteAISheetServices{nullptr, sends.sender(), sends.sender()});
        model->send(u"Call Anna"_s, Destination::Calendar);
        // The send is still suspended here. Its result has to reach the analysis without the
        // model, which is why the check reads `analysis.added`.
        model.reset();
        Q_EMIT sends.answer(true);
        QTRY_VERIFY(analysis.added.contains(u"Call Anna"_s));
    }

private:
    // Both senders are null, which is enough for tests that never send.
    static NoteAISheetServices services()
    {
        return {[](const QString &) { return u"Rules"_s; }, nullptr, nullptr};
    }
};

TALVOR_TEST_MAIN(NoteAISheetModelTest)
#include "tst_noteaisheetmodel.moc"
