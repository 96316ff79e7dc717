/*
 * Drives the transcription panel by object name, with clicks and keystrokes, and checks both the
 * widgets and the transcriber behind them. MeetingFixture supplies the transcriber, its notes and
 * its stored recordings, while PanelServicesScript stands for the services the panel calls and
 * counts what was asked of them. Most panel tests go through Shown, but those that need an
 * interrupted recording build the parts by hand, because the recording must exist before the
 * transcriber does. Work runs in coroutines, so a test settles or polls with QTRY macros before
 * reading a result that arrives later. The pure rules and the task sender are tested without a
 * window.
 */
#include "voice/view/TranscriptReview.h"
#include "voice/view/TranscriptTaskSends.h"
#include "voice/view/TranscriptionPanel.h"
#include "toolkit/ShellLabel.h"
#include "tests/voice/view/ViewFixture.h"
#include "tests/support/TestMain.h"

#include <QComboBox>
#include <QLineEdit>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

using View = TranscriptionPanelRules::View;

namespace {

// An empty title leaves jobTitle as ContactEntry initialises it, so a contact made without one is
// not the same as a contact given an empty title.
ContactEntry contact(QString id, QString name, QString title = {})
{
    ContactEntry entry;
    entry.id = std::move(id);
    entry.name = std::move(name);
    if (!title.isEmpty())
        entry.jobTitle = title;
    return entry;
}

// The panel over a transcriber of the meeting fixture, in a window of the layer's panel size.
struct Shown {
    // Member order matters here. Members are destroyed in reverse, so the window and the panel it
    // owns go first, while the script and the transcriber that the panel refers to are still
    // alive.
    MeetingFixture f;
    PanelServicesScript script;
    QWidget window;
    TranscriptionPanel *panel = nullptr;
    int closes = 0;
    int minimizes = 0;

    // The speech engine is passed as a plain pointer and stays the caller's, so declare it before
    // the Shown that uses it. The script callback runs before open(), which lets the first panel
    // already see the changed answers.
    explicit Shown(std::function<QCoro::Task<bool>()> microphone = {}, MeetingSpeechEngine *speech = nullptr,
                   std::function<void(PanelServicesScript &)> script = {})
    {
        if (script)
            script(this->script);
        // Services are handed over when a transcriber is constructed, so overriding one means
        // building a new transcriber. With neither override, the fixture's own transcriber stays
        // in place.
        if (microphone || speech) {
            MeetingTranscriberServices services = f.services();
            if (microphone)
                services.requestMicrophone = std::move(microphone);
            if (speech)
                services.speech = speech;
            f.transcriber = std::make_unique<MeetingTranscriber>(f.notes, services);
            f.settleRecoveryCheck();
        }
        open();
    }

    // Can be called repeatedly to imitate closing and reopening the panel over the same
    // transcriber. The closes and minimizes counters are not reset, so a later check sees the
    // totals of all openings.
    void open(const QString &title = u"Weekly sync"_s)
    {
        // The old panel must go before the new one is made: widgets are looked up by name across
        // the whole window, and two panels would give two matches. On the first call the pointer
        // is null and delete does nothing.
        delete panel;
        panel = new TranscriptionPanel(
            *f.transcriber, script.services(), title, [this] { ++closes; }, [this] { ++minimizes; }, &window);
        // No layout manages the panel, so its geometry is set by hand from the window's rectangle.
        window.resize(560, 580);
        panel->setGeometry(window.rect());
        panel->show();
        window.show();
        settle();
        // The recovery check may still be running when the panel appears, and its outcome can
        // decide the first view. The settle() after it lets the panel catch up. On failure the
        // macro returns from open() only, not from the calling test.
        QTRY_VERIFY(!f.transcriber->isCheckingRecovery());
        settle();
    }

    // Gives an empty string both for a missing label and for an empty one, and reads hidden labels
    // too. Use shows() when visibility is the question.
    QString text(const QString &name)
    {
        auto *label = window.findChild<QLabel *>(name);
        return label ? label->text() : QString();
    }
};

// The fixture's speech, answering every piece once the gate has been opened.
class HeldSpeech : public ScriptedSpeech {
public:
    // A signal is gone once emitted, so this connection records it in a flag. Without the flag, a
    // piece that arrives after the gate was opened would wait for an emission that may never come.
    HeldSpeech()
    {
        QObject::connect(&gate, &Gate::opened, &gate, [this] { opened = true; });
    }

