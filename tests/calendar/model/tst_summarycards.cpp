/*
 * Checks the texts and rows that the day and period summary cards show, and the layout that wraps
 * their chips. Each card test takes the real path: planned items go through summarizeDay() or
 * summarizePeriod(), and the summary goes with the interface locale into the card builder. The
 * interface language is shared state that has to be set before a card is built. Expected strings
 * are written out in full, so a changed translation or separator fails here.
 */
#include "calendar/model/SummaryCards.h"
#include "localization/Localization.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;

// QTest columns need a metatype for their type. The macro specializes a Qt template, so it has to
// stand outside any namespace.
Q_DECLARE_METATYPE(talvor::Localization::Language)

namespace {

using Language = Localization::Language;

// Monday 15 December 2025, a day other than "now".
Date cardAt(int hour, int minute = 0)
{
    return local(2025, 12, 15, hour, minute);
}

// Passed as "now" and kept two weeks before the days under test, so that nothing in the cards
// depends on the current time.
const Date cardsElsewhen = local(2025, 12, 1, 12);

DaySummary dayOf(const QList<PlannedItem> &items)
{
    return summarizeDay(items, cardAt(0), CivilCalendar(), cardsElsewhen);
}

// The cards as the quick search panel makes them, in the interface language.
QLocale interfaceLocale()
{
    // Read anew on each call, so a language set during a test applies to the next card built.
    return QLocale(Localization::shared().localeIdentifier());
}

DaySummaryCard dayCard(const DaySummary &summary)
{
    return daySummaryCard(summary, interfaceLocale());
}

PeriodSummaryCard periodCard(const PeriodSummary &summary)
{
    return periodSummaryCard(summary, interfaceLocale());
}

// Flattens a row to one string for comparing, with " !" marking an overlap: "09:05–10:05 Review
// !".
QStringList rowsOf(const QList<SummaryRow> &rows)
{
    QStringList lines;
    for (const SummaryRow &row : rows)
        lines.append(row.label + u' ' + row.title + (row.overlapping ? u" !"_qs : QString()));
    return lines;
}

// Empties the title on the underlying calendar item after the event is made, so a card has to
// supply its own placeholder.
PlannedItem untitled(Date start, Date end)
{
    PlannedItem item = eventItem(u"Untitled event"_qs, start, end);
    item.calendarItem()->setTitle(QString());
    return item;
}

} // namespace

class SummaryCardsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so the Russian row can't
    // leave its language to the tests that follow.
    void init() { Localization::shared().setLanguage(Language::English); }

    void headingsInTheInterfaceLanguage_data();
    void headingsInTheInterfaceLanguage();
    void dayWithOnlyAllDayItems();
    void emptyDayShowsNoFreeWindows();
    void overlapsAreBoxedAndMarked();
    void periodCardRows();
    void emptyPeriod();
    void timesAreAlwaysOnTheTwentyFourHourClock();
    void flowRowWraps_data();
    void flowRowWraps();
};

void SummaryCardsTest::headingsInTheInterfaceLanguage_data()
{
    QTest::addColumn<Language>("language");
    QTest::addColumn<QString>("dayHeading");
    QTest::addColumn<QString>("itemCount");
    QTest::addColumn<QString>("periodHeading");

    QTest::newRow("English") << Language::English << u"Monday, 15 December"_qs << u"0 items"_qs
                             << u"15 Dec – 17 Dec"_qs;
    // Russian writes weekday and month names in lower case; the day heading capitalizes both,
    // while the period heading keeps its short month names as they are.
    QTest::newRow("Russian") << Language::Russian << u"Понедельник, 15 Декабря"_qs << u"0 дел"_qs
                             << u"15 дек. – 17 дек."_qs;
}

void SummaryCardsTest::headingsInTheInterfaceLanguage()
{
    QFETCH(Language, language);
    QFETCH(QString, dayHeading);
    QFETCH(QString, itemCount);
    QFETCH(QString, periodHeading);
    Localization::shared().setLanguage(language);

    const DaySummaryCard day = dayCard(dayOf({}));
    QCOMPARE(day.heading, dayHeading);
    QCOMPARE(day.itemCountText, itemCount);
    // The last day of a range with an exclusive end is the day before it.
    const PeriodSummary period = summarizePeriod({}, cardAt(0), local(2025, 12, 18), CivilCalendar(), cardsElsewhen);
    QCOMPARE(periodCard(period).heading, periodHeading);
}

