#include "tests/capture/rules/CaptureFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

CaptureDraft draft(const QString &title, DraftKind kind, std::optional<Date> start = {}, std::optional<Date> end = {})
{
    CaptureDraft made;
    made.title = title;
    made.kind = kind;
    made.start = start;
    made.end = end;
    return made;
}

} // namespace

class RefinementTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pairing();
    void dayPhrase();
    void timeRangeAndKind();
    void normalization();
    void stepsLeaveOtherLengthsAlone();
};

void RefinementTest::pairing()
{
    const QList<CaptureDraft> two{draft(u"Buy milk"_s, DraftKind::Reminder), draft(u"Call Anna"_s, DraftKind::Event)};
    // "and call" is no dated conjunction: one segment for two drafts.
    QCOMPARE(CaptureParser::sourceSegments(two, u"Buy milk tomorrow and call Anna at 5"), std::nullopt);
    // Pairing follows the titles, not the order.
    QCOMPARE(CaptureParser::sourceSegments({two[1], two[0]}, u"Buy milk tomorrow\nCall Anna at 5"),
             (QStringList{u"Call Anna at 5"_s, u"Buy milk tomorrow"_s}));
    // A tie between the two best segments is no pairing.
    const QList<CaptureDraft> tied{draft(u"Report draft"_s, DraftKind::Reminder), draft(u"Other"_s, DraftKind::Reminder)};
    QCOMPARE(CaptureParser::sourceSegments(tied, u"report today\nreport tomorrow"), std::nullopt);
    // One draft, one segment: no scoring; one draft, two dated segments: none.
    const QList<CaptureDraft> one{draft(u"Anything"_s, DraftKind::Reminder)};
    QCOMPARE(CaptureParser::sourceSegments(one, u"купить хлеб завтра"), QStringList{u"купить хлеб завтра"_s});
    QCOMPARE(CaptureParser::sourceSegments(one, u"хлеб завтра\nмолоко в пятницу"), std::nullopt);
    QCOMPARE(CaptureParser::sourceSegments({}, u"text"), std::nullopt);
}

void RefinementTest::dayPhrase()
{
    const CaptureParser parser;
    // The wrong day becomes the segment's, keeping the time of day and the length.
    const QList<CaptureDraft> moved = parser.applyDayPhrase(
        {draft(u"Встреча"_s, DraftKind::Event, at(2025, 3, 20, 10), at(2025, 3, 20, 11))}, u"Встреча завтра", captureNow());
    QCOMPARE(civil(moved[0].start), u"2025-03-13 10:00"_s);
    QCOMPARE(civil(moved[0].end), u"2025-03-13 11:00"_s);
    // Without a start: the segment's date and time (09:00 of a bare day).
    const QList<CaptureDraft> dated =
        parser.applyDayPhrase({draft(u"Отчёт"_s, DraftKind::Reminder)}, u"отчёт в пятницу", captureNow());
    QCOMPARE(civil(dated[0].start), u"2025-03-14 09:00"_s);
    // No day in the segment: nothing changes.
    const QList<CaptureDraft> kept = parser.applyDayPhrase(
        {draft(u"Отчёт"_s, DraftKind::Event, at(2025, 3, 20, 10))}, u"отчёт", captureNow());
    QCOMPARE(civil(kept[0].start), u"2025-03-20 10:00"_s);
}

void RefinementTest::timeRangeAndKind()
{
    FakeClock clock(captureNow());
    const CaptureParser parser(captureCalendar(), clock);
    QList<CaptureDraft> drafts = parser.applyTimeRange({draft(u"Созвон"_s, DraftKind::Reminder)}, u"созвон с 10 до 11",
                                                       captureNow());
    QCOMPARE(drafts[0].kind, DraftKind::Event);
    QCOMPARE(civil(drafts[0].start), u"2025-03-12 10:00"_s);
    QCOMPARE(civil(drafts[0].end), u"2025-03-12 11:00"_s);
    QCOMPARE(parser.applyKind(drafts, u"созвон с 10 до 11")[0].kind, DraftKind::Event);

    // A reminder cue makes it a reminder again, at the range start, without end.
    const QString cued = u"напомни с 10 до 11 позвонить"_s;
    drafts = parser.applyKind(parser.applyTimeRange({draft(u"Позвонить"_s, DraftKind::Reminder)}, cued, captureNow()), cued);
    QCOMPARE(drafts[0].kind, DraftKind::Reminder);
    QCOMPARE(civil(drafts[0].start), u"2025-03-12 10:00"_s);
    QCOMPARE(drafts[0].end, std::nullopt);

    // A model's event whose segment holds a cue word becomes a reminder; no cue, no range: kept.
    const CaptureDraft event = draft(u"Buy"_s, DraftKind::Event, at(2025, 3, 13, 9), at(2025, 3, 13, 10));
    QCOMPARE(parser.applyKind({event}, u"buy flowers tomorrow")[0].kind, DraftKind::Reminder);
    QCOMPARE(parser.applyKind({event}, u"flowers tomorrow")[0], event);
}

void RefinementTest::normalization()
{
    const QList<CaptureDraft> normalized = CaptureParser::normalizeDrafts({
        draft(u"a"_s, DraftKind::Event, at(2025, 3, 12, 10), at(2025, 3, 12, 9)),
        draft(u"b"_s, DraftKind::Event, at(2025, 3, 12, 10)),
        draft(u"c"_s, DraftKind::Reminder, at(2025, 3, 12, 10), at(2025, 3, 12, 11)),
        draft(u"d"_s, DraftKind::Event, std::nullopt, at(2025, 3, 12, 11)),
    });
    QCOMPARE(civil(normalized[0].end), u"2025-03-12 11:00"_s);
    QCOMPARE(civil(normalized[1].end), u"2025-03-12 11:00"_s);
    QCOMPARE(normalized[2].end, std::nullopt);
    QCOMPARE(civil(normalized[3].end), u"2025-03-12 11:00"_s);
    QCOMPARE(normalized[3].start, std::nullopt);
}

void RefinementTest::stepsLeaveOtherLengthsAlone()
{
    const CaptureParser parser;
    const QList<CaptureDraft> two{draft(u"a"_s, DraftKind::Reminder), draft(u"b"_s, DraftKind::Reminder)};
    QCOMPARE(parser.applyDayPhrase(two, u"завтра", captureNow()), two);
    QCOMPARE(parser.applyTimeRange(two, u"с 10 до 11", captureNow()), two);
    QCOMPARE(parser.applyKind(two, u"напомни"), two);
}

TALVOR_TEST_MAIN(RefinementTest)
#include "tst_refinement.moc"
