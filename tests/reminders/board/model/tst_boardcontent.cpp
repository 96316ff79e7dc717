/*
 * Checks the board's plain calculations: which filter a due date passes, the order of lists, the
 * rows and counts of columns, column widths, plural forms and the text of the due chip. The day
 * tests use a fixed moment, 1 March 2025 at 15:00, and a fixed calendar locale, so their results
 * do not hang on when they run. BoardContent is built from lists, an order, hidden ids and open
 * reminders, together with a function that turns reminders into rows; filtering then needs a
 * BoardDays for the current day. The interface language is shared state that some tests change,
 * and init() sets it back.
 */
#include "core/DateFormat.h"
#include "localization/Localization.h"
#include "reminders/board/model/BoardCard.h"
#include "reminders/board/model/BoardContent.h"
#include "reminders/board/model/BoardFilter.h"
#include "tests/reminders/model/RemindersFixture.h"
#include "tests/support/TestMain.h"

#include <QTest>

using namespace talvor;
using namespace talvor::test;
using namespace Qt::StringLiterals;

namespace {

CivilCalendar berlinCalendar()
{
    return CivilCalendar(QLocale(u"de_DE"_s));
}

// Fills in the two fields that the sorting tests read; the rest keep their defaults.
StoreCalendar listNamed(const QString &id, const QString &title)
{
    StoreCalendar list;
    list.identifier = id;
    list.title = title;
    return list;
}

QStringList titles(const QList<StoreCalendar> &lists)
{
    QStringList out;
    for (const StoreCalendar &list : lists)
        out.append(list.title);
    return out;
}

QStringList rowTitles(const QList<ReminderRow> &rows)
{
    QStringList out;
    for (const ReminderRow &row : rows)
        out.append(row->title);
    return out;
}

} // namespace

// Lets an optional due date travel as a column of test data; std::nullopt stands for a reminder
// without one.
Q_DECLARE_METATYPE(std::optional<Date>)

class BoardContentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before every test function and data row, so a language left behind by an
    // earlier test does not leak into the next.
    void init() { Localization::shared().setLanguage(Localization::Language::English); }

    void theFilterReadsDayBoundaries_data()
    {
        QTest::addColumn<std::optional<Date>>("due");
        // Passes of All, Today, Overdue, Tomorrow, No due date.
        QTest::addColumn<QString>("passes");
        // Due at 08:00 and read at 15:00, this is past but passes Today and not Overdue: the
        // filters compare days, not times.
        QTest::newRow("earlier today") << std::optional(berlin(2025, 3, 1, 8, 0)) << u"11000"_s;
        QTest::newRow("midnight today") << std::optional(berlin(2025, 3, 1, 0, 0)) << u"11000"_s;
        // One minute before midnight is enough to leave Today and become Overdue.
        QTest::newRow("23:59 yesterday") << std::optional(berlin(2025, 2, 28, 23, 59)) << u"10100"_s;
        QTest::newRow("midnight tomorrow") << std::optional(berlin(2025, 3, 2, 0, 0)) << u"10010"_s;
        QTest::newRow("late tomorrow") << std::optional(berlin(2025, 3, 2, 23, 59)) << u"10010"_s;
        QTest::newRow("in three days") << std::optional(berlin(2025, 3, 4, 9, 0)) << u"10000"_s;
        QTest::newRow("no due date") << std::optional<Date>() << u"10001"_s;
    }

    void theFilterReadsDayBoundaries()
    {
        QFETCH(std::optional<Date>, due);
        QFETCH(QString, passes);
        const BoardDays days(berlin(2025, 3, 1, 15, 0), berlinCalendar());
        QString got;
        // Adds one digit per filter, so the expected strings depend on the order of
        // allBoardFilters. A new or moved filter changes each of them.
        for (BoardFilter filter : allBoardFilters)
            got += days.matches(filter, due) ? u'1' : u'0';
        QCOMPARE(got, passes);
    }

    void listsFollowTheUsersOrderThenTitles()
    {
        // With the order gone, h, w, h the result starts with Home and Work. The second h adds no
        // second Home, and Apps and Zoo follow by title.
        const QList<StoreCalendar> lists{listNamed(u"w"_s, u"Work"_s), listNamed(u"z"_s, u"Zoo"_s),
                                         listNamed(u"h"_s, u"Home"_s), listNamed(u"a"_s, u"Apps"_s)};
        // Lists missing from the order come last, by title; a stale entry does nothing.
        QCOMPARE(titles(BoardContent::sortedLists(lists, {u"gone"_s, u"h"_s, u"w"_s, u"h"_s})),
                 (QStringList{u"Home"_s, u"Work"_s, u"Apps"_s, u"Zoo"_s}));
        QCOMPARE(titles(BoardContent::sortedLists(lists, {})), (QStringList{u"Apps"_s, u"Home"_s, u"Work"_s, u"Zoo"_s}));
    }

    // Titles sort as the interface language sorts them, whatever the system's locale: Spanish
    // puts "ñ" after "n", German sorts it as an "n".
    void listTitlesSortInTheInterfaceLanguage()
    {
        // Remembers the default locale of the whole process, which the next line replaces. German
        // as the default makes a sort that ignored the interface language fail the Spanish check.
        const QLocale system;
        QLocale::setDefault(QLocale(u"de_DE"_s));
        const QList<StoreCalendar> lists{listNamed(u"n"_s, u"Nube"_s), listNamed(u"ñ"_s, u"Ñandú"_s)};
        Localization::shared().setLanguage(Localization::Language::Spanish);
        const QStringList spanish = titles(BoardContent::sortedLists(lists, {}));
        Localization::shared().setLanguage(Localization::Language::German);
        const QStringList german = titles(BoardContent::sortedLists(lists, {}));
        // Restored before the comparisons, because a failing QCOMPARE leaves the function and
        // would keep the German default for later tests.
        QLocale::setDefault(system);
        QCOMPARE(spanish, (QStringList{u"Nube"_s, u"Ñandú"_s}));
        QCOMPARE(german, (QStringList{u"Ñandú"_s, u"Nube"_s}));
    }

    void columnsHoldTheirListsRemindersAndCountsMatchTheCards()
    {
        RemindersFixture f;
        const StoreCalendar home = f.list();
        const StoreCalendar work = f.tree.addCalendar(u"Work"_s, EntityType::Reminder);
        const StoreCalendar away = f.tree.addCalendar(u"Away"_s, EntityType::Reminder);
        const Date now = f.tree.clock().now();
        f.putReminder(u"h1"_s, u"Water plants"_s, now.addingSeconds(3600), home);
        f.putReminder(u"w1"_s, u"Report"_s, now.addingSeconds(-3 * 86400.0), work);
        f.putReminder(u"w2"_s, u"Slides"_s, std::nullopt, work);
        f.putReminder(u"a1"_s, u"Pack"_s, now.addingSeconds(3600), away);
        f.reload();

        // The order names Work before Home and the hidden set holds Away. The row function
        // captures the fixture by reference, so the fixture has to outlive the content.
        BoardContent content({f.reminders().visibleLists(), {work.identifier, home.identifier}, {away.identifier},
                              f.reminders().unscheduled()},
                             [&](const QList<ReminderPtr> &shown) { return f.reminders().sharedRows(shown); });
        // The hidden list stays in the menu and has no column.
        QCOMPARE(titles(content.sortedLists()), (QStringList{u"Work"_s, home.title, u"Away"_s}));
        QCOMPARE(content.columns().size(), 2);
        QCOMPARE(content.columns().at(0).list.identifier, work.identifier);

        const BoardDays days(now, CivilCalendar(QLocale(u"de_DE"_s)));
        QCOMPARE(rowTitles(content.rows(0, BoardFilter::Overdue, days)), QStringList{u"Report"_s});
        QCOMPARE(rowTitles(content.rows(0, BoardFilter::NoDueDate, days)), QStringList{u"Slides"_s});
        QCOMPARE(rowTitles(content.rows(1, BoardFilter::Today, days)), QStringList{u"Water plants"_s});
        // The number on a filter chip must equal the cards shown under it, so both ways of
        // counting are held against the rows of the two columns.
        for (BoardFilter filter : allBoardFilters) {
            const qsizetype cards = content.rows(0, filter, days).size() + content.rows(1, filter, days).size();
            QCOMPARE(content.count(filter, days), cards);
            // The counts are indexed by the filter's enum value, which ties their order to the
            // enum.
            QCOMPARE(content.counts(days).at(qsizetype(filter)), cards);
        }
        QCOMPARE(content.count(BoardFilter::All, days), 3); // not the hidden list's reminder
        // A column index past the end gives no rows instead of failing.
        QVERIFY(content.rows(5, BoardFilter::All, days).isEmpty());

        // With every list hidden the content counts as empty, though the lists themselves are
        // still offered.
        BoardContent allHidden({f.reminders().visibleLists(), {}, {home.identifier, work.identifier, away.identifier},
                                f.reminders().unscheduled()},
                               [&](const QList<ReminderPtr> &shown) { return f.reminders().sharedRows(shown); });
        QVERIFY(allHidden.isEmpty());
        QCOMPARE(allHidden.sortedLists().size(), 3);
        QCOMPARE(allHidden.count(BoardFilter::All, days), 0);
    }

    void columnsShareTheWidthButNeverGoBelowTheMinimum_data()
    {
        QTest::addColumn<qsizetype>("lists");
        QTest::addColumn<qint64>("setting");
        QTest::addColumn<double>("area");
        QTest::addColumn<double>("width");
        // Two lists fill two columns even though four are chosen: (1000 - 54) / 2 = 473 each. The
        // rows for one column leave 40 of the area unused, so the second column costs 14 more.
        QTest::newRow("two lists of four") << qsizetype(2) << qint64(4) << 1000.0 << (1000.0 - 54) / 2;
        QTest::newRow("one list") << qsizetype(1) << qint64(4) << 1000.0 << 960.0;
        // Six columns by the same sum would get (700 - 40 - 5 * 14) / 6, about 98 each, so the
        // minimum of 120 applies and the columns together are wider than the area.
        QTest::newRow("six too narrow") << qsizetype(8) << qint64(6) << 700.0 << 120.0;
        // No lists are measured as one column, 500 - 40 = 460, which avoids a division by zero.
        QTest::newRow("no lists") << qsizetype(0) << qint64(3) << 500.0 << 460.0;
    }

    void columnsShareTheWidthButNeverGoBelowTheMinimum()
    {
        QFETCH(qsizetype, lists);
        QFETCH(qint64, setting);
        QFETCH(double, area);
        QFETCH(double, width);
        QCOMPARE(boardColumnWidth(area, visibleColumnCount(lists, setting)), width);
    }

    void theListCountFollowsEachLanguagesPlural()
    {
        QCOMPARE(boardListCountText(1), u"1 list"_s);
        QCOMPARE(boardListCountText(0), u"0 lists"_s);
        QCOMPARE(boardListCountText(21), u"21 lists"_s);
        Localization::shared().setLanguage(Localization::Language::Russian);
        QStringList russian;
        // Russian picks the form by the last digit, except after 11 to 14. So 21 goes with 1 and
        // 104 with 2, while 11, 12 and 112 take the form of 5.
        for (int n : {0, 1, 2, 5, 11, 12, 21, 22, 112, 104})
            russian.append(boardListCountText(n));
        QCOMPARE(russian, (QStringList{u"0 списков"_s, u"1 список"_s, u"2 списка"_s, u"5 списков"_s, u"11 списков"_s,
                                       u"12 списков"_s, u"21 список"_s, u"22 списка"_s, u"112 списков"_s,
                                       u"104 списка"_s}));
    }

    void theDueChipNamesTodayTomorrowOrTheDate_data()
    {
        QTest::addColumn<Date>("due");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hasTime");
        QTest::newRow("today") << berlin(2025, 3, 1, 8, 0) << u"Today 08:00"_s << true;
        QTest::newRow("tomorrow") << berlin(2025, 3, 2, 21, 30) << u"Tomorrow 21:30"_s << true;
        QTest::newRow("yesterday") << berlin(2025, 2, 28, 8, 0) << u"28 Feb 08:00"_s << true;
        // Without a time the chip stops after the date; the midnight in the value is not shown.
        QTest::newRow("date only") << berlin(2025, 3, 9, 0, 0) << u"9 Mar"_s << false;
        // The year appears because it differs from that of the current moment, 2025.
        QTest::newRow("another year") << berlin(2026, 1, 4, 7, 5) << u"4 Jan 2026 07:05"_s << true;
    }

    void theDueChipNamesTodayTomorrowOrTheDate()
    {
        QFETCH(Date, due);
        QFETCH(QString, text);
        QFETCH(bool, hasTime);
        // The locale shapes the date's text, while the calendar decides which day counts as today.
        QCOMPARE(DateTexts::due(due, hasTime, berlin(2025, 3, 1, 15, 0), QLocale(u"en_GB"_s), berlinCalendar()), text);
    }
};


TALVOR_TEST_MAIN(BoardContentTest)
#include "tst_boardcontent.moc"
