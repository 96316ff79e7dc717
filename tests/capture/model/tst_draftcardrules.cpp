/*
 * Tests the rules for editing a draft on its card: changing the kind, times, due date and repeat,
 * choosing a calendar and colour, and deciding whether the draft can be added. DraftCardRules gets
 * a function that lists the calendars for a kind, and a clock. Its setters change the draft passed
 * to them, so each test edits a draft and compares its fields. The rules and the clock are members
 * shared by the test methods, so a test that moves the clock has to put it back.
 */
#include "capture/model/DraftCardRules.h"

#include "platform/eventstore/CalendarQColor.h"
#include "tests/support/FakeClock.h"
#include "tests/support/TestMain.h"

#include <QtTest>

using namespace talvor;
using Recurrence = CaptureDraft::Recurrence;

namespace {

// Leaving out the colour passes an invalid QColor, which gives a calendar with no colour of its
// own.
StoreCalendar calendar(const QString &identifier, QColor color = {})
{
    StoreCalendar made;
    made.identifier = identifier;
    made.title = identifier;
    made.color = calendarColor(color);
    return made;
}

// Lists "home" and "work"; calendars "personal" and "work".
QList<StoreCalendar> offered(DraftKind kind)
{
    // "work" is offered for both kinds on purpose: it is the one choice that can survive a change
    // of kind.
    if (kind == DraftKind::Reminder)
        return {calendar(QStringLiteral("home")), calendar(QStringLiteral("work"))};
    // The brightest channel of this colour is 60 of 255, a value of about 0.24, well below the
    // 0.71 the accent test asks for. "work" has no colour, for the fallback case.
    return {calendar(QStringLiteral("personal"), QColor(20, 20, 60)), calendar(QStringLiteral("work"))};
}

// 2026-03-02 12:07:29 UTC.
constexpr double noonish = 794146049;

} // namespace

class DraftCardRulesTest : public QObject {
    Q_OBJECT

    test::FakeClock m_clock{Date(noonish)};
    // Must stay declared after m_clock, since members are initialised in that order. The rules
    // follow later changes to that clock, as dueSwitch relies on.
    DraftCardRules m_rules{offered, m_clock};

private Q_SLOTS:
    void kindChangeKeepsOnlyACalendarTheNewKindOffers_data()
    {
        QTest::addColumn<std::optional<QString>>("before");
        QTest::addColumn<std::optional<QString>>("after");
        QTest::newRow("offered by both") << std::optional(QStringLiteral("work")) << std::optional(QStringLiteral("work"));
        // "home" exists for reminders only, so the change to an event replaces it with the first
        // event calendar; a draft without a choice gets the same one.
        QTest::newRow("a list only") << std::optional(QStringLiteral("home")) << std::optional(QStringLiteral("personal"));
        QTest::newRow("none") << std::optional<QString>() << std::optional(QStringLiteral("personal"));
    }

    void kindChangeKeepsOnlyACalendarTheNewKindOffers()
    {
        QFETCH(std::optional<QString>, before);
        QFETCH(std::optional<QString>, after);
        CaptureDraft draft;
        draft.calendarID = before;
        draft.start = Date(1000);
        m_rules.setKind(draft, DraftKind::Event);
        QCOMPARE(draft.calendarID, after);
        // Changing the kind leaves the start alone.
        QCOMPARE(draft.start, std::optional(Date(1000)));

        // With nothing offered the choice is cleared.
        DraftCardRules none([](DraftKind) { return QList<StoreCalendar>(); }, m_clock);
        none.setKind(draft, DraftKind::Reminder);
        QCOMPARE(draft.calendarID, std::nullopt);
    }

    void effectiveCalendarFallsBackToTheFirstOffered()
    {
        CaptureDraft draft;
        draft.kind = DraftKind::Event;
        draft.calendarID = QStringLiteral("gone");
        // The identifier "gone" is not offered, so the first event calendar stands in. The
        // dereference relies on at least one calendar being offered.
        QCOMPARE(m_rules.effectiveCalendar(draft)->identifier, QStringLiteral("personal"));
        // Too dark a colour is brightened; a calendar without one takes the system accent.
        QVERIFY(m_rules.accentColor(draft, Qt::red).valueF() >= 0.71);
        draft.calendarID = QStringLiteral("work");
        QCOMPARE(m_rules.accentColor(draft, Qt::red), QColor(Qt::red));
    }

