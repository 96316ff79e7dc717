/*
 * Checks how speechSegments joins recognised runs of text into segments, as a table of runs and
 * expected segments. Runs may carry a start and end in seconds or no time at all. The rows show
 * where a segment is cut, what is dropped, and when the times of the whole result are used
 * instead.
 */
#include "audio/speech/SpeechRuns.h"
#include "tests/support/TestMain.h"

using namespace talvor;
using namespace Qt::StringLiterals;

using Segment = SystemSpeechTranscriber::Segment;
using Segments = QList<Segment>;
using Runs = QList<SpeechRun>;
// QTest columns carry their values through QMetaType, and the macro has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Runs)
Q_DECLARE_METATYPE(Segments)

namespace {

SpeechRun timed(const QString &text, double start, double end)
{
    return {text, std::pair(start, end)};
}

SpeechRun untimed(const QString &text)
{
    return {text, std::nullopt};
}

} // namespace

class SpeechRunsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void resultsAreCutAtSentenceEndsAndPauses_data()
    {
        QTest::addColumn<Runs>("runs");
        QTest::addColumn<Segments>("segments");
        QTest::newRow("a full stop ends a segment")
            << Runs{timed(u"Hello"_s, 0.0, 0.4), timed(u" world."_s, 0.5, 1.0), timed(u" Next"_s, 2.0, 2.3)}
            << Segments{{u"Hello world."_s, 0.0, 1.0}, {u"Next"_s, 2.0, 2.3}};
        // "one two" lasts 0.9 s and the gap after it is 1.1 - 0.9 = 0.2 s, which is enough to cut.
        // The 0.1 s gap inside it is not.
        QTest::newRow("a pause after a long enough piece")
            << Runs{timed(u"one"_s, 0.0, 0.5), timed(u" two"_s, 0.6, 0.9), timed(u" three"_s, 1.1, 1.4)}
            << Segments{{u"one two"_s, 0.0, 0.9}, {u"three"_s, 1.1, 1.4}};
        QTest::newRow("a pause under 0.115 s")
            << Runs{timed(u"one"_s, 0.0, 0.5), timed(u" two"_s, 0.6, 0.9), timed(u" three"_s, 1.0, 1.4)}
            << Segments{{u"one two three"_s, 0.0, 1.4}};
        // The gap of 0.5 s is long, but "one" has lasted just 0.6 s, so the piece goes on.
        QTest::newRow("a long pause after a short piece")
            << Runs{timed(u"one"_s, 0.0, 0.6), timed(u" two"_s, 1.1, 1.5)} << Segments{{u"one two"_s, 0.0, 1.5}};
        // The cut after the full-width mark needs no gap: the next run starts at the same 0.3 s.
        QTest::newRow("full-width ends, not an ellipsis")
            << Runs{timed(u"好！"_s, 0.0, 0.3), timed(u"wait…"_s, 0.3, 0.5), timed(u" yes"_s, 0.5, 0.7)}
            << Segments{{u"好！"_s, 0.0, 0.3}, {u"wait… yes"_s, 0.3, 0.7}};
        // Without a time the full stop joins the text but does not cut, so the segment runs on to
        // 0.5.
        QTest::newRow("a sentence end without a time of its own")
            << Runs{timed(u"Hi"_s, 0.0, 0.2), untimed(u". "_s), timed(u"there"_s, 0.25, 0.5)}
            << Segments{{u"Hi. there"_s, 0.0, 0.5}};
        QTest::newRow("no times: the whole result")
            << Runs{untimed(u" call "_s), untimed(u"mom "_s)} << Segments{{u"call mom"_s, 1.0, 3.0}};
        // The runs have times, yet no piece holds a letter, so the range is 1.0 to 3.0 and not 1.5
        // to 2.0.
        QTest::newRow("punctuation only: the whole result")
            << Runs{timed(u"?"_s, 1.5, 1.7), timed(u"!"_s, 1.8, 2.0)} << Segments{{u"?!"_s, 1.0, 3.0}};
        QTest::newRow("a piece without letters is dropped")
            << Runs{timed(u"—."_s, 1.0, 1.2), timed(u" go."_s, 1.3, 1.6)} << Segments{{u"go."_s, 1.3, 1.6}};
    }
    void resultsAreCutAtSentenceEndsAndPauses()
    {
        QFETCH(Runs, runs);
        QFETCH(Segments, segments);
        // The result's own range, which only results without usable timed pieces show.
        QCOMPARE(speechSegments(runs, 1.0, 3.0), segments);
    }
};

TALVOR_TEST_MAIN(SpeechRunsTest)
#include "tst_speechruns.moc"
