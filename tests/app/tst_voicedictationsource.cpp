#include "ai/jobs/MLJobQueue.h"
#include "app/VoiceDictationSource.h"
#include "capture/model/CaptureDictation.h"
#include "tests/audio/recovery/AudioStoreFixture.h"
#include "tests/support/PulseServerTest.h"
#include "tests/support/TestMain.h"
#include "tests/support/Tone.h"

#include <QSignalSpy>

#include <memory>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using State = DictationSource::State;
using Segment = SpeechModel::Segment;

// The capture views' dictation over the real dictation service, recording from the test's
// sound server into a store of its own, with a scripted recogniser in place of PocketSphinx;
// a capture field's dictation of the drafts kind over it.
struct Dictation {
    AudioStoreFixture f;
    MLJobQueue jobs{0ms};
    SpeechModel::SystemAnswer answer = QList<Segment>{{u"call mom"_s, 0, 1}, {u" tomorrow "_s, 1, 2}};
    std::optional<QString> heardLanguage;
    std::unique_ptr<VoiceDictationSource> source;
    std::unique_ptr<CaptureDictation> field;
    QStringList texts;
    // Each state the source reported a change in, once per run of equal states.
    QList<State> states;

    Dictation()
    {
        SpeechModelOptions speech;
        speech.installedFile = [] { return std::optional<QString>(); };
        speech.physicalMemory = [] { return quint64(8) << 30; };
        speech.jobs = &jobs;
        speech.systemSpeech = [this](const QList<float> &, const std::optional<QString> &language) {
            heardLanguage = language;
            return answer;
        };
        VoiceCaptureOptions voice;
        voice.store = f.store.get();
        voice.jobs = &jobs;
        voice.monitorPeriod = 50ms;
        source = std::make_unique<VoiceDictationSource>(std::move(speech), voice);
        QObject::connect(source.get(), &DictationSource::changed, source.get(), [this] {
            if (states.isEmpty() || states.last() != source->state())
                states.append(source->state());
        });
        openField();
    }

    void openField()
    {
        field = std::make_unique<CaptureDictation>(source.get(), [] { return std::optional(u"en"_s); },
                                                   CaptureDictation::Purpose::Drafts);
        QObject::connect(field.get(), &CaptureDictation::transcribed, field.get(),
                         [this](const QString &text) { texts.append(text); });
    }

    // One press of the button, the microphone hearing `samples`, and the second press.
    bool dictate(PrivatePulseServer &server, const QList<float> &samples)
    {
        field->toggle();
        if (!QTest::qWaitFor([this] { return source->state() == State::Recording; }, 10000))
            return false;
        server.speakIntoMicrophone(samples);
        if (!QTest::qWaitFor([&] { return source->voice().recordedSamples() >= samples.size(); }, 10000))
            return false;
        field->toggle();
        return QTest::qWaitFor([this] { return source->state() == State::Idle; }, 10000);
    }

    qsizetype recoverable() { return f.listed().size(); }
};

} // namespace

class VoiceDictationSourceTest : public PulseServerTest {
    Q_OBJECT

private Q_SLOTS:
    // The field's text comes from what the microphone heard; the recording waits, out of the
    // recovery list, until the drafts are added, and then goes.
    void aDictatedTextReachesTheFieldAndItsRecordingGoesWithTheDrafts()
    {
        Dictation d;
        QVERIFY(d.dictate(server(), tone(8000)));
        QCOMPARE(d.texts, QStringList{u"call mom tomorrow"_s});
        QCOMPARE(d.heardLanguage, std::optional(u"en"_s));
        QCOMPARE(d.states, (QList<State>{State::Preparing, State::Recording, State::Transcribing, State::Idle}));
        QCOMPARE(d.source->lastError(), std::nullopt);
        QCOMPARE(d.field->pending().size(), 1);
        const QUuid id = d.field->pending().first();
        QVERIFY(d.source->voice().isHandoffOpen(id));
        QCOMPARE(d.recoverable(), 0);

        d.field->commitPending();
        QTRY_VERIFY(!d.source->voice().isHandoffOpen(id));
        QCOMPARE(d.recoverable(), 0);
        QCOMPARE(d.source->lastError(), std::nullopt);
    }

    // A newer text gives the older one up, and a field that goes gives up the rest: both
    // recordings can be transcribed again later.
    void givenUpTextsStayRecoverable()
    {
        Dictation d;
        QVERIFY(d.dictate(server(), tone(8000)));
        d.answer = QList<Segment>{{u"buy milk"_s, 0, 1}};
        QVERIFY(d.dictate(server(), tone(8000)));
        QCOMPARE(d.texts, (QStringList{u"call mom tomorrow"_s, u"buy milk"_s}));
        QTRY_COMPARE(d.recoverable(), 1);
        QCOMPARE(d.field->pending().size(), 1);

        d.field.reset();
        QTRY_COMPARE(d.recoverable(), 2);
        QCOMPARE(d.source->state(), State::Idle);
    }

    // The service's failures reach the field as its last error, with no text.
    void failuresAreTheServicesLastError()
    {
        Dictation d;
        d.answer = QList<Segment>{};
        QVERIFY(d.dictate(server(), tone(8000)));
        QVERIFY(d.texts.isEmpty());
        QCOMPARE(d.field->lastError(), VoiceCapture::noSpeechMessage());
        QTRY_COMPARE(d.recoverable(), 1);

        // Without a sound server the recording does not start; a new start cleared the last
        // problem before it told its own.
        stopServer();
        QSignalSpy changed(d.source.get(), &DictationSource::changed);
        d.field->toggle();
        QTRY_VERIFY(d.field->lastError().value_or(QString()).startsWith(u"Could not open the microphone"_s));
        QCOMPARE(d.source->state(), State::Idle);
        QVERIFY(changed.count() > 0);
        QVERIFY(d.texts.isEmpty());
        QCOMPARE(d.recoverable(), 1);
    }
};

TALVOR_TEST_MAIN(VoiceDictationSourceTest)
#include "tst_voicedictationsource.moc"
