/*
 * Checks how the dictation button drives the service and what becomes of each text, by comparing
 * the fake's call log in exact order. The purpose decides the text's fate: drafts hold the newest
 * until it is committed, a search commits at once, and field texts pile up until the object goes.
 * Transcription stays suspended until the gate opens, so tests can act in between, for example by
 * deleting the object.
 */
#include "capture/model/CaptureDictation.h"

#include "tests/capture/model/FakeDictation.h"
#include "tests/support/TestMain.h"

#include <QSignalSpy>
#include <QtTest>

using namespace talvor;
using namespace Qt::StringLiterals;
using Purpose = CaptureDictation::Purpose;

namespace {

// The language source handed to each CaptureDictation; where it is used, the log reads "stop ru".
std::optional<QString> russian()
{
    return u"ru"_s;
}

// One recording through the button, ended by the button, its text given when the gate opens.
void dictate(CaptureDictation &dictation, test::FakeDictation &service, const QString &text)
{
    service.nextText = text;
    dictation.toggle();
    dictation.toggle();
    // Has to come last: the gate only signals, so opening it before the second toggle has started
    // the wait would resume nothing.
    service.gate->open();
}

} // namespace

class CaptureDictationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void draftTextsWaitForTheirDraftsAndANewerOneGivesUpTheOlder()
    {
        test::FakeDictation service;
        CaptureDictation dictation(&service, russian, Purpose::Drafts);
        QSignalSpy texts(&dictation, &CaptureDictation::transcribed);
        // A recording left running by another showing is dropped.
        QCOMPARE(service.calls, QStringList{u"cancel"_s});
        service.calls.clear();

        dictation.toggle();
        QVERIFY(dictation.isRecording());
        QCOMPARE(dictation.buttonHelp(), u"Stop recording"_s);
        dictation.toggle();
        QVERIFY(dictation.isBusy());
        // The button waits while the service transcribes.
        dictation.toggle();
        service.gate->open();
        // The log holds one start and one stop, which shows that the third toggle did nothing.
        QCOMPARE(service.calls, (QStringList{u"prewarm"_s, u"start"_s, u"stop ru"_s, u"ack 1"_s}));
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.first().first().toString(), u"buy milk"_s);

        service.calls.clear();
        dictate(dictation, service, u"call Anna"_s);
        // The first text was still pending, so it is abandoned once the second arrives and before
        // that one is acknowledged.
        QCOMPARE(service.calls, (QStringList{u"prewarm"_s, u"start"_s, u"stop ru"_s, u"abandon 1"_s, u"ack 2"_s}));
        QCOMPARE(dictation.pending().size(), 1);

        service.calls.clear();
        dictation.commitPending();
        QCOMPARE(service.calls, QStringList{u"commit 2"_s});
        QVERIFY(dictation.pending().isEmpty());
    }

    void aSearchTextIsCommittedBeforeItIsSearched()
    {
        test::FakeDictation service;
        CaptureDictation dictation(&service, russian, Purpose::Search);
        QStringList seen;
        // Notes the service's latest call at the moment the text is signalled. Checking the log
        // afterwards would not show whether the commit came before the signal.
        connect(&dictation, &CaptureDictation::transcribed, this,
                [&](const QString &text) { seen.append(service.calls.last() + u" → "_s + text); });
        dictate(dictation, service, u"dentist"_s);
        QCOMPARE(seen, QStringList{u"commit 1 → dentist"_s});
        QVERIFY(dictation.pending().isEmpty());
    }

    void fieldTextsJoinWithoutLanguageOrPrewarmAndAreKeptUntilTheViewGoes()
    {
        test::FakeDictation service;
        // Set before the object is made, to act as a recording that someone else started.
        service.current = test::FakeDictation::State::Recording;
        auto *dictation = new CaptureDictation(&service, russian, Purpose::FieldText);
        // The palette leaves a running recording alone when it shows.
        QVERIFY(service.calls.isEmpty());
        QCOMPARE(dictation->buttonHelp(), u"Dictation: built-in (on device)"_s);
        // This first toggle ends the recording already running, so the log begins with a stop and
        // has no start for text 1.
        dictation->toggle();
        service.gate->open();
        dictate(*dictation, service, u"call Anna"_s);
        // The "-" shows that no language was passed, although a source was given. No "abandon 1"
        // appears, as a newer field text leaves the older one pending.
        QCOMPARE(service.calls, (QStringList{u"stop -"_s, u"ack 1"_s, u"start"_s, u"stop -"_s, u"ack 2"_s}));
        QCOMPARE(dictation->pending().size(), 2);

        // Gone with its view: both recordings stay recoverable.
        service.calls.clear();
        // Deleted by hand because the calls made on destruction are what is checked next.
        delete dictation;
        QCOMPARE(service.calls, (QStringList{u"abandon 1"_s, u"abandon 2"_s, u"cancel"_s}));
    }

    void aTextThatArrivesAfterTheViewWentIsGivenUp()
    {
        test::FakeDictation service;
        auto *dictation = new CaptureDictation(&service, russian, Purpose::Drafts);
        dictation->toggle();
        dictation->toggle();
        delete dictation;
        // Drops what was logged up to and including the deletion, so the abandon below can only
        // come from the text that arrives late.
        service.calls.clear();
        // The transcription outlives the object that asked for it. Its text is given up without an
        // acknowledgement, as no view is left to take it.
        service.gate->open();
        QCOMPARE(service.calls, QStringList{u"abandon 1"_s});
    }

    void anUnacknowledgedTextIsShownButNotKept()
    {
        test::FakeDictation service;
        // The service refuses the acknowledgement, so the text still reaches the view but there is
        // nothing to commit or abandon later.
        service.acknowledges = false;
        CaptureDictation dictation(&service, russian, Purpose::Drafts);
        QSignalSpy texts(&dictation, &CaptureDictation::transcribed);
        dictate(dictation, service, u"buy milk"_s);
        QCOMPARE(texts.size(), 1);
        QVERIFY(dictation.pending().isEmpty());
    }

    void escapeDropsOnlyARunningRecording()
    {
        test::FakeDictation service;
        CaptureDictation dictation(&service, russian, Purpose::Drafts);
        // The result tells whether the key was used: false while idle, true when it dropped a
        // recording.
        QVERIFY(!dictation.escape());
        dictation.toggle();
        QVERIFY(dictation.escape());
        QVERIFY(!dictation.isRecording());
    }

    void withoutAServiceNothingHappens()
    {
        // A null service is allowed: toggle() and start() do nothing, and the state reads Idle.
        CaptureDictation dictation(nullptr, russian, Purpose::Drafts);
        QVERIFY(!dictation.isAvailable());
        dictation.toggle();
        dictation.start();
        QVERIFY(!dictation.escape());
        QCOMPARE(dictation.state(), DictationSource::State::Idle);
    }
};

TALVOR_TEST_MAIN(CaptureDictationTest)
#include "tst_capturedictation.moc"