void SummaryCardsTest::dayWithOnlyAllDayItems()
{
    // All-day ends are exclusive too: the trip ending on the 17th covers the 15th and 16th.
    const DaySummaryCard card = dayCard(dayOf({eventItem(u"Holiday"_qs, cardAt(0), local(2025, 12, 16), true),
                                               eventItem(u"Trip"_qs, cardAt(0), local(2025, 12, 17), true)}));
    // The day card counts timed items only, so two all-day events give 0. They still keep the
    // empty text away, and they take nothing from the free time, which stays 08:00–22:00.
    QCOMPARE(card.itemCountText, u"0 items"_qs);
    QVERIFY(!card.emptyText);
    QCOMPARE(card.allDayLine, std::optional(u"Holiday · Trip"_qs));
    QVERIFY(!card.overlapHeading);
    QVERIFY(card.rows.isEmpty());
    QCOMPARE(card.freeWindowChips, QStringList {u"08:00–22:00"_qs});
    QCOMPARE(card.freeWindowsHeading, u"Free slots"_qs);
    QCOMPARE(card.openButtonTitle, u"Open day"_qs);
}

void SummaryCardsTest::emptyDayShowsNoFreeWindows()
{
    const DaySummary summary = dayOf({});
    // The summary does hold one free window here. The card leaves it out because the empty text
    // already says that the whole day is free.
    QCOMPARE(summary.freeWindows.size(), 1);
    const DaySummaryCard card = dayCard(summary);
    QCOMPARE(card.emptyText, std::optional(u"Nothing planned for this day — the whole day is free."_qs));
    QVERIFY(card.freeWindowChips.isEmpty());
    QVERIFY(!card.allDayLine);
}

void SummaryCardsTest::overlapsAreBoxedAndMarked()
{
    // The two events share 09:30 to 10:05, so both rows are marked. The reminder stands apart and
    // takes the hour from 14:00.
    const DaySummaryCard card = dayCard(dayOf({eventItem(u"Review"_qs, cardAt(9, 5), cardAt(10, 5)),
                                               untitled(cardAt(9, 30), cardAt(11)), reminderItem(u"Later"_qs, cardAt(14), 0)}));
    QCOMPARE(card.itemCountText, u"3 items"_qs);
    QCOMPARE(card.overlapHeading, std::optional(u"Overlapping — worth reviewing:"_qs));
    QCOMPARE(card.overlapPairs, u"«Review» / «Untitled»"_qs);
    QCOMPARE(rowsOf(card.rows),
             (QStringList {u"09:05–10:05 Review !"_qs, u"09:30–11:00 Untitled !"_qs, u"14:00–15:00 Later"_qs}));
    // Overlapping items are joined before the gaps are taken: 09:05–10:05 and 09:30–11:00 block
    // 09:05–11:00 as one, and the next gap runs from 11:00 to the reminder at 14:00.
    QCOMPARE(card.freeWindowChips, (QStringList {u"08:00–09:05"_qs, u"11:00–14:00"_qs, u"15:00–22:00"_qs}));
    // Dots are lifted to the minimum brightness.
    QVERIFY(card.rows.first().dotColor.valueF() >= 0.72f);
}

