/*
 * Checks the dates and texts that the calendar canvas draws: the days of the month grid, their
 * items, the small month of the menu bar, headers, week badges, day counts and clock times. Qt
 * Test runs each slot once per row of the slot named after it with `_data`, so a row holds inputs
 * and expected results while the slot makes one call and compares. Two shared calendars supply the
 * first weekday, and dates are compared as local date and time text. The label tests also install
 * a text resolver for the whole process, and must take it out again before they compare.
 */
#include "calendar/canvas/CanvasScale.h"
#include "calendar/canvas/CanvasTexts.h"
#include "calendar/canvas/MonthGrid.h"
#include "core/LocalizedText.h"
#include "tests/calendar/model/ItemFixtures.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

// The calendar's region decides both where a week starts and how weeks are numbered. It is kept
// apart from the language of the texts, so tests can pair an English locale with a Monday week.
const CivilCalendar mondayFirst(QLocale(u"de_DE"_s));
const CivilCalendar sundayFirst(QLocale(u"en_US"_s));

// English words in the formats of the region the test sets.
class EnglishIn final : public TextResolver {
public:
    // The first argument is ignored and the English wording comes back, so only the number and
    // time formats vary with the region.
    QString text(QStringView, QStringView en) const override { return en.toString(); }
    QString format(QStringView, QStringView en, const QList<FormatArgument> &arguments) const override
    {
        // The locale is read at the time of the call, so a change of `region` shows in the next
        // text that is formatted.
        return formatString(en.toString(), arguments, locale());
    }
    QStringList everyForm(QStringView, QStringView en) const override { return {en.toString()}; }
    QLocale locale() const override { return region; }

    // Public and mutable on purpose: the resolver is installed by pointer, and a test changes the
    // region while it is installed.
    QLocale region = QLocale(u"en_GB"_s);
};

// Writes the hour and minute as well as the date, so a grid day that slips off midnight fails the
// comparison, and the failure shows by how much.
QString day(Date date)
{
    return date.toDateTime().toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);
}

} // namespace

class MonthGridTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The count is the days before the 1st plus the month's length, rounded up to whole weeks. 1
    // March 2026 is a Sunday: in a Monday week six days of February come first, 6 + 31 = 37, which
    // takes 42 cells. In a Sunday week none come first, and 31 days take 35.
    void wholeWeeks_data()
    {
        QTest::addColumn<bool>("monday");
        QTest::addColumn<Date>("month");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The months are given as instants in mid-month or late in the day, so the grid has to
        // find the 1st itself.
        QTest::newRow("February 2026, Sunday first: four rows")
            << false << local(2026, 2, 14, 15) << 28 << u"2026-02-01 00:00"_s << u"2026-02-28 00:00"_s;
        QTest::newRow("March 2026, Monday first: six rows")
            << true << local(2026, 3, 1) << 42 << u"2026-02-23 00:00"_s << u"2026-04-05 00:00"_s;
        QTest::newRow("March 2026, Sunday first: five rows")
            << false << local(2026, 3, 31, 23) << 35 << u"2026-03-01 00:00"_s << u"2026-04-04 00:00"_s;
        // In Central Europe 26 October 2025 lasts 25 hours. Days made by adding 86400 seconds
        // would read 23:00 from there on, so each must be stepped by the calendar.
        QTest::newRow("October 2025 keeps midnights across the clock change")
            << true << local(2025, 10, 10) << 35 << u"2025-09-29 00:00"_s << u"2025-11-02 00:00"_s;
    }

    void wholeWeeks()
    {
        QFETCH(bool, monday);
        QFETCH(Date, month);
        QFETCH(int, count);
        QFETCH(QString, first);
        QFETCH(QString, last);
        const QList<Date> days = monthGridDays(month, monday ? mondayFirst : sundayFirst);
        // The size is compared first because a failed QCOMPARE leaves the slot, and `first()` must
        // not be called on an empty list.
        QCOMPARE(days.size(), count);
        QCOMPARE(day(days.first()), first);
        QCOMPARE(day(days.last()), last);
        for (Date date : days)
            QCOMPARE(day(date).right(5), u"00:00"_s);
        QCOMPARE(monthWeeks(days).size(), count / 7);
    }

    // An item belongs to each day it overlaps, with its end exclusive. "Trip" ends at the midnight
    // that opens 5 March and fills the 2nd to the 4th; "Evening" ends at midnight and stays on the
    // 2nd. "Late task" starts at 23:30 and is also expected on the 3rd, so a reminder has to count
    // as lasting past midnight.
    void bucketsHoldEveryDayAnItemOverlaps()
    {
        const QList<Date> days = monthGridDays(local(2026, 3, 1), mondayFirst);
        const QList<PlannedItem> items{
            eventItem(u"Trip"_s, local(2026, 3, 2), local(2026, 3, 5), true),
            eventItem(u"Evening"_s, local(2026, 3, 2, 20), local(2026, 3, 3)),
            reminderItem(u"Late task"_s, local(2026, 3, 2, 23, 30), 0),
            eventItem(u"Early"_s, local(2026, 3, 2, 8), local(2026, 3, 2, 9)),
            eventItem(u"Also early"_s, local(2026, 3, 2, 8), local(2026, 3, 2, 8, 30)),
        };
        const QList<QList<PlannedItem>> buckets = monthBuckets(days, items, mondayFirst);
        // Buckets match the grid by index, one per day, empty days included.
        QCOMPARE(buckets.size(), days.size());
        // Days 7, 8, 9 of the grid are 2, 3 and 4 March.
        QCOMPARE(titlesOf(buckets.at(7)),
                 (QStringList{u"Trip"_s, u"Early"_s, u"Also early"_s, u"Evening"_s, u"Late task"_s}));
        QCOMPARE(titlesOf(buckets.at(8)), (QStringList{u"Trip"_s, u"Late task"_s}));
        QCOMPARE(titlesOf(buckets.at(9)), QStringList{u"Trip"_s});
        // Index 10 is 5 March, the exclusive end of "Trip", and index 6 is 1 March, the day before
        // the first item. Both edges must stay empty.
        QCOMPARE(buckets.at(10).size(), 0);
        QCOMPARE(buckets.at(6).size(), 0);
    }

    // Three items fill a cell without a remainder. With four, three are still shown and the fourth
    // is counted as "+1 more", so the count does not take the place of an item.
    void cellsShowThreeAndCountTheRest_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("more");
        QTest::newRow("three") << 3 << 3 << 0;
        QTest::newRow("four") << 4 << 3 << 1;
        QTest::newRow("none") << 0 << 0 << 0;
    }

    void cellsShowThreeAndCountTheRest()
    {
        QFETCH(int, count);
        QFETCH(int, shown);
        QFETCH(int, more);
        QList<PlannedItem> items;
        for (int index = 0; index < count; ++index)
            items.append(eventItem(QString::number(index), local(2026, 3, 2, 8 + index), local(2026, 3, 2, 9 + index)));
        // Only the number of items matters here: they are one-hour events that follow each other
        // from 8:00.
        const MonthCellContent content = monthCellContent(items);
        QCOMPARE(content.shown.size(), shown);
        QCOMPARE(content.moreCount, more);
        QCOMPARE(moreItemsText(1), u"+1 more"_s);
    }

    // The words come from the language and their order from the calendar: Russian names on the
    // American calendar start with Sunday. Without a letter count the locale's short names are
    // used; a count of 2 cuts "Mon" to "Mo".
    void weekdayTitles_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("monday");
        QTest::addColumn<std::optional<int>>("letters");
        QTest::addColumn<QString>("expected");
        QTest::newRow("English on a Monday week") << u"en_US"_s << true << std::optional<int>() << u"Mon Tue Wed Thu Fri Sat Sun"_s;
        QTest::newRow("Russian on a Sunday week") << u"ru_RU"_s << false << std::optional<int>() << u"Вс Пн Вт Ср Чт Пт Сб"_s;
        QTest::newRow("two letters") << u"en_US"_s << true << std::optional<int>(2) << u"Mo Tu We Th Fr Sa Su"_s;
    }

    void weekdayTitles()
    {
        QFETCH(QString, language);
        QFETCH(bool, monday);
        QFETCH(std::optional<int>, letters);
        QFETCH(QString, expected);
        // The qualification is needed: inside the class, the unqualified name would find this slot
        // and not the function under test.
        QCOMPARE(talvor::weekdayTitles(QLocale(language), monday ? mondayFirst : sundayFirst, letters).join(u' '),
                 expected);
    }

    // Days before the 1st are empty cells here, where the month grid shows the neighbouring
    // month's days. June 2025 in a Monday week has 6 empty cells, and 6 + 30 = 36 rounds up to 42.
    // In a Sunday week it has none, and 30 rounds up to 35.
    void menuBarCells_data()
    {
        QTest::addColumn<bool>("monday");
        QTest::addColumn<Date>("selection");
        QTest::addColumn<int>("leading");
        QTest::addColumn<int>("cells");
        // June 2025 starts on a Sunday; February 2026 on a Sunday; August 2026 on a Saturday.
        QTest::newRow("Sunday 1st, Monday first") << true << local(2025, 6, 20, 14) << 6 << 42;
        QTest::newRow("Sunday 1st, Sunday first") << false << local(2025, 6, 20) << 0 << 35;
        QTest::newRow("28-day February from the first weekday") << false << local(2026, 2, 1) << 0 << 28;
        QTest::newRow("31 days from the last weekday") << false << local(2026, 8, 31) << 6 << 42;
    }

    void menuBarCells()
    {
        QFETCH(bool, monday);
        QFETCH(Date, selection);
        QFETCH(int, leading);
        QFETCH(int, cells);
        const QList<std::optional<Date>> grid = miniMonthCells(selection, monday ? mondayFirst : sundayFirst);
        // Guards the `at()` calls below, which need an index inside the list.
        QCOMPARE(grid.size(), cells);
        for (int index = 0; index < leading; ++index)
            QVERIFY(!grid.at(index));
        QVERIFY(grid.at(leading));
        // The last nine characters of "2025-06-01 00:00" are "-01 00:00", so one check covers both
        // the day of the month and midnight for any month.
        QCOMPARE(day(*grid.at(leading)).right(9), u"-01 00:00"_s);
    }

    // The month stands alone in a title, so Russian needs the nominative "Январь" and not the form
    // used within a date. The first letter is a capital even where the language writes months in
    // lower case, as in Spanish "enero".
    void titles_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("Russian") << u"ru_RU"_s << u"Январь 2026"_s;
        QTest::newRow("English") << u"en_US"_s << u"January 2026"_s;
        QTest::newRow("British English") << u"en_GB"_s << u"January 2026"_s;
        QTest::newRow("Spanish") << u"es_ES"_s << u"Enero 2026"_s;
        QTest::newRow("German") << u"de_DE"_s << u"Januar 2026"_s;
        // The year first, with the language's own marks.
        QTest::newRow("Chinese") << u"zh_CN"_s << u"2026年1月"_s;
        QTest::newRow("Japanese") << u"ja_JP"_s << u"2026年1月"_s;
    }

    void titles()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        // A week that starts in January is titled after the anchor's month.
        QCOMPARE(CanvasTexts::headerTitle(local(2026, 1, 29), QLocale(language), mondayFirst), title);
    }

    // The Monday week of 29 December to 4 January has four days in January, which makes it ISO
    // week 1. In the American count week 1 is the one holding 1 January; it ends on Saturday the
    // 3rd, so the 4th opens week 2.
    void weekBadgeFollowsTheRegion()
    {
        // Sunday 4 January 2026: ISO week 1 in Germany, week 2 in the United States.
        QCOMPARE(CanvasTexts::weekBadge(local(2026, 1, 4), mondayFirst), u"W1"_s);
        QCOMPARE(CanvasTexts::weekBadge(local(2026, 1, 4), sundayFirst), u"W2"_s);
    }

    // Headers keep the formatter last asked for, and blocks the clock times last written:
    // each language, zone and region still gets its own weekday, month and time, in whatever
    // order they are asked.
    void keptTextsFollowTheLanguageAndZone()
    {
        // 23:30 in Berlin in winter is 22:30 UTC and 7:30 the next morning in Tokyo, so this one
        // instant falls on two weekdays.
        const Date lateSunday = Date::fromDateTime(QDateTime(QDate(2026, 1, 4), QTime(23, 30), QTimeZone("Europe/Berlin")));
        // Both calendars share one locale, so a difference between their texts can come only from
        // the zone. `inTimeZone` yields an optional, and dereferencing it relies on the zone being
        // known to the system.
        const CivilCalendar berlin = *CivilCalendar::inTimeZone(u"Europe/Berlin"_s, QLocale(u"de_DE"_s));
        const CivilCalendar tokyo = *CivilCalendar::inTimeZone(u"Asia/Tokyo"_s, QLocale(u"de_DE"_s));
        // The second round starts with the text kept from the last Tokyo call, so a kept formatter
        // reused without comparing language and zone would give a wrong word.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(CanvasTexts::weekdayShort(lateSunday, QLocale(u"en_US"_s), berlin), u"Sun"_s);
            QCOMPARE(CanvasTexts::weekdayShort(lateSunday, QLocale(u"ru_RU"_s), berlin), u"вс"_s);
            // Already Monday morning in Tokyo.
            QCOMPARE(CanvasTexts::weekdayShort(lateSunday, QLocale(u"ru_RU"_s), tokyo), u"пн"_s);
        }
        // The same shift across a month's end: 31 January in Berlin is already 1 February in
        // Tokyo.
        const Date lateJanuary =
            Date::fromDateTime(QDateTime(QDate(2026, 1, 31), QTime(23, 30), QTimeZone("Europe/Berlin")));
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(monthTitle(lateJanuary, QLocale(u"en_US"_s), berlin), u"January 2026"_s);
            QCOMPARE(monthTitle(lateJanuary, QLocale(u"ru_RU"_s), berlin), u"Январь 2026"_s);
            QCOMPARE(monthTitle(lateJanuary, QLocale(u"ru_RU"_s), tokyo), u"Февраль 2026"_s);
            // The 12-hour clock shows that the time format does not come from the calendar, whose
            // locale is German. U+202F is the narrow no-break space before AM and PM.
            QCOMPARE(CanvasScale::clockLabel(lateJanuary, berlin), u"11:30\u202FPM"_s);
            QCOMPARE(CanvasScale::clockLabel(lateJanuary, tokyo), u"7:30\u202FAM"_s);
            // 5400 seconds are 90 minutes: in Berlin the range passes midnight, from 23:30 to
            // 1:00, and the label still gives times alone.
            QCOMPARE(CanvasScale::timeRangeLabel(lateJanuary, lateJanuary.addingSeconds(5400), berlin),
                     u"11:30\u202FPM \u2013 1:00\u202FAM"_s);
            QCOMPARE(CanvasScale::timeRangeLabel(lateJanuary, lateJanuary.addingSeconds(5400), tokyo),
                     u"7:30\u202FAM \u2013 9:00\u202FAM"_s);
        }
    }

    // Block times read as every other time in the program: on the clock of the user's locale,
    // and again on the other clock once the locale changes, although the instants are kept.
    void clockLabelsFollowTheLocale_data()
    {
        // Korean puts the half of the day before the time, so a label cannot be built by appending
        // a suffix.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("clock");
        QTest::addColumn<QString>("range");
        QTest::newRow("British") << u"en_GB"_s << u"13:00"_s << u"13:00 \u2013 14:30"_s;
        QTest::newRow("American") << u"en_US"_s << u"1:00\u202FPM"_s << u"1:00\u202FPM \u2013 2:30\u202FPM"_s;
        QTest::newRow("German") << u"de_DE"_s << u"13:00"_s << u"13:00 \u2013 14:30"_s;
        QTest::newRow("Korean") << u"ko_KR"_s << u"오후 1:00"_s << u"오후 1:00 \u2013 오후 2:30"_s;
    }

    void clockLabelsFollowTheLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, clock);
        QFETCH(QString, range);
        const CivilCalendar berlin = *CivilCalendar::inTimeZone(u"Europe/Berlin"_s, QLocale(u"de_DE"_s));
        const Date afternoon = Date::fromDateTime(QDateTime(QDate(2026, 12, 28), QTime(13, 0), QTimeZone("Europe/Berlin")));
        EnglishIn resolver;
        installTextResolver(&resolver);
        // Writes the same instants on a 12-hour and a 24-hour clock first, so that labels are
        // already kept when the row's locale is set. The results are dropped.
        for (const QString &other : {u"en_US"_s, u"en_GB"_s}) {
            resolver.region = QLocale(other);
            CanvasScale::timeRangeLabel(afternoon, afternoon.addingSeconds(5400), berlin);
        }
        resolver.region = QLocale(locale);
        const QString written = CanvasScale::clockLabel(afternoon, berlin);
        const QString writtenRange = CanvasScale::timeRangeLabel(afternoon, afternoon.addingSeconds(5400), berlin);
        // Must come before the comparisons: a failed QCOMPARE returns at once, and the installed
        // pointer would outlive the resolver on this stack frame.
        installTextResolver(nullptr);
        QCOMPARE(written, clock);
        QCOMPARE(writtenRange, range);
    }

    // A batch of labels (the blocks of one paint) asks for the locale once: its labels keep the
    // locale it began in, and the labels written after it follow the locale as it is then, in
    // both zones, though their instants were written before.
    void aBatchOfLabelsKeepsTheLocaleItBeganIn()
    {
        const CivilCalendar berlin = *CivilCalendar::inTimeZone(u"Europe/Berlin"_s, QLocale(u"de_DE"_s));
        const CivilCalendar tokyo = *CivilCalendar::inTimeZone(u"Asia/Tokyo"_s, QLocale(u"de_DE"_s));
        const Date afternoon = Date::fromDateTime(QDateTime(QDate(2026, 12, 28), QTime(13, 0), QTimeZone("Europe/Berlin")));
        const Date later = afternoon.addingSeconds(5400);
        EnglishIn resolver;
        resolver.region = QLocale(u"en_US"_s);
        installTextResolver(&resolver);
        QStringList written;
        {
            // The batch lasts as long as this object, so the braces mark its extent. It begins in
            // en_US, and the change to en_GB two lines on must not show in its labels.
            const CanvasScale::LabelBatch batch;
            written.append(CanvasScale::timeRangeLabel(afternoon, later, berlin));
            resolver.region = QLocale(u"en_GB"_s);
            written.append(CanvasScale::timeRangeLabel(afternoon, later, berlin));
            written.append(CanvasScale::clockLabel(later, tokyo));
            {
                // A nested batch reads the locale afresh and writes "13:00". When it ends the
                // outer batch's locale is back, so the next label is "1:00 PM" again.
                const CanvasScale::LabelBatch inner;
                written.append(CanvasScale::clockLabel(afternoon, berlin));
            }
            written.append(CanvasScale::clockLabel(afternoon, berlin));
        }
        // With no batch open the current en_GB applies, also to instants already written: 14:30 in
        // Berlin gives "22:30" for Tokyo, where the batch wrote "10:30 PM".
        written.append(CanvasScale::timeRangeLabel(afternoon, later, berlin));
        written.append(CanvasScale::clockLabel(later, tokyo));
        resolver.region = QLocale(u"en_US"_s);
        written.append(CanvasScale::timeRangeLabel(afternoon, later, berlin));
        installTextResolver(nullptr);
        QCOMPARE(written,
                 (QStringList {u"1:00\u202FPM \u2013 2:30\u202FPM"_s, u"1:00\u202FPM \u2013 2:30\u202FPM"_s,
                               u"10:30\u202FPM"_s, u"13:00"_s, u"1:00\u202FPM"_s, u"13:00 \u2013 14:30"_s, u"22:30"_s,
                               u"1:00\u202FPM \u2013 2:30\u202FPM"_s}));
    }

    // Counts 1 to 6 reach the three Russian forms for whole numbers: "день" for 1, "дня" for 2 to
    // 4, "дней" from 5. Chinese keeps one form throughout.
    void dayCountTexts_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Russian") << u"ru_RU"_s
                                 << QStringList{u"1 день"_s, u"2 дня"_s, u"3 дня"_s, u"4 дня"_s, u"5 дней"_s, u"6 дней"_s};
        QTest::newRow("English") << u"en_US"_s << QStringList{u"1 day"_s, u"2 days"_s, u"3 days"_s, u"4 days"_s, u"5 days"_s, u"6 days"_s};
        QTest::newRow("Chinese") << u"zh_CN"_s << QStringList{u"1 天"_s, u"2 天"_s, u"3 天"_s, u"4 天"_s, u"5 天"_s, u"6 天"_s};
        QTest::newRow("Spanish") << u"es_ES"_s << QStringList{u"1 día"_s, u"2 días"_s, u"3 días"_s, u"4 días"_s, u"5 días"_s, u"6 días"_s};
        QTest::newRow("German") << u"de_DE"_s << QStringList{u"1 Tag"_s, u"2 Tage"_s, u"3 Tage"_s, u"4 Tage"_s, u"5 Tage"_s, u"6 Tage"_s};
    }

    void dayCountTexts()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, texts);
        QStringList made;
        for (int count = 1; count <= 6; ++count)
            made.append(CanvasTexts::dayCountText(count, QLocale(language)));
        QCOMPARE(made, texts);
    }
};

// The class has Q_OBJECT in a source file, so its moc output has to be included below; without it
// the meta-object that finds the slots is not defined.
TALVOR_TEST_MAIN(MonthGridTest)
#include "tst_monthgrid.moc"
