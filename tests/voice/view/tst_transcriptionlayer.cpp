/*
 * Tests the layer that lies over the main window and carries the transcription card, the recording
 * indicator and the job pills. Layered plays the window's owner: it keeps the open state, and the
 * layer reads and changes that state through the Host callbacks. Most checks follow from
 * refresh(), which brings the layer in line with the state. Tests of end results run with reduced
 * motion; tests of the animations turn motion on and catch the state just after a change, then
 * wait for it to finish.
 */
#include "voice/view/RecordingOverlays.h"
#include "voice/view/TranscriptionLayer.h"
#include "toolkit/Motion.h"
#include "tests/voice/view/ViewFixture.h"
#include "tests/shell/support/Screens.h"
#include "tests/support/TestMain.h"

#include <QCoroSignal>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using View = TranscriptionPanelRules::View;

// The layer over a window of `size`, its open state kept here.
struct Layered {
    // The order matters at destruction: the window goes before motion, script and fixture, and
    // takes the layer, its child, along while everything the layer refers to still exists.
    MeetingFixture f;
    PanelServicesScript script;
    Motion motion;
    bool shown = false;
    QWidget window;
    TranscriptionLayer *layer = nullptr;

    // `prepare` runs on the fixture before the layer is made.
    explicit Layered(QSize size = {900, 600}, MLJobQueue *jobs = nullptr,
                     const std::function<void(MeetingFixture &)> &prepare = {})
    {
        // The layer is given a reference to the transcriber, so anything that may replace the
        // transcriber has to happen before the layer is made.
        if (prepare)
            prepare(f);
        motion.setReduceMotion(true);
        window.setAutoFillBackground(true);
        window.resize(size);
        // The setter refreshes through the layer member, which is assigned only once the
        // constructor has returned. The layer may therefore call it after construction, not during
        // it.
        TranscriptionLayer::Host host{[this] { return shown; },
                                      [this](bool value) {
                                          shown = value;
                                          layer->refresh();
                                      },
                                      [] { return u"Weekly sync"_s; }};
        // A queue passed in must outlive this object, which is why tests declare theirs before the
        // Layered that uses it.
        layer = new TranscriptionLayer(*f.transcriber, jobs ? *jobs : f.jobs, script.services(), host, motion, &window);
        layer->setGeometry(window.rect());
        window.show();
        settle();
    }

    // Opens or closes the panel and returns once things are quiet. The check for interrupted
    // recordings ends in its own time, so it is waited for, and the second settle() lets the panel
    // take up its result.
    void setShown(bool value)
    {
        shown = value;
        layer->refresh();
        settle();
        QTRY_VERIFY(!f.transcriber->isCheckingRecovery());
        settle();
    }

    bool indicatorShown() const { return layer->indicator().isVisibleTo(layer); }
};

} // namespace

class TranscriptionLayerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theCardSitsInTheMiddleAndTheRestLetsTheMouseThrough()
    {
        Layered l;
        QVERIFY(!l.layer->isVisible());
        l.setShown(true);
        QVERIFY(l.layer->panel());
        const QSize panel = TranscriptionPanelRules::panelSize(l.window.size());
        QCOMPARE(l.layer->panel()->size(), panel);
        const QRect placed(l.layer->panel()->mapTo(l.layer, QPoint(0, 0)), panel);
        QCOMPARE(placed.left(), (l.window.width() - panel.width()) / 2);
        // The card is centred in the height that remains above a strip of 24 at the bottom. In a
        // window 600 high that leaves 576, so a card 500 high would start at 38. Across, the whole
        // width counts.
        QCOMPARE(placed.top(), (600 - 24 - panel.height()) / 2);
        QVERIFY(l.layer->mask().contains(placed.center()));
        // A point near the bottom left corner is outside the mask, so the mouse there reaches the
        // widgets under the layer.
        QVERIFY(!l.layer->mask().contains(QPoint(5, 595)));
        // Each opening builds the panel afresh.
        QPointer<TranscriptionPanel> first = l.layer->panel();
        l.setShown(false);
        QTRY_VERIFY(!first);
        l.setShown(true);
        QVERIFY(l.layer->panel());
    }

    // The open panel takes the keys; Escape puts it away as its minimise button does.
    void escapeClosesThePanel()
    {
        Layered l;
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // window has to be active before the focus can be checked.
        QApplication::setActiveWindow(&l.window);
        QVERIFY(QTest::qWaitForWindowActive(&l.window));
        l.setShown(true);
        QVERIFY(l.layer->card());
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused && l.layer->card()->isAncestorOf(focused));
        QTest::keyClick(focused, Qt::Key_Escape);
        // The open state changes with the key press itself, while the panel may take a few turns
        // of the event loop to go.
        QVERIFY(!l.shown);
        QTRY_VERIFY(!l.layer->panel());
    }

    void theIndicatorShowsARecordingWhileThePanelIsHidden()
    {
        Layered l;
        l.setShown(true);
        click(l.window, u"transcription.start.record"_s);
        QTRY_COMPARE(l.f.transcriber->state(), MeetingTranscriber::State::Recording);
        QVERIFY(!l.indicatorShown());
        click(l.window, u"transcription.minimize"_s);
        settle();
        QVERIFY(!l.shown);
        QVERIFY(l.indicatorShown());
        QCOMPARE(l.layer->indicator().stateText(), u"Recording"_s);
        QCOMPARE(l.layer->indicator().toolTip(), u"Open meeting recording"_s);
        const QRect indicator(l.layer->indicator().mapTo(l.layer, QPoint(0, 0)), l.layer->indicator().size());
        QVERIFY(l.layer->mask().contains(indicator.center()));
        // For a window 900 wide, the right edge must lie above 860 and at most at 898.
        QVERIFY(indicator.right() <= l.window.width() - 18 + 16 && indicator.right() > l.window.width() - 40);

        l.layer->indicator().click();
        settle();
        QVERIFY(l.shown);
        QVERIFY(!l.indicatorShown());
        QCOMPARE(l.layer->panel()->shownView(), View::Recording);

        // Hidden again, the indicator leaves once the recording stops.
        click(l.window, u"transcription.minimize"_s);
        settle();
        QVERIFY(l.indicatorShown());
        // Stopped through the transcriber, not through the panel, so the layer has to notice the
        // change by itself while the panel is hidden.
        waitForTask(l.f.transcriber->stopMeetingRecording());
        settle();
        QVERIFY(!l.indicatorShown());
    }

    // With motion: the card fades in and out scaling about its centre, the indicator comes
    // down from the top edge and goes back up, and whatever goes takes no more clicks.
    void theCardAndTheIndicatorComeAndGo()
    {
        Layered l;
        l.motion.setReduceMotion(false);
        // The state is set directly because setShown() runs the event loop and waits, and the card
        // could be past the start of its fade by then.
        l.shown = true;
        l.layer->refresh();
        QPointer<QWidget> card = l.layer->card();
        QVERIFY(card && card->isVisible() && card->graphicsEffect());
        QVERIFY(l.layer->cardPresence() < 1);
        // In place it is drawn as it is.
        QTRY_VERIFY(!card->graphicsEffect());
        QCOMPARE(l.layer->cardPresence(), 1.0);
        QTRY_VERIFY(!l.f.transcriber->isCheckingRecovery());
        settle();
        click(l.window, u"transcription.start.record"_s);
        QTRY_COMPARE(l.f.transcriber->state(), MeetingTranscriber::State::Recording);

        click(l.window, u"transcription.minimize"_s);
        // The panel is given up at once, although the card that held it is still being drawn. From
        // here on the card is reached as leavingCard().
        QVERIFY(!l.layer->panel());
        QCOMPARE(l.layer->leavingCard(), card.data());
        QVERIFY(card->isVisible() && card->testAttribute(Qt::WA_TransparentForMouseEvents));
        // The mask also cuts what is painted, so a fading card has to stay inside it even though
        // it no longer takes the mouse.
        QVERIFY(l.layer->mask().contains(card->geometry().center()));
        RecordingIndicator &indicator = l.layer->indicator();
        QVERIFY(l.indicatorShown());
        QVERIFY(indicator.presence() < 1);
        QTRY_VERIFY(!card);
        QTRY_COMPARE(indicator.presence(), 1.0);
        // The resting height is kept for comparison: y grows downwards, so a smaller value later
        // means that the indicator is moving up and out.
        const int resting = indicator.y();
        QVERIFY(l.layer->mask().contains(indicator.geometry().center()));

        // Back to the panel: the indicator goes up and out, taking no clicks meanwhile.
        indicator.click();
        QVERIFY(l.shown);
        QVERIFY(l.layer->panel());
        QVERIFY(l.indicatorShown() && indicator.isLeaving());
        QTRY_VERIFY(indicator.y() < resting);
        QVERIFY(indicator.testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(!l.indicatorShown());

        // Hidden and opened again before the card has gone: the fresh card takes its place.
        l.shown = false;
        // refresh() is called without running the event loop, so the card is still on its way out
        // when the panel is opened again.
        l.layer->refresh();
        QPointer<QWidget> leaving = l.layer->leavingCard();
        QVERIFY(leaving);
        l.shown = true;
        l.layer->refresh();
        // The old card is hidden at once, so that two cards are never seen together, and destroyed
        // a little later.
        QVERIFY(leaving->isHidden());
        QTRY_VERIFY(!leaving);
        QVERIFY(l.layer->card() && l.layer->panel());
        QCOMPARE(l.layer->panel()->shownView(), View::Recording);
        QTRY_COMPARE(l.layer->cardPresence(), 1.0);
        QTRY_VERIFY(!l.indicatorShown());
        waitForTask(l.f.transcriber->stopMeetingRecording());
    }

    // With motion: pills come in and ease into their hovered look, a finished pill's check
    // grows in, and a removed pill goes out in its place while the pill under it waits.
    void pillsComeInAndGoOutInTheirPlace()
    {
        MLJobQueue jobs(600ms);
        Layered l({900, 600}, &jobs);
        l.motion.setReduceMotion(false);
        Gate first;
        Gate second;
        // Each job waits at its own gate, so the test decides when it ends and can look at the
        // pills in between.
        auto earlier = jobs.run(u"Note summary"_s, MLJobQueue::Kind::Processing, [&first](JobScope) -> QCoro::Task<int> {
            co_await qCoro(&first, &Gate::opened);
            co_return 1;
        });
        auto later = jobs.run(u"Meeting transcription"_s, MLJobQueue::Kind::Transcription,
                              [&second](JobScope) -> QCoro::Task<int> {
                                  co_await qCoro(&second, &Gate::opened);
                                  co_return 2;
                              });
        settle();
        QList<MLJobPill *> pills = l.layer->pills().pills();
        QCOMPARE(pills.size(), 2);
        QVERIFY(pills[0]->presence() < 1 && !pills[0]->isLeaving());
        QTRY_COMPARE(pills[1]->presence(), 1.0);
        const QPointer<MLJobPill> top = pills[0];
        const QPointer<MLJobPill> under = pills[1];
        const int underTop = under->y();
        // Under the pointer a pill eases into its hovered look and back out of it.
        QEnterEvent entered(QPointF(20, 20), QPointF(20, 20), QPointF(20, 20));
        QCoreApplication::sendEvent(under, &entered);
        QVERIFY(under->isHovered() && under->hoverProgress() < 1);
        QTRY_COMPARE(under->hoverProgress(), 1.0);
        QEvent left(QEvent::Leave);
        QCoreApplication::sendEvent(under, &left);
        QVERIFY(!under->isHovered());
        QTRY_COMPARE(under->hoverProgress(), 0.0);

        first.open();
        QTRY_COMPARE(top->job().state, MLJobQueue::JobState::Finished);
        QVERIFY(top->checkPresence() < 1);
        QTRY_COMPARE(top->checkPresence(), 1.0);
        // Removed from the queue, it goes out where it was.
        QTRY_VERIFY(top && top->isLeaving());
        // pills() lists the pills of jobs still in the queue, while drawnPills() also holds the
        // one going out, at its old place in the order.
        QCOMPARE(l.layer->pills().pills(), QList<MLJobPill *>{under.data()});
        QCOMPARE(l.layer->pills().drawnPills(), (QList<MLJobPill *>{top.data(), under.data()}));
        QCOMPARE(under->y(), underTop);
        QVERIFY(l.layer->mask().contains(QRect(top->mapTo(l.layer, QPoint(0, 0)), top->size()).center()));
        QTRY_VERIFY(!top);
        // The lower pill moves up only after the one above it has been destroyed. Until then it
        // keeps the position noted at the start.
        QVERIFY(under->y() < underTop);
        QCOMPARE(l.layer->pills().drawnPills(), QList<MLJobPill *>{under.data()});
        second.open();
        QTRY_VERIFY(l.layer->pills().drawnPills().isEmpty());
        // Both tasks are awaited before the test returns, because the coroutines refer to gates
        // that are destroyed at its end.
        waitForTask(earlier);
        waitForTask(later);
    }

    void theElapsedTimeNeverWrapsIntoHours_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("start") << 0.0 << u"00:00"_s;
        // Parts of a second are dropped, not rounded, so 59.99 does not become a minute. Minutes
        // simply go on counting, so 7200 s reads 120:00, and a negative time is shown as zero.
        QTest::newRow("under a minute") << 59.99 << u"00:59"_s;
        QTest::newRow("two hours") << 7200.0 << u"120:00"_s;
        QTest::newRow("negative") << -3.0 << u"00:00"_s;
    }
    void theElapsedTimeNeverWrapsIntoHours()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(RecordingIndicator::elapsedText(seconds), text);
    }

    void aPillAtItsOwnSizeShowsItsWholeTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<MLJobQueue::JobState>("state");
        // Five titles in three states make 15 rows. The state is varied with the title because a
        // pill has to find room for the whole title in each of them.
        for (const QString &title : {u"Meeting transcription"_s, u"Recording recovery"_s, u"AI processing"_s,
                                     u"Транскрипция встречи"_s, u"Восстановление записи"_s}) {
            QTest::addRow("%s, running", qPrintable(title)) << title << MLJobQueue::JobState::Running;
            QTest::addRow("%s, queued", qPrintable(title)) << title << MLJobQueue::JobState::Queued;
            QTest::addRow("%s, finished", qPrintable(title)) << title << MLJobQueue::JobState::Finished;
        }
    }

    void aPillAtItsOwnSizeShowsItsWholeTitle()
    {
        // A width made from a rounded-down advance elides the last letter of a title that fits.
        QFETCH(QString, title);
        QFETCH(MLJobQueue::JobState, state);
        Motion motion;
        QWidget host;
        MLJobPill pill({QUuid::createUuid(), title, MLJobQueue::Kind::Transcription, state}, {}, motion, &host);
        pill.resize(pill.sizeHint());
        QCOMPARE(pill.shownTitle(), title);
    }

    void aTitleWiderThanTheWidestPillIsElided()
    {
        Motion motion;
        QWidget host;
        // The title is 22 characters repeated 8 times, 176 in all, which is more than the widest
        // pill can hold.
        const QString title = u"Meeting transcription "_s.repeated(8);
        MLJobPill pill({QUuid::createUuid(), title, MLJobQueue::Kind::Transcription, MLJobQueue::JobState::Running}, {},
                       motion, &host);
        pill.resize(pill.sizeHint());
        QVERIFY(pill.shownTitle().endsWith(u"…"_s));
        QVERIFY(pill.shownTitle().size() < title.size());
    }

    void onePillPerJobAndOnlyTranscriptionsOpenThePanel()
    {
        MLJobQueue jobs(100ms);
        Layered l({900, 600}, &jobs);
        Gate first;
        Gate second;
        auto transcription = jobs.run(u"Meeting transcription"_s, MLJobQueue::Kind::Transcription,
                                      [&first](JobScope) -> QCoro::Task<int> {
                                          co_await qCoro(&first, &Gate::opened);
                                          co_return 1;
                                      });
        auto summary = jobs.run(u"AI processing"_s, MLJobQueue::Kind::Processing, [&second](JobScope) -> QCoro::Task<int> {
            co_await qCoro(&second, &Gate::opened);
            co_return 2;
        });
        settle();
        QList<MLJobPill *> pills = l.layer->pills().pills();
        QCOMPARE(pills.size(), 2);
        // The queue runs one of these jobs at a time: the second stays Queued until the gate of
        // the first is opened.
        QCOMPARE(pills[0]->job().state, MLJobQueue::JobState::Running);
        QCOMPARE(pills[1]->job().state, MLJobQueue::JobState::Queued);
        // A coarse lower limit that compares pixels with characters: a title of 13 characters
        // needs a hint wider than 13.
        QVERIFY(pills[1]->sizeHint().width() > pills[1]->job().title.size());
        QVERIFY(l.layer->isVisible());

        // The processing pill has to be clicked first, while the panel is closed. After the
        // transcription pill has opened it, a click without effect could no longer be told from
        // one that opens the panel.
        pills[1]->click();
        QVERIFY(!l.shown);
        pills[0]->click();
        QVERIFY(l.shown);

        first.open();
        QTRY_COMPARE(l.layer->pills().pills().size(), 1);
        QCOMPARE(l.layer->pills().pills().first()->job().state, MLJobQueue::JobState::Running);
        second.open();
        // A finished job keeps its pill for a while, so the Finished state can be seen before the
        // list becomes empty.
        QTRY_COMPARE(l.layer->pills().pills().first()->job().state, MLJobQueue::JobState::Finished);
        QTRY_VERIFY(l.layer->pills().pills().isEmpty());
    }

    void screens_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Scheme>("scheme");
        for (const QString &state :
             {u"start"_s, u"declined"_s, u"recording"_s, u"indicator"_s, u"transcript"_s, u"recovery"_s}) {
            // Six states, two sizes and two schemes make 24 rows, with names such as "start 900
            // light".
            for (const QSize &size : {QSize(900, 600), QSize(1180, 770)}) {
                const QString name = u"%1 %2"_s.arg(state).arg(size.width());
                QTest::newRow(qPrintable(name + u" light"_s)) << state << size << Scheme::Light;
                QTest::newRow(qPrintable(name + u" dark"_s)) << state << size << Scheme::Dark;
            }
        }
    }
    void screens()
    {
        QFETCH(QString, state);
        QFETCH(QSize, size);
        QFETCH(Scheme, scheme);
        // The scheme is set before any widget is built, and put back to Light at the end so that
        // it does not carry over into the next row.
        applyScheme(scheme);
        MLJobQueue jobs(100ms);
        // The recovery card offers an interrupted recording of an earlier run.
        auto l = std::make_unique<Layered>(size, &jobs, [&state](MeetingFixture &f) {
            if (state != u"recovery"_s)
                return;
            // The recording has 16000 * 150 = 2,400,000 samples, which is 150 seconds at 16000
            // samples a second.
            interruptedSession(f.audio, AudioSessionKind::Meeting, QList<float>(16000 * 150, 0.1f),
                               u"Design review with the platform team"_s);
            f.audio.reopen();
            f.make();
        });
        MeetingTranscriber &t = *l->f.transcriber;
        Gate gate;
        std::optional<QCoro::Task<int>> job;
        if (state == u"recording"_s || state == u"indicator"_s) {
            l->setShown(true);
            // The two recording states differ here too: system audio is included for the open
            // panel and left out for the indicator.
            t.setIncludeSystemAudio(state == u"recording"_s);
            waitForTask(t.startMeetingRecording(u"Weekly sync"_s));
            QCOMPARE(t.state(), MeetingTranscriber::State::Recording);
            if (state == u"indicator"_s) {
                job.emplace(jobs.run(u"Note summary"_s, MLJobQueue::Kind::Processing,
                                     [&gate](JobScope) -> QCoro::Task<int> {
                                         co_await qCoro(&gate, &Gate::opened);
                                         co_return 0;
                                     }));
                // With the panel closed, the picture holds the indicator together with the pill of
                // the job that waits at the gate.
                l->setShown(false);
            }
        } else if (state == u"transcript"_s) {
            QVERIFY(l->f.recordAndStop());
            // The speaker is renamed before the panel opens, so the panel is built with the new
            // name. first() needs at least one speaker label, which the recording just made has to
            // supply.
            t.transcript().renameSpeaker(TranscriptionPanelRules::speakerLabels(t.transcript().segments()).first(),
                                         u"Anna Berg"_s);
            l->setShown(true);
        } else {
            // Set before the panel opens, since the panel is made at opening and asks the script
            // about the microphone. The start and recovery states leave it false.
            l->script.microphoneDeclined = state == u"declined"_s;
            l->setShown(true);
        }
        settle();
        if (state == u"recovery"_s)
            QCOMPARE(l->layer->panel()->shownView(), View::Recovery);
        if (state == u"transcript"_s)
            QCOMPARE(l->layer->panel()->shownView(), View::Transcript);
        // Every text of the panel fits its width.
        if (TranscriptionPanel *panel = l->layer->panel()) {
            // The search also finds labels of pages that are not on show, so hidden ones are
            // skipped. Labels that wrap are left out because they can grow in height; any other
            // label narrower than its minimum hint would have its text cut off.
            for (QLabel *label : panel->findChildren<QLabel *>()) {
                if (label->isVisibleTo(panel) && !label->wordWrap())
                    QVERIFY2(label->width() >= label->minimumSizeHint().width() || label->text().isEmpty(),
                             qPrintable(label->text()));
            }
        }
        const QString path = saveScreen(l->window, u"meetings-%1-%2"_s.arg(state).arg(size.width()), scheme);
        QVERIFY(QFile::exists(path));
        // The gate is opened in each state, though only the indicator state has a job waiting
        // there. A recording still running is stopped as well, before the fixture is destroyed.
        gate.open();
        if (t.state() == MeetingTranscriber::State::Recording)
            waitForTask(t.stopMeetingRecording());
        applyScheme(Scheme::Light);
    }
};

TALVOR_TEST_MAIN(TranscriptionLayerTest)
#include "tst_transcriptionlayer.moc"
