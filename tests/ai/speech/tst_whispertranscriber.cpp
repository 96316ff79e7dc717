/*
 * Runs the transcriber against a tiny generated model file, so loading, decoding, cancelling and
 * releasing take their real paths with a synthetic tone as input. The model is written once before
 * the first test, and each test then builds an engine of its own, loads a file into it and waits
 * on the futures it returns. Progress callbacks run on another thread than the test, so what they
 * record is kept in captured variables and judged after the future has finished. Transcription
 * results are either a list of segments or an error whose kind tells a missing model from a
 * cancelled run.
 */
#include "ai/speech/WhisperTranscriber.h"
#include "tests/ai/speech/TinyWhisperModel.h"
#include "tests/support/TestMain.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

using Case = WhisperTranscriber::TranscriberError::Case;

// A tone with a slow swell, `count` samples at 16 kHz.
QList<float> toneSamples(qsizetype count)
{
    // The tone is 220 Hz. The swell factor runs from 0.2 to 1.0 at 0.7 Hz, so the peak level moves
    // between 0.06 and 0.3 and the samples stay well inside -1 to 1.
    QList<float> samples;
    samples.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const double t = double(i) / WhisperTranscriber::sampleRate;
        samples.append(float(0.3 * std::sin(2 * M_PI * 220 * t) * (0.6 + 0.4 * std::sin(2 * M_PI * 0.7 * t))));
    }
    return samples;
}

QList<float> toneSeconds(int seconds)
{
    // The count is widened before the multiplication, so the product is not computed as an int. At
    // 16 kHz, 60 seconds give 960000 samples.
    return toneSamples(qsizetype(seconds) * WhisperTranscriber::sampleRate);
}

// Waits without waitForFinished(), which would run a task not yet started on this thread.
template <typename T>
T waited(QFuture<T> future)
{
    // qWait() keeps this thread's event loop turning between looks. Once the loop ends the future
    // is finished, so result() returns at once.
    while (!future.isFinished())
        QTest::qWait(5);
    return future.result();
}

} // namespace