    void newStartKeepsTheEventsLength()
    {
        CaptureDraft draft;
        draft.kind = DraftKind::Event;
        draft.start = Date(10000);
        draft.end = Date(10000 + 5400);
        // The length of 5400 seconds is taken from the old start and end before the start moves,
        // so the end becomes 55400.
        m_rules.setEventStart(draft, Date(50000));
        QCOMPARE(draft.end, std::optional(Date(50000 + 5400)));

        // Without a length (or with none left) the event lasts an hour.
        CaptureDraft bare;
        bare.kind = DraftKind::Event;
        m_rules.setEventStart(bare, Date(50000));
        QCOMPARE(bare.end, std::optional(Date(50000 + 3600)));
        // With neither start nor end, the end shown is an hour after the clock's current time,
        // 13:07:29, without rounding to a quarter hour.
        QCOMPARE(m_rules.shownEventEnd(CaptureDraft()), Date(noonish + 3600));
    }

    void endBeforeTheStartIsRefused()
    {
        CaptureDraft draft;
        draft.kind = DraftKind::Event;
        draft.start = Date(50000);
        draft.end = Date(53600);
        // One second before the start is already refused, and a refusal leaves the old end in
        // place.
        QVERIFY(!m_rules.setEventEnd(draft, Date(49999)));
        QCOMPARE(draft.end, std::optional(Date(53600)));
        QVERIFY(m_rules.setEventEnd(draft, Date(50900)));
        QCOMPARE(draft.end, std::optional(Date(50900)));
    }

    void dueSwitch_data()
    {
        QTest::addColumn<double>("now");
        QTest::addColumn<double>("due");
        // 12:07:29 is 449 seconds past noon, less than half a quarter hour, so the due time
        // becomes 12:00.
        QTest::newRow("12:07:29 rounds down") << noonish << noonish - 449;
        // 450 seconds is exactly half and goes up, to 12:15.
        QTest::newRow("12:07:30 rounds up") << noonish + 1 << noonish + 451;
    }

    void dueSwitch()
    {
        QFETCH(double, now);
        QFETCH(double, due);
        // m_rules reads this same clock, so the new time takes effect without building other
        // rules.
        m_clock.set(Date(now));
        CaptureDraft draft;
        m_rules.setDue(draft, true);
        QCOMPARE(draft.start, std::optional(Date(due)));
        // On again keeps the date.
        m_rules.setDue(draft, true);
        QCOMPARE(draft.start, std::optional(Date(due)));
        // Off drops the date and the repeat rule that needed it.
        draft.recurrence = Recurrence::weekly();
        m_rules.setDue(draft, false);
        QCOMPARE(draft.start, std::nullopt);
        QCOMPARE(draft.recurrence, Recurrence::none());
        // A reminder draft with no due date offers no repeat choice.
        QVERIFY(!DraftCardRules::showsRepeat(draft));
        // Qt Test runs the methods on one object, and newStartKeepsTheEventsLength counts on this
        // time.
        m_clock.set(Date(noonish));
    }

    void repeatChoicesHoldTheDraftsOwnRule()
    {
        CaptureDraft draft;
        draft.recurrence = Recurrence::weekly();
        // The weekly rule is already a standard choice, so it is not listed twice and four entries
        // remain.
        QCOMPARE(DraftCardRules::repeatChoices(draft),
                 (QList<Recurrence>{Recurrence::none(), Recurrence::daily(), Recurrence::weekly(), Recurrence::monthly()}));
        draft.recurrence = Recurrence::everyNDays(3);
        // A rule outside the standard ones is added as a fifth entry, between daily and weekly, so
        // the current setting can be shown.
        QCOMPARE(DraftCardRules::repeatChoices(draft),
                 (QList<Recurrence>{Recurrence::none(), Recurrence::daily(), Recurrence::everyNDays(3),
                                    Recurrence::weekly(), Recurrence::monthly()}));
    }

    void addNeedsATitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("addable");
        QTest::newRow("words") << QStringLiteral("  buy milk ") << true;
        // A title made up of white space counts as empty, whereas spaces around words do no harm.
        QTest::newRow("spaces and tabs") << QStringLiteral(" \t ") << false;
        QTest::newRow("line breaks") << QStringLiteral("\n\n") << false;
    }

    void addNeedsATitle()
    {
        QFETCH(QString, title);
        QFETCH(bool, addable);
        CaptureDraft draft;
        draft.title = title;
        QCOMPARE(DraftCardRules::canAdd(draft), addable);
    }
};

TALVOR_TEST_MAIN(DraftCardRulesTest)
#include "tst_draftcardrules.moc"
