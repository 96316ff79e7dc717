/*
 * Tests which list or calendar a draft ends up in, when a toast mentions a hidden list, and what
 * diagnostics a save or an absent model leaves behind. HandOffProgram plays the surrounding
 * program: its callbacks read the fields at the moment they are called and toasts land back in it,
 * so a test fills fields, calls the hand-off and compares. The diagnostics tests put a
 * DiagnosticsCenter behind it and read what RecordedEvents collected. Events arrive through the
 * event loop, so these tests run it before they look.
 */
#include "capture/model/CaptureHandoff.h"

#include "tests/diagnostics/CenterFixture.h"
#include "tests/support/TestMain.h"

#include <QtTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The title is the identifier in capitals, "a" giving "A", so a toast that shows the title can be
// told from one that shows the identifier.
StoreCalendar list(const QString &identifier)
{
    StoreCalendar made;
    made.identifier = identifier;
    made.title = identifier.toUpper();
    return made;
}

// The callbacks made here capture `this`, so a program has to stay in place and outlive the
// hand-off built from it.
struct HandOffProgram {
    QList<StoreCalendar> lists;
    QSet<QString> hidden;
    std::optional<QString> defaultCalendar;
    QStringList toasts;
    DiagnosticsCenter *diagnostics = nullptr;

    // Lists, hidden set and default calendar are looked up later through the callbacks, but
    // `diagnostics` is handed over as it stands now. A test that wants events must set that
    // pointer before calling this.
    CaptureHandoff handoff()
    {
        return CaptureHandoff({
            [this] { return lists; },
            [this] { return defaultCalendar; },
            [this] { return hidden; },
            [this](QString identifier) -> std::optional<QString> {
                for (const StoreCalendar &l : std::as_const(lists)) {
                    if (l.identifier == identifier)
                        return l.title;
                }
                // An identifier without a list has no title; the toast test for "gone" ends up
                // here.
                return std::nullopt;
            },
            [this](QString message) { toasts.append(message); },
            diagnostics,
        });
    }
};

// Without a target the draft's calendarID stays empty, which is the case where resolveTarget has
// to choose.
CaptureDraft handOffDraft(DraftKind kind, std::optional<QString> target = std::nullopt)
{
    CaptureDraft made;
    made.kind = kind;
    made.calendarID = std::move(target);
    return made;
}

} // namespace

class CaptureHandoffTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void remindersGoToTheFirstListNotHidden_data()
    {
        QTest::addColumn<QStringList>("lists");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<std::optional<QString>>("target");
        // "a" comes first but is hidden, so the choice moves on to "b".
        QTest::newRow("second shown") << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"a"_s, u"c"_s}
                                      << std::optional(u"b"_s);
        // When hiding leaves no candidate, the first list is taken although it is hidden: a
        // reminder still gets a target.
        QTest::newRow("all hidden") << QStringList{u"a"_s, u"c"_s} << QStringList{u"a"_s, u"c"_s} << std::optional(u"a"_s);
        QTest::newRow("no list") << QStringList{} << QStringList{} << std::optional<QString>();
    }

    void remindersGoToTheFirstListNotHidden()
    {
        QFETCH(QStringList, lists);
        QFETCH(QStringList, hidden);
        QFETCH(std::optional<QString>, target);
        HandOffProgram p;
        for (const QString &identifier : lists)
            p.lists.append(list(identifier));
        p.hidden = QSet<QString>(hidden.cbegin(), hidden.cend());
        // "events" is not among the lists, so a reminder that wrongly took the default calendar
        // would show up in the comparison below.
        p.defaultCalendar = u"events"_s;
        const CaptureHandoff handoff = p.handoff();
        QCOMPARE(handoff.resolveTarget(handOffDraft(DraftKind::Reminder)).calendarID, target);
        // Events take the default calendar, hidden or not; a named target stays.
        QCOMPARE(handoff.resolveTarget(handOffDraft(DraftKind::Event)).calendarID, std::optional(u"events"_s));
        // "c" is hidden in the first two rows and not a list at all in the third, yet a target
        // named by the draft is kept unchecked.
        QCOMPARE(handoff.resolveTarget(handOffDraft(DraftKind::Reminder, u"c"_s)).calendarID, std::optional(u"c"_s));
    }

    void hiddenListToastNamesTheList()
    {
        HandOffProgram p;
        p.lists = {list(u"a"_s), list(u"b"_s)};
        // "gone" is hidden but has no entry in `lists`, as when a list was deleted after being
        // hidden.
        p.hidden = {u"a"_s, u"gone"_s};
        const CaptureHandoff handoff = p.handoff();
        // Neither a visible list nor a draft without a target may raise a toast.
        handoff.toastIfCreatedInHiddenList(handOffDraft(DraftKind::Reminder, u"b"_s));
        handoff.toastIfCreatedInHiddenList(handOffDraft(DraftKind::Reminder));
        QVERIFY(p.toasts.isEmpty());
        handoff.toastIfCreatedInHiddenList(handOffDraft(DraftKind::Reminder, u"a"_s));
        // Being in the hidden set is enough for a toast; the failed title lookup merely leaves the
        // name between the quotes empty.
        handoff.toastIfCreatedInHiddenList(handOffDraft(DraftKind::Reminder, u"gone"_s));
        QCOMPARE(p.toasts, (QStringList{u"Created in hidden list “A”"_s, u"Created in hidden list “”"_s}));
    }

    void saveAttemptsAreRecordedUnderTheirConsent()
    {
        // Locals are destroyed in reverse order, so the recorder goes before the center it listens
        // to, and the center before its world.
        CenterWorld world;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        RecordedEvents recorded(*center);
        HandOffProgram p;
        p.diagnostics = center.get();
        const CaptureHandoff handoff = p.handoff();
        // Off: nothing is built.
        handoff.recordCaptureEvent(DraftKind::Reminder, true);
        // Gives a queued event the chance to arrive; without this the list would be empty whatever
        // the consent.
        QCoreApplication::processEvents();
        QVERIFY(recorded.events.isEmpty());

        center->setConsent(true);
        handoff.recordCaptureEvent(DraftKind::Reminder, false);
        handoff.recordCaptureEvent(DraftKind::Event, true);
        // Delivery is queued, so this waits with the event loop running. It must come before the
        // at() calls, which need both entries to exist.
        QTRY_COMPARE(recorded.events.size(), 2);
        // Events keep the order of the calls, so index 0 is the failed reminder. The reference
        // points into the list and is good until the list changes.
        const DiagnosticEvent &failed = recorded.events.at(0);
        QCOMPARE(failed.name, DiagnosticEventName::OperationResult);
        QCOMPARE(failed.feature, std::optional(DiagnosticFeature::Reminders));
        QCOMPARE(failed.operation, std::optional(DiagnosticOperation::LocalStoreWrite));
        QCOMPARE(failed.outcome, std::optional(DiagnosticOutcome::Failure));
        // A failed save is known only as a yes or no, so it carries a general category and no
        // error code.
        QCOMPARE(failed.errorCategory, std::optional(DiagnosticErrorCategory::Unexpected));
        QCOMPARE(failed.errorCode, std::nullopt);
        QCOMPARE(failed.deviceRegion, u"ZZ"_s);
        const DiagnosticEvent &saved = recorded.events.at(1);
        QCOMPARE(saved.feature, std::optional(DiagnosticFeature::Calendar));
        QCOMPARE(saved.outcome, std::optional(DiagnosticOutcome::Success));
        QCOMPARE(saved.errorCategory, std::nullopt);
        // Model and duration fields stay unset rather than holding defaults, so a plain save
        // cannot be mistaken for a model event.
        QCOMPARE(saved.modelID, std::nullopt);
        QCOMPARE(saved.modelVersion, std::nullopt);
        QCOMPARE(saved.modelInstalled, std::nullopt);
        QCOMPARE(saved.durationBucket, std::nullopt);
        QCOMPARE(saved.sessionID, center->sessionID());

        // Consent withdrawn before the queued hand-over runs: dropped.
        handoff.recordCaptureEvent(DraftKind::Event, true);
        center->setConsent(false);
        // Runs whatever was queued while consent was still on; a third entry would mean that
        // consent is checked at the call alone.
        QCoreApplication::processEvents();
        QCOMPARE(recorded.events.size(), 2);
    }

    // The engine decides the feature: the speech engine counts as Dictation, the language engine
    // as LocalAi. The version is passed on as given, also when there is none.
    void aMissingModelIsRecordedForItsFeature_data()
    {
        QTest::addColumn<DiagnosticEngine>("engine");
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<DiagnosticFeature>("feature");
        QTest::newRow("speech model") << DiagnosticEngine::WhisperLargeV3Turbo << std::optional(u"3.1"_s)
                                      << DiagnosticFeature::Dictation;
        QTest::newRow("language model, not in the catalogue")
            << DiagnosticEngine::GemmaModel << std::optional<QString>() << DiagnosticFeature::LocalAi;
    }

    void aMissingModelIsRecordedForItsFeature()
    {
        QFETCH(DiagnosticEngine, engine);
        QFETCH(std::optional<QString>, version);
        QFETCH(DiagnosticFeature, feature);
        CenterWorld world;
        std::unique_ptr<DiagnosticsCenter> center = world.make();
        RecordedEvents recorded(*center);
        HandOffProgram p;
        p.diagnostics = center.get();
        const CaptureHandoff handoff = p.handoff();
        handoff.recordModelRequired(engine, version);
        // The same call is made twice, first without consent, so the single event found later must
        // stem from the second call.
        QCoreApplication::processEvents();
        QVERIFY(recorded.events.isEmpty());

        center->setConsent(true);
        handoff.recordModelRequired(engine, version);
        QTRY_COMPARE(recorded.events.size(), 1);
        const DiagnosticEvent &event = recorded.events.first();
        QCOMPARE(event.name, DiagnosticEventName::ModelRequired);
        QCOMPARE(event.feature, std::optional(feature));
        QCOMPARE(event.operation, std::optional(DiagnosticOperation::ModelLoad));
        QCOMPARE(event.outcome, std::optional(DiagnosticOutcome::Failure));
        QCOMPARE(event.errorCode, std::optional(DiagnosticErrorCode::ModelLoadFailure));
        QCOMPARE(event.errorCategory, std::optional(DiagnosticErrorCategory::Unavailable));
        QCOMPARE(event.durationBucket, std::nullopt);
        QCOMPARE(event.modelID, std::optional(engine));
        QCOMPARE(event.modelVersion, version);
        // An explicit false, not an unset value: save events leave this field empty.
        QCOMPARE(event.modelInstalled, std::optional(false));
        QCOMPARE(event.deviceRegion, u"ZZ"_s);
        QCOMPARE(event.diskCategory, DiagnosticDiskCategory::Unknown);
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its generated moc code is included below, after
// the class is complete.
TALVOR_TEST_MAIN(CaptureHandoffTest)
#include "tst_capturehandoff.moc"