// The Q_OBJECT class lives in a .cpp, which is why its moc output is included at the end. The
// temporary folder is shared by all tests and removed with the object, so file names in it must
// differ between tests and rows.
class WhisperTranscriberTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_folder;
    QString m_model;

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test calls this before the first test and skips the tests if it fails, so they can
        // rely on m_model being there. The empty shape argument means the default
        // TinyWhisperShape, which has to be one the engine accepts.
        m_model = m_folder.filePath(u"tiny.bin"_s);
        QString error;
        QVERIFY2(writeTinyWhisperModel(m_model, {}, &error), qPrintable(error));
    }

    void transcribesOnItsWorkerWithProgressAndCleanSegments()
    {
        WhisperTranscriber engine;
        QVERIFY(waited(engine.load(m_model)));
        QVERIFY(engine.isLoaded());

        // Guards the list and the flag while callbacks write to them. The reads further down need
        // no lock because the future has finished by then.
        std::mutex lock;
        QList<int> percents;
        bool onCallingThread = false;
        const QList<float> samples = toneSeconds(6);
        const auto result = waited(engine.transcribe(samples, u"en"_s, [&](int percent) {
            const std::lock_guard guard(lock);
            percents.append(percent);
            // thread() is the thread this test object lives on. The result is gathered in a flag,
            // since a QVERIFY here would just return from the lambda and not from the test.
            onCallingThread = onCallingThread || QThread::currentThread() == thread();
        }));
        QVERIFY(result.hasValue());
        QVERIFY(!onCallingThread);
        QVERIFY(!percents.isEmpty());
        QCOMPARE(percents.last(), 100);
        // Sorted and without equal neighbours together mean strictly rising. For example, 0, 40,
        // 40, 100 passes this check and fails the next one.
        QVERIFY(std::is_sorted(percents.begin(), percents.end()));
        QVERIFY(std::adjacent_find(percents.begin(), percents.end()) == percents.end());
        for (const auto &segment : result.value()) {
            QVERIFY(!segment.text.isEmpty());
            // Cleaning a segment a second time must change nothing, which shows that its markers
            // and outer blanks are already gone. The loop sets rules for whatever segments come
            // and does not demand that there are any.
            QCOMPARE(segment.text, WhisperTranscriber::cleanText(segment.text));
            QVERIFY(segment.start >= 0);
            QVERIFY(segment.end >= segment.start);
        }
    }

    void theSameBlockGivesTheSameSegmentsAlsoWhenTwoCallersOverlap()
    {
        WhisperTranscriber engine;
        QVERIFY(waited(engine.load(m_model)));
        const QList<float> samples = toneSeconds(2);
        // Both calls are made before either is waited for, so the second arrives while the first
        // may still be queued or running. Equal results show that no decoding state leaks from one
        // into the other.
        auto first = engine.transcribe(samples, u"en"_s);
        auto second = engine.transcribe(samples, u"en"_s);
        const auto a = waited(first);
        const auto b = waited(second);
        QVERIFY(a.hasValue() && b.hasValue());
        QCOMPARE(a.value(), b.value());
    }

    void shortBlocksNeverReachTheModel_data()
    {
        // The border is 1600 samples, a tenth of a second at 16 kHz. Up to it the answer is an
        // empty success even without a model, so the length is judged before the loaded state.
        // From 1601 on, a missing model becomes an error.
        QTest::addColumn<qsizetype>("count");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("empty");
        QTest::newRow("nothing, not loaded") << qsizetype(0) << false << true;
        QTest::newRow("1600, not loaded") << qsizetype(1600) << false << true;
        QTest::newRow("1601, not loaded") << qsizetype(1601) << false << false;
        QTest::newRow("1600, loaded") << qsizetype(1600) << true << true;
        QTest::newRow("1601, loaded") << qsizetype(1601) << true << false;
    }
    void shortBlocksNeverReachTheModel()
    {
        QFETCH(qsizetype, count);
        QFETCH(bool, loaded);
        QFETCH(bool, empty);
        WhisperTranscriber engine;
        if (loaded)
            QVERIFY(waited(engine.load(m_model)));
        bool progressed = false;
        const auto result = waited(engine.transcribe(toneSamples(count), u"en"_s, [&](int) { progressed = true; }));
        // An empty result alone would not prove that the model was left out, as a tone may well
        // decode to nothing. The silent progress callback is what tells the two apart.
        if (empty) {
            QVERIFY(result.hasValue());
            QVERIFY(result->isEmpty());
            QVERIFY(!progressed);
        } else if (!loaded) {
            QVERIFY(!result.hasValue());
            QCOMPARE(result.error().kind, Case::NotLoaded);
        } else {
            QVERIFY(result.hasValue());
            QVERIFY(progressed);
        }
    }

    void filesThatAreNoModelDoNotLoad_data()
    {
        // The "cut short" row carries no bytes, because the test fills them in from the real model
        // file. The last row passes its length of 10 explicitly: its literal holds zero bytes, and
        // read as a C string it would end after six.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("exists");
        QTest::newRow("missing") << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("text") << QByteArray("not a model at all\n") << true;
        QTest::newRow("cut short") << QByteArray() << true;
        // The magic number and then a header that stops after its first figures.
        QTest::newRow("damaged header") << QByteArray("lmgg\x1a\xcb\x00\x00\x80\x00", 10) << true;
    }
    void filesThatAreNoModelDoNotLoad()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, exists);
        // The row's tag goes into the name, as in broken-empty.bin. The "missing" row therefore
        // names a file that no other row creates.
        const QString path = m_folder.filePath(u"broken-%1.bin"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
        if (exists) {
            // The file object lives in this block, so it is closed and its buffer flushed before
            // the engine opens the path.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (QByteArray(QTest::currentDataTag()) == "cut short") {
                QFile model(m_model);
                QVERIFY(model.open(QIODevice::ReadOnly));
                content = model.read(model.size() / 2);
            }
            file.write(content);
        }
        WhisperTranscriber engine;
        QVERIFY(!waited(engine.load(path)));
        QVERIFY(!engine.isLoaded());
        // One second is 16000 samples, above the 1600 limit. A shorter block would succeed with an
        // empty list and hide that nothing is loaded.
        const auto result = waited(engine.transcribe(toneSeconds(1), u"en"_s));
        QVERIFY(!result.hasValue());
        QCOMPARE(result.error().kind, Case::NotLoaded);
    }

    // Only a file of the large-v3 family loads: 128 mel bands and the 100-language vocabulary.
    // Older families (80 bands; English only or 99 languages) and a header that says
    // something else are refused.
    void onlyTheLargeV3FamilyLoads_data()
    {
        QTest::addColumn<int>("vocabulary");
        QTest::addColumn<int>("mels");
        QTest::addColumn<bool>("loads");
        // The rows with 100 languages on 80 bands and with English only on 128 bands each get one
        // of the two numbers right. They show that both are checked, not just one.
        QTest::newRow("large-v3") << TinyWhisperShape::largeV3Vocabulary << 128 << true;
        QTest::newRow("English only, 80 bands") << 51864 << 80 << false;
        QTest::newRow("99 languages, 80 bands") << 51865 << 80 << false;
        QTest::newRow("100 languages, 80 bands") << TinyWhisperShape::largeV3Vocabulary << 80 << false;
        QTest::newRow("English only, 128 bands") << 51864 << 128 << false;
    }
    void onlyTheLargeV3FamilyLoads()
    {
        QFETCH(int, vocabulary);
        QFETCH(int, mels);
        QFETCH(bool, loads);
        TinyWhisperShape shape;
        shape.vocabulary = vocabulary;
        shape.mels = mels;
        const QString path = m_folder.filePath(u"family-%1.bin"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
        QVERIFY(writeTinyWhisperModel(path, shape));
        WhisperTranscriber engine;
        QCOMPARE(waited(engine.load(path)), loads);
        QCOMPARE(engine.isLoaded(), loads);
    }

    // The large-v3 file transcribes with a language named (Russian, English) and with the
    // language detected.
    void theLargeV3FileTranscribesEachLanguage_data()
    {
        // An optional without a value asks for detection, which is different from naming a
        // language.
        QTest::addColumn<std::optional<QString>>("language");
        QTest::newRow("Russian") << std::optional<QString>(u"ru"_s);
        QTest::newRow("English") << std::optional<QString>(u"en"_s);
        QTest::newRow("detected") << std::optional<QString>();
    }
    void theLargeV3FileTranscribesEachLanguage()
    {
        QFETCH(std::optional<QString>, language);
        WhisperTranscriber engine;
        QVERIFY(waited(engine.load(m_model)));
        const auto result = waited(engine.transcribe(toneSeconds(2), language));
        QVERIFY(result.hasValue());
    }

    void cancellingStopsTheDecodingAtItsNextStep()
    {
        WhisperTranscriber engine;
        QVERIFY(waited(engine.load(m_model)));

        // A flag set before the call must end the run as Cancelled, not as an empty success.
        auto before = std::make_shared<CancelFlag>();
        before->cancel();
        const auto early = waited(engine.transcribe(toneSeconds(3), u"en"_s, {}, before));
        QVERIFY(!early.hasValue());
        QCOMPARE(early.error().kind, Case::Cancelled);

        auto during = std::make_shared<CancelFlag>();
        // Atomic because the callback counts on another thread while the test owns the variable.
        // The cancel comes from within the second progress call.
        std::atomic<int> calls = 0;
        const auto stopped = waited(engine.transcribe(toneSeconds(60), u"en"_s, [&](int) {
            if (++calls == 2)
                during->cancel();
        }, during));
        QVERIFY(!stopped.hasValue());
        QCOMPARE(stopped.error().kind, Case::Cancelled);
        // At most two more progress calls may follow the one that cancelled. A minute of sound
        // leaves enough work for a run that ignored the flag to exceed this.
        QVERIFY(calls.load() < 5);

        // The model stays loaded and usable.
        QVERIFY(waited(engine.transcribe(toneSeconds(2), u"en"_s)).hasValue());
    }

    void aReleaseWaitsForTheRunningTranscriptionAndOvertakesAQueuedLoad()
    {
        WhisperTranscriber engine;
        QVERIFY(waited(engine.load(m_model)));
        // exchange() returns the old value, so release() is called on the first progress report
        // and not on later ones. That call comes from inside the running transcription, which must
        // still deliver its result.
        std::atomic<bool> released = false;
        auto running = engine.transcribe(toneSeconds(6), u"en"_s, [&](int) {
            if (!released.exchange(true))
                engine.release();
        });
        const auto result = waited(running);
        QVERIFY(released.load());
        QVERIFY(result.hasValue());
        QVERIFY(!engine.isLoaded());

        // This load is not waited for before the release, so its future must report false and must
        // not bring the model back afterwards. A load started after the release works as usual.
        auto stale = engine.load(m_model);
        engine.release();
        QVERIFY(!waited(stale));
        QVERIFY(!engine.isLoaded());
        QVERIFY(waited(engine.load(m_model)));
    }

    void markersAreRemovedAndTheRestTrimmed_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("clean");
        // Without its three markers this text is " Call mom tomorrow. ", and trimming takes the
        // outer blanks. In the next row a blank and a line break are all that remains, so the
        // result is empty.
        QTest::newRow("words between markers") << u"<|en|><|0.00|> Call mom tomorrow. <|2.40|>"_s << u"Call mom tomorrow."_s;
        QTest::newRow("only markers") << u" <|startoftranscript|> <|notimestamps|>\n"_s << QString();
        QTest::newRow("bars alone stay") << u"a | b"_s << u"a | b"_s;
        QTest::newRow("unclosed marker stays") << u"<|en and more"_s << u"<|en and more"_s;
        QTest::newRow("plain") << u"\tHello there \n"_s << u"Hello there"_s;
    }
    void markersAreRemovedAndTheRestTrimmed()
    {
        QFETCH(QString, raw);
        QFETCH(QString, clean);
        QCOMPARE(WhisperTranscriber::cleanText(raw), clean);
    }
};

TALVOR_TEST_MAIN(WhisperTranscriberTest)
#include "tst_whispertranscriber.moc"
