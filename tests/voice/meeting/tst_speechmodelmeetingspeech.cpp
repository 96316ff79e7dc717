#include "voice/meeting/SpeechModelMeetingSpeech.h"
#include "core/async/BlockingWait.h"
#include "tests/ai/speech/SpeechModelFixture.h"
#include "tests/support/TestMain.h"

#include <QFile>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

class SpeechModelMeetingSpeechTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Meetings hear through the system recogniser until the Whisper model is installed, and
    // through the model from then on; the language is left to the engine.
    void meetingsUseWhisperOnceItIsInstalled()
    {
        SpeechModelFixture f;
        f.installed = false;
        SpeechModel model(f.options());
        SpeechModelMeetingSpeech speech(model);
        QVERIFY(!speech.isSpeechModelInstalled());
        speech.prewarmIfPossible();
        QVERIFY(f.jobs.jobs().isEmpty());
        const auto heard = waitForTask(speech.transcribe(tone(32000), 16000, std::nullopt));
        QVERIFY(heard);
        QCOMPARE(*heard, (QList<MeetingSpeechEngine::Segment>{{u"call mom"_s, 0.5, 1.5}}));
        using Calls = QList<std::pair<qsizetype, std::optional<QString>>>;
        QCOMPARE(f.systemCalls, (Calls{{32000, std::nullopt}}));

        f.installed = true;
        QVERIFY(speech.isSpeechModelInstalled());
        speech.prewarmIfPossible();
        QCOMPARE(f.jobs.jobs().size(), 1);
        // The random-weight model hears noise as anything; what matters is the engine it used.
        QVERIFY(waitForTask(speech.transcribe(tone(32000), 16000, std::nullopt)));
        QVERIFY(model.isModelReady());
        QCOMPARE(f.systemCalls.size(), 1);
    }

    // A model that does not load fails the meeting's window with its message, so that the
    // meeting keeps its audio instead of saving an empty transcript.
    void aModelThatDoesNotLoadFailsTheWindow()
    {
        SpeechModelFixture f;
        QFile damaged(QDir(f.folder).filePath(u"ggml-tiny.bin"_s));
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write("not a model");
        damaged.close();
        SpeechModel model(f.options());
        SpeechModelMeetingSpeech speech(model);
        const auto heard = waitForTask(speech.transcribe(tone(32000), 16000, std::nullopt));
        QVERIFY(!heard);
        QCOMPARE(heard.error(),
                 WhisperTranscriber::TranscriberError{WhisperTranscriber::TranscriberError::Case::ModelLoadFailed}
                     .description());
        QVERIFY(f.systemCalls.isEmpty());
    }
};

TALVOR_TEST_MAIN(SpeechModelMeetingSpeechTest)
#include "tst_speechmodelmeetingspeech.moc"
