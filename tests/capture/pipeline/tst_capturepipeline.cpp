/*
 * Runs the capture pipeline from a text to its drafts with a scripted model, and compares the
 * drafts in a one-line form. Blank text ends at once, and a short dated reminder is answered by
 * the rules. Other texts go to the model, whose JSON array becomes drafts that are checked against
 * the text; when it gives no usable answer, the rules parse the same text instead. The recorded
 * requests and diagnostics show which path was taken, and a cancelled parse gives no drafts and
 * records no engine.
 */
#include "ai/engine/SystemModel.h"
#include "ai/jobs/MLJobQueue.h"
#include "capture/pipeline/CapturePipeline.h"
#include "core/async/BlockingWait.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/ai/analysis/AnalysisFixture.h"
#include "tests/capture/rules/CaptureFixture.h"
#include "tests/support/TestMain.h"

#include <QTemporaryDir>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The services are a base class because bases are built before members: `pipeline` takes their
// addresses, and that of `parser`, in its initialiser. The engine name decides who answers,
// "gemma" for the scripted model and "rules" for the rules alone.
struct Fixture : ModelServices {
    CaptureParser parser;
    CapturePipeline pipeline{parser, AnalysisServices{&defaults, &model, &system, &jobs, &diagnostics}};

    explicit Fixture(const QString &engine = u"gemma"_s)
        : ModelServices(engine)
    {
    }
    QList<CaptureDraft> parse(const QString &text, CancelToken cancel = {})
    {
        // Blocks until the parse has ended. Relative dates count from captureNow(), which lies on
        // 2025-03-12, so "tomorrow" in these tests is 2025-03-13.
        return waitForTask(pipeline.parse(text, captureNow(), std::move(cancel)));
    }
    // The engine of the finished parse.
    QString engine() const
    {
        // Takes the second word of the first engine line for a capture parse, so a call that
        // starts "engine Heuristic " gives "Heuristic". With no such line the result is "-", which
        // the cancel test relies on.
        for (const QString &call : diagnostics.calls) {
            if (call.contains(u"/capture_parse/"_s) && call.startsWith(u"engine "_s))
                return call.section(u' ', 1, 1);
        }
        return u"-"_s;
    }
};

QString describe(const CaptureDraft &draft)
{
    // Gives lines such as: event "Standup" 2025-03-13 09:00 → 2025-03-13 10:00 Every day. A
    // missing date is printed as "-", and the repetition is added only when there is one.
    return u"%1 \"%2\" %3 → %4%5"_s.arg(rawValue(draft.kind), draft.title, civil(draft.start), civil(draft.end),
                                          draft.recurrence == CaptureDraft::Recurrence::none()
                                              ? QString()
                                              : u" "_s + draft.recurrence.label());
}

QStringList describe(const QList<CaptureDraft> &drafts)
{
    QStringList lines;
    for (const CaptureDraft &draft : drafts)
        lines.append(describe(draft));
    return lines;
}

} // namespace