    QCoro::Task<Result<QList<Segment>, QString>> transcribe(QList<float> samples, double rate,
                                                            std::optional<QString> language) override
    {
        // Pieces already waiting are released by the signal, and later ones skip the wait because
        // of the flag. The arguments are taken by value, so they live in the coroutine's frame and
        // are still valid after the suspension.
        if (!opened)
            co_await qCoro(&gate, &Gate::opened);
        QCoro::Task<Result<QList<Segment>, QString>> answering =
            ScriptedSpeech::transcribe(std::move(samples), rate, std::move(language));
        co_return co_await answering;
    }

    Gate gate;
    bool opened = false;
};

} // namespace

class TranscriptionPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls the slot with the _data suffix first and then runs the test once per row. The
    // rows fix a margin of 40 in width and 64 in height, a cap of 600 by 580 and a floor of 0,
    // applied to each dimension separately. For 500 by 400 that gives 460 by 336. A width of 30
    // would give -10 and becomes 0, while its height of 500 still gives 436.
    void thePanelFollowsTheLayersSize_data()
    {
        QTest::addColumn<QSize>("layer");
        QTest::addColumn<QSize>("panel");
        QTest::newRow("room") << QSize(500, 400) << QSize(460, 336);
        QTest::newRow("large") << QSize(2000, 1200) << QSize(600, 580);
        QTest::newRow("too narrow") << QSize(30, 500) << QSize(0, 436);
        QTest::newRow("too low") << QSize(700, 50) << QSize(600, 0);
    }
    void thePanelFollowsTheLayersSize()
    {
        QFETCH(QSize, layer);
        QFETCH(QSize, panel);
        QCOMPARE(TranscriptionPanelRules::panelSize(layer), panel);
    }

    // Minutes are rounded down and then raised to at least 1. So 150 s is 2.5 and counts as 2,
    // 7199 s counts as 119, and 30 s would be 0 but counts as 1. Not-a-number needs its own
    // answer, since converting it to an integer is undefined in C++.
    void aRecoveredRecordingCountsWholeMinutesFromOne_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("minutes");
        QTest::newRow("half a minute") << 30.0 << 1;
        QTest::newRow("two and a half") << 150.0 << 2;
        QTest::newRow("nothing") << 0.0 << 1;
        QTest::newRow("just under two hours") << 7199.0 << 119;
        QTest::newRow("not a number") << std::nan("") << 1;
    }
    void aRecoveredRecordingCountsWholeMinutesFromOne()
    {
        QFETCH(double, seconds);
        QFETCH(int, minutes);
        QCOMPARE(TranscriptionPanelRules::recoveryMinutes(seconds), minutes);
    }

    // The length is judged after trimming, so "  A " counts as one character. All six contacts
    // contain "an" in some letter case, yet the expected list ends after four and leaves out Ivan
    // and Dana. A name typed in full offers nothing, because suggesting it again would add
    // nothing.
    void contactSuggestionsNeedTwoCharactersAndSkipTheExactName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("offered");
        QTest::newRow("one character") << u"A"_s << QStringList();
        QTest::newRow("spaces around one") << u"  A "_s << QStringList();
        QTest::newRow("two") << u"an"_s << QStringList{u"Anna Berg"_s, u"Anton Li"_s, u"Joanna"_s, u"Hanna"_s};
        QTest::newRow("exact name left out") << u"Anna Berg"_s << QStringList();
        QTest::newRow("trimmed before matching") << u" Anton "_s << QStringList{u"Anton Li"_s};
    }
    void contactSuggestionsNeedTwoCharactersAndSkipTheExactName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, offered);
        PanelServicesScript script;
        script.contacts = {contact(u"1"_s, u"Anna Berg"_s), contact(u"2"_s, u"Anton Li"_s), contact(u"3"_s, u"Joanna"_s),
                           contact(u"4"_s, u"Hanna"_s), contact(u"5"_s, u"Ivan"_s), contact(u"6"_s, u"Dana"_s)};
        // The names are collected in the order they were offered, so the comparison checks the
        // order as well as the choice.
        QStringList names;
        for (const ContactEntry &entry : TranscriptionPanelRules::suggestions(name, script.services().searchContacts))
            names.append(entry.name);
        QCOMPARE(names, offered);
    }

    void aTaskBeingSentIsNotSentAgain()
    {
        // The gate, the list and the flag are captured by reference, so they are declared before
        // the sender that keeps the lambda. The flag is read only after the wait, which lets the
        // test choose the outcome while sends are already running.
        Gate gate;
        QStringList calls;
        bool succeed = false;
        TranscriptTaskSends sends([&](QString task) -> QCoro::Task<bool> {
            calls.append(task);
            co_await qCoro(&gate, &Gate::opened);
            co_return succeed;
        });
        // A double click, then "All to reminders" while the first send runs; two items of one
        // text are one item.
        sends.send(u"Send the deck"_s);
        sends.send(u"Send the deck"_s);
        sends.sendAll({u"Send the deck"_s, u"Book the room"_s, u"Book the room"_s});
        // Three requests for the deck make one call, and the room listed twice makes one more, so
        // two calls in total.
        QCOMPARE(calls, (QStringList{u"Send the deck"_s, u"Book the room"_s}));
        QVERIFY(sends.isSending(u"Send the deck"_s));
        // A failed reminder leaves its item unmarked and sendable.
        gate.open();
        // Both sends now end with false. The state is polled because the coroutines may finish
        // after open() has returned.
        QTRY_VERIFY(!sends.isAdded(u"Send the deck"_s) && !sends.isSending(u"Send the deck"_s));
        succeed = true;
        // Neither item is marked or running any more, so both are sent again and the count goes
        // from 2 to 4. These new calls wait for a fresh emission of the signal, which is why the
        // gate is opened a second time.
        sends.sendAll({u"Send the deck"_s, u"Book the room"_s});
        QCOMPARE(calls.size(), 4);
        gate.open();
        QTRY_VERIFY(sends.isAdded(u"Send the deck"_s) && sends.isAdded(u"Book the room"_s));
        // Items that were added are skipped, so the count stays at 4.
        sends.sendAll({u"Send the deck"_s, u"Book the room"_s});
        QCOMPARE(calls.size(), 4);
    }

    void aMeetingIsRecordedAndReviewedFromThePanel()
    {
        Shown s;
        MeetingTranscriber &t = *s.f.transcriber;
        QCOMPARE(s.panel->shownView(), View::Start);
        QVERIFY(!shows(s.window, u"transcription.minimize"_s));
        QVERIFY(!shows(s.window, u"transcription.footer"_s));
        auto *speakers = child<QComboBox>(s.window, u"transcription.start.speakers"_s);
        QCOMPARE(speakers->currentText(), u"Auto"_s);
        // QComboBox emits activated() only for a choice made by the user, not for
        // setCurrentIndex(). The test therefore emits it itself, after setting the index that a
        // real choice would have set. Index 2 means two speakers, and index 0 is "Auto", stored as
        // no count at all.
        speakers->setCurrentIndex(2);
        Q_EMIT speakers->activated(2);
        QCOMPARE(t.transcript().speakerCount(), std::optional<qint64>(2));
        speakers->setCurrentIndex(0);
        Q_EMIT speakers->activated(0);
        QCOMPARE(t.transcript().speakerCount(), std::nullopt);

        // Starting is asynchronous, so the view is polled. The event title checked next is the one
        // open() gave to the panel, which shows that the panel passes it on when recording starts.
        click(s.window, u"transcription.start.record"_s);
        QTRY_COMPARE(s.panel->shownView(), View::Recording);
        QCOMPARE(t.transcript().eventTitle(), u"Weekly sync"_s);
        QCOMPARE(s.text(u"transcription.recording.elapsed"_s), u"00:00"_s);
        QVERIFY(shows(s.window, u"transcription.minimize"_s));
        QVERIFY(!shows(s.window, u"transcription.recording.systemAudio"_s));

        // The fixture's speech answers without a gate here, so the test waits straight for the
        // transcript and does not try to catch the processing view in between.
        click(s.window, u"transcription.recording.stop"_s);
        QTRY_COMPARE(s.panel->shownView(), View::Transcript);
        settle();
        QVERIFY(shows(s.window, u"transcription.footer"_s));
        QVERIFY(shows(s.window, u"transcription.footer.saved"_s));
        QVERIFY(child<QPushButton>(s.window, u"transcription.footer.open"_s)->isEnabled());
        QCOMPARE(s.text(u"transcription.engine"_s), u"Rules · No AI model"_s);
        QVERIFY(!shows(s.window, u"transcription.error"_s));
        QVERIFY(!shows(s.window, u"transcription.summary"_s));
        QVERIFY(!shows(s.window, u"transcription.tasks"_s));
        // Widgets inside a row have names such as transcription.row.speaker. The anchored pattern
        // with digits, together with the search of direct children only, keeps them out, so the
        // count is one row per segment.
        const QList<QWidget *> rows = child(s.window, u"transcription.rows"_s)->findChildren<QWidget *>(
            QRegularExpression(u"^transcription\\.row\\.\\d+$"_s), Qt::FindDirectChildrenOnly);
        QCOMPARE(rows.size(), t.transcript().segments().size());

        // Two voices: who is who, with a field per label that names the label everywhere.
        const QStringList labels = TranscriptionPanelRules::speakerLabels(t.transcript().segments());
        QCOMPARE(labels.size(), 2);
        QVERIFY(shows(s.window, u"transcription.speakers"_s));
        QCOMPARE(s.script.contactLoads, 1);
        auto *field = child<QLineEdit>(s.window, u"transcription.speaker."_s + labels.first());
        // The name is stored trimmed as "Ann", but the field keeps "Ann " with its space. If the
        // field were rewritten from the stored name, the space before a surname would vanish while
        // typing.
        field->setFocus();
        QTest::keyClicks(field, u"Ann "_s);
        QCOMPARE(t.transcript().speakerNames().value(labels.first()), u"Ann"_s);
        QCOMPARE(field->text(), u"Ann "_s);
        // The rows are rebuilt with the name.
        const auto speakerOfFirstRow = [&s] {
            // The row is looked up afresh on each call. Renaming rebuilds the rows, so a label
            // pointer kept from before could point to a deleted widget.
            return child(s.window, u"transcription.rows"_s)
                ->findChild<QWidget *>(u"transcription.row.0"_s)
                ->findChild<QLabel *>(u"transcription.row.speaker"_s)
                ->text();
        };
        // The first segment may belong to either voice. If it is not the renamed one, the row must
        // still show the other label, which is labels.last() because there are exactly two.
        const bool firstIsNamed = t.transcript().segments().first().speakerLabel == labels.first();
        QCOMPARE(speakerOfFirstRow(), firstIsNamed ? u"Ann"_s : labels.last());
        // Typing two spaces over the selection leaves a blank name. That removes the entry instead
        // of storing an empty one, and the row falls back to the label.
        field->selectAll();
        QTest::keyClicks(field, u"  "_s);
        QVERIFY(!t.transcript().speakerNames().contains(labels.first()));
        QCOMPARE(speakerOfFirstRow(), t.transcript().segments().first().speakerLabel);
    }

    void tasksFromTheMeetingBecomeRemindersOnce()
    {
        MeetingFixture f;
        MeetingTranscriberServices services = f.services();
        // The extractor is replaced by a fixed answer, so every search finds the same two tasks.
        // It has to be set before the transcriber is built from these services.
        services.transcript.extractTasks = [](QString) -> QCoro::Task<QStringList> {
            co_return QStringList{u"Send the deck"_s, u"Book the room"_s};
        };
        f.transcriber = std::make_unique<MeetingTranscriber>(f.notes, services);
        f.settleRecoveryCheck();
        // The meeting is finished before the panel exists, so the panel opens on a transcript that
        // is already there.
        QVERIFY(f.recordAndStop());
        PanelServicesScript script;
        QWidget window;
        auto *panel = new TranscriptionPanel(*f.transcriber, script.services(), u"Weekly sync"_s, {}, {}, &window);
        window.resize(560, 580);
        panel->setGeometry(window.rect());
        window.show();
        settle();
        click(window, u"transcription.footer.findTasks"_s);
        QTRY_VERIFY(shows(window, u"transcription.tasks"_s));
        settle();
        click(window, u"transcription.tasks.all"_s);
        QTRY_COMPARE(panel->findChildren<QWidget *>(u"transcription.task.added"_s).size(), 2);
        QCOMPARE(script.sent, (QStringList{u"Send the deck"_s, u"Book the room"_s}));
        // Found again: still marked, nothing sent twice.
        click(window, u"transcription.footer.findTasks"_s);
        // The task list is already visible from the first search, so its visibility cannot tell
        // when the second one ends. The progress flag can.
        QTRY_VERIFY(!f.transcriber->transcript().actionItemsInProgress());
        settle();
        QCOMPARE(panel->findChildren<QWidget *>(u"transcription.task.added"_s).size(), 2);
        QVERIFY(panel->findChildren<QWidget *>(u"transcription.task.send"_s).isEmpty());
        // A new opening forgets what was sent.
        auto *again = new TranscriptionPanel(*f.transcriber, script.services(), u"Weekly sync"_s, {}, {}, &window);
        // The first panel is still a child of the window and still shows its marks. The lookup
        // therefore goes through the new panel, where both tasks are offered for sending again.
        settle();
        QCOMPARE(again->findChildren<QWidget *>(u"transcription.task.send"_s).size(), 2);
    }

    void closingHidesTheWorkAndResetsOnlyAnEmptyPanel()
    {
        // With nothing recorded, the close button calls the close callback. Once a recording or a
        // transcript exists, the same button calls the minimize callback and the work is kept.
        Shown s;
        click(s.window, u"transcription.close"_s);
        QTRY_COMPARE(s.closes, 1);
        QCOMPARE(s.minimizes, 0);

        s.open();
        click(s.window, u"transcription.start.record"_s);
        QTRY_COMPARE(s.f.transcriber->state(), MeetingTranscriber::State::Recording);
        click(s.window, u"transcription.close"_s);
        QCOMPARE(s.minimizes, 1);
        QCOMPARE(s.f.transcriber->state(), MeetingTranscriber::State::Recording);
        // Opened again while recording: the recording view, never the recording on the card.
        s.open();
        QCOMPARE(s.panel->shownView(), View::Recording);
        QVERIFY(!s.f.transcriber->recoveryCandidate());

        // Stopped through the transcriber and not through the panel's button, which shows that the
        // panel follows state changes it did not cause.
        waitForTask(s.f.transcriber->stopMeetingRecording());
        QTRY_COMPARE(s.panel->shownView(), View::Transcript);
        click(s.window, u"transcription.close"_s);
        QCOMPARE(s.minimizes, 2);
        // Still 1 from the first, empty opening: neither of the later clicks on close counted as a
        // real closing.
        QCOMPARE(s.closes, 1);
        QVERIFY(!s.f.transcriber->transcript().segments().isEmpty());
    }

    void aRefusedMicrophoneShowsTheStartViewWithItsReason()
    {
        // Counts the permission requests, so the test can tell one refusal from repeated asking.
        // Refusing must also leave no session folder behind.
        int asked = 0;
        Shown s([&asked]() -> QCoro::Task<bool> {
            ++asked;
            co_return false;
        });
        click(s.window, u"transcription.start.record"_s);
        QTRY_VERIFY(shows(s.window, u"transcription.error"_s));
        QCOMPARE(asked, 1);
        QCOMPARE(s.panel->shownView(), View::Start);
        QCOMPARE(s.text(u"transcription.error"_s), u"Microphone access denied"_s);
        QVERIFY(s.f.sessionFolders().isEmpty());
    }

    void aDeclinedMicrophoneIsOfferedBackInTheStartView()
    {
        // Both overrides are left out, so the transcriber is the fixture's own and only the
        // script's answer changes.
        Shown s({}, nullptr, [](PanelServicesScript &script) { script.microphoneDeclined = true; });
        QVERIFY(shows(s.window, u"transcription.start.microphoneDeclined"_s));
        QVERIFY(shows(s.window, u"transcription.start.record"_s));
        click(s.window, u"transcription.start.allowMicrophone"_s);
        settle();
        QCOMPARE(s.script.microphoneAllows, 1);
        // Allowing the microphone removes the notice but does not start a recording. That takes a
        // click of its own.
        QCOMPARE(s.panel->shownView(), View::Start);
        QVERIFY(!shows(s.window, u"transcription.start.microphoneDeclined"_s));
        click(s.window, u"transcription.start.record"_s);
        QTRY_COMPARE(s.panel->shownView(), View::Recording);
        // Ends the recording before the fixture is torn down.
        waitForTask(s.f.transcriber->stopMeetingRecording());
    }

    void theProcessingTextFollowsTheSpeechModelsLoad()
    {
        // Declared before Shown because the transcriber keeps using it. Its closed gate holds the
        // panel in the processing view long enough to check the text.
        HeldSpeech speech;
        Shown s({}, &speech, [](PanelServicesScript &script) { script.modelLoading = true; });
        click(s.window, u"transcription.start.record"_s);
        QTRY_COMPARE(s.panel->shownView(), View::Recording);
        click(s.window, u"transcription.recording.stop"_s);
        QTRY_COMPARE(s.panel->shownView(), View::Processing);
        QCOMPARE(s.text(u"transcription.processing.text"_s), u"Preparing model…"_s);
        // The model becomes ready while the transcriber itself reports nothing new.
        s.script.turnModel(false);
        // Compared without settling: the text must change within the turnModel() call itself.
        QCOMPARE(s.text(u"transcription.processing.text"_s), u"Transcribing and labelling speakers…"_s);
        s.script.turnModel(true);
        QCOMPARE(s.text(u"transcription.processing.text"_s), u"Preparing model…"_s);
        // The script's loading flag only affects the text, while the gate decides when speech
        // answers. Transcription therefore finishes although the flag still says loading.
        speech.gate.open();
        QTRY_VERIFY(s.f.transcriber->state() == MeetingTranscriber::State::Idle);
        QCOMPARE(s.f.transcriber->lastError(), std::nullopt);
        QTRY_COMPARE(s.panel->shownView(), View::Transcript);
        // A panel that has gone hears nothing more.
        delete s.panel;
        // Cleared because the pointer would otherwise dangle, and open() would delete it again.
        // The call after it checks that the notification no longer reaches the deleted panel.
        s.panel = nullptr;
        s.script.turnModel(false);
    }

    // The kind travels as an int and is cast back in the test. An empty recognised text means that
    // none is stored. Only the row with a stored text expects it to be quoted on the card and
    // expects the shorter button label.
    void theRecoveryCardOffersTheInterruptedRecording_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("recognised");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("quoted");
        QTest::newRow("meeting") << int(AudioSessionKind::Meeting) << u"Weekly"_s << QString()
                                 << u"Recover & transcribe"_s << false;
        QTest::newRow("untitled") << int(AudioSessionKind::Meeting) << QString() << QString()
                                  << u"Recover & transcribe"_s << false;
        QTest::newRow("recognised dictation") << int(AudioSessionKind::Dictation) << u"Note"_s << u"Call mom"_s
                                              << u"Recover text"_s << true;
    }
    void theRecoveryCardOffersTheInterruptedRecording()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, recognised);
        QFETCH(QString, button);
        QFETCH(bool, quoted);
        MeetingFixture f;
        // Two and a half minutes.
        const AudioSessionHandle session =
            interruptedSession(f.audio, AudioSessionKind(kind), QList<float>(16000 * 150, 0.1f), title);
        // Must be stored before the reopening below, so that the text is already part of the
        // interrupted session when the transcriber looks for one.
        if (!recognised.isEmpty())
            QVERIFY(waitForTask(f.audio.store->storeDictationTranscript(session, recognised)));
        // The transcriber is made after the store is reopened, so it meets the session as left
        // over from an earlier run.
        f.audio.reopen();
        f.make();
        PanelServicesScript script;
        QWidget window;
        auto *panel = new TranscriptionPanel(*f.transcriber, script.services(), QString(), {}, {}, &window);
        window.resize(560, 580);
        panel->setGeometry(window.rect());
        window.show();
        settle();
        QTRY_COMPARE(panel->shownView(), View::Recovery);
        settle();
        QCOMPARE(window.findChild<QLabel *>(u"transcription.recovery.title"_s)->text(),
                 title.isEmpty() ? u"Untitled"_s : title);
        // The 16000 * 150 samples last 150 s, which recoveryMinutes() turns into 2. Only the start
        // of the label is compared, so whatever follows the minutes may vary.
        QVERIFY(window.findChild<QLabel *>(u"transcription.recovery.minutes"_s)->text().startsWith(u"About 2 min"_s));
        // "&&" shows one "&".
        QCOMPARE(window.findChild<QPushButton *>(u"transcription.recovery.recover"_s)->text().replace(u"&&"_s, u"&"_s),
                 button);
        QCOMPARE(shows(window, u"transcription.recovery.text"_s), quoted);
    }

    void deletingTheOfferedRecordingAsksFirst()
    {
        MeetingFixture f;
        interruptedSession(f.audio, AudioSessionKind::Meeting, QList<float>(32000, 0.1f), u"Older"_s);
        f.audio.reopen();
        f.make();
        PanelServicesScript script;
        // The first click is answered with no: the question is counted once, and both the
        // candidate and its folder stay. Only the second click, answered with yes, removes the
        // folder and leads to the start view.
        script.discardConfirmed = false;
        QWidget window;
        auto *panel = new TranscriptionPanel(*f.transcriber, script.services(), QString(), {}, {}, &window);
        window.show();
        settle();
        QTRY_COMPARE(panel->shownView(), View::Recovery);
        click(window, u"transcription.recovery.discard"_s);
        settle();
        QCOMPARE(script.discardQuestions, 1);
        QVERIFY(f.transcriber->recoveryCandidate());
        QCOMPARE(f.sessionFolders().size(), 1);

        script.discardConfirmed = true;
        click(window, u"transcription.recovery.discard"_s);
        QTRY_COMPARE(panel->shownView(), View::Start);
        QVERIFY(f.sessionFolders().isEmpty());
    }

    void closingOverTheCardKeepsTheRecordingForTheNextOpening()
    {
        MeetingFixture f;
        interruptedSession(f.audio, AudioSessionKind::Meeting, QList<float>(32000, 0.1f));
        f.audio.reopen();
        f.make();
        PanelServicesScript script;
        QWidget window;
        int closes = 0;
        auto *panel = new TranscriptionPanel(*f.transcriber, script.services(), QString(), [&closes] { ++closes; }, {},
                                             &window);
        window.show();
        settle();
        QTRY_COMPARE(panel->shownView(), View::Recovery);
        // Closing over the card is neither recovering nor discarding. The close callback runs, but
        // the candidate and its folder must survive.
        click(window, u"transcription.close"_s);
        QTRY_COMPARE(closes, 1);
        QTRY_VERIFY(!f.transcriber->isCheckingRecovery());
        QVERIFY(f.transcriber->recoveryCandidate());
        QCOMPARE(f.sessionFolders().size(), 1);
    }

    void aHandEditedNoteRaisesTheConflictBox()
    {
        Shown s;
        MeetingTranscriber &t = *s.f.transcriber;
        QVERIFY(s.f.recordAndStop());
        QTRY_COMPARE(s.panel->shownView(), View::Transcript);
        QVERIFY(!shows(s.window, u"transcription.conflict"_s));
        const QString noteID = *t.transcript().savedNoteID();
        // The edit passes the note's current revision, as an ordinary edit by the user would. The
        // note then differs from what the transcript last saved.
        QVERIFY(waitForTask(s.f.notes.updateNote(noteID, u"<div>Mine</div>"_s, s.f.note(noteID)->revision)));
        // Renaming a speaker changes the transcript's content and so leads to another save. That
        // save meets the edited note and raises the conflict instead of overwriting it.
        t.transcript().renameSpeaker(TranscriptionPanelRules::speakerLabels(t.transcript().segments()).first(),
                                     u"Ann"_s);
        QTRY_VERIFY(shows(s.window, u"transcription.conflict"_s));
        QVERIFY(shows(s.window, u"transcription.error"_s));
        click(s.window, u"transcription.conflict.separately"_s);
        QTRY_VERIFY(!shows(s.window, u"transcription.conflict"_s));
        QVERIFY(!shows(s.window, u"transcription.error"_s));
        // Saving separately moves the transcript to another note, so the saved ID changes and the
        // edited note is no longer its target.
        QVERIFY(*t.transcript().savedNoteID() != noteID);
    }

    void openNoteShowsTheNotesAndHidesThePanel()
    {
        Shown s;
        QVERIFY(s.f.recordAndStop());
        QTRY_COMPARE(s.panel->shownView(), View::Transcript);
        // Opening the note asks for the notes view once, hides the panel through the minimize
        // callback and selects the saved note. The selection is polled because it may come later
        // than the click.
        click(s.window, u"transcription.footer.open"_s);
        QTRY_COMPARE(s.script.shownNotes.size(), 1);
        QCOMPARE(s.minimizes, 1);
        QTRY_COMPARE(s.f.notes.selectedNoteID(), s.f.transcriber->transcript().savedNoteID());
    }
};

// A class with Q_OBJECT defined in a .cpp file needs its generated moc code included at the end of
// that same file, after the class.
TALVOR_TEST_MAIN(TranscriptionPanelTest)
#include "tst_transcriptionpanel.moc"