void SummaryCardsTest::periodCardRows()
{
    const QList<PlannedItem> items {
        eventItem(u"Standup"_qs, cardAt(9, 5), cardAt(10, 5)),
        eventItem(u"Clash"_qs, cardAt(9, 30), cardAt(9, 45)),
        eventItem(u"Holiday"_qs, local(2025, 12, 17), local(2025, 12, 18), true),
        eventItem(u"Lunch"_qs, local(2025, 12, 17, 12), local(2025, 12, 17, 13)),
    };
    const PeriodSummary period = summarizePeriod(items, cardAt(0), local(2025, 12, 18), CivilCalendar(), cardsElsewhen);
    const PeriodSummaryCard card = periodCard(period);
    // Unlike the day card, the period card counts all-day items: three timed events and the
    // holiday make 4.
    QCOMPARE(card.itemCountText, u"4 items"_qs);
    QVERIFY(!card.emptyText);
    // Tuesday has nothing and is left out.
    QCOMPARE(card.days.size(), 2);
    QCOMPARE(card.days[0].label, u"Monday, 15 Dec"_qs);
    // Period rows show the start time alone, where day rows show the whole range.
    QCOMPARE(rowsOf(card.days[0].rows), (QStringList {u"09:05 Standup !"_qs, u"09:30 Clash !"_qs}));
    QCOMPARE(card.days[1].label, u"Wednesday, 17 Dec"_qs);
    // The all-day row comes before the timed ones.
    QCOMPARE(rowsOf(card.days[1].rows), (QStringList {u"all-day Holiday"_qs, u"12:00 Lunch"_qs}));
    QCOMPARE(card.openButtonTitle, u"Open in calendar"_qs);
}

void SummaryCardsTest::emptyPeriod()
{
    const PeriodSummaryCard card =
        periodCard(summarizePeriod({}, cardAt(0), local(2025, 12, 18), CivilCalendar(), cardsElsewhen));
    QCOMPARE(card.itemCountText, u"0 items"_qs);
    QCOMPARE(card.emptyText, std::optional(u"Nothing planned for this period."_qs));
    QVERIFY(card.days.isEmpty());
}

void SummaryCardsTest::timesAreAlwaysOnTheTwentyFourHourClock()
{
    QCOMPARE(timeRangeText(cardAt(14, 30), cardAt(15, 0)), u"14:30–15:00"_qs);
    // Each word gets a capital first letter and lower case after it, so "ДЕКАБРЯ" becomes
    // "Декабря".
    QCOMPARE(capitalizedWords(u"понедельник, 15 ДЕКАБРЯ"_qs), u"Понедельник, 15 Декабря"_qs);
}

void SummaryCardsTest::flowRowWraps_data()
{
    QTest::addColumn<QList<QSizeF>>("children");
    QTest::addColumn<std::optional<double>>("width");
    QTest::addColumn<QList<QPointF>>("positions");
    QTest::addColumn<QSizeF>("size");

    const QSizeF chip(100, 20);
    // With gaps of 6, three chips end at 212 + 100 = 312 and fit in 320. A fourth would end at
    // 418, so it starts a new line at 20 + 6 = 26, which makes the height 46. The reported width
    // is the one offered, not the 312 used.
    QTest::newRow("three fit in 320") << QList<QSizeF> {chip, chip, chip, chip} << std::optional<double>(320)
                                      << QList<QPointF> {{0, 0}, {106, 0}, {212, 0}, {0, 26}} << QSizeF(320, 46);
    const QSizeF narrow(90, 20);
    // Without a width the layout reports 400, though the four chips end at 288 + 90 = 378.
    QTest::newRow("open width") << QList<QSizeF> {narrow, narrow, narrow, narrow} << std::optional<double>()
                                << QList<QPointF> {{0, 0}, {96, 0}, {192, 0}, {288, 0}} << QSizeF(400, 20);
    // The wrap happens even with nothing on the line yet: a line of height 0 plus the gap of 6
    // puts the chip at y = 6, and the height is 6 + 20 = 26.
    QTest::newRow("too wide moves down even first")
        << QList<QSizeF> {QSizeF(500, 20)} << std::optional<double>(320) << QList<QPointF> {{0, 6}} << QSizeF(320, 26);
    QTest::newRow("nothing") << QList<QSizeF> {} << std::optional<double>(320) << QList<QPointF> {} << QSizeF(320, 0);
}

void SummaryCardsTest::flowRowWraps()
{
    QFETCH(QList<QSizeF>, children);
    QFETCH(std::optional<double>, width);
    QFETCH(QList<QPointF>, positions);
    QFETCH(QSizeF, size);
    const FlowRowLayout layout = flowRowLayout(children, 6, width);
    QCOMPARE(layout.positions, positions);
    QCOMPARE(layout.size, size);
}

TALVOR_TEST_MAIN(SummaryCardsTest)
#include "tst_summarycards.moc"