class TestCapturePipeline : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void blankTextGivesNothingAndRecordsNothing()
    {
        Fixture fixture;
        QVERIFY(fixture.parse(u" \n \n"_s).isEmpty());
        QVERIFY(fixture.diagnostics.calls.isEmpty());
        QVERIFY(fixture.model.requests.isEmpty());
    }

    // A short dated reminder is answered by the rules, even with the local model chosen.
    void aShortReminderSkipsTheModel()
    {
        Fixture fixture;
        const QList<CaptureDraft> drafts = fixture.parse(u"напомни завтра в 9 позвонить маме"_s);
        QCOMPARE(drafts.size(), 1);
        QCOMPARE(drafts.first().kind, DraftKind::Reminder);
        QCOMPARE(civil(drafts.first().start), u"2025-03-13 09:00"_s);
        QVERIFY(fixture.model.requests.isEmpty());
        QCOMPARE(fixture.engine(), u"Heuristic"_s);
    }

    void otherTextsGoToTheModel_data()
    {
        QTest::addColumn<QString>("text");
        // Each row lacks one thing the shortcut needs, as its name says, and that alone is enough
        // to send the text to the model.
        QTest::newRow("a complexity word") << u"remind me every day at 9 to call mom"_s;
        QTest::newRow("no date") << u"remind me to call mom"_s;
        QTest::newRow("no cue") << u"call mom tomorrow at 9"_s;
        // The opening has a cue, a day and a time and would pass by itself. Its 24 characters and
        // the 180 added make 204, which is over the limit for the shortcut.
        QTest::newRow("too long") << u"remind me tomorrow at 9 "_s + QString(180, u'x');
    }
    void otherTextsGoToTheModel()
    {
        QFETCH(QString, text);
        Fixture fixture;
        // No answer is scripted, so the model is asked and gives none.
        fixture.parse(text);
        // Asked once: a missing answer leads to the rules and not to a second request.
        QCOMPARE(fixture.model.requests.size(), 1);
        const ScriptedModel::Request &request = fixture.model.requests.first();
        QCOMPARE(request.system, CapturePipeline::localSystemPrompt());
        QCOMPARE(request.turns, (QList<ChatTurn>{ChatTurn{ChatTurn::Role::User, text.trimmed()}}));
        QCOMPARE(request.maxTokens, 320);
        QCOMPARE(request.timeout, 25.0);
        // No answer although the model was available: a failure, then the rules.
        QVERIFY(fixture.diagnostics.calls.contains(u"failure local_ai/ai_request/AI_REQUEST_FAILURE/unavailable/GemmaModel"_s));
        QCOMPARE(fixture.engine(), u"Heuristic"_s);
    }

    void aModelAnswerBecomesDrafts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("drafts");
        // The array is cut out of the text around it. "Friday" is resolved from the Wednesday of
        // captureNow() to 2025-03-14, and an event without an end or a duration lasts an hour.
        QTest::newRow("prose around the array")
            << u"встреча с Анной в пятницу в 15"_s
            << u"Here you go:\n[{\"kind\":\"event\",\"title\":\"Встреча с Анной\",\"when\":\"в пятницу в 15\"}]\nHope it helps"_s
            << QStringList{u"event \"Встреча с Анной\" 2025-03-14 15:00 → 2025-03-14 16:00"_s};
        // 10:00 plus 45 minutes gives 10:45 in place of the usual hour.
        QTest::newRow("a numeric duration is minutes")
            << u"call with Maya tomorrow at 10"_s
            << u"[{\"kind\":\"event\",\"title\":\"Call with Maya\",\"when\":\"tomorrow at 10\",\"duration\":45}]"_s
            << QStringList{u"event \"Call with Maya\" 2025-03-13 10:00 → 2025-03-13 10:45"_s};
        // "every day" stands in the answer but not in the user's text, so it is not believed. The
        // capital in "Event" does not matter.
        QTest::newRow("invented repetition is dropped")
            << u"standup tomorrow at 9"_s
            << u"[{\"kind\":\"Event\",\"title\":\"Standup\",\"when\":\"tomorrow at 9\",\"recur\":\"every day\"}]"_s
            << QStringList{u"event \"Standup\" 2025-03-13 09:00 → 2025-03-13 10:00"_s};
        // Here the user's own text holds "every day", so the repetition stays. The plural "events"
        // is read as an event too.
        QTest::newRow("repetition the text holds is kept")
            << u"standup every day at 9"_s
            << u"[{\"kind\":\"events\",\"title\":\"Standup\",\"when\":\"at 9\",\"recur\":\"every day\"}]"_s
            << QStringList{u"event \"Standup\" 2025-03-13 09:00 → 2025-03-13 10:00 Every day"_s};
        // A written minute is kept through the refinement, so a late time stays on its day.
        QTest::newRow("a late time stays on the named day")
            << u"submit the form tomorrow at 11:55 pm"_s
            << u"[{\"kind\":\"reminder\",\"title\":\"Submit the form\",\"when\":\"tomorrow at 11:55 pm\"}]"_s
            << QStringList{u"reminder \"Submit the form\" 2025-03-13 23:55 → -"_s};
        // Both the kind "task" and a missing kind give a reminder, and unlike an event it may stay
        // without a date.
        QTest::newRow("a reminder without a when has no date")
            << u"buy milk and bread"_s << u"[{\"kind\":\"task\",\"title\":\"Buy milk\"},{\"title\":\"Buy bread\"}]"_s
            << QStringList{u"reminder \"Buy milk\" - → -"_s, u"reminder \"Buy bread\" - → -"_s};
        // An event needs a start, so it takes the current time rounded to 14:15 and ends an hour
        // later.
        QTest::newRow("an event without a when starts now, rounded")
            << u"focus block"_s << u"[{\"kind\":\"event\",\"title\":\"Focus block\"}]"_s
            << QStringList{u"event \"Focus block\" 2025-03-12 14:15 → 2025-03-12 15:15"_s};
        // The range gives a start and an end, and that outweighs the kind "reminder" in the
        // answer.
        QTest::newRow("a time range makes an event")
            << u"write the report tomorrow from 10 to 12"_s
            << u"[{\"kind\":\"reminder\",\"title\":\"Write the report\",\"when\":\"tomorrow from 10 to 12\"}]"_s
            << QStringList{u"event \"Write the report\" 2025-03-13 10:00 → 2025-03-13 12:00"_s};
        // A title of spaces counts as none and drops only its own element. A day without a time is
        // set to 09:00.
        QTest::newRow("elements without a title are dropped")
            << u"call Anna tomorrow"_s << u"[{\"kind\":\"reminder\",\"title\":\"  \"},{\"title\":\"Call Anna\",\"when\":\"tomorrow\"}]"_s
            << QStringList{u"reminder \"Call Anna\" 2025-03-13 09:00 → -"_s};
    }
    void aModelAnswerBecomesDrafts()
    {
        QFETCH(QString, text);
        QFETCH(QString, answer);
        QFETCH(QStringList, drafts);
        Fixture fixture;
        fixture.model.answers = {answer};
        QCOMPARE(describe(fixture.parse(text)), drafts);
        // The rules might produce the same line for some of these texts, so the engine is checked
        // to show that the model's answer was used.
        QCOMPARE(fixture.engine(), u"GemmaModel"_s);
    }

    // An answer that cannot be trusted gives the rules' drafts of the same text.
    void aFaultyAnswerFallsBackToTheRules_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("a numeric title") << u"[{\"kind\":\"event\",\"title\":5}]"_s;
        QTest::newRow("an element that is no object") << u"[\"call\"]"_s;
        QTest::newRow("no array") << u"I cannot help with that."_s;
        // Valid JSON, but an answer without any element counts as a failure and not as "nothing to
        // capture".
        QTest::newRow("an empty array") << u"[]"_s;
        // The comma before the closing brace is not valid JSON.
        QTest::newRow("malformed") << u"[{\"title\":\"x\",}]"_s;
        QTest::newRow("too long") << u"[{\"title\":\""_s + QString(40000, u'x') + u"\"}]"_s;
        // Each element would be accepted by itself; it is the count of 65 that rules out the whole
        // answer.
        QTest::newRow("too many elements") << u"["_s + QStringList(65, u"{\"title\":\"x\"}"_s).join(u',') + u"]"_s;
    }
    void aFaultyAnswerFallsBackToTheRules()
    {
        QFETCH(QString, answer);
        Fixture fixture;
        fixture.model.answers = {answer};
        const QString text = u"позвонить Анне завтра в 10"_s;
        const QList<CaptureDraft> drafts = fixture.parse(text);
        // The expected drafts come from a second pipeline set to the rules, not from fixed text,
        // so the test holds even if the rules change their wording.
        Fixture rules(u"rules"_s);
        QCOMPARE(describe(drafts), describe(rules.parse(text)));
        // Two empty lists would compare equal above, so the fallback must also be seen to produce
        // something.
        QVERIFY(!drafts.isEmpty());
        QCOMPARE(fixture.engine(), u"Heuristic"_s);
    }

    void aCancelledParseGivesNothingAndRecordsNothing()
    {
        Fixture fixture;
        auto cancel = std::make_shared<CancelFlag>();
        fixture.model.answers = {u"[{\"title\":\"Call Anna\"}]"_s};
        // Keeps the model busy long enough for the cancel to arrive while its answer is pending.
        fixture.model.delay = 50ms;
        // Cancelled while the model answers.
        QCoro::Task<QList<CaptureDraft>> parsing = fixture.pipeline.parse(u"call Anna"_s, captureNow(), cancel);
        // The parse was started on the pipeline itself, because the fixture's parse() would block
        // until the end and leave no moment to cancel in.
        cancel->cancel();
        QVERIFY(waitForTask(parsing).isEmpty());
        QCOMPARE(fixture.engine(), u"-"_s);
        // Cancelled before it starts.
        QVERIFY(fixture.parse(u"call Anna"_s, cancel).isEmpty());
        // The one request is from the first parse. The flag was already set for the second, which
        // ended before asking the model.
        QCOMPARE(fixture.model.requests.size(), 1);
    }
};

TALVOR_TEST_MAIN(TestCapturePipeline)
#include "tst_capturepipeline.moc"
